// Clearing chosen parts of the shop's data: exactly the chosen tables change, in one
// transaction after a safety copy, and a failure or a crash anywhere leaves all or nothing.
#include "console/maintenance/datainit.h"
#include "db/backupfiles.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"
#include "support/faultyfiles.h"
#include "support/shopfixture.h"
#include "support/tabledigest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;
using namespace shop::console;

namespace {

enum Part { Sales, Goods, Classes, Members, ShopTexts, Discounts, StockChanges };

QString shopTexts(db::Connection& c) {
    return c.scalar(QStringLiteral("select shop_name||'|'||print_title||'|'||welcome_str from shop_info")).toString();
}

int rows(db::Connection& c, const char* table) {
    return c.scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).toInt();
}

// The demo shop with something in every part the owner can clear.
void fill(db::Connection& c) {
    c.exec(QStringLiteral("update shop_info set print_title='标题',welcome_str='欢迎'"));
    c.exec(QStringLiteral("insert into goodschange(barcode,goodsname,amount,reason,change_date) "
                          "values('6901','毛巾',-2,'损耗','2026-05-01 09:00:00')"));
}

class DataInit : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(db::backupFolder());
        fill(shop.db());
        for (const char* table : {"order_detail", "orderlist", "goods", "g_class", "member", "discount", "goodschange"})
            ASSERT_GT(rows(shop.db(), table), 0) << table << " holds no rows to clear";
        before = test::tableDigests(shop.db());
    }

    QString safety() const { return shop.path(QStringLiteral("数据库备份/safety.sBAK")); }

    test::TempShop shop{true};
    std::map<QString, QByteArray> before;
};

} // namespace

TEST_F(DataInit, ClearsExactlyTheChosenPartsInTheirOrder) {
    struct Case {
        std::vector<int> chosen;
        QStringList tables;
        QStringList messages;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{Sales},
         {QStringLiteral("order_detail"), QStringLiteral("orderlist")},
         {QStringLiteral("所有销售数据已清空")}},
        {{Goods}, {QStringLiteral("goods")}, {QStringLiteral("所有商品数据已清空")}},
        {{Classes}, {QStringLiteral("g_class")}, {QStringLiteral("所有商品类别已清空")}},
        {{ShopTexts}, {QStringLiteral("shop_info")}, {QStringLiteral("商店信息已清空")}},
        {{Discounts}, {QStringLiteral("discount")}, {QStringLiteral("折扣设置信息已清空")}},
        {{StockChanges}, {QStringLiteral("goodschange")}, {QStringLiteral("库存异动信息已清空")}},
        // Chosen in any order, cleared in the page's order: lines and orders, then members.
        {{Members, Sales},
         {QStringLiteral("member"), QStringLiteral("order_detail"), QStringLiteral("orderlist")},
         {QStringLiteral("所有销售数据已清空"), QStringLiteral("所有会员数据已清空")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages.join(u',').toStdString());
        test::TempShop fresh(true);
        fill(fresh.db());
        const auto old = test::tableDigests(fresh.db());
        QDir().mkpath(db::backupFolder());
        const QString copy = fresh.path(QStringLiteral("数据库备份/copy.sBAK"));
        const DataInitResult result = runDataInit(fresh.db(), c.chosen, copy);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.messages, c.messages);
        QStringList expected = c.tables;
        expected.sort();
        EXPECT_EQ(test::changedTables(old, test::tableDigests(fresh.db())), expected);
        for (const QString& table : c.tables) {
            if (table != u"shop_info") {
                EXPECT_EQ(rows(fresh.db(), table.toLatin1().constData()), 0) << table.toStdString();
            }
        }
        // The safety copy holds the data as it was, whatever was cleared.
        auto saved = db::Connection::open(copy, db::databasePassword());
        EXPECT_EQ(test::tableDigests(*saved), old);
    }
}

TEST_F(DataInit, ClearingTheShopTextsKeepsTheShopsIdAndOtherColumns) {
    const QVariant id = shop.db().scalar(QStringLiteral("select shopid from shop_info"));
    ASSERT_TRUE(runDataInit(shop.db(), {ShopTexts}, safety()).ok);
    EXPECT_EQ(shopTexts(shop.db()), QStringLiteral("||"));
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select shopid from shop_info")), id);
    EXPECT_EQ(rows(shop.db(), "shop_info"), 1);
}

TEST_F(DataInit, AFailedCopyOrAFailedStatementClearsNothing) {
    // The copy cannot be written: nothing is cleared.
    DataInitResult result = runDataInit(shop.db(), {Sales, Members}, shop.path(QStringLiteral("无此文件夹/copy.sBAK")));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("无法保存初始化前的数据库副本"))) << result.error.toStdString();
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(test::tableDigests(shop.db()), before);

    // The members refuse to go after the sales went: the sales come back too.
    shop.db().exec(QStringLiteral("create trigger keep_members before delete on member "
                                  "begin select raise(abort, '会员资料受保护'); end"));
    before = test::tableDigests(shop.db());
    result = runDataInit(shop.db(), {Sales, Goods, Members, StockChanges}, safety());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("会员资料受保护"))) << result.error.toStdString();
    EXPECT_TRUE(result.messages.isEmpty());
    EXPECT_EQ(test::tableDigests(shop.db()), before);
    EXPECT_FALSE(shop.db().inTransaction());
}

TEST_F(DataInit, ASecondRunOnOneDayKeepsTheFirstSafetyCopy) {
    const QDateTime now(QDate(2026, 5, 6), QTime(9, 30, 0));
    const QString first = db::safetyBackupPath(now);
    ASSERT_TRUE(runDataInit(shop.db(), {Members}, first).ok);
    const auto afterFirst = test::tableDigests(shop.db());
    const QString second = db::safetyBackupPath(now.addSecs(60));
    ASSERT_NE(second, first);
    ASSERT_TRUE(runDataInit(shop.db(), {Goods}, second).ok);
    auto firstCopy = db::Connection::open(first, db::databasePassword());
    auto secondCopy = db::Connection::open(second, db::databasePassword());
    EXPECT_EQ(test::tableDigests(*firstCopy), before);
    EXPECT_EQ(test::tableDigests(*secondCopy), afterFirst);
}

namespace {

int killAt = 0;
int counted = 0;

void countAndMaybeDie() {
    if (++counted == killAt)
        raise(SIGKILL);
}

int onStatement(unsigned, void*, void*, void*) {
    countAndMaybeDie();
    return 0;
}

// Clears all seven parts in a child on a connection of its own. `k` > 0: the child dies before
// its k-th statement (`byWrites` false) or its k-th file write (true). Returns the count the
// child reached when it lived, -1 when it was killed, -2 when it failed.
int runChild(int k, bool byWrites, const QString& safetyCopy) {
    const QString countFile = safetyCopy + QStringLiteral(".count");
    QFile::remove(countFile);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 1;
        try {
            test::FaultyFiles files;
            if (byWrites)
                files.setWriteHook(countAndMaybeDie);
            auto connection = db::Connection::open(datFilePath(), db::databasePassword());
            if (!byWrites)
                sqlite3_trace_v2(connection->handle(), SQLITE_TRACE_STMT, onStatement, nullptr);
            killAt = k;
            counted = 0;
            if (runDataInit(*connection, {0, 1, 2, 3, 4, 5, 6}, safetyCopy).ok) {
                const int total = counted;
                QFile out(countFile);
                code = out.open(QIODevice::WriteOnly) && out.write(QByteArray::number(total)) > 0 ? 0 : 1;
            }
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return -1;
    QFile in(countFile);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !in.open(QIODevice::ReadOnly))
        return -2;
    return in.readAll().toInt();
}

} // namespace

// About 25 s: a data initialisation started and killed at each statement and write in turn.
TEST_F(DataInit, KilledAtAnyStatementOrWriteLeavesAWholeFileWithAllOldRowsOrNone) {
    const QString copy = safety();
    shop.close();
    const QString pristine = shop.path(QStringLiteral("pristine.db"));
    ASSERT_TRUE(QFile::copy(datFilePath(), pristine));
    const auto reset = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(datFilePath() + QLatin1String(suffix));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(pristine, datFilePath()));
    };
    for (bool byWrites : {false, true}) {
        SCOPED_TRACE(byWrites ? "writes" : "statements");
        // A run that lives gives the count and the cleared state.
        const int total = runChild(0, byWrites, copy);
        ASSERT_GT(total, 3);
        shop.reopen();
        const auto cleared = test::tableDigests(shop.db());
        ASSERT_NE(cleared, before);
        shop.close();
        reset();
        // Every statement; writes spread over the copy, the clearing and the commit.
        const int step = byWrites ? std::max(1, total / 24) : 1;
        int kept = 0;
        for (int k = 1; k <= total; k += step) {
            SCOPED_TRACE(k);
            ASSERT_EQ(runChild(k, byWrites, copy), -1);
            shop.reopen();
            EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
            const auto now = test::tableDigests(shop.db());
            if (now == before)
                ++kept;
            else
                EXPECT_EQ(now, cleared) << "the data was cleared in part";
            shop.close();
            reset();
        }
        EXPECT_GT(kept, 0);
    }
}
