// A hash of each table's rows, for tests that show exactly which tables a change touched.
#pragma once

#include "db/connection.h"

#include <QByteArray>
#include <QString>

#include <map>

namespace shop::test {

// Every table of the file (by name) with a hash of its rows in rowid order.
std::map<QString, QByteArray> tableDigests(db::Connection& connection);

// The names of the tables whose digests differ between `before` and `after`.
QStringList changedTables(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after);

} // namespace shop::test
