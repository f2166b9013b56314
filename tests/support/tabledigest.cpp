/*
 * Takes a SHA-256 of each table's rows so a test can compare two snapshots of one database.
 * tableDigests gets the table names from sqlite_master. It renders each row as its columns'
 * quote() values joined by commas, joins the rows with newlines in rowid order and hashes that
 * text. changedTables compares two such maps by table name.
 */
#include "support/tabledigest.h"

#include "db/schema.h"

#include <QCryptographicHash>
#include <QStringList>

namespace shop::test {

std::map<QString, QByteArray> tableDigests(db::Connection& connection) {
    std::map<QString, QByteArray> digests;
    // The names arrive as one '|'-joined value; a database without tables yields an empty value
    // and so an empty list.
    const QStringList tables =
        connection.scalar(QStringLiteral("select group_concat(name,'|') from sqlite_master where type='table'"))
            .toString()
            .split(u'|', Qt::SkipEmptyParts);
    for (const QString& table : tables) {
        QStringList quoted;
        for (const QString& column : db::columnNames(connection, table))
            quoted.append(QStringLiteral("quote(\"%1\")").arg(column));
        // quote() keeps NULL apart from an empty text and a text apart from a number, so a change
        // of type alone alters the digest; an empty table hashes the empty string.
        const QByteArray rows =
            connection
                .scalar(
                    QStringLiteral("select group_concat(r,char(10)) from (select %1 as r from \"%2\" order by rowid)")
                        .arg(quoted.join(QStringLiteral("||','||")), table))
                .toString()
                .toUtf8();
        digests[table] = QCryptographicHash::hash(rows, QCryptographicHash::Sha256);
    }
    return digests;
}

QStringList changedTables(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after) {
    QStringList changed;
    for (const auto& [table, digest] : after) {
        const auto old = before.find(table);
        if (old == before.end() || old->second != digest)
            changed.append(table);
    }
    // Tables present only in `before`, dropped since, are listed as well; sorting gives one order
    // for both passes.
    for (const auto& [table, digest] : before)
        if (!after.count(table))
            changed.append(table);
    changed.sort();
    return changed;
}

} // namespace shop::test
