// The cash drawer's book, one `cashbox` row per day: the float put in at the start of the day,
// the cash taken in (the day's orders and recharges), the cash paid out, and the balance that
// should be in the drawer. Days are the clock's; every sum reads its day through an index.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>

#include <optional>

namespace shop::till {

struct CashBoxFigures {
    double chushi = 0;   // 初始金额: the day's float
    double shouru = 0;   // the cash of the day's orders (refunds lower it)
    double chongzhi = 0; // the day's recharges
    double jiezhang = 0; // 结账金额: paid out so far
    bool hasRow = false; // the day has its row

    double cashIn() const { return shouru + chongzhi; } // 现金收入
    double balance() const;                             // 结余金额, to the cent
};

class CashBox {
public:
    explicit CashBox(db::Connection& connection);

    // The day's figures; the day's row is made when it is missing (`makeRow`).
    CashBoxFigures figures(const QDate& day, bool makeRow);
    // The figures as the window shows them: today's row is made the first time.
    CashBoxFigures refresh(const QDate& today) { return figures(today, true); }
    // Yesterday's balance worked out as the window's balance row (0 when yesterday has no row),
    // written into yesterday's `jieyu`.
    double yesterdayBalance(const QDate& today);
    // The day's float.
    void setFloat(const QDate& today, double amount);
    // Cash paid out of the drawer: added to the day's `jiezhang`.
    void payOut(const QDate& today, double amount);

    // The statements of a refresh, each meant to find its rows through an index.
    static QStringList refreshStatements();

private:
    // A sum over the day `range` (the first column of the first row).
    static QVariant firstValue(db::Query& query, const db::Params& range);

    db::Connection& connection_;
    // The refresh's statements, prepared once: the window refreshes after every change.
    db::Query dayRows_;
    db::Query dayRow_;
    db::Query takings_;
    db::Query recharges_;
};

// An amount typed into the cash box's fields: a number within the till's money limit, or
// nothing (empty, not a number, too large).
std::optional<double> cashBoxAmount(const QString& typed);
// A pay-out above the balance needs the cashier's confirmation (compared to the cent).
bool payOutExceedsBalance(double amount, double balance);

// "0.00"
QString cashBoxMoney(double value);

} // namespace shop::till
