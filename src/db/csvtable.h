// A shop table written out as a CSV file a spreadsheet opens: UTF-8 with a byte-order mark.
#pragma once

#include "db/connection.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <span>
#include <vector>

struct sqlite3_stmt;

namespace shop::db {

// The header row `columns`, then one record per row of `table` in the order `orderBy`; NULL as
// an empty field, real numbers with up to 15 digits. The names are the program's own, never
// typed text.
QByteArray exportCsvTable(Connection& connection, const QStringList& columns, const QString& table,
                          const QString& orderBy);

// The rows of an import stored into `table`: one statement prepared per set of columns and kept
// for the whole file, values bound by position (real and whole numbers as numbers, the rest as
// text). Run inside the import's transaction; a failure throws DbError.
class TableInserter {
public:
    TableInserter(Connection& connection, QString table);
    ~TableInserter();
    TableInserter(const TableInserter&) = delete;
    TableInserter& operator=(const TableInserter&) = delete;

    // One row: `values` in the order of the columns that `key` stands for; `columns()` names
    // them, asked only the first time the key is seen.
    template <class Names> void insert(quint64 key, Names&& columns, std::span<const QVariant* const> values) {
        sqlite3_stmt*& statement = statements_[key];
        if (!statement)
            statement = prepare(columns());
        run(statement, values);
    }

private:
    sqlite3_stmt* prepare(const QStringList& columns);
    void run(sqlite3_stmt* statement, std::span<const QVariant* const> values);
    void check(int rc);

    Connection& connection_;
    QString table_;
    QHash<quint64, sqlite3_stmt*> statements_;
    std::vector<QByteArray> texts_; // kept until the statement has run: the engine need not copy them
};

} // namespace shop::db
