// The shop check-up's statements on a real shop file with known rows: every panel's text, the
// lists behind "查看", the indexes they search, and "一键优化" keeping the old backups until
// today's copy is whole.
#include "console/services/checkupsteps.h"
#include "console/services/shopcheckup.h"
#include "db/backupfiles.h"
#include "db/databasecopy.h"
#include "db/textscramble.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;
using namespace shop::console;
using namespace Qt::Literals::StringLiterals;

namespace {

using Texts = test::CheckupTexts;
using test::runCheckup;

// A file of `bytes` that takes no room on the disk.
void sparseFile(const QString& path, qint64 bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An ASSERT in a void helper leaves only the helper; the calling test carries on.
    ASSERT_TRUE(file.resize(bytes));
}

class ShopCheckup : public ::testing::Test {
protected:
    // Empties the four tables the check-up counts, so only the rows a test adds are counted.
    void SetUp() override {
        db::Connection& c = shop.db();
        for (const char* table : {"order_detail", "orderlist", "goods", "member"})
            c.exec(QStringLiteral("delete from ") + QLatin1String(table));
    }

    // Orders on three days (two at either end of one day, one with a date only), members who
    // spent little, much or nothing, one with a card number in other letters than his orders.
    void knownRows() {
        db::Connection& c = shop.db();
        // o1 and o2 fall on one day, and o2's card 'vip1' differs from member VIP1 only in case.
        // M3 has no orders, and the member with an empty card number is left out of the spending
        // counts. D is hidden with 0 sold, and S1 is the only g_type 2 item.
        c.execScript(QStringLiteral(
            "insert into orderlist(order_id,order_date,card_id,total_money,total_cost) values"
            "('o1','2025-11-03 00:00:00','VIP1',50,30),('o2','2025-11-03 23:59:59','vip1',60,20),"
            "('o3','2026-02-28','M2',900,600),('o4','2026-03-10 08:00:00','',40,10);"
            "insert into member(card_id,name,fromdate) values('VIP1','老顾客','2025-10-01 09:00:00'),"
            "('M2','大买家','2026-03-02 10:00:00'),('M3','新会员','2026-03-05'),('','无卡号','2026-03-01');"
            "insert into goods(barcode,name,g_type,sold,hide) values('A','毛巾',1,5,0),('B','牙刷',1,50,0),"
            "('C','香皂',1,500,0),('D','旧货',1,0,1),('S1','洗车',2,3,0);"));
    }

    // The backup folder is a temporary directory, so the real one is untouched.
    CheckupPlace place() { return {shop.path(QStringLiteral("dat.db")), backups.path(), QDate(2026, 3, 10)}; }

    test::TempShop shop;
    QTemporaryDir backups;
};

TEST_F(ShopCheckup, FillsEveryPanelFromTheShopsRows) {
    knownRows();
    // 3 MiB + 512 KiB shows as 3.50M.
    sparseFile(backups.filePath(QStringLiteral("2026-03-01.nBAK")), 3 * 1048576 + 524288);
    std::optional<bool> optimize;
    const Texts texts = runCheckup(shop.db(), place(), &optimize);
    // The database size depends on the file SQLite wrote, so it is read rather than fixed.
    const QString dbSize = megabytesText(QFileInfo(shop.path(QStringLiteral("dat.db"))).size());
    // Worked through knownRows: three order days; goods A, B, C, D of type 1 (hidden D included),
    // with A and D under 10 and B added under 100. VIP1's 50 + 60 = 110 counts only because 'vip1'
    // matches, so members under 100 is just M3. New members since 2026-03-01 are M2, M3 and the
    // cardless one. Takings 1050 and profit 1050 − 660 = 390 over five months give 210.00, 78.00
    // and 37.14%.
    const Texts expected{
        {CheckupText::DaysCaption, QStringLiteral("已营业3天")},
        {CheckupText::FirstDay, QStringLiteral("营业日期从2025-11-03开始")},
        {CheckupText::GoodsCaption, QStringLiteral("商品数量4种。")},
        {CheckupText::GoodsBelow10, QStringLiteral("其中，2种销量低于10：")},
        {CheckupText::GoodsBelow100, QStringLiteral("3种销量低于100：")},
        {CheckupText::ServicesCaption, QStringLiteral("服务项目1项。")},
        {CheckupText::ServicesBelow10, QStringLiteral("其中，1种销量低于10：")},
        {CheckupText::ServicesBelow100, QStringLiteral("1种销量低于100：")},
        {CheckupText::MembersCaption, QStringLiteral("会员总数4。")},
        {CheckupText::MembersBelow100, QStringLiteral("其中，1位消费金额低于100：")},
        {CheckupText::MembersBelow1000, QStringLiteral("3位消费金额低于1000：")},
        {CheckupText::NewMembers, QStringLiteral("本月新增会员3位,累计消费900.00。")},
        {CheckupText::SalesCaption, QStringLiteral("累计销售额1050.00。")},
        // November to March: five months.
        {CheckupText::MonthlySales, QStringLiteral("月均销售额210.00。")},
        {CheckupText::MonthlyProfit, QStringLiteral("月均利润额78.00。")},
        {CheckupText::ProfitRate, QStringLiteral("整体利润率37.14%。")},
        {CheckupText::DatabaseCaption, QStringLiteral("数据库") + dbSize + u'。'},
        {CheckupText::DatabaseSize, QStringLiteral("数据库文件大小") + dbSize + u'。'},
        {CheckupText::BackupSize, QStringLiteral("备份文件夹大小3.50M。")},
    };
    for (const auto& [text, value] : expected)
        EXPECT_EQ(texts.at(text), value) << int(text);
    // 3.50M is far below the 100 MiB threshold, so nothing is offered.
    EXPECT_EQ(optimize, std::optional<bool>(false));
}

TEST_F(ShopCheckup, CountsAsTheLongerStatementsOfTheOwnersManualDo) {
    knownRows();
    db::Connection& c = shop.db();
    // Counted the slow way: a row per day, per item, per member.
    const auto rows = [&](const QString& sql) {
        return c.scalar(QStringLiteral("select count(*) from (") + sql + u')').toInt();
    };
    const Texts texts = runCheckup(c, place());
    EXPECT_EQ(
        texts.at(CheckupText::DaysCaption),
        QStringLiteral("已营业%1天")
            .arg(rows(QStringLiteral("select date(order_date) as shijian from orderlist group by date(order_date)"))));
    EXPECT_EQ(texts.at(CheckupText::GoodsBelow100),
              QStringLiteral("%1种销量低于100：")
                  .arg(rows(QStringLiteral("select * from goods where g_type=1 and sold <100"))));
    // For both limits, the member count in the text must equal the number of groups the long
    // statement returns.
    for (const int limit : {100, 1000})
        EXPECT_TRUE(
            texts.at(limit == 100 ? CheckupText::MembersBelow100 : CheckupText::MembersBelow1000)
                .contains(
                    QString::number(rows(
                        QStringLiteral("select t.card_id,t.name,sum(ifnull(t1.total_money,0)) as xiaofei from member t "
                                       "left join orderlist t1 on t.card_id=t1.card_id where t.card_id <> '' "
                                       "group by t.card_id,t.name having xiaofei < %1")
                            .arg(limit))) +
                    u'位'));
}

TEST_F(ShopCheckup, AShopWithoutRowsOrFilesKeepsEveryInitialText) {
    // Neither the database file nor the backup folder exists; the emptied tables in shop.db() are
    // still read.
    CheckupPlace nowhere = place();
    nowhere.databaseFile = backups.filePath(QStringLiteral("missing.db"));
    nowhere.backupFolder = backups.filePath(QStringLiteral("missing"));
    std::optional<bool> optimize;
    const Texts texts = runCheckup(shop.db(), nowhere, &optimize);
    for (const auto& [text, value] : texts)
        EXPECT_EQ(value, initialCheckupText(text)) << int(text);
    // Without takings the rate reads 0.00%, and the later steps still ran.
    EXPECT_EQ(texts.at(CheckupText::ProfitRate), QStringLiteral("整体利润率0.00%。"));
    EXPECT_EQ(optimize, std::optional<bool>(false));
}

TEST_F(ShopCheckup, OffersOptimisingOnlyAboveAHundredMegabytes) {
    struct Case {
        qint64 bytes;
        QString text;
        bool offered;
    };
    // 100 MiB exactly is not offered, so the offer starts strictly above it. 5767168 / 10 is
    // integer division giving 576716 bytes, so the last case is about 1234.55 MiB, shown with a
    // thousands separator.
    const Case cases[] = {
        {99LL * 1048576, QStringLiteral("备份文件夹大小99.00M。"), false},
        {100LL * 1048576, QStringLiteral("备份文件夹大小100.00M。"), false},
        {101LL * 1048576, QStringLiteral("备份文件夹大小101.00M。"), true},
        {1234LL * 1048576 + 5767168 / 10, QStringLiteral("备份文件夹大小1,234.55M。"), true},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        sparseFile(folder.filePath(QStringLiteral("2026-03-09.nBAK")), c.bytes);
        // Only files directly in the folder count.
        QDir(folder.path()).mkdir(QStringLiteral("old"));
        // 500 MiB in a subfolder would push every case above the threshold if it were counted.
        sparseFile(folder.filePath(QStringLiteral("old/2025-01-01.nBAK")), 500LL * 1048576);
        // Only the last step, the backup one, is run, with no database path.
        const CheckupFill fill = checkupSteps().back().run(shop.db(), {{}, folder.path(), QDate(2026, 3, 10)});
        ASSERT_EQ(fill.texts.size(), 1);
        EXPECT_EQ(fill.texts[0].second, c.text);
        EXPECT_EQ(fill.optimize, std::optional<bool>(c.offered)) << c.bytes;
    }
}

TEST_F(ShopCheckup, ListsWhatTheCountsCounted) {
    knownRows();
    // Joins each row's first three values, as the grids show them.
    const auto listed = [&](CheckupList list) {
        QStringList rows;
        for (const QVariantList& row : checkupList(shop.db(), list).rows)
            rows.append(row[0].toString() + u'|' + row[1].toString() + u'|' + row[2].toString());
        return rows;
    };
    // Hidden D is listed as well as counted.
    EXPECT_EQ(listed(CheckupList::GoodsBelow10), QStringList({u"A|毛巾|5"_s, u"D|旧货|0"_s}));
    EXPECT_EQ(listed(CheckupList::GoodsBelow100), QStringList({u"A|毛巾|5"_s, u"B|牙刷|50"_s, u"D|旧货|0"_s}));
    EXPECT_EQ(listed(CheckupList::ServicesBelow10), QStringList({u"S1|洗车|3"_s}));
    EXPECT_EQ(listed(CheckupList::ServicesBelow100), QStringList({u"S1|洗车|3"_s}));
    EXPECT_EQ(listed(CheckupList::MembersBelow100), QStringList({u"M3|新会员|0"_s}));
    // VIP1's 110 includes the order under 'vip1', and the cardless member is not listed.
    EXPECT_EQ(listed(CheckupList::MembersBelow1000),
              QStringList({u"VIP1|老顾客|110"_s, u"M2|大买家|900"_s, u"M3|新会员|0"_s}));
    EXPECT_EQ(checkupList(shop.db(), CheckupList::MembersBelow100).fields,
              QStringList({u"card_id"_s, u"name"_s, u"xiaofei"_s}));
}

TEST_F(ShopCheckup, FindsDaysAndMembersOrdersThroughIndexes) {
    db::Connection& c = shop.db();
    // The statement that finds the next order day after a given date.
    const QString days =
        test::queryPlan(c, QStringLiteral("select (select date(o.order_date) from orderlist o where "
                                          "o.order_date >= date('2026-01-01','+1 day') order by o.order_date "
                                          "limit 1)"))
            .join(u'\n');
    EXPECT_TRUE(days.contains(QStringLiteral("orderlist_date"))) << days.toStdString();
    // The orders are reached through the date index, with no full scan of o.
    EXPECT_FALSE(days.contains(QStringLiteral("SCAN o "))) << days.toStdString();
    const QString spending =
        test::queryPlan(c, QStringLiteral("select round(sum(ifnull(t1.total_money,0)),2) from member t left join "
                                          "orderlist t1 on t.card_id=t1.card_id where t.card_id <> '' group by "
                                          "t.rowid"))
            .join(u'\n');
    // The members' join with orders uses the card index.
    EXPECT_TRUE(spending.contains(QStringLiteral("orderlist_card_nocase"))) << spending.toStdString();
}

class OptimizeBackups : public ShopCheckup {
protected:
    void SetUp() override {
        ShopCheckup::SetUp();
        knownRows();
        // Three small old copies of two kinds; each must be gone after optimising.
        for (const char* name : {"2026-03-01.nBAK", "最新备份.nBAK", "2026-02-01.sBAK"})
            sparseFile(backups.filePath(QString::fromUtf8(name)), 1000);
        // A copy the till is writing right now is its own business.
        sparseFile(backups.filePath(QStringLiteral("最新备份.nBAK.part")), 10);
    }

    QStringList files() { return QDir(backups.path()).entryList(QDir::Files, QDir::Name); }
    QString today() { return backups.filePath(QStringLiteral("2026-03-10.nBAK")); }
};

TEST_F(OptimizeBackups, WritesTodaysWholeCopyThenDeletesTheOthers) {
    QString error;
    EXPECT_TRUE(optimizeBackups(shop.db(), backups.path(), QDate(2026, 3, 10), &error)) << error.toStdString();
    // The three old copies are gone; only today's copy and the .part file remain.
    EXPECT_EQ(files(), QStringList({u"2026-03-10.nBAK"_s, u"最新备份.nBAK.part"_s}));
    // Today's copy checks out against the live shop file.
    EXPECT_EQ(db::checkBackup(today(), shop.path(QStringLiteral("dat.db"))), db::BackupCheck::Valid);
    auto copy = db::Connection::open(today(), db::databasePassword());
    // The copy holds all four orders from knownRows.
    EXPECT_EQ(copy->scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 4);
}

TEST_F(OptimizeBackups, AnEmptyFolderStillGetsTodaysCopy) {
    QTemporaryDir empty;
    // A null error pointer is accepted.
    EXPECT_TRUE(optimizeBackups(shop.db(), empty.path(), QDate(2026, 3, 10), nullptr));
    EXPECT_EQ(QDir(empty.path()).entryList(QDir::Files), QStringList({u"2026-03-10.nBAK"_s}));
}

TEST_F(OptimizeBackups, AFailedCopyDeletesNothingAndSaysWhy) {
    // Today's name is taken by a folder: the finished copy cannot be renamed into place.
    ASSERT_TRUE(QDir(backups.path()).mkdir(QStringLiteral("2026-03-10.nBAK")));
    const QStringList before = files();
    QString error;
    EXPECT_FALSE(optimizeBackups(shop.db(), backups.path(), QDate(2026, 3, 10), &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("今天的备份没有写好，原有备份都已保留："))) << error.toStdString();
    // On failure, the folder's files are exactly as they were before.
    EXPECT_EQ(files(), before);
}

TEST_F(OptimizeBackups, KilledBetweenCopyAndDeletionLeavesTheCopyWholeAndTheOldOnes) {
    const QStringList before = files();
    // Flushes buffers before fork so the child cannot write the parent's pending output a second
    // time.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The last argument runs between the finished copy and the deletions and kills the child
        // there.
        optimizeBackups(shop.db(), backups.path(), QDate(2026, 3, 10), nullptr, nullptr, [] { raise(SIGKILL); });
        // Reached only if the hook returned; _exit skips the test framework's exit handlers in the
        // child.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The child died of the signal rather than reaching _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    // Every old file is kept and today's copy is added.
    QStringList expected = before;
    expected.append(QStringLiteral("2026-03-10.nBAK"));
    expected.sort();
    QStringList now = files();
    now.sort();
    EXPECT_EQ(now, expected);
    // The copy was whole before any deletion began.
    EXPECT_EQ(db::checkBackup(today(), shop.path(QStringLiteral("dat.db"))), db::BackupCheck::Valid);
}

} // namespace
