// Adding a member at the till: the typed card, its checks and the new `member` row.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop::till {

struct NewMember {
    QString cardId;
    QString name;
    QString tel;
    int month = 0; // 1 to 12; 0 not chosen
    int day = 0;   // 1 to 31; 0 not chosen
    bool lunar = false;
    QString addr;
    QString email;
    QString remark;
    QString discountText; // 100 when it is not a whole number
    QDate enddate;
    bool valid = true;
    QString mtype;
};

// A member has the card number `card` (trimmed), whatever the letter case.
bool cardNumberExists(db::Connection& connection, const QString& card);
// "3月8日", empty unless both month and day were chosen.
QString birthdayText(int month, int day);
// The card types in table order.
QStringList cardTypes(db::Connection& connection);
// The default discount of a card type; nothing when the type is unknown or has none.
std::optional<int> cardTypeRate(db::Connection& connection, const QString& type);

// Inserts the member, made on `today`; dates are written "yyyy-MM-dd 00:00:00". Throws DbError.
void insertMember(db::Connection& connection, const NewMember& member, const QDate& today);

} // namespace shop::till
