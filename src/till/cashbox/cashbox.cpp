/*
 * Reads and writes the cash drawer's daily book. Every statement selects a day by the half-open
 * text range from dayRange, so a stored date falls in its day with or without a time. figures
 * joins the day's cashbox row with the day's order cash and recharges, and balance combines them
 * in whole cents. The refresh's queries are prepared once in the constructor and bound again on
 * each call.
 */
#include "till/cashbox/cashbox.h"

#include "till/basket/limits.h"
#include "till/numtext.h"
#include "till/settle/payment.h"

namespace shop::till {

namespace {

// A day's rows, by the text range of the day (the stored dates are "yyyy-MM-dd[ hh:mm:ss]").
const QString kDayRow =
    QStringLiteral("select chushi,jiezhang from cashbox where cash_date>=:from and cash_date<:to limit 1");
const QString kDayRows = QStringLiteral("select count(*) from cashbox where cash_date>=:from and cash_date<:to");
const QString kNewRow = QStringLiteral("insert into cashbox(cash_date) values(:day)");
// total() gives 0 rather than NULL for a day without rows.
const QString kTakings = QStringLiteral("select total(cash) from orderlist where order_date>=:from and order_date<:to");
const QString kRecharges =
    QStringLiteral("select total(recharge) from recharge_his where recharge_date>=:from and recharge_date<:to");
const QString kSetFloat = QStringLiteral("update cashbox set chushi=:chushi where cash_date>=:from and cash_date<:to");
const QString kPayOut =
    QStringLiteral("update cashbox set jiezhang=ifNULL(jiezhang,0)+:new where cash_date>=:from and cash_date<:to");
const QString kSetBalance = QStringLiteral("update cashbox set jieyu=:jieyu where cash_date>=:from and cash_date<:to");

// "from" is the day's text and "to" the next day's; the day's text followed by " 18:30:00" sorts
// between them, while the next day's own text does not.
db::Params dayRange(const QDate& day) {
    return {{QStringLiteral("from"), day.toString(QStringLiteral("yyyy-MM-dd"))},
            {QStringLiteral("to"), day.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}};
}

db::Params with(db::Params params, const QString& name, const QVariant& value) {
    params.insert(name, value);
    return params;
}

} // namespace

double CashBoxFigures::balance() const {
    // Summing in cents keeps binary noise out of the total: 0.10 + 0.20 as doubles is
    // 0.30000000000000004, but 10 + 20 cents gives exactly 30.
    return roundCents(fromCents(toCents(chushi) + toCents(shouru) + toCents(chongzhi) - toCents(jiezhang)));
}

CashBox::CashBox(db::Connection& connection)
    : connection_(connection), dayRows_(connection), dayRow_(connection), takings_(connection), recharges_(connection) {
    dayRows_.setSql(kDayRows);
    dayRow_.setSql(kDayRow);
    takings_.setSql(kTakings);
    recharges_.setSql(kRecharges);
}

QVariant CashBox::firstValue(db::Query& query, const db::Params& range) {
    query.bindAll(range);
    query.open();
    const QVariant value = query.eof() ? QVariant() : query.value(0);
    // Closing lets the same prepared query be bound and opened again on the next refresh.
    query.close();
    return value;
}

QStringList CashBox::refreshStatements() {
    return {kDayRow, kTakings, kRecharges};
}

CashBoxFigures CashBox::figures(const QDate& day, bool makeRow) {
    const db::Params range = dayRange(day);
    // The day's row is made first, on its own; the figures are then read as of one moment.
    if (makeRow && firstValue(dayRows_, range).toInt() == 0)
        connection_.exec(kNewRow, {{QStringLiteral("day"), day.toString(QStringLiteral("yyyy-MM-dd"))}});
    CashBoxFigures f;
    db::ReadTransaction read(connection_);
    dayRow_.bindAll(range);
    dayRow_.open();
    // Without a row, chushi and jiezhang stay 0.
    f.hasRow = !dayRow_.eof();
    if (f.hasRow) {
        f.chushi = dayRow_.value(0).toDouble();
        f.jiezhang = dayRow_.value(1).toDouble();
    }
    dayRow_.close();
    f.shouru = firstValue(takings_, range).toDouble();
    f.chongzhi = firstValue(recharges_, range).toDouble();
    return f;
}

double CashBox::yesterdayBalance(const QDate& today) {
    const QDate yesterday = today.addDays(-1);
    const CashBoxFigures f = figures(yesterday, false);
    // When yesterday has no row, the result is 0 and nothing is written.
    if (!f.hasRow)
        return 0;
    const double balance = f.balance();
    connection_.exec(kSetBalance, with(dayRange(yesterday), QStringLiteral("jieyu"), balance));
    return balance;
}

void CashBox::setFloat(const QDate& today, double amount) {
    // Updates only a row that already exists for the day; the form refreshes first, which makes
    // it.
    connection_.exec(kSetFloat, with(dayRange(today), QStringLiteral("chushi"), amount));
}

void CashBox::payOut(const QDate& today, double amount) {
    // ifNULL lets the first pay-out add to 0; a negative amount lowers the total paid out.
    connection_.exec(kPayOut, with(dayRange(today), QStringLiteral("new"), amount));
}

std::optional<double> cashBoxAmount(const QString& typed) {
    const QString text = typed.trimmed();
    if (!isNumber(text))
        return std::nullopt;
    const double value = readNumber(text);
    if (!moneyInRange(value))
        return std::nullopt;
    // Passed through roundCents before it is returned.
    return roundCents(value);
}

bool payOutExceedsBalance(double amount, double balance) {
    // Both sides are compared in cents: 10.00 against a balance of 9.9999999 gives 1000 against
    // 1000, so no confirmation is asked.
    return toCents(amount) > toCents(balance);
}

QString cashBoxMoney(double value) {
    return money2(roundCents(value));
}

} // namespace shop::till
