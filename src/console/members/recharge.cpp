/*
 * Money is handled as whole ten-thousandths of a yuan so that additions are exact.
 * `parseRechargeAmount` turns the typed text into units. `lookUpCard` reads a card's name and
 * totals. `rechargeCard` performs the whole top-up inside one transaction: it reads the card, adds
 * the amount in units, writes the new totals and a history row, and reads the card back before
 * committing. Values go to the database as doubles in yuan.
 */
#include "console/members/recharge.h"

#include <QRegularExpression>

#include <cmath>

namespace shop::console {

namespace {

// Up to here a balance in ten-thousandths is a whole number a double holds exactly.
constexpr MoneyUnits kMaxUnits = MoneyUnits(1) << 52;

// Rounds to the nearest unit, so the small error of a stored double disappears. For example,
// 12.3456 gives 123456, and 0.1 × 10000 gives 1000.
MoneyUnits toUnits(double yuan) {
    return MoneyUnits(std::llround(yuan * 10000.0));
}

double toYuan(MoneyUnits units) {
    return double(units) / 10000.0;
}

} // namespace

std::optional<MoneyUnits> parseRechargeAmount(const QString& text) {
    // Accepted forms are digits, optionally a point and up to four decimals. "12.", ".5" and
    // "12.3456" match; a sign, a comma or a fifth decimal do not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d*)(?:\\.(\\d{0,4}))?$"));
    const QString trimmed = text.trimmed();
    const auto match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    const QString whole = match.captured(1);
    const QString fraction = match.captured(2);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt; // "" or "."
    // At most eleven whole digits keep `whole × 10000` well inside `qint64`.
    if (whole.size() > 11)
        return std::nullopt;
    // The decimals are padded on the right to four places. "12.5" gives 12×10000 + 5000 = 125000,
    // and ".05" gives 0 + 500 = 500.
    const MoneyUnits units = whole.toLongLong() * 10000 + fraction.leftJustified(4, u'0').toLongLong();
    if (units > kMaxUnits)
        return std::nullopt;
    return units;
}

QString rechargeHistorySql() {
    return QStringLiteral(
        "SELECT recharge as 充值金额,seller as 经手人,recharge_date as 日期,remark as 备注 FROM recharge_his "
        "where card_id=:c order by recharge_date DESC,rowid DESC");
}

std::optional<CardTotals> lookUpCard(db::Connection& connection, const QString& cardId) {
    db::Query q(connection);
    q.setSql(QStringLiteral("SELECT card_id,name,totalrecharge,balance FROM member where card_id=:c"));
    q.bind(QStringLiteral("c"), cardId);
    q.open();
    if (q.eof())
        return std::nullopt;
    return CardTotals{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toDouble()};
}

std::optional<CardTotals> rechargeCard(db::Connection& connection, const QString& cardId, MoneyUnits amount,
                                       const QString& seller, const QDate& today, const QString& remark) {
    // The read, both writes and the read-back all happen inside this transaction.
    db::Transaction transaction(connection);
    const auto before = lookUpCard(connection, cardId);
    if (!before)
        return std::nullopt;
    // Both stored doubles are rounded to units before the amount is added. A balance of 10.5 plus
    // 125000 units gives 105000 + 125000 = 230000, which is written as 23.0.
    const MoneyUnits total = toUnits(before->totalrecharge) + amount;
    const MoneyUnits balance = toUnits(before->balance) + amount;
    // Past the exact-double limit, the call throws before anything is written, and the transaction
    // is never committed.
    if (total > kMaxUnits || balance > kMaxUnits)
        throw db::DbError(QStringLiteral("数额填写不正确，请返回"));
    connection.exec(QStringLiteral("update member SET totalrecharge=:p1,balance=:p2 where card_id=:c"),
                    {{QStringLiteral("p1"), toYuan(total)},
                     {QStringLiteral("p2"), toYuan(balance)},
                     {QStringLiteral("c"), before->cardId}});
    connection.exec(QStringLiteral("insert into recharge_his(card_id,recharge,seller,recharge_date,remark)"
                                   "values(:card_id,:recharge,:seller,:recharge_date,:remark)"),
                    {{QStringLiteral("card_id"), before->cardId},
                     {QStringLiteral("recharge"), toYuan(amount)},
                     {QStringLiteral("seller"), seller},
                     {QStringLiteral("recharge_date"), today.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("remark"), remark}});
    // Reading back inside the transaction returns the totals this call wrote.
    auto after = lookUpCard(connection, cardId);
    transaction.commit();
    return after;
}

} // namespace shop::console
