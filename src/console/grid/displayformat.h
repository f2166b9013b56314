// Display formats of the console's grids and edits, written the way the shop's pages declare
// them: "￥#0.00", "0.0", "#,##0.00", "会员数:#"; a format beginning "yyyy" shows a stored date. Literal text stands before and after the
// number part; in the number part "0" is a digit always shown, "#" a digit shown when needed,
// "." the decimal point and "," asks for thousands separators.
#pragma once

#include <QString>
#include <QVariant>

namespace shop::console {

// A number written with `format`; an empty format writes it plainly (whole numbers whole, others
// to twelve significant digits, no exponent for the sizes a shop meets).
QString formatNumber(double value, const QString& format);

// A cell value as a grid shows it: numbers (and texts that are numbers) through the format,
// other text as it is, nothing for NULL.
QString formatValue(const QVariant& value, const QString& format);

// The same format for a spreadsheet: the literal text quoted, the number part kept. Empty when
// the format is empty.
QString spreadsheetFormat(const QString& format);

} // namespace shop::console
