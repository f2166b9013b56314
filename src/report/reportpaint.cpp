// Painting prepared pages: texts, frames and lines, pictures, and barcodes drawn from zint's
// vector output with every module a whole number of device dots.
#include "report/barcodebars.h"
#include "report/preparedreport.h"
#include "report/textmeasure.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <memory>

namespace shop::report {

namespace {

double dots(double mm, double dpi) {
    return mm / 25.4 * dpi;
}

// Converts x, y, width and height each on its own and leaves them unrounded, so edges can fall
// between dots.
QRectF deviceRect(const QRectF& mm, double dpi) {
    return QRectF(dots(mm.x(), dpi), dots(mm.y(), dpi), dots(mm.width(), dpi), dots(mm.height(), dpi));
}

// The text strip takes the bottom of the area and the bars fill the height above it, so the text
// is drawn even when the bars are skipped below.
void paintBarcode(const PlacedItem& placed, QPainter& painter, double dpi) {
    const ReportItem& item = placed.item;
    const QRectF area = deviceRect(item.rect, dpi);
    double textHeight = 0;
    if (item.showText) {
        const QFont font = itemFont(item);
        painter.setFont(font);
        // The height is measured against the painter's device so the strip is in that device's
        // dots; with showText off it stays 0 and the bars get the whole height.
        textHeight = QFontMetricsF(font, painter.device()).height();
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), area.bottom() - textHeight, area.width(), textHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, item.text);
    }
    // Values refused when the report was laid out print no bars on any printer.
    const Bars* bars = placed.bars.get();
    if (!bars)
        return;
    // Each module a whole number of dots, from a whole-dot edge.
    const int module = moduleDots(*bars, area.width());
    // Below one dot per module no bars are drawn at all, and only the text (if any) remains.
    if (module < 1)
        return;
    const double barsHeight = area.height() - textHeight;
    // When the text strip leaves less than one dot of height, the bars are skipped.
    if (barsHeight < 1)
        return;
    // Centres the code and floors to a whole dot: a 600-dot area from 100 holding 95 modules of 6
    // dots gives floor(100 + (600 - 570) / 2) = 115, and every run then starts at 115 + at * 6,
    // also a whole dot.
    const double start = std::floor(area.left() + (area.width() - bars->modules * module) / 2);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // With antialiasing off, bar edges are filled as whole dots instead of being blended at their
    // borders.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Each run's `at` and `width` are counted in modules, so both are multiplied by the module's
    // dot width.
    for (const auto& [at, width] : bars->runs)
        painter.drawRect(QRectF(start + at * module, std::floor(area.top()), width * module, std::floor(barsHeight)));
    painter.restore();
}

} // namespace

// Items are painted in list order, so later ones cover earlier ones, and each frame is drawn right
// after its own item's content.
void paintPage(const PreparedReport& report, int index, QPainter& painter, double dpi) {
    if (index < 0 || index >= int(report.pages.size()))
        return;
    for (const PlacedItem& placed : report.pages[size_t(index)].items) {
        const ReportItem& item = placed.item;
        const QRectF area = deviceRect(item.rect, dpi);
        switch (item.kind) {
        case ReportItem::Kind::Text: {
            painter.setFont(itemFont(item));
            painter.setPen(Qt::black);
            // The item chooses only the horizontal alignment; text is always centred vertically.
            int flags = int(item.align) | Qt::AlignVCenter;
            if (item.wrap)
                flags |= Qt::TextWordWrap;
            // Text in a framed cell keeps off its frame.
            const double pad = item.frame == ReportItem::Frame::None ? 0 : dots(0.6, dpi);
            painter.drawText(area.adjusted(pad, 0, -pad, 0), flags, item.text);
            break;
        }
        case ReportItem::Kind::Line:
            // 0.2 mm but never thinner than one dot; at 300 dpi that is about 2.4 dots. The line
            // runs corner to corner, so a horizontal rule is an item with height 0.
            painter.setPen(QPen(Qt::black, std::max(1.0, dots(0.2, dpi))));
            painter.drawLine(area.topLeft(), area.bottomRight());
            break;
        case ReportItem::Kind::Picture: {
            // Fits the image in the area without distortion and centres it: a 200×100 image in a
            // 300×300 area becomes 300×150, placed 75 dots down.
            const QSize size = placed.picture.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
            const QRectF target(area.left() + (area.width() - size.width()) / 2,
                                area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
            painter.drawImage(target, placed.picture);
            break;
        }
        case ReportItem::Kind::Barcode:
            paintBarcode(placed, painter, dpi);
            break;
        }
        // Line items never get a frame, whatever their frame setting.
        if (item.frame != ReportItem::Frame::None && item.kind != ReportItem::Kind::Line) {
            QPen pen(QColor(item.frameColor), std::max(1.0, dots(0.2, dpi)));
            pen.setStyle(item.frame == ReportItem::Frame::Dotted ? Qt::DotLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area);
        }
    }
}

// Returns an empty string on success, otherwise the message to show. The PDF is written to path +
// ".part", and the inner scope ends the writer before the rename, so the file at `path` is
// replaced only once writing has finished.
QString writePdf(const PreparedReport& report, const QString& path) {
    const QString partial = path + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        const ReportPage& p = report.page;
        // Landscape is expressed by swapping width and height in the page size itself.
        const QSizeF size = p.landscape ? QSizeF(p.height, p.width) : QSizeF(p.width, p.height);
        writer.setPageSize(QPageSize(size, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // paintPage is passed this resolution, so items are laid out at 300 dots per inch.
        writer.setResolution(300);
        writer.setTitle(report.name);
        writer.setCreator(QStringLiteral("shop"));
        QPainter painter;
        // On failure the partial file is removed, so no ".part" file is left behind.
        if (!painter.begin(&writer)) {
            QFile::remove(partial);
            return QStringLiteral("无法写入文件：") + path;
        }
        for (int i = 0; i < int(report.pages.size()); ++i) {
            if (i > 0)
                writer.newPage();
            paintPage(report, i, painter, writer.resolution());
        }
        painter.end();
    }
    // QFile::rename does not overwrite an existing file, so any old file at `path` is removed
    // first.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return QStringLiteral("无法写入文件：") + path;
    }
    return {};
}

} // namespace shop::report
