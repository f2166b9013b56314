// Painting prepared pages: texts, frames and lines, pictures, and barcodes drawn from zint's
// vector output with every module a whole number of device dots.
#include "report/preparedreport.h"
#include "report/textmeasure.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <zint.h>

#include <cmath>
#include <memory>

namespace shop::report {

namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// The bars of `value` as module runs (start, width in modules), and the number of modules.
struct Bars {
    std::vector<std::pair<int, int>> runs;
    int modules = 0;
};

std::optional<Bars> encode(const QString& type, const QString& value) {
    if (!barcodeRefusal(type, value).isEmpty())
        return std::nullopt;
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    symbol->symbology = type == u"ean13" ? BARCODE_EANX : BARCODE_CODE128;
    symbol->show_hrt = 0;
    symbol->scale = 1;
    const QByteArray bytes = value.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size())) >=
        5)
        return std::nullopt;
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= 5 || !symbol->vector)
        return std::nullopt;
    // The narrowest bar is one module.
    double narrowest = 1e9, left = 1e9, right = 0;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        narrowest = std::min<double>(narrowest, r->width);
        left = std::min<double>(left, r->x);
        right = std::max<double>(right, r->x + r->width);
    }
    if (narrowest <= 0 || right <= left)
        return std::nullopt;
    Bars bars;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        bars.runs.emplace_back(int(std::lround((r->x - left) / narrowest)), int(std::lround(r->width / narrowest)));
    bars.modules = int(std::lround((right - left) / narrowest));
    return bars;
}

double dots(double mm, double dpi) {
    return mm / 25.4 * dpi;
}

QRectF deviceRect(const QRectF& mm, double dpi) {
    return QRectF(dots(mm.x(), dpi), dots(mm.y(), dpi), dots(mm.width(), dpi), dots(mm.height(), dpi));
}

void paintBarcode(const ReportItem& item, QPainter& painter, double dpi) {
    const QRectF area = deviceRect(item.rect, dpi);
    double textHeight = 0;
    if (item.showText) {
        const QFont font = itemFont(item);
        painter.setFont(font);
        textHeight = QFontMetricsF(font, painter.device()).height();
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), area.bottom() - textHeight, area.width(), textHeight),
                         Qt::AlignHCenter | Qt::AlignVCenter, item.text);
    }
    const std::optional<Bars> bars = encode(item.barcodeType, item.text);
    if (!bars)
        return;
    // Ten modules of quiet zone on each side; each module a whole number of dots.
    const int quiet = 10;
    const int module = int(std::floor(area.width() / (bars->modules + 2 * quiet)));
    if (module < 1)
        return;
    const double barsHeight = area.height() - textHeight;
    if (barsHeight < 1)
        return;
    const double start = std::floor(area.left() + (area.width() - bars->modules * module) / 2);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& [at, width] : bars->runs)
        painter.drawRect(QRectF(start + at * module, std::floor(area.top()), width * module, std::floor(barsHeight)));
    painter.restore();
}

} // namespace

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
            int flags = int(item.align) | Qt::AlignVCenter;
            if (item.wrap)
                flags |= Qt::TextWordWrap;
            painter.drawText(area, flags, item.text);
            break;
        }
        case ReportItem::Kind::Line:
            painter.setPen(QPen(Qt::black, std::max(1.0, dots(0.2, dpi))));
            painter.drawLine(area.topLeft(), area.bottomRight());
            break;
        case ReportItem::Kind::Picture: {
            const QSize size = placed.picture.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
            const QRectF target(area.left() + (area.width() - size.width()) / 2,
                                area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
            painter.drawImage(target, placed.picture);
            break;
        }
        case ReportItem::Kind::Barcode:
            paintBarcode(item, painter, dpi);
            break;
        }
        if (item.frame != ReportItem::Frame::None && item.kind != ReportItem::Kind::Line) {
            QPen pen(QColor(item.frameColor), std::max(1.0, dots(0.2, dpi)));
            pen.setStyle(item.frame == ReportItem::Frame::Dotted ? Qt::DotLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area);
        }
    }
}

QString writePdf(const PreparedReport& report, const QString& path) {
    const QString partial = path + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        const ReportPage& p = report.page;
        const QSizeF size = p.landscape ? QSizeF(p.height, p.width) : QSizeF(p.width, p.height);
        writer.setPageSize(QPageSize(size, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        writer.setTitle(report.name);
        writer.setCreator(QStringLiteral("shop"));
        QPainter painter;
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
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return QStringLiteral("无法写入文件：") + path;
    }
    return {};
}

} // namespace shop::report
