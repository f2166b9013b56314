// The business analyses of the value-added services window: what each chart and its figures
// grid show, read with one grouped statement per chart over the orders of a period. Plain
// functions on a connection, so that the window runs them on a thread with its own connection.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop::console {

// One series of a chart: its name in the legend and one value per bottom-axis label.
struct ChartSeries {
    QString name;
    QList<double> values;
};

// What a chart shows: its title, the value axis' title, the bottom-axis labels and the series.
// The figures grid beneath the chart holds exactly the labels and the values. `noSales` is set
// when the period holds no sales: the chart and the grid stay empty and the window says so.
struct ChartData {
    QString title;
    QString valueTitle;
    QStringList labels;
    QList<ChartSeries> series;
    bool noSales = false;
};

// A row of the slow-seller grid.
struct SlowSeller {
    qint64 goodsId = 0;
    QString barcode;
    QString name;
    double sold = 0;
    double amount = 0; // stock
};

inline constexpr char16_t kNoSalesNote[] = u"所选期间没有销售记录";

namespace analysis {

// The dates of the periods the toggles name, counted from `today`.
QDate weekStart(const QDate& today); // the Monday of today's week

// True when an item carries `barcode` (the item filter's check).
bool itemExists(db::Connection& connection, const QString& barcode);

// "销售量分析" (`byMoney` false: quantities) or "销售金额分析" (amounts) from `from` to `to`, both
// included: the nine largest items, largest first (ties by item), then "其他" with the sum of
// all the others.
ChartData quantityRanking(db::Connection& connection, const QDate& from, const QDate& to, bool byMoney);

// "时间段分析": takings per hour of the day from 1 January to today, 24 points.
ChartData hoursOfDay(db::Connection& connection, const QDate& today);

// "和去年同比分析": takings per month of last year and this year, January to today's month.
// `barcode` empty: all items; else the items with that barcode.
ChartData sameMonthLastYear(db::Connection& connection, const QDate& today, const QString& barcode);

// "n天环比分析": takings of the n days up to today, oldest first.
ChartData dayComparison(db::Connection& connection, const QDate& today, int days, const QString& barcode);

// "n周环比分析": takings of the n Monday–Sunday weeks up to today's week, each labelled "第%s周"
// with the number of its Sunday's week of the year (weeks begin on Monday) plus one.
ChartData weekComparison(db::Connection& connection, const QDate& today, int weeks, const QString& barcode);

// "n月环比分析": takings of the n calendar months up to today's month, labelled "一月"…"十二月".
ChartData monthComparison(db::Connection& connection, const QDate& today, int months, const QString& barcode);

// "销售利润前十名分析": the ten items with the largest profit (takings less the current cost price
// times the quantity) from `from` to `to`, largest first.
ChartData profitRanking(db::Connection& connection, const QDate& from, const QDate& to);

// The 100 active items (goods and service items not hidden) with the smallest quantity sold
// from `from` to `to` (0 when none), smallest first, ties by item.
QList<SlowSeller> slowSellers(db::Connection& connection, const QDate& from, const QDate& to);

// The statement that sums takings per key (`keyExpression`) over a period's lines, with the
// item filter when `oneItem`; parameters :from, :dayAfterEnd and :code.
QString takingsStatement(const QString& keyExpression, bool oneItem);

// The week label's number for the week that ends on `sunday`: its week of the year counted
// from the first Monday (00…53), plus one.
int weekNumber(const QDate& sunday);

} // namespace analysis
} // namespace shop::console
