/*
 * Writes a table out as CSV text, and stores imported rows into a table. The export builds a
 * select from the column names it is given and turns each row into one CSV line. TableInserter
 * keeps one prepared insert for each column set, keyed by the caller's key. run binds each row's
 * values by position, steps the statement and resets it, and check turns engine codes into
 * DbError.
 */
#include "db/csvtable.h"

#include "db/csv.h"

#include <sqlite3.h>

namespace shop::db {

QByteArray exportCsvTable(Connection& connection, const QStringList& columns, const QString& table,
                          const QString& orderBy) {
    QString text = csvLine(columns);
    Query q(connection);
    // The same list is used for the header and the select, so q.value(i) lines up with columns[i].
    q.setSql(QStringLiteral("select %1 from %2 order by %3").arg(columns.join(u','), table, orderBy));
    q.open();
    QStringList cells;
    for (; !q.eof(); q.next()) {
        cells.clear();
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                cells.append(QString());
            else if (v.typeId() == QMetaType::Double)
                cells.append(QString::number(v.toDouble(), 'g', 15));
            else
                cells.append(v.toString());
        }
        text += csvLine(cells);
    }
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

TableInserter::TableInserter(Connection& connection, QString table)
    : connection_(connection), table_(std::move(table)) {}

TableInserter::~TableInserter() {
    // These statements are owned here and not by the connection's store, so they are finalized
    // here. The inserter must therefore be destroyed before the connection.
    for (sqlite3_stmt* statement : std::as_const(statements_))
        sqlite3_finalize(statement);
}

sqlite3_stmt* TableInserter::prepare(const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    const QByteArray sql =
        QStringLiteral("insert into %1(%2) values(%3)").arg(table_, columns.join(u','), marks.join(u',')).toUtf8();
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(connection_.handle(), sql.constData(), int(sql.size()), &statement, nullptr));
    return statement;
}

void TableInserter::run(sqlite3_stmt* statement, std::span<const QVariant* const> values) {
    // texts_ only grows, with one buffer per position that is reused from row to row.
    if (texts_.size() < values.size())
        texts_.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const QVariant& v = *values[i];
        const int position = int(i) + 1;
        switch (v.typeId()) {
        case QMetaType::Double:
            check(sqlite3_bind_double(statement, position, v.toDouble()));
            break;
        case QMetaType::LongLong:
        case QMetaType::Int:
            check(sqlite3_bind_int64(statement, position, v.toLongLong()));
            break;
        default:
            texts_[i] = v.toString().toUtf8();
            // SQLITE_STATIC lets the engine read the buffer without copying it. texts_[i] is
            // therefore left untouched until the step has run, and it is overwritten only by the
            // next row.
            check(sqlite3_bind_text(statement, position, texts_[i].constData(), int(texts_[i].size()), SQLITE_STATIC));
            break;
        }
    }
    const int rc = sqlite3_step(statement);
    // The reset comes before the check, so a row that throws still leaves the statement ready for
    // the next insert.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE)
        check(rc);
}

void TableInserter::check(int rc) {
    // OK and DONE both count as success, so the same check serves prepare, the binds and the step.
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        sqlite3* db = connection_.handle();
        throw DbError::engine(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

} // namespace shop::db
