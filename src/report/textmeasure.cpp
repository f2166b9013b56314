/*
 * Measures wrapped text in millimetres and judges whether a barcode value can print as bars. Text
 * is laid out on a fixed 300 dpi image rather than on a screen, so a height does not depend on the
 * display. EAN-13 values get a digit test and a check-digit test; every other barcode type gets a
 * printable-ASCII test.
 */
#include "report/textmeasure.h"

#include <QFontMetricsF>
#include <QImage>

namespace shop::report {

namespace {
constexpr double kMeasureDpi = 300;
} // namespace

QFont itemFont(const ReportItem& item) {
    QFont font(item.font);
    // Chinese in any family: Qt falls back per glyph, as the receipts do.
    font.setStyleHint(QFont::SansSerif);
    // A size of zero or below falls back to 10 points.
    font.setPointSizeF(item.size > 0 ? item.size : 10);
    font.setBold(item.bold);
    return font;
}

double textHeightMm(const ReportItem& item, const QString& text) {
    // Built once, on the first call: a 1×1 image whose dots per metre make 300 dpi, so the metrics
    // come back in 300-dpi pixels.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kMeasureDpi / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(kMeasureDpi / 0.0254 + 0.5));
        return image;
    }();
    const QFontMetricsF metrics(itemFont(item), &device);
    // The item's width in those pixels: a 50 mm item is 50 / 25.4 × 300 ≈ 590.6 px. The 1e6 height
    // below leaves the text unclipped.
    const double width = item.rect.width() / 25.4 * kMeasureDpi;
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | int(item.align), text);
    return bounds.height() / kMeasureDpi * 25.4 + 0.5;
}

QString barcodeRefusal(const QString& type, const QString& value) {
    if (value.isEmpty())
        return QStringLiteral("没有条码");
    if (type == u"ean13") {
        if (value.size() != 13)
            return QStringLiteral("EAN-13条码须为13位数字");
        int sum = 0;
        for (int i = 0; i < 13; ++i) {
            // isDigit also accepts digits of other scripts; the second test keeps only ASCII 0–9.
            if (!value[i].isDigit() || value[i].unicode() > u'9')
                return QStringLiteral("EAN-13条码须为13位数字");
            if (i < 12)
                sum += (value[i].unicode() - u'0') * (i % 2 ? 3 : 1);
        }
        // The weights run 1,3,1,3… over the first twelve digits. For 1000000000009 the sum is 1,
        // so the check digit must be (10 − 1) % 10 = 9.
        if ((10 - sum % 10) % 10 != value[12].unicode() - u'0')
            return QStringLiteral("EAN-13校验位不正确");
        return {};
    }
    // Any type other than ean13 takes this path.
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return QStringLiteral("条码只能含英文字母、数字和符号");
    return {};
}

} // namespace shop::report
