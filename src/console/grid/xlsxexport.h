// Export of what a grid shows to an Excel workbook (.xlsx): the titles, the rows in the order
// and filter shown, and the footer line. Numbers stay numbers with the column's format, check
// boxes become "是"/"否", texts stay texts; the footer's counts and sums are numbers too.
#pragma once

#include "console/grid/gridcolumn.h"
#include "console/grid/gridmodel.h"

#include <QString>
#include <QStringList>

namespace shop::console {

// Writes the workbook beside `path` and renames it into place; an existing file is replaced
// only when the whole workbook was written. Returns an error text, empty on success.
QString exportXlsx(const GridModel& model, const QList<FooterItem>& footer, const QString& path,
                   const QString& sheetName = QStringLiteral("Sheet1"));

} // namespace shop::console
