/*
 * Prints the day report as one text box on a 58 mm page. Each line that is not the initialise
 * command is laid out as wrapped text and stacked below the one before, all on page 0.
 * paintDayReport works in two passes. It first sets a 297 mm page so that it can measure the text
 * at the real paint width. It then sets the page to exactly the text's height plus the margins and
 * paints the pieces through paintPieces.
 */
#include "till/receipt/dayreportpage.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTextLayout>

#include <cmath>

namespace shop::till {

ReceiptPageLayout layoutDayReport(const QStringList& lines, QPaintDevice& device, qreal width) {
    ReceiptPageLayout out;
    const QFont font = receiptTextFont(9);
    // A line that contains ESC @ anywhere is dropped whole, other text on it included.
    const QString initialise = QString(QChar(0x1B)) + u'@';
    qreal y = 0;
    for (const QString& line : lines) {
        if (line.contains(initialise))
            continue;
        QTextLayout layout(line, font, &device);
        const qreal height = layoutWrapped(layout, width);
        ReceiptPiece piece;
        piece.kind = ReceiptPiece::Kind::WrappedText;
        piece.font = font;
        piece.text = line;
        piece.rect = QRectF(0, y, width, height);
        out.pieces.push_back(piece);
        // y is the running total of the wrapped heights, so each piece starts where the previous
        // one ends.
        y += height;
    }
    out.height = y;
    return out;
}

bool paintDayReport(QPrinter& printer, const QStringList& lines) {
    const QMarginsF margins(kDayReportLeftMm, kDayReportTopMm, kDayReportRightMm, kDayReportBottomMm);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(
        QPageSize(QSizeF(kDayReportWidthMm, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageMargins(margins, QPageLayout::Millimeter);
    const int dpi = printer.resolution();
    const ReceiptPageLayout layout = layoutDayReport(lines, printer, printer.pageLayout().paintRectPixels(dpi).width());
    // As long as the text: the page ends where the text does.
    const qreal heightMm = layout.height / dpi * 25.4 + margins.top() + margins.bottom();
    printer.setPageSize(QPageSize(QSizeF(kDayReportWidthMm, std::ceil(std::max(heightMm, 10.0))), QPageSize::Millimeter,
                                  QString(), QPageSize::ExactMatch));
    // The margins are applied again to the resized page, as they were to the first one, so the
    // paint width matches the layout.
    printer.setPageMargins(margins, QPageLayout::Millimeter);
    return paintPieces(printer, layout);
}

} // namespace shop::till
