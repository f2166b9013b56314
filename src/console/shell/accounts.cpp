/*
 * Reads the seller table through single bound statements, each returning names, a stored password,
 * a rights level or a count. The admin column holds the level, where 0 is front desk, 2 is full
 * rights, and 1 and 2 count as back office.
 */
#include "console/shell/accounts.h"

#include "console/shell/session.h"
#include "db/textscramble.h"

namespace shop::console {

// The position in the list matches the admin level 0, 1 or 2.
QStringList rightsTexts() {
    return {QStringLiteral("前台权限"), QStringLiteral("部分后台权限"), QStringLiteral("全部后台权限")};
}

QStringList backOfficeUsers(db::Connection& connection) {
    QStringList names;
    db::Query q(connection);
    q.setSql(QStringLiteral("select seller from seller where admin in (1,2) order by rowid"));
    q.open();
    for (; !q.eof(); q.next())
        names.append(q.value(0).toString());
    return names;
}

QString storedPassword(db::Connection& connection, const QString& name) {
    return connection.scalar(QStringLiteral("select pass from seller where seller=:s"), {{QStringLiteral("s"), name}})
        .toString();
}

int rightsLevel(db::Connection& connection, const QString& name) {
    return connection.scalar(QStringLiteral("select admin from seller where seller=:s"), {{QStringLiteral("s"), name}})
        .toInt();
}

bool passwordMatches(const QString& typed, const QString& stored) {
    // The typed text is scrambled and compared with the stored text. Nothing is unscrambled.
    return db::ShowStr(typed) == stored;
}

bool otherFullRightsUser(db::Connection& connection, qint64 exceptRowId) {
    // Counts every admin=2 row whose rowid differs from exceptRowId.
    return connection
               .scalar(QStringLiteral("select count(*) from seller where admin=2 and rowid<>:r"),
                       {{QStringLiteral("r"), exceptRowId}})
               .toInt() > 0;
}

bool frontDeskUserExists(db::Connection& connection) {
    return connection.scalar(QStringLiteral("select count(*) from seller where admin=0")).toInt() > 0;
}

int fullRightsCount(db::Connection& connection) {
    return connection.scalar(QStringLiteral("select count(*) from seller where admin=2")).toInt();
}

} // namespace shop::console
