/*
 * Tests that opening the console's data module works on an existing shop file. It creates missing
 * tables empty and leaves existing ones untouched. It reports, as a single error, tables it cannot
 * create, a missing file or a wrong key, and in the last two cases it creates or changes nothing.
 * It upgrades an older layout behind a notice window and works out calculated fields when rows are
 * fetched. Table definitions are compared from their opening parenthesis on, through tableSql and
 * definition. NoticeWatcher records every "dbupdateForm" window shown while it exists.
 */
#include "console/shell/consoledm.h"
#include "db/schema.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "support/consolefixture.h"
#include "support/faultyfiles.h"
#include "support/saledata.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace shop;
using namespace shop::console;

namespace {

// A table's definition from its columns on: the engine keeps the statement as it was given,
// but writes the leading keywords its own way and drops a closing ";".
QString tableSql(db::Connection& c, const QString& table) {
    // The definition is read from sqlite_master, bound by table name.
    const QString sql = c.scalar(QStringLiteral("select sql from sqlite_master where type='table' and tbl_name=:t"),
                                 {{QStringLiteral("t"), table}})
                            .toString();
    // For example, "CREATE TABLE services (...)" becomes "(...)". This removes differences in
    // keyword spelling between the stored statement and the source statement.
    return sql.mid(sql.indexOf(u'('));
}
QString definition(const QString& statement) {
    QString sql = statement.mid(statement.indexOf(u'('));
    // The engine drops a closing ";" when it stores a statement, so the statement is chopped the
    // same way to compare equal.
    if (sql.endsWith(u';'))
        sql.chop(1);
    return sql;
}

// Writes down the notices that appear while it lives.
class NoticeWatcher : public QObject {
public:
    NoticeWatcher() { qApp->installEventFilter(this); }
    ~NoticeWatcher() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    // The filter is installed on the whole application, so it sees Show events for every object,
    // but it records only windows named "dbupdateForm".
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("dbupdateForm")) {
            const auto* window = static_cast<QWidget*>(watched);
            // The notice is recorded as "title|label text", reading its first QLabel child.
            shown.append(window->windowTitle() + u'|' + window->findChild<QLabel*>()->text());
        }
        // Returning false lets every event carry on to its target unchanged.
        return false;
    }
};

} // namespace

TEST(ConsoleDataModule, TopUpLeavesExistingTablesAloneAndCreatesMissingOnesEmpty) {
    test::ConsoleFixture console;
    db::Connection& c = console.shop.db();
    // A row is stored first to prove that topping up does not recreate services and wipe its
    // contents.
    c.exec(QStringLiteral("insert into services(ser_id,sername,isuse) values(1,'云备份',-1)"));
    const QString servicesBefore = tableSql(c, QStringLiteral("services"));
    c.execScript(QStringLiteral("drop table goods_price"));
    console.openDataModule();
    ASSERT_TRUE(console.dm);
    EXPECT_EQ(tableSql(c, QStringLiteral("services")), servicesBefore);
    EXPECT_EQ(c.scalar(QStringLiteral("select sername from services")).toString(), QStringLiteral("云备份"));
    EXPECT_EQ(tableSql(c, QStringLiteral("goods_price")), definition(db::goodsPriceCreateStatement()));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from goods_price")).toInt(), 0);

    c.execScript(QStringLiteral("drop table services"));
    // updateDatabase can be called again on an open module, and it returns an empty list when
    // every table could be created.
    EXPECT_TRUE(console.dm->updateDatabase().isEmpty());
    EXPECT_EQ(tableSql(c, QStringLiteral("services")), definition(db::servicesCreateStatement()));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from services")).toInt(), 0);
    EXPECT_TRUE(console.seam.messages.isEmpty());
}

TEST(ConsoleDataModule, TopUpErrorsAreShownWhenTheFileCannotBeWritten) {
    test::ConsoleFixture console;
    console.shop.db().execScript(QStringLiteral("drop table services; drop table goods_price"));
    test::FaultyFiles faults;
    // The file is opened read-only from here on, so no missing table can be created.
    faults.set(test::FaultyFiles::Fault::ReadOnlyFile);
    console.openDataModule();
    // The console still opens the shop to look at it; the two tables it could not make are named.
    ASSERT_TRUE(console.dm);
    ASSERT_EQ(console.seam.messages.size(), 1);
    EXPECT_EQ(console.seam.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(console.seam.lastText().contains(QStringLiteral("无法建立数据表 services")));
    EXPECT_TRUE(console.seam.lastText().contains(QStringLiteral("无法建立数据表 goods_price")));
    EXPECT_TRUE(console.seam.lastText().contains(QStringLiteral("只读")));
}

TEST(ConsoleDataModule, AMissingFileOrAWrongKeyIsSaidAndNothingIsCreatedOrChanged) {
    struct Case {
        const char* what;
        QByteArray key; // of the file put there; none for no file
        const char16_t* says;
    };
    const Case cases[] = {
        {"missing", {}, u"数据库文件不存在"},
        {"wrong key", QByteArrayLiteral("other"), u"密码不对"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        // Each case points the shop folder at its own new temporary directory.
        setAppPath(folder.path());
        // The missing case leaves no file at all. The other case writes a valid database under a
        // different key.
        if (!c.key.isEmpty()) {
            auto other = db::Connection::open(datFilePath(), c.key, db::Connection::Mode::CreateIfMissing);
            other->execScript(QStringLiteral("create table t(x); insert into t values(1)"));
        }
        auto bytes = [] {
            QFile f(datFilePath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // The raw bytes are compared before and after, to show the failed open wrote nothing to
        // the file.
        const QByteArray before = bytes();
        ui::RecordingSeam seam;
        CloudCalls offline(offlineTransport(), QString(), QString());
        EXPECT_FALSE(TDM::DataModuleCreate(offline)) << c.what;
        ASSERT_EQ(seam.messages.size(), 1) << c.what;
        EXPECT_EQ(seam.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(seam.lastText().contains(QString::fromUtf16(c.says))) << seam.lastText().toStdString();
        EXPECT_EQ(bytes(), before) << c.what;
        // No file is created when there was none.
        EXPECT_EQ(QFile::exists(datFilePath()), !c.key.isEmpty()) << c.what;
    }
}

TEST(ConsoleDataModule, AnOlderFileShowsTheUpgradeNoticeAndStartsNormally) {
    test::ConsoleFixture console;
    // shop_info as files had it before the branch number, and no layout version.
    console.shop.db().execScript(
        QStringLiteral("create table shop_info_old(shop_name text,print_title text,welcome_str text,shopid text);"
                       "insert into shop_info_old select shop_name,print_title,welcome_str,shopid from shop_info;"
                       "drop table shop_info; alter table shop_info_old rename to shop_info; PRAGMA user_version=0"));
    EXPECT_FALSE(TDM::hasCurrentLayout(console.shop.db()));
    NoticeWatcher watcher;
    console.openDataModule();
    ASSERT_TRUE(console.dm);
    // Exactly one notice appears, with title 升级. The shop name survives the upgrade.
    EXPECT_EQ(watcher.shown, QStringList{QStringLiteral("升级|数据库升级中...")});
    EXPECT_TRUE(TDM::hasCurrentLayout(console.dm->connection()));
    EXPECT_TRUE(console.seam.messages.isEmpty());
    EXPECT_EQ(console.dm->shopInfo.value(0, QStringLiteral("shop_name")).toString(), QStringLiteral("悦然生活馆"));

    // The current layout shows no notice.
    NoticeWatcher quiet;
    console.dm.reset();
    console.openDataModule();
    ASSERT_TRUE(console.dm);
    EXPECT_TRUE(quiet.shown.isEmpty());
}

TEST(ConsoleDataModule, OfflineTheShopIdIsTheStoredOneAndThereIsNoNetwork) {
    test::ConsoleFixture console;
    console.shop.db().exec(QStringLiteral("update shop_info set shopid=:s"),
                           {{QStringLiteral("s"), QStringLiteral("8812")}});
    console.openDataModule();
    ASSERT_TRUE(console.dm);
    // With the offline transport, the module reports no network and takes ShopId from the value
    // stored in shop_info.
    EXPECT_FALSE(console.dm->NetOnline);
    EXPECT_EQ(console.dm->ShopId, QStringLiteral("8812"));
    EXPECT_TRUE(console.dm->seller.isOpen());
    EXPECT_TRUE(console.dm->shopInfo.isOpen());
    // The member view waits for its page.
    EXPECT_FALSE(console.dm->memberTbl.isOpen());
}

TEST(ConsoleDataModule, CalculatedFieldsAreWorkedOutOnFetch) {
    test::ConsoleFixture console(false);
    db::Connection& c = console.shop.db();
    test::addMember(c, QStringLiteral("M1"), 0, 120.5);
    c.exec(QStringLiteral("update member set exchange=20 where card_id='M1'"));
    const qint64 idle = test::addSalesPerson(c, QStringLiteral("小李"));
    const qint64 busy = test::addSalesPerson(c, QStringLiteral("小张"));
    const struct {
        const char* id;
        const char* date;
        double money;
    } orders[] = {
        {"1", "2025-06-01 10:00:00", 30}, {"2", "2025-06-30 21:00:00", 12.5}, {"3", "2025-07-01 09:00:00", 99}};
    for (const auto& o : orders)
        c.exec(QStringLiteral("insert into orderlist(order_id,order_date,sales_id,total_money) values(:i,:d,:s,:m)"),
               {{QStringLiteral("i"), QString::fromLatin1(o.id)},
                {QStringLiteral("d"), QString::fromLatin1(o.date)},
                {QStringLiteral("s"), busy},
                {QStringLiteral("m"), o.money}});
    console.openDataModule();
    TDM& dm = *console.dm;

    dm.memberTbl.ensureOpen();
    ASSERT_EQ(dm.memberTbl.rowCount(), 1);
    // jfremain is 120.5 minus exchange: 120.5 - 20 = 100.5.
    EXPECT_DOUBLE_EQ(dm.memberTbl.value(0, QStringLiteral("jfremain")).toDouble(), 100.5);
    // Never stored: the table has no such column.
    EXPECT_FALSE(db::columnNames(c, QStringLiteral("member")).contains(QStringLiteral("jfremain")));
    // Posting a change works it out again.
    dm.memberTbl.setCurrent(0);
    dm.memberTbl.setField(QStringLiteral("exchange"), 100);
    dm.memberTbl.post();
    // After posting exchange = 100, it is worked out again: 120.5 - 100 = 20.5.
    EXPECT_DOUBLE_EQ(dm.memberTbl.value(0, QStringLiteral("jfremain")).toDouble(), 20.5);

    // The benyue range covers 1 to 30 June.
    dm.benyueFrom = QDate(2025, 6, 1);
    dm.benyueTo = QDate(2025, 6, 30);
    dm.salesTbl.ensureOpen();
    const auto benyue = [&](qint64 id) {
        for (int row = 0; row < dm.salesTbl.rowCount(); ++row) {
            if (dm.salesTbl.value(row, QStringLiteral("sales_id")).toLongLong() == id)
                return dm.salesTbl.value(row, QStringLiteral("benyue")).toDouble();
        }
        // -1 marks a salesperson with no row in the table.
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(benyue(idle), 0);
    // Orders 1 and 2 give 30 + 12.5 = 42.5. Order 2, at 21:00 on 30 June, counts, so the end date
    // covers its whole day. Order 3 falls on 1 July and is excluded.
    EXPECT_DOUBLE_EQ(benyue(busy), 42.5);
}
