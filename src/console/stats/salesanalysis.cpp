/*
 * Builds the analysis charts from the orders. Each chart function reads one grouped statement
 * through takingsBy or ranked, and both take their period filter from linesOf. The rows are then
 * shaped into a ChartData whose labels and series values run in parallel. Period charts fill every
 * expected key in order, with 0 where no sales came back, while ranking charts keep the
 * statement's order. A period with no rows at all marks the chart noSales and leaves labels and
 * values empty, and money is rounded to the cent before it reaches a chart.
 */
#include "console/stats/salesanalysis.h"

#include <QHash>

#include <cmath>

namespace shop::console::analysis {

namespace {

// The value-axis title of the takings charts, and also the suffix of each series name in the
// year-on-year chart.
const QString kTakings = QStringLiteral("营业额");

QString dateText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Rounds to two decimals: 3.14159 becomes 314.159, then 314, then 3.14.
double toCent(double value) {
    return std::round(value * 100.0) / 100.0;
}

// The order lines of a period (and of one barcode's items), reached from the orders so that the
// date index picks the orders and the order index their lines. A date-only order_date and one
// at 23:59:59 of the last day both fall inside.
struct Lines {
    QString sql;
    db::Params params;
};

// The range is half open on the day after `to`, so the string comparison on order_date needs no
// end-of-day time. An empty barcode leaves out both the item filter and its :code parameter, so
// the statement and the parameters agree.
Lines linesOf(const QDate& from, const QDate& to, const QString& barcode) {
    Lines lines;
    lines.sql = QStringLiteral("from orderlist t2 join order_detail t on t.order_id=t2.order_id "
                               "where t2.order_date >= :from and t2.order_date < :dayAfterEnd");
    lines.params = {{QStringLiteral("from"), dateText(from)}, {QStringLiteral("dayAfterEnd"), dateText(to.addDays(1))}};
    if (!barcode.isEmpty()) {
        lines.sql += QStringLiteral(" and t.goods_id in (select goods_id from goods where barcode=:code)");
        lines.params.insert(QStringLiteral("code"), barcode);
    }
    return lines;
}

// Takings (line amounts) of the period grouped by `keyExpression`, one of our own expressions
// over t2.order_date.
QHash<QString, double> takingsBy(db::Connection& connection, const QString& keyExpression, const QDate& from,
                                 const QDate& to, const QString& barcode) {
    QHash<QString, double> sums;
    // A start after the end returns an empty hash, which keyedBars turns into a no-sales chart;
    // otherwise each key's sum is rounded to the cent as it is stored.
    if (from > to)
        return sums;
    const Lines lines = linesOf(from, to, barcode);
    db::Query query(connection);
    // The text comes from takingsStatement but the parameters from linesOf, so both must decide
    // the item filter from the same barcode.
    query.setSql(takingsStatement(keyExpression, !barcode.isEmpty()));
    query.bindAll(lines.params);
    for (query.open(); !query.eof(); query.next())
        sums.insert(query.value(0).toString(), toCent(query.value(1).toDouble()));
    return sums;
}

ChartData oneSeries(const QString& title, const QString& valueTitle) {
    ChartData chart;
    chart.title = title;
    chart.valueTitle = valueTitle;
    chart.series.append(ChartSeries{title, {}});
    return chart;
}

// The chart of bars keyed by `keys` (in order, each with its label), 0 for a key without sales.
ChartData keyedBars(const QString& title, const QHash<QString, double>& sums, const QStringList& keys,
                    const QStringList& labels) {
    ChartData chart = oneSeries(title, kTakings);
    // An empty hash means no line fell in the period at all; a period with even one sale draws
    // every key.
    if (sums.isEmpty()) {
        chart.noSales = true;
        return chart;
    }
    chart.labels = labels;
    // Keys must be written exactly as the key expression returns them, such as "07" for seven
    // o'clock, or the lookup misses and the bar shows 0.
    for (const QString& key : keys)
        chart.series[0].values.append(sums.value(key, 0.0));
    return chart;
}

// Twelve names in calendar order, each with `suffix` appended; callers index them with the month
// minus one.
QStringList monthNames(const QString& suffix) {
    static const char16_t* const names[] = {u"一月", u"二月", u"三月", u"四月", u"五月",   u"六月",
                                            u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月"};
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name) + suffix);
    return list;
}

// Items ranked by a measure over the lines of a period: item, name and measure per row, largest
// first, ties by item, money compared to the cent.
struct Ranked {
    qint64 goodsId;
    QString name;
    double value;
};

// measureSql goes into the per-item subquery and valueSql into the outer select, where it can use
// the subquery's s columns and the item's g row. The left join keeps lines whose goods row is
// gone, named by their largest barcode or else an empty string. A limit of 0 or less returns every
// item.
QList<Ranked> ranked(db::Connection& connection, const QString& measureSql, const QString& valueSql, const QDate& from,
                     const QDate& to, int limit) {
    QList<Ranked> rows;
    if (from > to)
        return rows;
    const Lines lines = linesOf(from, to, {});
    db::Query query(connection);
    QString sql = QStringLiteral("select s.goods_id, coalesce(g.name, s.barcode, ''), %1 as v from "
                                 "(select t.goods_id as goods_id, max(t.barcode) as barcode, %2 ")
                      .arg(valueSql, measureSql) +
                  lines.sql +
                  QStringLiteral(" group by t.goods_id) s left join goods g on g.goods_id=s.goods_id "
                                 "order by round(v, 2) desc, s.goods_id");
    if (limit > 0)
        sql += QStringLiteral(" limit %1").arg(limit);
    query.setSql(sql);
    query.bindAll(lines.params);
    for (query.open(); !query.eof(); query.next())
        rows.append(Ranked{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toDouble()});
    return rows;
}

} // namespace

// Only the text of linesOf is used: the empty dates and the placeholder barcode only make it add
// or leave out the item filter, and the caller binds its own values.
QString takingsStatement(const QString& keyExpression, bool oneItem) {
    return QStringLiteral("select %1 as k, sum(t.subtotal) as v ").arg(keyExpression) +
           linesOf({}, {}, oneItem ? QStringLiteral("x") : QString()).sql + QStringLiteral(" group by k");
}

// Qt counts Monday as 1 and Sunday as 7, so a Wednesday (3) moves back two days and a Monday stays
// put.
QDate weekStart(const QDate& today) {
    return today.addDays(1 - today.dayOfWeek());
}

int weekNumber(const QDate& sunday) {
    // For a Sunday mondayBased is 6, so the result is dayOfYear / 7 + 1: a Sunday on day 7 of the
    // year gives (7 - 1 + 7 - 6) / 7 + 1 = 2, and one on day 6 gives 1.
    const int mondayBased = sunday.dayOfWeek() - 1;
    return (sunday.dayOfYear() - 1 + 7 - mondayBased) / 7 + 1;
}

// True only when the scalar comes back valid, which the select yields for at least one goods row
// with this barcode.
bool itemExists(db::Connection& connection, const QString& barcode) {
    return connection
        .scalar(QStringLiteral("select 1 from goods where barcode=:code limit 1"), {{QStringLiteral("code"), barcode}})
        .isValid();
}

ChartData quantityRanking(db::Connection& connection, const QDate& from, const QDate& to, bool byMoney) {
    ChartData chart = oneSeries(byMoney ? QStringLiteral("销售金额分析") : QStringLiteral("销售量分析"),
                                byMoney ? QStringLiteral("销售金额") : QStringLiteral("销售数量"));
    const QList<Ranked> rows =
        ranked(connection, byMoney ? QStringLiteral("sum(t.subtotal) as m") : QStringLiteral("sum(t.amount) as m"),
               QStringLiteral("s.m"), from, to, 0);
    if (rows.isEmpty()) {
        chart.noSales = true;
        return chart;
    }
    // Every item is read, with no limit, so that all items after the ninth can be summed. 12 items
    // give 9 bars plus 其他 with the sum of the last 3, and 5 items give 5 bars plus 其他 at 0,
    // because 其他 is added whenever there are rows. Amounts are rounded per bar, and the rest once
    // after summing; quantities are left as read.
    double others = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i < 9) {
            chart.labels.append(rows[i].name);
            chart.series[0].values.append(byMoney ? toCent(rows[i].value) : rows[i].value);
        } else {
            others += rows[i].value;
        }
    }
    chart.labels.append(QStringLiteral("其他"));
    chart.series[0].values.append(byMoney ? toCent(others) : others);
    return chart;
}

ChartData hoursOfDay(db::Connection& connection, const QDate& today) {
    const QHash<QString, double> sums =
        takingsBy(connection, QStringLiteral("strftime('%H', t2.order_date)"), QDate(today.year(), 1, 1), today, {});
    QStringList keys;
    QStringList labels;
    for (int hour = 0; hour < 24; ++hour) {
        keys.append(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')));
        labels.append(QString::number(hour));
    }
    return keyedBars(QStringLiteral("时间段分析"), sums, keys, labels);
}

ChartData sameMonthLastYear(db::Connection& connection, const QDate& today, const QString& barcode) {
    const int year = today.year();
    // Both years come from one statement running from 1 January of last year to today, split by
    // their yyyyMM key; the chart counts as no sales only when neither year has any.
    const QHash<QString, double> sums =
        takingsBy(connection, QStringLiteral("strftime('%Y%m', t2.order_date)"), QDate(year - 1, 1, 1), today, barcode);
    ChartData chart;
    chart.title = QStringLiteral("和去年同比分析");
    chart.valueTitle = kTakings;
    chart.series = {ChartSeries{QString::number(year - 1) + kTakings, {}},
                    ChartSeries{QString::number(year) + kTakings, {}}};
    if (sums.isEmpty()) {
        chart.noSales = true;
        return chart;
    }
    const QStringList names = monthNames(QStringLiteral("份"));
    // Only January up to today's month is drawn: with today in March the labels are 一月份 to 三月份,
    // series 0 reads last year's keys 01 to 03 and series 1 this year's.
    for (int month = 1; month <= today.month(); ++month) {
        chart.labels.append(names[month - 1]);
        for (int s = 0; s < 2; ++s) {
            const QString key = QStringLiteral("%1%2").arg(year - 1 + s).arg(month, 2, 10, QLatin1Char('0'));
            chart.series[s].values.append(sums.value(key, 0.0));
        }
    }
    return chart;
}

ChartData dayComparison(db::Connection& connection, const QDate& today, int days, const QString& barcode) {
    // The window is `days` days ending today: 7 gives a start six days back and 7 keys. A count of
    // 0 or less puts the start after today, so the chart comes back as no sales.
    const QDate from = today.addDays(1 - days);
    const QHash<QString, double> sums =
        takingsBy(connection, QStringLiteral("date(t2.order_date)"), from, today, barcode);
    QStringList keys;
    QStringList labels;
    for (QDate day = from; day <= today; day = day.addDays(1)) {
        keys.append(dateText(day));
        labels.append(day.toString(QStringLiteral("MM-dd")));
    }
    return keyedBars(QStringLiteral("%1天环比分析").arg(days), sums, keys, labels);
}

ChartData weekComparison(db::Connection& connection, const QDate& today, int weeks, const QString& barcode) {
    // The Monday that opens the window: with 4 weeks it is the Monday three weeks before this
    // week's. The last Sunday key may lie after today, but the statement still stops at today.
    const QDate from = weekStart(today).addDays(-7 * (weeks - 1));
    // Each week is keyed by its Sunday: SQLite's 'weekday 0' moves a day forward to the next
    // Sunday (or leaves a Sunday), so a week across New Year stays one week.
    const QHash<QString, double> sums =
        takingsBy(connection, QStringLiteral("date(t2.order_date, 'weekday 0')"), from, today, barcode);
    QStringList keys;
    QStringList labels;
    for (int i = 0; i < weeks; ++i) {
        // Week i runs from from + 7i to its Sunday from + 7i + 6, the same date the SQL key gives
        // to every day of that week.
        const QDate sunday = from.addDays(7 * i + 6);
        keys.append(dateText(sunday));
        labels.append(QStringLiteral("第%1周").arg(weekNumber(sunday) % 100, 2, 10, QLatin1Char('0')));
    }
    return keyedBars(QStringLiteral("%1周环比分析").arg(weeks), sums, keys, labels);
}

ChartData monthComparison(db::Connection& connection, const QDate& today, int months, const QString& barcode) {
    // With 3 months the start is the 1st of the month two before today's, and the loop makes three
    // yyyyMM keys; stepping whole months from a 1st never skips a month.
    const QDate from = QDate(today.year(), today.month(), 1).addMonths(1 - months);
    const QHash<QString, double> sums =
        takingsBy(connection, QStringLiteral("strftime('%Y%m', t2.order_date)"), from, today, barcode);
    const QStringList names = monthNames({});
    QStringList keys;
    QStringList labels;
    for (QDate month = from; month <= today; month = month.addMonths(1)) {
        keys.append(month.toString(QStringLiteral("yyyyMM")));
        labels.append(names[month.month() - 1]);
    }
    return keyedBars(QStringLiteral("%1月环比分析").arg(months), sums, keys, labels);
}

ChartData profitRanking(db::Connection& connection, const QDate& from, const QDate& to) {
    ChartData chart = oneSeries(QStringLiteral("销售利润前十名分析"), QStringLiteral("利润"));
    // Lines are summed per item first; the item's current cost price is applied once per item.
    const QList<Ranked> rows = ranked(connection, QStringLiteral("sum(t.subtotal) as money, sum(t.amount) as qty"),
                                      QStringLiteral("s.money - ifnull(g.costprice, 0) * s.qty"), from, to, 10);
    // An item without a goods row has its cost taken as 0 through the ifnull, so all its takings
    // count as profit; each bar is rounded to the cent.
    if (rows.isEmpty()) {
        chart.noSales = true;
        return chart;
    }
    for (const Ranked& row : rows) {
        chart.labels.append(row.name);
        chart.series[0].values.append(toCent(row.value));
    }
    return chart;
}

QList<SlowSeller> slowSellers(db::Connection& connection, const QDate& from, const QDate& to) {
    // A start after the end selects no line: every item stays at 0.
    const Lines lines = linesOf(from, to, {});
    db::Query query(connection);
    // The statement starts from goods, not from the lines, so an item never sold in the period
    // still appears with sold 0 and ranks first. Items with hide 1 are left out, while a null hide
    // counts as shown. Ties in sold go by goods_id, and g.amount is returned as the stock.
    query.setSql(QStringLiteral("select g.goods_id, g.barcode, g.name, ifnull(s.sold, 0) as sold, g.amount "
                                "from goods g left join (select t.goods_id as goods_id, sum(t.amount) as sold ") +
                 lines.sql +
                 QStringLiteral(" group by t.goods_id) s on s.goods_id=g.goods_id where ifnull(g.hide, 0)=0 "
                                "order by sold, g.goods_id limit 100"));
    query.bindAll(lines.params);
    QList<SlowSeller> rows;
    for (query.open(); !query.eof(); query.next())
        rows.append(SlowSeller{query.value(0).toLongLong(), query.value(1).toString(), query.value(2).toString(),
                               query.value(3).toDouble(), query.value(4).toDouble()});
    return rows;
}

} // namespace shop::console::analysis
