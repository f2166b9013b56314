// A shop table written out as a CSV file a spreadsheet opens: UTF-8 with a byte-order mark.
#pragma once

#include "db/connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace shop::db {

// The header row `columns`, then one record per row of `table` in the order `orderBy`; NULL as
// an empty field, real numbers with up to 15 digits. The names are the program's own, never
// typed text.
QByteArray exportCsvTable(Connection& connection, const QStringList& columns, const QString& table,
                          const QString& orderBy);

} // namespace shop::db
