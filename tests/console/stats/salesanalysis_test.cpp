// The business analyses on a small shop whose orders sit on the edges of their periods:
// midnight, 23:59:59 and date-only orders, a return, a counted-card line, a hidden item, two
// items sharing a barcode and one sold only before the period.
#include "console/stats/salesanalysis.h"
#include "platform/clock.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "support/timezoneguard.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace shop::test {
namespace {

using namespace Qt::Literals::StringLiterals;

using namespace console;

// One goods row as addGood writes it. kGoods gives items 3 and 4 the same barcode S, sets hide to
// 1 on item 5 and gives item 6 a g_type of 2.
struct Good {
    qint64 id;
    const char* barcode;
    const char* name;
    double cost;
    int type;
    int hide;
};

// One order line. Lines with the same orderId share one orderlist row whose total_money is their
// sum. A goodsId of -1 has no goods row, and the rankings show that line as CK.
struct Line {
    const char* orderId;
    const char* date;
    qint64 goodsId;
    const char* barcode;
    double amount;
    double subtotal;
};

// Tuesday 10 March 2026 is "today" for these orders.
const QDate kToday(2026, 3, 10);

// Item 7 sells only on 15 January and item 8 never sells, so the 30-day slow-seller list shows
// both at 0. The hidden item 5 sells only on 31 December 2025.
const Good kGoods[] = {
    {1, "A", "毛巾", 5, 1, 0}, {2, "B", "洗发水", 10, 1, 0}, {3, "S", "香皂", 1, 1, 0}, {4, "S", "香皂大", 2, 1, 0},
    {5, "H", "旧货", 0, 1, 1}, {6, "W", "洗车", 20, 2, 0},   {7, "E", "早卖", 0, 1, 0}, {8, "N", "无销", 0, 1, 0},
};

// Totals used below: March 2026 sums 20+3+30+15+50+0-20 = 98, February 30 and January 7. o4
// returns the two towels of o1, so the towel nets 0 in money and in quantity.
const Line kLines[] = {
    {"o1", "2026-03-01 00:00:00", 1, "A", 2, 20},
    {"o1", "2026-03-01 00:00:00", 3, "S", 1, 3},
    {"o2", "2026-03-10 23:59:59", 2, "B", 1, 30},
    {"o2", "2026-03-10 23:59:59", 4, "S", 3, 15},
    {"o3", "2026-03-05", 6, "W", 1, 50},
    {"o3", "2026-03-05", -1, "CK", 1, 0},
    {"o4", "2026-03-06 10:15:00", 1, "A", -2, -20},
    {"o5", "2026-02-28 23:59:59", 2, "B", 1, 30},
    {"o6", "2026-01-15 09:00:00", 7, "E", 1, 7},
    {"o7", "2025-03-02 14:00:00", 1, "A", 1, 10},
    {"o8", "2024-02-29 12:00:00", 2, "B", 1, 30},
    {"o9", "2025-12-31 18:00:00", 5, "H", 1, 12},
};

// Binds every column as a named parameter, with the texts converted from UTF-8 so the Chinese
// names are stored as written.
void addGood(db::Connection& c, const Good& g) {
    c.exec(QStringLiteral("insert into goods(goods_id,barcode,name,costprice,g_type,hide) values(:i,:b,:n,:c,:t,:h)"),
           {{u"i"_s, g.id},
            {u"b"_s, QString::fromUtf8(g.barcode)},
            {u"n"_s, QString::fromUtf8(g.name)},
            {u"c"_s, g.cost},
            {u"t"_s, g.type},
            {u"h"_s, g.hide}});
}

// Runs three statements in this order. Insert or ignore creates the order header with a zero total
// only for the first line of an order. The update then adds this line's subtotal to it, and the
// detail row is written last. A second line of the same order leaves the header and its running
// total in place, so o1 ends at 23.
void addLine(db::Connection& c, const Line& l) {
    c.exec(QStringLiteral("insert or ignore into orderlist(order_id,order_date,total_money) values(:o,:d,0)"),
           {{u"o"_s, QString::fromUtf8(l.orderId)}, {u"d"_s, QString::fromUtf8(l.date)}});
    c.exec(QStringLiteral("update orderlist set total_money=total_money+:s where order_id=:o"),
           {{u"o"_s, QString::fromUtf8(l.orderId)}, {u"s"_s, l.subtotal}});
    c.exec(QStringLiteral("insert into order_detail(order_id,goods_id,barcode,amount,subtotal) values(:o,:g,:b,:a,:s)"),
           {{u"o"_s, QString::fromUtf8(l.orderId)},
            {u"g"_s, l.goodsId},
            {u"b"_s, QString::fromUtf8(l.barcode)},
            {u"a"_s, l.amount},
            {u"s"_s, l.subtotal}});
}

class SalesAnalysisTest : public ::testing::Test {
protected:
    // Empties the three tables and reloads them in one transaction, so every test starts from
    // exactly kGoods and kLines.
    void SetUp() override {
        db::Transaction t(shop.db());
        shop.db().exec(QStringLiteral("delete from goods"));
        shop.db().exec(QStringLiteral("delete from order_detail"));
        shop.db().exec(QStringLiteral("delete from orderlist"));
        for (const Good& g : kGoods)
            addGood(shop.db(), g);
        for (const Line& l : kLines)
            addLine(shop.db(), l);
        t.commit();
    }

    // The takings of one key the way the window's first form read them: the grouped statement
    // over the period with "having shijian=" the key, 0 without a row.
    double havingKey(const QString& keyExpr, const QDate& from, const QDate& to, const QString& key,
                     const QString& code = {}) {
        // date() on both bounds lets a date-only order such as o3 and a 23:59:59 one such as o2
        // fall on their own day.
        QString sql = QStringLiteral("select sum(t.subtotal) as shuliang,%1 as shijian from order_detail t "
                                     "left join goods t1 on t.goods_id=t1.goods_id left join orderlist t2 on "
                                     "t.order_id=t2.order_id where date(t2.order_date)>=:F and date(t2.order_date)<=:T")
                          .arg(keyExpr);
        // The week key is a number, the others are texts.
        const QVariant k = keyExpr.startsWith(u'(') ? QVariant(key.toInt()) : QVariant(key);
        db::Params p{{u"F"_s, from.toString(u"yyyy-MM-dd"_s)}, {u"T"_s, to.toString(u"yyyy-MM-dd"_s)}, {u"K"_s, k}};
        // The filter is on the goods barcode, so both items with barcode S count, and a line
        // without a goods row never matches.
        if (!code.isEmpty()) {
            sql += QStringLiteral(" and t1.barcode=:C");
            p.insert(u"C"_s, code);
        }
        sql += QStringLiteral(" group by %1 having shijian=:K").arg(keyExpr);
        return shop.db().scalar(sql, p).toDouble();
    }

    TempShop shop;
};

// Day, month, same-month and mid-year week bars equal the grouped statement read key by key.
TEST_F(SalesAnalysisTest, KeyedBarsEqualTheGroupedStatementKeyByKey) {
    // from only bounds the reference statement. The keys pick which groups are read, in the
    // chart's bar order.
    struct Case {
        QString what;
        ChartData chart;
        QString keyExpr;
        QDate from;
        QStringList keys;
        QString code;
    };
    const QString day = QStringLiteral("strftime('%Y%m%d',t2.order_date)");
    const QString month = QStringLiteral("strftime('%Y%m',t2.order_date)");
    // For 10 March 2026, %W gives 10, since Monday 9 March is the year's tenth Monday. The text
    // 202610 plus 1 is the number 202611, the key of the bar labelled 第11周. This only lines up
    // while the weeks stay inside one year, as they do in these cases.
    const QString week = QStringLiteral("(strftime('%Y%W',t2.order_date) + 1)");
    QStringList days7;
    // Seven keys from 4 to 10 March, oldest first, matching the chart's bars. days30 runs from 9
    // February.
    for (int i = 6; i >= 0; --i)
        days7 << kToday.addDays(-i).toString(u"yyyyMMdd"_s);
    QStringList days30;
    for (int i = 29; i >= 0; --i)
        days30 << kToday.addDays(-i).toString(u"yyyyMMdd"_s);
    // The barcode case passes S to both the chart and the reference. The 3 months case starts the
    // reference on 10 December, so January to March are whole.
    const Case cases[] = {
        {u"7 days"_s, analysis::dayComparison(shop.db(), kToday, 7, {}), day, kToday.addDays(-7), days7, {}},
        {u"30 days"_s, analysis::dayComparison(shop.db(), kToday, 30, {}), day, kToday.addDays(-30), days30, {}},
        {u"30 days, barcode S"_s, analysis::dayComparison(shop.db(), kToday, 30, u"S"_s), day, kToday.addDays(-30),
         days30, u"S"_s},
        {u"3 months"_s,
         analysis::monthComparison(shop.db(), kToday, 3, {}),
         month,
         QDate(2025, 12, 10),
         {u"202601"_s, u"202602"_s, u"202603"_s},
         {}},
        {u"4 weeks"_s,
         analysis::weekComparison(shop.db(), kToday, 4, {}),
         week,
         kToday.addDays(-28),
         {u"202608"_s, u"202609"_s, u"202610"_s, u"202611"_s},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        ASSERT_FALSE(c.chart.noSales);
        ASSERT_EQ(c.chart.series.size(), 1);
        ASSERT_EQ(c.chart.series[0].values.size(), c.keys.size());
        ASSERT_EQ(c.chart.labels.size(), c.keys.size());
        for (int i = 0; i < c.keys.size(); ++i)
            EXPECT_DOUBLE_EQ(c.chart.series[0].values[i], havingKey(c.keyExpr, c.from, kToday, c.keys[i], c.code))
                << c.keys[i].toStdString();
    }
    const ChartData d7 = analysis::dayComparison(shop.db(), kToday, 7, {});
    EXPECT_EQ(d7.labels,
              QStringList({u"03-04"_s, u"03-05"_s, u"03-06"_s, u"03-07"_s, u"03-08"_s, u"03-09"_s, u"03-10"_s}));
    // 4 March has no sale and still gets a 0 bar. 5 March is the date-only o3 (50 plus the 0 card
    // line), 6 March is the return, and 10 March is o2 at 23:59:59 with 30 + 15.
    EXPECT_EQ(d7.series[0].values, QList<double>({0, 50, -20, 0, 0, 0, 45}));
    EXPECT_EQ(d7.title, QStringLiteral("7天环比分析"));
    EXPECT_EQ(analysis::monthComparison(shop.db(), kToday, 3, {}).labels,
              QStringList({u"一月"_s, u"二月"_s, u"三月"_s}));
    EXPECT_EQ(analysis::weekComparison(shop.db(), kToday, 4, {}).labels,
              QStringList({u"第08周"_s, u"第09周"_s, u"第10周"_s, u"第11周"_s}));
    // Both items of barcode S, midnight of the 1st and 23:59:59 of today.
    const ChartData s = analysis::dayComparison(shop.db(), kToday, 30, u"S"_s);
    // Index 20 of the keys from 9 February is 1 March, the 3 of item 3 at midnight. Index 29 is
    // today, with the 15 of item 4. Both are found through barcode S.
    EXPECT_DOUBLE_EQ(s.series[0].values[20], 3);
    EXPECT_DOUBLE_EQ(s.series[0].values[29], 15);
}

TEST_F(SalesAnalysisTest, SameMonthLastYearPairsTheMonthsUpToToday) {
    const ChartData chart = analysis::sameMonthLastYear(shop.db(), kToday, {});
    EXPECT_EQ(chart.title, QStringLiteral("和去年同比分析"));
    // The labels stop at March, the month of kToday.
    EXPECT_EQ(chart.labels, QStringList({u"一月份"_s, u"二月份"_s, u"三月份"_s}));
    ASSERT_EQ(chart.series.size(), 2);
    EXPECT_EQ(chart.series[0].name, QStringLiteral("2025营业额"));
    EXPECT_EQ(chart.series[1].name, QStringLiteral("2026营业额"));
    const QString month = QStringLiteral("strftime('%Y%m',t2.order_date)");
    // The reference runs from 1 January 2025 to today. It therefore holds all of March 2025 (the
    // 10 of o7) and March 2026 up to today.
    for (int m = 1; m <= 3; ++m) {
        EXPECT_DOUBLE_EQ(
            chart.series[0].values[m - 1],
            havingKey(month, QDate(2025, 1, 1), kToday, QStringLiteral("2025%1").arg(m, 2, 10, QLatin1Char('0'))));
        EXPECT_DOUBLE_EQ(
            chart.series[1].values[m - 1],
            havingKey(month, QDate(2025, 1, 1), kToday, QStringLiteral("2026%1").arg(m, 2, 10, QLatin1Char('0'))));
    }
    // For 2026 the values are 7 in January, 30 from o5 at 23:59:59 on 28 February, and the 98 of
    // March.
    EXPECT_EQ(chart.series[1].values, QList<double>({7, 30, 98}));
    // December: all twelve months, "十一月份" among them.
    EXPECT_EQ(analysis::sameMonthLastYear(shop.db(), QDate(2026, 12, 31), {}).labels.value(10),
              QStringLiteral("十一月份"));
}

TEST_F(SalesAnalysisTest, HoursOfTheDayAlwaysHave24PointsAndDateOnlyOrdersAtMidnight) {
    const ChartData chart = analysis::hoursOfDay(shop.db(), kToday);
    ASSERT_EQ(chart.series[0].values.size(), 24);
    ASSERT_EQ(chart.labels.size(), 24);
    QList<double> expected(24, 0.0);
    // Hour 0 takes o1 at midnight (20 + 3) and the date-only o3 (50), read as midnight. Hour 23
    // takes o2 (45) and o5 (30). The orders of 2024 and 2025 at 12, 14 and 18 hours fall outside
    // the period.
    expected[0] = 23 + 50;
    expected[9] = 7;
    expected[10] = -20;
    expected[23] = 45 + 30;
    EXPECT_EQ(chart.series[0].values, expected);
    EXPECT_EQ(chart.valueTitle, QStringLiteral("营业额"));
}

TEST_F(SalesAnalysisTest, RankingsLargestFirstTiesByItemAndOthersLast) {
    // From 1 March to today the towel nets 0 after the return, the card line shows as CK, and the
    // two S items stay separate rows. Ties at 0 come as CK then towel, goods_id -1 before 1.
    const ChartData money = analysis::quantityRanking(shop.db(), QDate(2026, 3, 1), kToday, true);
    EXPECT_EQ(money.labels,
              QStringList({u"洗车"_s, u"洗发水"_s, u"香皂大"_s, u"香皂"_s, u"CK"_s, u"毛巾"_s, u"其他"_s}));
    EXPECT_EQ(money.series[0].values, QList<double>({50, 30, 15, 3, 0, 0, 0}));
    EXPECT_EQ(money.valueTitle, QStringLiteral("销售金额"));
    // By quantity, the ties at 1 come in goods_id order -1, 2, 3, 6. 其他 holds 0 because only six
    // items sold.
    const ChartData qty = analysis::quantityRanking(shop.db(), QDate(2026, 3, 1), kToday, false);
    EXPECT_EQ(qty.labels, QStringList({u"香皂大"_s, u"CK"_s, u"洗发水"_s, u"香皂"_s, u"洗车"_s, u"毛巾"_s, u"其他"_s}));
    EXPECT_EQ(qty.series[0].values, QList<double>({3, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(qty.valueTitle, QStringLiteral("销售数量"));

    // Profit at the current cost price, the axis reading profit.
    const ChartData profit = analysis::profitRanking(shop.db(), QDate(2026, 3, 1), kToday);
    EXPECT_EQ(profit.labels, QStringList({u"洗车"_s, u"洗发水"_s, u"香皂大"_s, u"香皂"_s, u"CK"_s, u"毛巾"_s}));
    // Each value is subtotal minus amount times costprice: car wash 50 - 20 = 30, shampoo 30 - 10
    // = 20, big soap 15 - 3×2 = 9 and soap 3 - 1 = 2. The towel's 20 - 10 and its return -20 + 10
    // cancel to 0. This chart has no 其他 bar.
    EXPECT_EQ(profit.series[0].values, QList<double>({30, 20, 9, 2, 0, 0}));
    EXPECT_EQ(profit.valueTitle, QStringLiteral("利润"));
}

TEST_F(SalesAnalysisTest, OthersSumsEveryItemAfterTheFirstNine) {
    // Adds 10020 items, each with one line in the single order big on 2 March 2026, where item i
    // sells for i + 1. No other order falls on that day.
    constexpr int kItems = 10020;
    {
        db::Transaction t(shop.db());
        for (int i = 0; i < kItems; ++i) {
            addGood(shop.db(), Good{100 + i, "X", "x", 0, 1, 0});
            addLine(shop.db(), Line{"big", "2026-03-02 12:00:00", 100 + i, "X", 1, double(i + 1)});
        }
        t.commit();
    }
    const ChartData chart = analysis::quantityRanking(shop.db(), QDate(2026, 3, 2), QDate(2026, 3, 2), true);
    // Ten bars: the nine largest, 10020 down to 10012, then 其他.
    ASSERT_EQ(chart.series[0].values.size(), 10);
    EXPECT_DOUBLE_EQ(chart.series[0].values[0], kItems);
    // The sum of 1..10020 is 50205210 and the top nine sum to 90144, so 其他 must be 50115066.
    const double all = double(kItems) * (kItems + 1) / 2;
    double top = 0;
    for (int i = 0; i < 9; ++i)
        top += kItems - i;
    EXPECT_DOUBLE_EQ(chart.series[0].values[9], all - top);
}

TEST_F(SalesAnalysisTest, SlowSellersListEachActiveItemOnceWithItsPeriodQuantity) {
    // Thirty days back from today is 8 February. Rows go by quantity ascending, with ties in
    // goods_id order (1, 7, 8 at 0; 3, 6 at 1). Shampoo's 2 are o2 and o5 of 28 February.
    const QList<SlowSeller> rows = analysis::slowSellers(shop.db(), kToday.addDays(-30), kToday);
    QStringList got;
    for (const SlowSeller& r : rows)
        got << QStringLiteral("%1:%2").arg(r.name).arg(r.sold);
    // The returned towel nets 0 and is listed once; the hidden item, the counted-card line and
    // the deleted items are not; the item sold only in January shows 0.
    EXPECT_EQ(got, QStringList({u"毛巾:0"_s, u"早卖:0"_s, u"无销:0"_s, u"香皂:1"_s, u"洗车:1"_s, u"洗发水:2"_s,
                                u"香皂大:3"_s}));
}

TEST_F(SalesAnalysisTest, PeriodWithoutSalesGivesAnEmptyChart) {
    const QDate may(2026, 5, 31);
    // Each call covers a period with no order: May 2026, a start after its end, 2027, the years
    // 2027 and 2028, and barcode N, which never sold.
    const ChartData charts[] = {
        analysis::quantityRanking(shop.db(), QDate(2026, 5, 1), may, false),
        analysis::quantityRanking(shop.db(), kToday, QDate(2026, 3, 1), false), // start after end
        analysis::profitRanking(shop.db(), QDate(2026, 5, 1), may),
        analysis::dayComparison(shop.db(), may, 7, {}),
        analysis::weekComparison(shop.db(), may, 4, {}),
        analysis::monthComparison(shop.db(), QDate(2027, 5, 31), 3, {}),
        analysis::hoursOfDay(shop.db(), QDate(2027, 5, 31)),
        analysis::sameMonthLastYear(shop.db(), QDate(2028, 5, 31), {}),
        analysis::dayComparison(shop.db(), kToday, 30, u"N"_s),
    };
    for (const ChartData& c : charts) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_TRUE(c.noSales);
        // An empty period gives no labels and no values, rather than bars of 0.
        EXPECT_TRUE(c.labels.isEmpty());
        for (const ChartSeries& s : c.series)
            EXPECT_TRUE(s.values.isEmpty());
    }
    // Inside a period with sales, days without sales stay 0 bars.
    EXPECT_FALSE(analysis::dayComparison(shop.db(), kToday, 7, {}).noSales);
}

TEST_F(SalesAnalysisTest, ItemFilterBindsTheTypedBarcode) {
    EXPECT_TRUE(analysis::itemExists(shop.db(), u"S"_s));
    // The quoted text is bound as a value and compared whole with barcodes, so it matches none.
    // The same text used as a filter leaves the 7-day chart empty, even though barcode A sold in
    // that week.
    EXPECT_FALSE(analysis::itemExists(shop.db(), u"S' or '1'='1"_s));
    const ChartData c = analysis::dayComparison(shop.db(), kToday, 7, u"A' or 1=1 --"_s);
    EXPECT_TRUE(c.noSales);
}

TEST_F(SalesAnalysisTest, WeeksAcrossNewYearAreRealWeeks) {
    {
        db::Transaction t(shop.db());
        // Shampoo sells on Tuesday 30 December, on Friday 2 January and at midnight of Monday 5
        // January.
        addLine(shop.db(), Line{"y1", "2025-12-30 10:00:00", 2, "B", 1, 4});
        addLine(shop.db(), Line{"y2", "2026-01-02 10:00:00", 2, "B", 1, 5});
        addLine(shop.db(), Line{"y3", "2026-01-05 00:00:00", 2, "B", 1, 6});
        t.commit();
    }
    const ChartData chart = analysis::weekComparison(shop.db(), QDate(2026, 1, 7), 4, {});
    // The weeks follow ISO 8601 numbering, in which 29 December 2025 to 4 January 2026 is week 01
    // of 2026, whereas %W would split that week at the turn of the year. Week 01 holds 4 + 12 + 5
    // = 21, and the 6 at midnight of 5 January opens week 02.
    EXPECT_EQ(chart.labels, QStringList({u"第51周"_s, u"第52周"_s, u"第01周"_s, u"第02周"_s}));
    // 30 December, 31 December (the hidden item's sale) and 2 January make one week.
    EXPECT_EQ(chart.series[0].values, QList<double>({0, 0, 21, 6}));
}

// Monday 07:30 in China is still Sunday 23:30 in UTC: the sale of that morning is this week's.
TEST_F(SalesAnalysisTest, MondayMorningInChinaIsThisWeek) {
    TimeZoneGuard zone("Asia/Shanghai");
    // Local time is Shanghai's, UTC plus eight hours, so 23:30 UTC on 8 March is 07:30 on Monday 9
    // March.
    Clock::setFixed(QDateTime(QDate(2026, 3, 8), QTime(23, 30), QTimeZone::utc()));
    // Clock::today() must report the local date, not the UTC one.
    ASSERT_EQ(Clock::today(), QDate(2026, 3, 9));
    {
        db::Transaction t(shop.db());
        addLine(shop.db(), Line{"m1", "2026-03-09 07:10:00", 2, "B", 1, 8});
        t.commit();
    }
    // Week 11 starts on 9 March. o2 on 10 March lies after this today and stays out, so the last
    // bar holds only the 8.
    const ChartData chart = analysis::weekComparison(shop.db(), Clock::today(), 4, {});
    EXPECT_DOUBLE_EQ(chart.series[0].values.last(), 8);
    EXPECT_EQ(chart.labels.last(), QStringLiteral("第11周"));
}

TEST_F(SalesAnalysisTest, StatementsSearchTheDateAndItemIndexes) {
    // Without the item filter the plan must name the order-date and order-line indexes. With it,
    // the barcode lookup must go through goods_barcode and order_detail must not be scanned whole.
    const QStringList all = queryPlan(shop.db(), analysis::takingsStatement(u"date(t2.order_date)"_s, false));
    EXPECT_TRUE(all.join(u'\n').contains(u"orderlist_date"_s)) << all.join(u'\n').toStdString();
    EXPECT_TRUE(all.join(u'\n').contains(u"order_detail_order"_s)) << all.join(u'\n').toStdString();
    const QStringList item = queryPlan(shop.db(), analysis::takingsStatement(u"date(t2.order_date)"_s, true));
    EXPECT_TRUE(item.join(u'\n').contains(u"goods_barcode"_s)) << item.join(u'\n').toStdString();
    EXPECT_FALSE(item.join(u'\n').contains(u"SCAN TABLE order_detail"_s)) << item.join(u'\n').toStdString();
}

} // namespace
} // namespace shop::test
