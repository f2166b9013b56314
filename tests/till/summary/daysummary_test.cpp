// The daily summary's figures: the day found by its date range gives what date(order_date) gave,
// through the indexes; the texts made of the figures shown.
#include "../shopgoods.h"
#include "summaryorders.h"

#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "till/summary/daysummary.h"
#include "till/summary/summarytexts.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;
using test::addOrder;

namespace {

// Every row of every statement, as text.
QStringList results(db::Connection& c, const QStringList& statements, const db::Params& params) {
    // Joins the rows of each statement with '|' and ends each statement with a "--" line. Two
    // lists of statements therefore compare equal only when each gives the same rows in the same
    // order. A statement with no rows still leaves its "--".
    QStringList out;
    for (const QString& sql : statements) {
        db::Query q(c);
        q.setSql(sql);
        q.bindAll(params);
        q.open();
        for (; !q.eof(); q.next()) {
            QStringList row;
            for (int i = 0; i < q.columnCount(); ++i)
                row.append(q.value(i).toString());
            out.append(row.join(u'|'));
        }
        out.append(QStringLiteral("--"));
    }
    return out;
}

// Orders on both sides of two midnights, the turn of a year among them, with a date written
// without its time, a return, WeChat and card payments, a quote in a cashier's name and a line
// of an item deleted since.
class DaySummaryData : public ::testing::Test {
protected:
    // Builds six orders: one at 2024-12-30 23:59:59, four on 2024-12-31 (at 00:00:00, as a bare
    // date, a return at 23:59:59), and two on 2025-01-01. Two of the goods are deleted once their
    // lines exist.
    DaySummaryData() {
        db::Connection& c = shop.db();
        const qint64 towel = test::addGoods(c, {.barcode = QStringLiteral("6901"), .name = QStringLiteral("毛巾")});
        const qint64 soap = test::addGoods(c, {.barcode = QStringLiteral("6902"), .name = QStringLiteral("香皂")});
        const qint64 gone = test::addGoods(c, {.barcode = QStringLiteral("6903"), .name = QStringLiteral("旧货")});
        const qint64 gone2 = test::addGoods(c, {.barcode = QStringLiteral("6904"), .name = QStringLiteral("旧货2")});
        // Adds the one salesperson, expected to show salesNo "07" on the order added with salesId
        // 1.
        c.exec(QStringLiteral("insert into sales(sales_No,sales_name) values('07','小王')"));
        addOrder(c, {.id = QStringLiteral("41230235959"),
                     .date = QStringLiteral("2024-12-30 23:59:59"),
                     .total = 5,
                     .cash = 5,
                     .lines = {{towel, 1, 5}}});
        addOrder(c, {.id = QStringLiteral("41231000000"),
                     .date = QStringLiteral("2024-12-31 00:00:00"),
                     .total = 10,
                     .cash = 10,
                     .salesId = 1,
                     .lines = {{towel, 2, 10}}});
        // The date has no time part. As text, "2024-12-31" sorts before "2024-12-31 00:00:00", so
        // a range that starts at the bare day must still include this order.
        addOrder(c, {.id = QStringLiteral("41231120000"),
                     .date = QStringLiteral("2024-12-31"),
                     .seller = QStringLiteral("O'Neil"),
                     .total = 20,
                     .yinlian = 20,
                     .weixin = 20,
                     .lines = {{soap, 4, 20}}});
        addOrder(c, {.id = QStringLiteral("41231235959"),
                     .date = QStringLiteral("2024-12-31 23:59:59"),
                     .total = -10,
                     .cash = -10,
                     .lines = {{towel, -2, -10}}});
        // Both lines are for goods deleted later. In the 2025-01-01 figures they come back as one
        // row with an empty barcode and name, "||3|30": 1+2 pieces and 12+18 money.
        addOrder(c, {.id = QStringLiteral("50101000000"),
                     .date = QStringLiteral("2025-01-01 00:00:00"),
                     .seller = QStringLiteral("O'Neil"),
                     .total = 30,
                     .card = QStringLiteral("A1"),
                     .lines = {{gone, 1, 12}, {gone2, 2, 18}}});
        addOrder(c, {.id = QStringLiteral("50101080000"),
                     .date = QStringLiteral("2025-01-01"),
                     .total = 7,
                     .yinlian = 7,
                     .zhifb = 7,
                     .lines = {{soap, 1.5, 7}}});
        c.exec(QStringLiteral("delete from goods where goods_id in (:a,:b)"),
               {{QStringLiteral("a"), gone}, {QStringLiteral("b"), gone2}});
    }

    test::TempShop shop;
};

TEST_F(DaySummaryData, TheDateRangeGivesWhatDateOfTheOrderGave) {
    // Checks the day with one order just before midnight, both sides of the year's turn, and
    // 2025-01-02, which has no orders.
    const QDate days[] = {QDate(2024, 12, 30), QDate(2024, 12, 31), QDate(2025, 1, 1), QDate(2025, 1, 2)};
    const QString cashiers[] = {QString(), QStringLiteral("收银员"), QStringLiteral("O'Neil")};
    for (const QDate& day : days) {
        for (const QString& cashier : cashiers) {
            SCOPED_TRACE((day.toString(Qt::ISODate) + u' ' + cashier).toStdString());
            const bool one = !cashier.isEmpty();
            // The range parameters include "next", the end of the day. The date-form statements
            // run with the same parameters minus "next".
            const db::Params range = DaySummaryQuery::params(day, cashier);
            db::Params dateForm = range;
            dateForm.remove(QStringLiteral("next"));
            // Each pair must give the same rows for every day and cashier, including the empty
            // results.
            EXPECT_EQ(results(shop.db(), DaySummaryQuery::statements(one), range),
                      results(shop.db(), DaySummaryQuery::dateFormStatements(one), dateForm));
        }
    }
}

TEST_F(DaySummaryData, FiguresOfADayAndOfOneCashier) {
    DaySummaryQuery query(shop.db());
    const struct {
        QDate day;
        const char* cashier;
        QStringList orders;
        double pieces, money, cash, yinlian, kafu, weixin, zhifb;
        QStringList goods; // barcode|name|pieces|amount
    } cases[] = {
        {QDate(2024, 12, 31),
         "",
         {QStringLiteral("41231000000"), QStringLiteral("41231120000"), QStringLiteral("41231235959")},
         4,
         20,
         0,
         20,
         0,
         20,
         0,
         {QStringLiteral("6901|毛巾|0|0"), QStringLiteral("6902|香皂|4|20")}},
        {QDate(2024, 12, 31),
         "O'Neil",
         {QStringLiteral("41231120000")},
         4,
         20,
         0,
         20,
         0,
         20,
         0,
         {QStringLiteral("6902|香皂|4|20")}},
        {QDate(2025, 1, 1),
         "",
         {QStringLiteral("50101000000"), QStringLiteral("50101080000")},
         4.5,
         37,
         0,
         7,
         30,
         0,
         7,
         {QStringLiteral("||3|30"), QStringLiteral("6902|香皂|1.5|7")}},
        {QDate(2025, 1, 2), "", {}, 0, 0, 0, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString() + ' ' + c.cashier);
        // An empty cashier string selects all cashiers, as QString() does in the range test.
        const DayFigures f = query.run(c.day, QString::fromUtf8(c.cashier));
        QStringList orders;
        for (const SummaryOrder& o : f.orders)
            orders.append(o.orderId);
        EXPECT_EQ(orders, c.orders);
        EXPECT_DOUBLE_EQ(f.pieces, c.pieces);
        EXPECT_DOUBLE_EQ(f.money, c.money);
        EXPECT_DOUBLE_EQ(f.cash, c.cash);
        EXPECT_DOUBLE_EQ(f.yinlian, c.yinlian);
        EXPECT_DOUBLE_EQ(f.kafu, c.kafu);
        EXPECT_DOUBLE_EQ(f.weixin, c.weixin);
        EXPECT_DOUBLE_EQ(f.zhifb, c.zhifb);
        QStringList goods;
        for (const SummaryGoods& g : f.goods)
            goods.append(QStringLiteral("%1|%2|%3|%4").arg(g.barcode, g.name).arg(g.shuliang).arg(g.jine));
        EXPECT_EQ(goods, c.goods);
    }
    // A WeChat payment is part of the other means: the card paid nothing of it.
    const DayFigures eve = query.run(QDate(2024, 12, 31), QString());
    // The expected order sequence for 2024-12-31 puts 41231000000 first, so index 0 is the order
    // with salesId 1.
    ASSERT_EQ(eve.orders.size(), 3u);
    EXPECT_DOUBLE_EQ(eve.orders[1].kafu, 0);
    EXPECT_EQ(eve.orders[0].salesNo, QStringLiteral("07"));
    // The -10 order makes 2024-12-31 count one return. 2025-01-01 has none.
    EXPECT_EQ(query.returnsOn(QDate(2024, 12, 31)), 1);
    EXPECT_EQ(query.returnsOn(QDate(2025, 1, 1)), 0);
}

// Checks the plan of every statement, in both its all-cashier and one-cashier forms. A SQLite plan
// line starting with "SCAN TABLE" reads the whole table. The non-empty assertion and the "cannot
// prepare" check stop a statement with no usable plan from passing.
TEST_F(DaySummaryData, NoStatementReadsEveryOrderOrEveryLine) {
    for (const bool one : {false, true}) {
        for (const QString& sql : DaySummaryQuery::statements(one)) {
            SCOPED_TRACE(sql.toStdString());
            const QStringList plan = test::queryPlan(shop.db(), sql);
            ASSERT_FALSE(plan.isEmpty());
            for (const QString& step : plan) {
                EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN TABLE orderlist"))) << step.toStdString();
                EXPECT_FALSE(step.startsWith(QStringLiteral("SCAN TABLE order_detail"))) << step.toStdString();
                EXPECT_FALSE(step.startsWith(QStringLiteral("cannot prepare"))) << step.toStdString();
            }
        }
    }
}

TEST(DaySummaryTexts, TotalsPrintoutSmsAndReport) {
    DayFigures f;
    f.day = QDate(2025, 6, 30);
    // Empty figures give an empty order count but a money text of ¥0.00. The grid shows nothing
    // for 0 and for 0.004, which is 0.00 at two decimals. Negative amounts keep their sign.
    EXPECT_EQ(dayTexts(f, allCashiersText()).count, QString());
    EXPECT_EQ(dayTexts(f, allCashiersText()).money, QStringLiteral("￥0.00"));
    EXPECT_EQ(gridMoneyText(0), QString());
    EXPECT_EQ(gridMoneyText(0.004), QString());
    EXPECT_EQ(gridMoneyText(-10), QStringLiteral("￥-10.00"));
    EXPECT_EQ(gridMoneyText(1234.5), QStringLiteral("￥1234.50"));

    f.orders.resize(3);
    f.pieces = 7.5;
    f.money = 1234.5;
    f.cash = 1000;
    f.yinlian = 200;
    f.kafu = 34.5;
    // The cashier name contains an escape character. Only the name text, "小李", is expected in the
    // report lines. The one escape left is the leading ESC @ line.
    const DayTexts shown = dayTexts(f, QStringLiteral("小\x1b李"));
    EXPECT_EQ(dayReportLines(shown, QTime(18, 5, 9)), (QStringList{QStringLiteral("\x1b@"),
                                                                   QStringLiteral("            日小结"),
                                                                   QString(32, u'-'),
                                                                   QStringLiteral("打印日期:2025-06-30"),
                                                                   QStringLiteral("打印时间:18:05:09"),
                                                                   QStringLiteral("收银员:小李"),
                                                                   QString(32, u'-'),
                                                                   QStringLiteral("本日销售单数：3"),
                                                                   QStringLiteral("销售商品数量：7.5"),
                                                                   QStringLiteral("  本日销售额：￥1234.50"),
                                                                   QStringLiteral("    收来现金：￥1000.00"),
                                                                   QStringLiteral("    银联支付：￥200.00"),
                                                                   QStringLiteral("  充值卡支付：￥34.50"),
                                                                   QStringLiteral(" "),
                                                                   QStringLiteral(" "),
                                                                   QStringLiteral("签字："),
                                                                   QStringLiteral(" "),
                                                                   QStringLiteral(" "),
                                                                   QStringLiteral(" "),
                                                                   QStringLiteral(" "),
                                                                   QStringLiteral(" ")}));
    // The SMS gives the date as month and day and the time without seconds.
    EXPECT_EQ(daySmsText(shown, QTime(9, 7)),
              QStringLiteral("日统计通知:累计销售单数:3,卖出商品数量:7.5销售额:￥1234.50(06月30日09:07)"));
    // The JSON body escapes the double quote in the shop id. Every figure is sent as a string
    // without trailing zeros, so 1234.5 stays 1234.5 and 1000 stays 1000. The last argument, 2,
    // becomes "back".
    EXPECT_EQ(dayReportBody(shown, QStringLiteral("S\"1"), QStringLiteral("悦然"), QStringLiteral("小王"), 2),
              QByteArray("{\"shopid\":\"S\\\"1\",\"shopname\":\"悦然\",\"sale\":\"1234.5\",\"number\":\"3\","
                         "\"amount\":\"7.5\",\"cash\":\"1000\",\"bank\":\"200\",\"card\":\"34.5\",\"seller\":"
                         "\"小王\",\"back\":\"2\"}"));
}

// Only success given as the string "true" or the JSON value true counts as success. The string
// "false", the number 1, an empty answer, HTML and an array all fail.
TEST(DaySummaryTexts, OnlyASuccessfulAnswerCounts) {
    const struct {
        const char* answer;
        bool ok;
    } cases[] = {{R"({"success":"true"})", true},
                 {R"({"success":true})", true},
                 {R"({"success":"false","msg":"x"})", false},
                 {R"({"success":1})", false},
                 {"", false},
                 {"<html>502</html>", false},
                 {R"(["success"])", false}};
    for (const auto& c : cases)
        EXPECT_EQ(answerSucceeded(QString::fromUtf8(c.answer)), c.ok) << c.answer;
}

} // namespace
