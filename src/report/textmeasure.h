// Sizes the layout needs before anything is painted: the height of wrapped text, and whether a
// barcode value can print as bars.
#pragma once

#include "report/reporttemplate.h"

#include <QFont>
#include <QString>

namespace shop::report {

// The item's font (bold and size applied).
QFont itemFont(const ReportItem& item);
// Height in mm that `text` takes wrapped to the item's width.
double textHeightMm(const ReportItem& item, const QString& text);

// Why `value` prints no bars as `type` ("code128": printable ASCII only; "ean13": 13 digits
// with the right check digit); empty when it can.
QString barcodeRefusal(const QString& type, const QString& value);

} // namespace shop::report
