/*
 * Turns a receipt file's lines into positioned pieces and paints them on a printer. layoutReceipt
 * walks the lines once, keeping a running y and page number. It places the logo, the title, the
 * text and dash lines, and then the QR picture. paintReceipt sets the page for the paper and runs
 * the layout; for a roll it then resizes the page to the layout's height. paintPieces draws each
 * piece, calling newPage as the page number grows. Layout and painting share layoutWrapped, so
 * wrapped text breaks the same way in both.
 */
#include "till/receipt/receiptpage.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace shop::till {

namespace {

const QChar kEsc(0x1B);
const QChar kFs(0x1C);

// Returns the first family that is installed. If none is installed, it returns the last one
// listed, and an empty list gives an empty family.
QString firstInstalled(const QStringList& families) {
    for (const QString& family : families)
        if (QFontDatabase::hasFamily(family))
            return family;
    return families.isEmpty() ? QString() : families.last();
}

qreal screenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, 96 dpi is assumed.
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

} // namespace

// Every line gets the full width and starts where the previous line ended. The return value is the
// sum of the line heights.
qreal layoutWrapped(QTextLayout& layout, qreal width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// The format comes from the extension and is not guessed from the content. A missing file, an
// empty path or any other extension gives a null image.
QImage loadReceiptPicture(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = nullptr;
    if (suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg"))
        format = "JPEG";
    else if (suffix == QStringLiteral("png"))
        format = "PNG";
    else if (suffix == QStringLiteral("bmp"))
        format = "BMP";
    else
        return {};
    return QImage(path, format);
}

QFont receiptTitleFont() {
    QFont font(firstInstalled({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                               QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")}));
    font.setPointSizeF(13);
    return font;
}

QFont receiptTextFont(qreal points) {
    // A font whose Latin characters are half as wide as its Chinese ones keeps the columns that
    // the template lines up with blanks.
    QFont font(firstInstalled({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                               QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("WenQuanYi Zen Hei Mono"),
                               QStringLiteral("Noto Serif CJK SC")}));
    font.setPointSizeF(points);
    return font;
}

// Any paper value other than 0 or 1, negatives included, means A4.
qreal paperWidthMm(int paper) {
    switch (paper) {
    case 0:
        return 58;
    case 1:
        return 75;
    default:
        return 210;
    }
}

bool isRollPaper(int paper) {
    return paper == 0 || paper == 1;
}

ReceiptPageLayout layoutReceipt(const QStringList& lines, const ReceiptPictures& pictures, QPaintDevice& device,
                                qreal pageWidth, qreal pageHeight, int scale) {
    ReceiptPageLayout out;
    // Built from the default font on the device. h is the blank space left above the logo, and c
    // is the width of "X", used to shift a picture that is too wide.
    const QFontMetricsF standard(QFont(), &device);
    const qreal h = standard.height();
    const qreal c = standard.horizontalAdvance(u'X');
    int page = 0;
    qreal y = 0;

    // Pictures at their size on the screen, or six tenths of the page when that is too wide.
    auto placePicture = [&](const QImage& image, qreal top) {
        ReceiptPiece piece;
        piece.kind = ReceiptPiece::Kind::Picture;
        piece.image = image;
        // For example, a 200 px image at scale 12 is 2400 px wide. On a 2200 px page that is too
        // wide, so tenth is 220, left is 220 + 3c and width is 1320.
        const qreal wide = qreal(image.width()) * scale;
        qreal left = 0;
        qreal width = 0;
        if (wide < pageWidth) {
            width = wide;
            left = (pageWidth - wide) / 2;
        } else {
            const qreal tenth = std::floor(pageWidth / 10);
            left = tenth + 3 * c;
            width = tenth * 6;
        }
        // The height keeps the image's proportions, and an image with no width gets no height.
        const qreal height = image.width() > 0 ? width * image.height() / image.width() : 0;
        piece.rect = QRectF(left, top, width, height);
        return piece;
    };
    // Moves to a new page when a piece of `height` at `y` would pass the end of the page.
    auto fit = [&](qreal height) {
        // A pageHeight of 0 turns paging off. The y > 0 test keeps a piece taller than a page on
        // the page it starts, so the layout never loops on new pages.
        if (pageHeight > 0 && y + height > pageHeight && y > 0) {
            ++page;
            y = 0;
        }
    };

    const QImage logo = loadReceiptPicture(pictures.logo);
    // Text starts one standard line down, or just below the logo when there is one.
    y = h;
    if (!logo.isNull()) {
        ReceiptPiece piece = placePicture(logo, h);
        piece.page = page;
        y = h + piece.rect.height();
        out.pieces.push_back(piece);
    }

    int at = 0;
    // Only a drawer command (ESC p) on the very first line is skipped.
    if (at < lines.size() && lines.at(at).contains(QString(kEsc) + u'p'))
        ++at; // the drawer line
    QString title;
    // After FS &, the title sits two lines on, and all four lines of the block are consumed.
    // Without that block, the next line itself is the title.
    if (at < lines.size() && lines.at(at) == QString(kFs) + u'&') {
        title = lines.value(at + 2); // size line, title line, reset line
        at += 4;
    } else if (at < lines.size()) {
        title = lines.at(at);
        ++at;
    }
    qreal lastHeight = h;
    title = title.trimmed();
    if (!title.isEmpty()) {
        ReceiptPiece piece;
        piece.font = receiptTitleFont();
        const QFontMetricsF fm(piece.font, &device);
        piece.text = title;
        piece.alignment = Qt::AlignHCenter;
        // The title is centred across the page, 8 px above y. Its height is what the first body
        // line steps over.
        piece.rect = QRectF(0, y - 8, pageWidth, fm.height());
        piece.page = page;
        out.pieces.push_back(piece);
        lastHeight = fm.height();
    }

    const QFont dashFont = receiptTextFont(8);
    const QFont textFont = receiptTextFont(9);
    const QFontMetricsF dashMetrics(dashFont, &device);
    const QFontMetricsF textMetrics(textFont, &device);
    for (; at < lines.size(); ++at) {
        const QString& line = lines.at(at);
        // y moves down by the previous line's height before each line is checked. A skipped ESC i
        // line therefore still leaves a gap of that height.
        y += lastHeight;
        if (line.contains(QString(kEsc) + u'i'))
            continue;
        ReceiptPiece piece;
        // Any line containing ten dashes is drawn in the 8-point font.
        if (line.contains(QStringLiteral("----------"))) {
            piece.font = dashFont;
            lastHeight = dashMetrics.height();
            fit(lastHeight);
            piece.rect = QRectF(0, y, pageWidth, lastHeight);
        } else {
            piece.font = textFont;
            lastHeight = textMetrics.height();
            // Only lines wider than the page are wrapped. If the block is 150 px and a line is 50
            // px, y moves 100 px here and 50 px on the next step, so the next line lands just
            // under the block.
            if (textMetrics.horizontalAdvance(line) > pageWidth) {
                QTextLayout layout(line, textFont, &device);
                const qreal height = layoutWrapped(layout, pageWidth);
                fit(height);
                piece.kind = ReceiptPiece::Kind::WrappedText;
                piece.rect = QRectF(0, y, pageWidth, height);
                y += height - lastHeight;
            } else {
                fit(lastHeight);
                piece.rect = QRectF(0, y, pageWidth, lastHeight);
            }
        }
        piece.text = line;
        piece.page = page;
        out.pieces.push_back(piece);
    }
    // The text ends one line below the last y. Paging resets y, so this is measured on the last
    // page.
    const qreal textEnd = y + lastHeight;
    out.height = textEnd;

    const QImage qrcode = loadReceiptPicture(pictures.qrcode);
    if (!qrcode.isNull()) {
        // The QR picture starts 40 px above the end of the text. It moves to a new page through
        // fit, and is then pinned to the new y.
        y = textEnd - 40;
        ReceiptPiece piece = placePicture(qrcode, y);
        fit(piece.rect.height());
        piece.rect.moveTop(y);
        piece.page = page;
        out.pieces.push_back(piece);
        // The recorded height covers the QR picture when it reaches lower than the text. pages
        // counts from page 0.
        out.height = std::max(out.height, piece.rect.bottom());
    }
    out.pages = page + 1;
    return out;
}

bool paintReceipt(QPrinter& printer, const QStringList& lines, const ReceiptPictures& pictures, int paper) {
    // Narrow margins: the built-in template's item line is 35 columns, which just fits a 58 mm roll.
    const QMarginsF margins(1, 1, 1, 1);
    const qreal widthMm = paperWidthMm(paper);
    if (isRollPaper(paper))
        printer.setPageSize(QPageSize(QSizeF(widthMm, 297), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    else
        printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(margins, QPageLayout::Millimeter);

    const int dpi = printer.resolution();
    // The ratio is rounded down and is at least 1: 1200 dpi over a 96 dpi screen gives 12.
    const int scale = std::max(1, int(dpi / screenDpi()));
    QRect paintRect = printer.pageLayout().paintRectPixels(dpi);
    ReceiptPageLayout layout;
    if (isRollPaper(paper)) {
        // The roll is cut after the receipt: one page exactly as long as the receipt.
        layout = layoutReceipt(lines, pictures, printer, paintRect.width(), 0, scale);
        // For example, 4800 px at 1200 dpi is 101.6 mm. Adding 2 mm of margins and 1 mm gives
        // 104.6 mm, which rounds up to a 105 mm page. A roll page is never shorter than 40 mm.
        const qreal heightMm = std::max(40.0, layout.height / dpi * 25.4 + margins.top() + margins.bottom() + 1);
        printer.setPageSize(
            QPageSize(QSizeF(widthMm, std::ceil(heightMm)), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        printer.setPageMargins(margins, QPageLayout::Millimeter);
    } else {
        // A4 uses the paint rect's height, so a long receipt runs onto further pages.
        layout = layoutReceipt(lines, pictures, printer, paintRect.width(), paintRect.height(), scale);
    }

    return paintPieces(printer, layout);
}

bool paintPieces(QPrinter& printer, const ReceiptPageLayout& layout) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    int page = 0;
    // The pieces are expected in rising page order, and one newPage is issued for each step up.
    for (const ReceiptPiece& piece : layout.pieces) {
        while (page < piece.page) {
            printer.newPage();
            ++page;
        }
        switch (piece.kind) {
        case ReceiptPiece::Kind::Picture:
            painter.drawImage(piece.rect, piece.image);
            break;
        case ReceiptPiece::Kind::Text:
            painter.setFont(piece.font);
            // Text is drawn from the top of its rect and is not clipped to it.
            painter.drawText(piece.rect, int(piece.alignment | Qt::AlignTop | Qt::TextDontClip), piece.text);
            break;
        case ReceiptPiece::Kind::WrappedText: {
            // The text is laid out again at the rect's width on the printer itself, so it breaks
            // as it did during layout.
            QTextLayout wrapped(piece.text, piece.font, &printer);
            layoutWrapped(wrapped, piece.rect.width());
            wrapped.draw(&painter, piece.rect.topLeft());
            break;
        }
        }
    }
    // The result of end() is the result of the job.
    return painter.end();
}

} // namespace shop::till
