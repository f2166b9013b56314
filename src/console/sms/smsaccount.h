// The shop's SMS account: the one row of table `dx` (account name and password as typed).
#pragma once

#include "db/connection.h"

#include <QString>

namespace shop::console {

struct SmsAccount {
    QString user;
    QString pass;
    bool exists = false; // the row is there
};

// The first row of `dx`; an empty account when there is none. Throws DbError.
SmsAccount readSmsAccount(db::Connection& connection);
// Writes the account into the one row, making it when there is none. Throws DbError.
void storeSmsAccount(db::Connection& connection, const QString& user, const QString& pass);
// Writes only the password (the row made with an empty account when there is none).
void storeSmsPassword(db::Connection& connection, const QString& pass);

} // namespace shop::console
