// The figures of the statistics pages, read from the orders the till records and the goods.
// Each function reads everything its page shows inside one read transaction, so that a grid
// and its footer agree while the till goes on selling, and it may run on a connection of its
// own away from the window. Dates become ranges on the indexed order_date (from the day's
// start up to the start of the day after the last one), never date() around the column.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace shop::console {

// Rows of one statement, copied out of the file.
struct StatTable {
    QStringList fields;
    std::vector<QVariantList> rows;
};

// A cashier filter: empty (or "所有收银员") means every cashier.
QString allCashiersText();

struct DayFigures {
    StatTable orders; // order_id, card_id, total_money, maolirun, seller, Sales_name
    double takings = 0;
    double profit = 0;
};

struct MonthFigures {
    StatTable byDate;  // 日期, 销售额, 毛利润: one row per stored moment of sale
    StatTable byClass; // 类别, 销售数量, 销售额: largest takings first
    double takings = 0;
    double profit = 0;
    double quantity = 0;
    double classTakings = 0;
};

struct YearFigures {
    double takings = 0;
    double profit = 0;
    qint64 sales = 0;
    qint64 members = 0;
    double recharge = 0;
    double gifts = 0;
};

struct StockFigures {
    StatTable byClass; // 类别, 库存数量, 进货价值, 预计销售, 预计毛利额, maolilv
    double quantity = 0;
    double cost = 0;
    double retail = 0;
    double profit = 0;
    double margin = 0;
};

class SalesStatements {
public:
    // The names of every account that may sell, in table order.
    static QStringList cashiers(db::Connection& connection);

    static DayFigures day(db::Connection& connection, const QDate& date, const QString& cashier);
    static MonthFigures month(db::Connection& connection, const QDate& from, const QDate& to, const QString& cashier);
    // The calendar year `year`, 1 January up to 1 January of the next.
    static YearFigures year(db::Connection& connection, int year);
    static StockFigures stock(db::Connection& connection);
    // The sales staff in the order they were added: sales_id, sales_No, sales_name, benyue (their
    // takings from `from` to `to`), amount (in all) and remark. Takings in all that the file never
    // kept are filled from the orders first, in one transaction.
    static StatTable salesStaff(db::Connection& connection, const QDate& from, const QDate& to);

    // The statements themselves (tests look at their plans). `cashier` adds the seller filter.
    static QString dayOrdersSql(bool cashier);
    static QString dayProfitSql(bool cashier);
    static QString monthByDateSql(bool cashier);
    static QString monthByClassSql(bool cashier);
    static QString monthSumsSql(bool cashier);
    static QString monthClassSumsSql(bool cashier);
    static QString yearSumsSql();
    static QString yearRechargeSql();
    static QString salesStaffSql();

    // Bound values of a period: from, next (the day after `to`) and, when one is chosen, seller.
    static db::Params periodParams(const QDate& from, const QDate& to, const QString& cashier);
};

// Whether `cashier` stands for one cashier rather than all of them.
bool isOneCashier(const QString& cashier);

} // namespace shop::console
