// The shop's catalogue (goods and service items) in and out as a CSV file: the header row names
// goods columns (barcode required, any others in any order), every value is checked as the
// goods and service windows check it, and the whole file goes in in one transaction or not at
// all. Categories the file names that the shop does not have yet are added to its list.
#pragma once

#include "db/connection.h"

#include <QByteArray>
#include <QDate>
#include <QStringList>

namespace shop::db {

struct GoodsImport {
    bool ok = false;
    int imported = 0;
    int categoriesAdded = 0;
    // Every problem found, one a line: "第N行: …" (N the line of the file).
    QStringList problems;
};

// Reads UTF-8 (with or without a byte-order mark) or, when the bytes are not valid UTF-8,
// GB18030. Checks the whole file first; stores nothing when any line is refused. Items without
// an entry date get `today`.
GoodsImport importGoods(Connection& connection, const QByteArray& bytes, const QDate& today);

// Every item, hidden ones too, with every column the import reads, a header row first, in the
// order they were entered; UTF-8 with a byte-order mark.
QByteArray exportGoods(Connection& connection);

// The shop tool's "import goods FILE" and "export goods FILE" (`command` "import" or "export"):
// the export is written beside the file and renamed into place; the import lists every refused
// line. `errors` and `output` are what it says on standard error and standard output.
struct GoodsFileOutcome {
    int exitCode = 0;
    QStringList output, errors;
};
GoodsFileOutcome runGoodsFile(Connection& connection, const QString& command, const QString& path, const QDate& today);

} // namespace shop::db
