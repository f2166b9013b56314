// The day report's page: a text file of the till's own (the day-end printout) printed on a page
// printer as one text box 58 mm wide that grows with its text. Every line is in the receipt's
// 9-point text font and wraps within the width; the printer's initialise command is not drawn,
// and there are no pictures.
#pragma once

#include "till/receipt/receiptpage.h"

class QPaintDevice;
class QPrinter;

namespace shop::till {

// Page width and margins of the day report, in millimetres.
inline constexpr qreal kDayReportWidthMm = 58;
inline constexpr qreal kDayReportLeftMm = 4;
inline constexpr qreal kDayReportRightMm = 3.5;
inline constexpr qreal kDayReportTopMm = 2;
inline constexpr qreal kDayReportBottomMm = 2;

// Lays the lines out `width` device pixels wide; the height is the text's.
ReceiptPageLayout layoutDayReport(const QStringList& lines, QPaintDevice& device, qreal width);

// Sets the printer's page to the day report's, as long as its text, and prints it as one job.
bool paintDayReport(QPrinter& printer, const QStringList& lines);

} // namespace shop::till
