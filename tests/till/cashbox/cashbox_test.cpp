// The cash drawer's book on a real shop file: a day's float, cash in, pay-outs and balance, by
// the clock's days.
#include "platform/clock.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "till/cashbox/cashbox.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;

namespace {

// The fixed day every figure is asked for. The orders below sit on its first and last second and
// one second outside it on each side, so both ends of the day are tested.
const QDate kToday(2025, 6, 30);

// Each test gets a fresh shop database and a CashBox on it. The orders counter gives each inserted
// order a new order_id: 1, 2, and so on.
class CashBoxBook : public ::testing::Test {
protected:
    // Stores a sale with the given date text and the same amount as both cash and total_money.
    void order(const char* when, double cash) {
        shop.db().exec(
            QStringLiteral("insert into orderlist(order_id,order_date,cash,total_money) values(:id,:d,:c,:c)"),
            {{QStringLiteral("id"), QString::number(++orders)},
             {QStringLiteral("d"), QString::fromLatin1(when)},
             {QStringLiteral("c"), cash}});
    }
    // The date text may be a bare day or a day with a time; today's two recharges use one of each.
    void recharge(const char* when, double amount) {
        shop.db().exec(QStringLiteral("insert into recharge_his(card_id,recharge,recharge_date) values('M1',:r,:d)"),
                       {{QStringLiteral("r"), amount}, {QStringLiteral("d"), QString::fromLatin1(when)}});
    }
    // Counts the cashbox rows for one ISO day text, such as "2025-06-30", to show that a refresh
    // keeps one row per day.
    int rows(const QDate& day) {
        return shop.db()
            .scalar(QStringLiteral("select count(*) from cashbox where cash_date=:d"),
                    {{QStringLiteral("d"), day.toString(Qt::ISODate)}})
            .toInt();
    }

    test::TempShop shop;
    CashBox box{shop.db()};
    int orders = 0;
};

} // namespace

TEST_F(CashBoxBook, TheDaysFiguresCountThatDayOnly) {
    order("2025-06-29 23:59:59", 1000); // yesterday
    order("2025-06-30 00:00:00", 30);
    order("2025-06-30 12:00:00", -10.5); // a refund lowers the cash taken in
    order("2025-06-30 23:59:59", 0.2);
    order("2025-07-01 00:00:00", 1000); // tomorrow
    recharge("2025-06-30", 200);
    recharge("2025-06-30 18:30:00", 50);
    recharge("2025-07-01", 999);

    // Cash in is 30 - 10.5 + 0.2 from the orders plus 200 + 50 from the recharges, which gives
    // 269.70. The two orders outside the day and the 07-01 recharge are left out. With no float
    // and no pay-outs, the balance equals cash in.
    CashBoxFigures f = box.refresh(kToday);
    EXPECT_TRUE(f.hasRow);
    EXPECT_EQ(rows(kToday), 1);
    EXPECT_DOUBLE_EQ(f.chushi, 0);
    EXPECT_EQ(cashBoxMoney(f.cashIn()), QStringLiteral("269.70"));
    EXPECT_EQ(cashBoxMoney(f.balance()), QStringLiteral("269.70"));

    // The two pay-outs add up to 150 in jiezhang, so the balance is 100 + 269.70 - 150 = 219.70.
    // The second refresh still leaves one row.
    box.setFloat(kToday, 100);
    box.payOut(kToday, 100);
    box.payOut(kToday, 50);
    f = box.refresh(kToday);
    EXPECT_EQ(rows(kToday), 1);
    EXPECT_EQ(cashBoxMoney(f.chushi), QStringLiteral("100.00"));
    EXPECT_EQ(cashBoxMoney(f.jiezhang), QStringLiteral("150.00"));
    EXPECT_EQ(cashBoxMoney(f.balance()), QStringLiteral("219.70"));
}

TEST_F(CashBoxBook, ADayWithoutSalesIsTheFloatLessThePayOuts) {
    // The refresh makes the day's row, as hasRow and the row count show in the first test.
    box.refresh(kToday);
    box.setFloat(kToday, 300);
    box.payOut(kToday, 120.5);
    const CashBoxFigures f = box.refresh(kToday);
    EXPECT_EQ(cashBoxMoney(f.cashIn()), QStringLiteral("0.00"));
    // 300 - 120.5 = 179.50.
    EXPECT_EQ(cashBoxMoney(f.balance()), QStringLiteral("179.50"));
}

TEST_F(CashBoxBook, YesterdaysBalanceIsWorkedOutAndKept) {
    // No row yesterday: 0, and no row is made for it.
    order("2025-06-29 10:00:00", 80);
    // A day without a row gives 0 even though it has an 80 sale, and asking makes no row for it.
    EXPECT_DOUBLE_EQ(box.yesterdayBalance(kToday), 0);
    EXPECT_EQ(rows(kToday.addDays(-1)), 0);

    box.refresh(kToday.addDays(-1));
    box.setFloat(kToday.addDays(-1), 50);
    box.payOut(kToday.addDays(-1), 30);
    recharge("2025-06-29 09:00:00", 20);
    // The recharge was stored after the float and pay-out and still counts, so the balance is
    // worked out again when it is asked for.
    EXPECT_DOUBLE_EQ(box.yesterdayBalance(kToday), 120); // 50 + 80 + 20 - 30
    EXPECT_DOUBLE_EQ(
        shop.db().scalar(QStringLiteral("select jieyu from cashbox where cash_date='2025-06-29'")).toDouble(), 120);
    // Today's row is not touched by it.
    EXPECT_EQ(rows(kToday), 0);
}

TEST_F(CashBoxBook, AmountsAndTheBalanceToTheCent) {
    // Blank, spaces, letters, two points and 10000000 give no amount; a sign and a fraction are
    // read.
    const std::pair<const char*, std::optional<double>> typed[] = {
        {"", std::nullopt},         {"  ", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"10000000", std::nullopt}, {"12.5", 12.5},       {"-20", -20},          {"0.3", 0.3}};
    for (const auto& [text, amount] : typed)
        EXPECT_EQ(cashBoxAmount(QString::fromLatin1(text)), amount) << text;
    // 0.10 + 0.20 in the drawer covers a pay-out of 0.30.
    CashBoxFigures f;
    // The balance is float plus cash in, 0.30 here. A pay-out of 0.30 does not exceed it; 0.31
    // does.
    f.chushi = 0.1;
    f.shouru = 0.2;
    EXPECT_FALSE(payOutExceedsBalance(0.3, f.balance()));
    EXPECT_TRUE(payOutExceedsBalance(0.31, f.balance()));
}

TEST_F(CashBoxBook, TheRefreshReadsThroughIndexes) {
    // Each statement the refresh runs must search by an index. On a failure, the SQL and its plan
    // are printed.
    for (const QString& sql : CashBox::refreshStatements()) {
        const QStringList plan = test::queryPlan(shop.db(), sql);
        EXPECT_TRUE(test::searchesByIndex(plan)) << sql.toStdString() << "\n" << plan.join(u'\n').toStdString();
    }
}
