/*
 * Reads and writes the account row of table dx. Both store functions share one helper that, inside
 * a transaction, updates the lowest-rowid row and first inserts an empty row when the table has
 * none, so repeated stores never add rows.
 */
#include "console/sms/smsaccount.h"

namespace shop::console {

SmsAccount readSmsAccount(db::Connection& connection) {
    db::Query query(connection);
    // Ordering by rowid picks the same row the store helper updates, even when the table holds
    // several.
    query.setSql(QStringLiteral("select user,pass from dx order by rowid limit 1"));
    query.open();
    SmsAccount account;
    if (!query.eof()) {
        account.user = query.value(0).toString();
        account.pass = query.value(1).toString();
        account.exists = true;
    }
    return account;
}

namespace {

void store(db::Connection& connection, const QString& setClause, const db::Params& params) {
    db::Transaction transaction(connection);
    const QVariant first = connection.scalar(QStringLiteral("select rowid from dx order by rowid limit 1"));
    // On an empty table a blank row is inserted and then updated by its new rowid, so a
    // password-only store leaves the account name empty.
    if (first.isNull()) {
        connection.exec(QStringLiteral("insert into dx(user,pass) values('','')"));
        db::Params p = params;
        p.insert(QStringLiteral("id"), connection.lastInsertRowId());
        connection.exec(QStringLiteral("update dx set ") + setClause + QStringLiteral(" where rowid=:id"), p);
    } else {
        db::Params p = params;
        p.insert(QStringLiteral("id"), first);
        connection.exec(QStringLiteral("update dx set ") + setClause + QStringLiteral(" where rowid=:id"), p);
    }
    transaction.commit();
}

} // namespace

void storeSmsAccount(db::Connection& connection, const QString& user, const QString& pass) {
    store(connection, QStringLiteral("user=:u,pass=:p"), {{QStringLiteral("u"), user}, {QStringLiteral("p"), pass}});
}

void storeSmsPassword(db::Connection& connection, const QString& pass) {
    store(connection, QStringLiteral("pass=:p"), {{QStringLiteral("p"), pass}});
}

} // namespace shop::console
