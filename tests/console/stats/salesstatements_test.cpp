/*
 * Checks the SalesStatements day, month, year and stock figures against reference SQL run on the
 * same data, comparing rows as '|'-joined text. rows() formats a query's result and lines()
 * formats a StatTable the same way, so each expectation compares two string lists. kPeriods drives
 * the date forms, and cashierForm and dateParams add the seller filter and its value together.
 * Further tests cover orders at one moment, lines of deleted goods, a cashier name containing a
 * quote, the date indexes and stock over goods in stock.
 */
#include "console/stats/salesstatements.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "support/statsdata.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// A cashier name containing a single quote. The reference statements bind it through :seller as
// one text.
const QString kQuote = QStringLiteral("O'Brien");

// Orders on the awkward edges of days, months, years and a leap day, by two cashiers (one
// with a quote in the name), with lines in two categories, one without and one whose goods
// row is gone.
class StatsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        db::Connection& db = shop.db();
        // The three numbers read as retail price, cost price and stock, as the stock test's
        // expected rows bear out: 香皂 at 5, 3 and 10.
        const qint64 soap = test::addGoods(db, QStringLiteral("香皂"), QStringLiteral("日化"), 5, 3, 10);
        const qint64 rice = test::addGoods(db, QStringLiteral("大米"), QStringLiteral("粮油"), 50, 40, 4);
        const qint64 loose = test::addGoods(db, QStringLiteral("散货"), QVariant(), 2, 1, 1);
        const qint64 gone = test::addGoods(db, QStringLiteral("旧货"), QStringLiteral("粮油"), 1, 1, 1);
        // Deleting 旧货 after adding it leaves its order lines pointing at no goods row, so their
        // class is null.
        db.exec(QStringLiteral("delete from goods where goods_id=:id"), {{QStringLiteral("id"), gone}});
        const QStringList dates = {
            QStringLiteral("2014-12-31 23:59:59"), QStringLiteral("2015-01-01 00:00:00"),
            QStringLiteral("2015-01-01 00:00:00"), QStringLiteral("2015-02-28 23:59:59"),
            QStringLiteral("2015-03-01"),          QStringLiteral("2015-03-15 10:00:00"),
            QStringLiteral("2015-03-15 10:00:01"), QStringLiteral("2015-03-31 23:59:59"),
            QStringLiteral("2015-04-01 00:00:00"), QStringLiteral("2015-12-31 23:59:59"),
            QStringLiteral("2016-01-01 00:00:00"), QStringLiteral("2016-02-29 12:00:00"),
            QStringLiteral("2016-03-01 00:00:00"),
        };
        for (int i = 0; i < dates.size(); ++i) {
            const QString id = QStringLiteral("A%1").arg(i, 3, 10, QChar(u'0'));
            // Order i gets id A000..A012, total 10 + i and cost 6 + i/2. Orders 2, 5, 8 and 11 go
            // to the quoted cashier. A001 and A002 share 2015-01-01 00:00:00.
            test::addOrder(db, {id, dates[i], i % 3 == 2 ? kQuote : QStringLiteral("张三"), 10.0 + i, 6.0 + i / 2.0});
            // Odd orders sell soap and even ones rice, with quantity 1 + i.
            test::addOrderLine(db, id, i % 2 ? soap : rice, 1 + i, 10.0 + i);
            // Orders 4 and 12 add a line without a class, and orders 0 and 8 add a line of the
            // deleted goods.
            if (i % 4 == 0)
                test::addOrderLine(db, id, i % 8 ? loose : gone, 0.5, 1.25);
        }
        // Recharges sit on both sides of each year's turn, so 2015 holds 200 + 300.
        test::addRecharge(db, QStringLiteral("2014-12-31"), 100, 10);
        test::addRecharge(db, QStringLiteral("2015-01-01"), 200, 20);
        test::addRecharge(db, QStringLiteral("2015-12-31"), 300, 30);
        test::addRecharge(db, QStringLiteral("2016-01-01"), 400, 40);
    }

    // The rows of a statement written with date() around the column, as plain text lines.
    QStringList rows(const QString& sql, const db::Params& params) {
        db::Query query(shop.db());
        query.setSql(sql);
        query.bindAll(params);
        query.open();
        QStringList out;
        // Each row's cells become texts joined by '|', the same form lines() gives a StatTable, so
        // the two compare directly.
        for (; !query.eof(); query.next()) {
            QStringList cells;
            for (int i = 0; i < query.columnCount(); ++i)
                cells.append(query.value(i).toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }
    // Formats a StatTable the way rows() formats a query, using toString on each cell.
    static QStringList lines(const StatTable& table) {
        QStringList out;
        for (const QVariantList& row : table.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells.append(v.toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }

    test::TempShop shop;
};

struct Period {
    // A date range with both ends inclusive, with the cashier text passed unchanged to both the
    // statements and the reference.
    QDate from, to;
    QString cashier;
};

// Single days at the year's turn and the leap day, March with and without each cashier, a range
// across February's last second, a whole year, and May 2015, which has no orders.
const Period kPeriods[] = {
    {{2015, 1, 1}, {2015, 1, 1}, {}},
    {{2014, 12, 31}, {2014, 12, 31}, {}},
    {{2015, 3, 1}, {2015, 3, 31}, {}},
    {{2015, 3, 1}, {2015, 3, 31}, kQuote},
    {{2015, 2, 1}, {2015, 3, 31}, QStringLiteral("张三")},
    {{2016, 2, 29}, {2016, 2, 29}, {}},
    {{2015, 1, 1}, {2015, 12, 31}, kQuote},
    {{2015, 5, 1}, {2015, 5, 31}, {}},
};

// Adds the seller filter only where isOneCashier accepts the name. dateParams adds :seller under
// the same test, so the placeholder and its value stay paired.
QString cashierForm(const QString& cashier) {
    return isOneCashier(cashier) ? QStringLiteral(" and seller=:seller") : QString();
}

db::Params dateParams(const Period& p) {
    // Dates are yyyy-MM-dd text, the form date(order_date) yields, so a date-only order and one at
    // 23:59:59 both compare on their day.
    db::Params params{{QStringLiteral("from"), p.from.toString(QStringLiteral("yyyy-MM-dd"))},
                      {QStringLiteral("to"), p.to.toString(QStringLiteral("yyyy-MM-dd"))}};
    if (isOneCashier(p.cashier))
        params.insert(QStringLiteral("seller"), p.cashier);
    return params;
}

} // namespace

TEST_F(StatsFixture, PeriodFiguresAgreeWithTheDateForms) {
    for (const Period& p : kPeriods) {
        SCOPED_TRACE((p.from.toString() + u' ' + p.to.toString() + u' ' + p.cashier).toStdString());
        const db::Params params = dateParams(p);
        const QString range =
            QStringLiteral("date(order_date)>=:from and date(order_date)<=:to") + cashierForm(p.cashier);
        // byDate groups by the full order_date text, so orders at different moments of one day are
        // separate rows.
        const MonthFigures month = SalesStatements::month(shop.db(), p.from, p.to, p.cashier);
        EXPECT_EQ(lines(month.byDate),
                  rows(QStringLiteral("select order_date,total(total_money),total(total_money)-total(total_cost) "
                                      "from orderlist where ") +
                           range + QStringLiteral(" group by order_date"),
                       params));
        // Lines whose goods row is missing or has no class come as 未分类. Classes go by takings
        // descending, then by name.
        EXPECT_EQ(lines(month.byClass),
                  rows(QStringLiteral("select ifnull(class_name,'未分类') as c,total(order_detail.amount),"
                                      "total(subtotal) as s from (order_detail left join goods on "
                                      "order_detail.goods_id=goods.goods_id) left join orderlist on "
                                      "order_detail.order_id=orderlist.order_id where ") +
                           range + QStringLiteral(" group by c order by s desc,c"),
                       params));
        // total() gives 0.0 on no rows, so May 2015 yields numbers rather than empty cells.
        EXPECT_EQ(QStringList({QString::number(month.takings), QString::number(month.profit)}),
                  rows(QStringLiteral("select total(total_money),total(total_money)-total(total_cost) from "
                                      "orderlist where ") +
                           range,
                       params)
                      .first()
                      .split(u'|'));
        // quantity and classTakings come from the lines of the orders in range, the deleted goods'
        // lines included.
        EXPECT_EQ(QStringList({QString::number(month.quantity), QString::number(month.classTakings)}),
                  rows(QStringLiteral("select total(amount),total(subtotal) from (order_detail left join orderlist "
                                      "on order_detail.order_id=orderlist.order_id) where ") +
                           range,
                       params)
                      .first()
                      .split(u'|'));

        // Day figures are checked only for single-day periods. The day statements bind :from
        // alone, so :to is removed.
        if (p.from == p.to) {
            db::Params dayParams = params;
            dayParams.remove(QStringLiteral("to"));
            const DayFigures day = SalesStatements::day(shop.db(), p.from, p.cashier);
            // Orders sort by moment and then by rowid, which keeps A001 before A002 at the same
            // midnight.
            EXPECT_EQ(lines(day.orders),
                      rows(QStringLiteral("select order_id,card_id,total_money,total_money-total_cost,seller,"
                                          "Sales_name from orderlist left join sales on "
                                          "sales.sales_id=orderlist.sales_id where date(order_date)=:from") +
                               cashierForm(p.cashier) + QStringLiteral(" order by order_date,orderlist.rowid"),
                           dayParams));
            EXPECT_EQ(QString::number(day.profit),
                      rows(QStringLiteral("select total(total_money)-total(total_cost) from orderlist where "
                                          "date(order_date)=:from") +
                               cashierForm(p.cashier),
                           dayParams)
                          .first());
        }
    }
}

TEST_F(StatsFixture, YearFiguresAgreeWithTheYearForms) {
    // 2014 and 2016 test the year's edges. 2017 has no data, so every figure must be 0.
    for (int year : {2014, 2015, 2016, 2017}) {
        SCOPED_TRACE(year);
        const YearFigures figures = SalesStatements::year(shop.db(), year);
        const db::Params params{{QStringLiteral("y"), QString::number(year)}};
        EXPECT_EQ(QStringLiteral("%1|%2|%3").arg(figures.takings).arg(figures.profit).arg(figures.sales),
                  rows(QStringLiteral("select total(total_money),total(total_money)-total(total_cost),"
                                      "count(total_money) from orderlist where strftime('%Y',order_date)=:y"),
                       params)
                      .first());
        EXPECT_EQ(QStringLiteral("%1|%2").arg(figures.recharge).arg(figures.gifts),
                  rows(QStringLiteral("select total(recharge),total(gifts) from recharge_his where "
                                      "strftime('%Y',recharge_date)=:y"),
                       params)
                      .first());
    }
    // 2015 holds its last second and none of 2016's first.
    const YearFigures y2015 = SalesStatements::year(shop.db(), 2015);
    // Orders 1 to 9 run from 2015-01-01 00:00:00 to 2015-12-31 23:59:59, and the recharges of 1
    // January and 31 December make 500.
    EXPECT_EQ(y2015.sales, 9);
    EXPECT_DOUBLE_EQ(y2015.recharge, 500);
}

TEST_F(StatsFixture, OneCashierWithAQuoteInTheName) {
    // On 1 January 2015 there are A001 (张三, 11) and A002 (the quoted cashier, 12, cost 7). Cell 4
    // of an order row is the seller.
    const DayFigures all = SalesStatements::day(shop.db(), {2015, 1, 1}, allCashiersText());
    const DayFigures one = SalesStatements::day(shop.db(), {2015, 1, 1}, kQuote);
    ASSERT_EQ(all.orders.rows.size(), 2u);
    ASSERT_EQ(one.orders.rows.size(), 1u);
    EXPECT_EQ(one.orders.rows[0][4].toString(), kQuote);
    EXPECT_DOUBLE_EQ(all.takings, 11 + 12);
    EXPECT_DOUBLE_EQ(one.takings, 12);
    EXPECT_DOUBLE_EQ(one.profit, 12 - 7);
}

TEST_F(StatsFixture, MonthRowsKeepEachMomentAndLostGoodsAreUncategorised) {
    // March keeps the date-only 2015-03-01 and the two orders one second apart as separate
    // moments.
    const MonthFigures march = SalesStatements::month(shop.db(), {2015, 3, 1}, {2015, 3, 31}, {});
    QStringList moments;
    for (const QVariantList& row : march.byDate.rows)
        moments.append(row[0].toString());
    EXPECT_EQ(moments, QStringList({QStringLiteral("2015-03-01"), QStringLiteral("2015-03-15 10:00:00"),
                                    QStringLiteral("2015-03-15 10:00:01"), QStringLiteral("2015-03-31 23:59:59")}));
    const MonthFigures year = SalesStatements::month(shop.db(), {2014, 1, 1}, {2016, 12, 31}, {});
    QStringList classes;
    for (const QVariantList& row : year.byClass.rows)
        classes.append(row[0].toString());
    // The classes are sorted first because byClass orders them by takings. 未分类 takes both the 散货
    // lines without a class and the deleted 旧货 lines.
    classes.sort();
    EXPECT_EQ(classes, QStringList({QStringLiteral("日化"), QStringLiteral("未分类"), QStringLiteral("粮油")}));
}

TEST_F(StatsFixture, EveryDateStatementSearchesTheDateIndex) {
    const QStringList statements = {
        SalesStatements::dayOrdersSql(false),   SalesStatements::dayOrdersSql(true),
        SalesStatements::dayProfitSql(true),    SalesStatements::monthByDateSql(false),
        SalesStatements::monthByClassSql(true), SalesStatements::monthClassSumsSql(false),
        SalesStatements::monthSumsSql(false),   SalesStatements::yearSumsSql(),
    };
    // Each plan must use orderlist_date and never scan orderlist. The recharge year statement must
    // use recharge_his_date.
    for (const QString& sql : statements) {
        const QStringList plan = test::queryPlan(shop.db(), sql);
        EXPECT_TRUE(plan.join(u'\n').contains(QStringLiteral("INDEX orderlist_date")))
            << plan.join(u'\n').toStdString();
        EXPECT_FALSE(plan.join(u'\n').contains(QStringLiteral("SCAN orderlist"))) << plan.join(u'\n').toStdString();
    }
    EXPECT_TRUE(test::queryPlan(shop.db(), SalesStatements::yearRechargeSql())
                    .join(u'\n')
                    .contains(QStringLiteral("INDEX recharge_his_date")));
}

TEST(StockFigures, RowsAndFooterCoverVisibleGoodsInStock) {
    test::TempShop shop;
    db::Connection& db = shop.db();
    test::addGoods(db, QStringLiteral("香皂"), QStringLiteral("日化"), 5, 3, 10);
    test::addGoods(db, QStringLiteral("洗发水"), QStringLiteral("日化"), 20, 12, 2);
    test::addGoods(db, QStringLiteral("赠品"), QStringLiteral("赠品"), 0, 1, 3);
    test::addGoods(db, QStringLiteral("散货"), QVariant(), 2, 1, 1);
    test::addGoods(db, QStringLiteral("洗车"), QStringLiteral("服务"), 5, 0, 10, 2);
    // 停售 takes two extra arguments and 缺货 has stock -2. Neither appears in the rows or the sums.
    test::addGoods(db, QStringLiteral("停售"), QStringLiteral("日化"), 5, 3, 10, 1, 1);
    test::addGoods(db, QStringLiteral("缺货"), QStringLiteral("日化"), 5, 3, -2);
    const StockFigures stock = SalesStatements::stock(db);
    QStringList got;
    for (const QVariantList& row : stock.byClass.rows) {
        QStringList cells;
        for (const QVariant& v : row)
            cells.append(QString::number(v.toDouble(), 'f', 2));
        // The first cell is the class name, which number formatting would lose, so it is put back
        // as text.
        cells[0] = row[0].toString();
        got.append(cells.join(u'|'));
    }
    // The columns are class, quantity, cost, retail, profit and margin percent. 日化 is 10×3 + 2×12
    // = 54 at cost and 10×5 + 2×20 = 90 retail, a margin of 36/90 = 40%.
    EXPECT_EQ(got, QStringList({QStringLiteral("赠品|3.00|3.00|0.00|-3.00|0.00"),
                                QStringLiteral("日化|12.00|54.00|90.00|36.00|40.00"),
                                QStringLiteral("未分类|1.00|1.00|2.00|1.00|50.00")}));
    // The service item's stock is in neither the rows nor the sums.
    EXPECT_DOUBLE_EQ(stock.quantity, 16);
    // The sums are cost 3 + 54 + 1 = 58, retail 0 + 90 + 2 = 92 and profit 34. The margin 34/92
    // comes from these sums, not from the row margins.
    EXPECT_DOUBLE_EQ(stock.cost, 58);
    EXPECT_DOUBLE_EQ(stock.retail, 92);
    EXPECT_DOUBLE_EQ(stock.profit, 34);
    EXPECT_NEAR(stock.margin, 34.0 / 92 * 100, 1e-9);
}
