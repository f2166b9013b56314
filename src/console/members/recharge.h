// Loading stored value onto a member card: the amount as typed, checked, and added to the
// card's balance and total in one transaction with its history row, so that a card payment
// the till makes meanwhile is neither lost nor counted twice.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>

#include <optional>

namespace shop::console {

// Money in ten-thousandths of a yuan, the precision the card's totals are kept in.
using MoneyUnits = qint64;

// The amount typed into "本次充值：" (digits and at most one point, up to four decimals), or
// none when it is no amount or too large to be added exactly.
std::optional<MoneyUnits> parseRechargeAmount(const QString& text);

struct CardTotals {
    QString cardId; // as stored
    QString name;
    double totalrecharge = 0;
    double balance = 0;
};

// The card's recharge history, newest first (the same day: the last entered first); :c is the
// card as stored.
QString rechargeHistorySql();

// The card as the recharge window shows it (any letter case); none when there is none.
std::optional<CardTotals> lookUpCard(db::Connection& connection, const QString& cardId);

// Adds `amount` to the card's balance and total recharged and writes the history row (the
// card as stored, `seller`, `today`, `remark`), all or nothing. Returns the totals read back in
// the same transaction; none when the card is no longer there (nothing written). Throws DbError.
std::optional<CardTotals> rechargeCard(db::Connection& connection, const QString& cardId, MoneyUnits amount,
                                       const QString& seller, const QDate& today, const QString& remark);

} // namespace shop::console
