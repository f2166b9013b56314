// A console killed in the middle of a recharge leaves the card's totals and the history row
// both written or neither. Each case runs the recharge in a forked child that kills itself with
// SIGKILL before the k-th statement it runs. And recharges made while the till takes card
// payments in another process lose none of either.
#include "console/members/recharge.h"
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/settle/orderrecorder.h"
#include "till/shopgoods.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;

namespace {

int killAt = 0;
int counted = 0;

int onStatement(unsigned, void*, void*, void*) {
    if (++counted == killAt)
        raise(SIGKILL);
    return 0;
}

struct State {
    double balance, total;
    int rows;
    bool operator==(const State&) const = default;
};

State state(db::Connection& db) {
    return {db.scalar(QStringLiteral("select balance from member where card_id='M1'")).toDouble(),
            db.scalar(QStringLiteral("select totalrecharge from member where card_id='M1'")).toDouble(),
            db.scalar(QStringLiteral("select count(*) from recharge_his")).toInt()};
}

// Recharges 25 on `console` in a child that dies before statement `k` (0: never). Returns how
// many statements the child ran, or -1 when it was killed.
int runChild(db::Connection& console, int k) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 201;
        try {
            sqlite3_trace_v2(console.handle(), SQLITE_TRACE_STMT, onStatement, nullptr);
            killAt = k;
            counted = 0;
            const bool ok = console::rechargeCard(console, QStringLiteral("M1"), 250000, QStringLiteral("店长"),
                                                  QDate(2026, 12, 12), {})
                                .has_value();
            code = ok ? std::min(counted, 200) : 202;
        } catch (...) {
            code = 203;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace

TEST(RechargeCrash, KilledAtAnyStatementLeavesBothTotalsAndTheRowOrNeither) {
    test::TempShop shop;
    test::addMember(shop.db(), QStringLiteral("M1"), 100);
    auto console = db::openShopDatabase(datFilePath());
    const int statements = runChild(*console, 0);
    ASSERT_GT(statements, 3);
    ASSERT_LT(statements, 200);
    EXPECT_EQ(state(shop.db()), (State{125, 25, 1}));
    for (int k = 1; k <= statements; ++k) {
        SCOPED_TRACE(k);
        const State before = state(shop.db());
        EXPECT_EQ(runChild(*console, k), -1);
        const State after = state(shop.db());
        if (!(after == before)) {
            EXPECT_EQ(after, (State{before.balance + 25, before.total + 25, before.rows + 1})) << "half a recharge";
        }
    }
}

TEST(RechargeBesideTheTill, RechargesAndCardPaymentsAtOnceLoseNothing) {
    constexpr int n = 30;
    test::TempShop shop;
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(10, 0)).toUTC());
    const qint64 towel = test::addGoods(shop.db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("毛巾")});
    test::addMember(shop.db(), QStringLiteral("M1"), 100);
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The till: n sales of 1.00 paid from the card, on its own connection.
        int failed = 0;
        try {
            auto till = db::openShopDatabase(datFilePath());
            till::OrderRecorder recorder(*till, till::ShopRules::load(*till));
            for (int i = 0; i < n; ++i) {
                till::Sale s;
                s.lines = {
                    test::saleLine({QStringLiteral("6902"), QStringLiteral("毛巾"), 1, 1, -1, QString::number(towel)})};
                s.payable = 1;
                s.card = 1;
                s.cardText = QStringLiteral("M1");
                s.member = till::SaleMember{QStringLiteral("M1"), 100, false};
                s.cashier = QStringLiteral("收银员");
                failed += !recorder.settle(s).ok;
            }
        } catch (...) {
            _exit(100);
        }
        _exit(failed);
    }
    auto console = db::openShopDatabase(datFilePath());
    int refused = 0;
    for (int i = 0; i < n; ++i) {
        try {
            refused += !console::rechargeCard(*console, QStringLiteral("M1"), 10000, QStringLiteral("店长"),
                                              QDate(2026, 12, 12), {});
        } catch (const db::DbError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "till sales that failed";
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(state(shop.db()), (State{100, double(n), n}));
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(), n);
}
