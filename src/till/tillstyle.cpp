#include "till/tillstyle.h"

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>

#include <initializer_list>

namespace shop::till {

namespace {

// The platform's style with one change: the overflow arrow of a tool bar is read as the PNG that
// it is. Left to the icon loader, the first tool bar would load every image format plug-in (SVG,
// JPEG, GIF, ICO) only to ask each whether it reads the arrow, and the till would keep them all
// in memory for its whole run without ever using them.
class TillBaseStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
        const bool rightToLeft = (option ? option->direction : QApplication::layoutDirection()) == Qt::RightToLeft;
        if (which == SP_ToolBarHorizontalExtensionButton)
            return pngIcon(rightToLeft ? u"toolbar-ext-h-rtl-" : u"toolbar-ext-h-", {8, 16, 32});
        if (which == SP_ToolBarVerticalExtensionButton)
            return pngIcon(u"toolbar-ext-v-", {5, 10, 20});
        return QProxyStyle::standardIcon(which, option, widget);
    }

private:
    static QIcon pngIcon(QStringView name, std::initializer_list<int> sizes) {
        QIcon icon;
        for (const int size : sizes) {
            QImageReader reader(
                QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1%2.png").arg(name).arg(size), "png");
            reader.setAutoDetectImageFormat(false);
            const QImage image = reader.read();
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
        return icon;
    }
};

} // namespace

QFont tillFont(int pixelSize) {
    QFont font;
    // AR PL UMing is a Song (Ming) face with plain TrueType outlines: it looks like 宋体 and
    // costs far less memory to keep open than the large OpenType collections.
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"),
                      QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(pixelSize);
    // Unhinted outlines look the same at these sizes, and spare the font engine the automatic
    // hinter, whose first use reads some hundred glyphs across the font file to measure the
    // script: some 2 MB of the file kept in memory for the till's whole run.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString tillStyleSheet(int hue) {
    // The base colour is a calm blue; the hue setting turns it around the colour wheel, any
    // number of degrees either way.
    const int turned = ((210 + hue % 360) % 360 + 360) % 360;
    const QColor base = QColor::fromHsv(turned, 90, 235);
    const QColor accent = QColor::fromHsv(turned, 160, 170);
    const QColor light = QColor::fromHsv(turned, 25, 250);
    return QStringLiteral(
               "QMainWindow, QDialog { background: %1; }"
               "QFrame#memberPanel, QFrame#totalsPanel { background: %2; border: 1px solid %3; border-radius: 4px; }"
               "QLineEdit { padding: 2px 4px; border: 1px solid #9aa7b5; border-radius: 2px; background: white; }"
               "QLineEdit:read-only { background: #f3f5f7; }"
               "QLabel[field=\"true\"] { padding: 2px 4px; border: 1px solid #9aa7b5; border-radius: 2px; "
               "background: #f3f5f7; }"
               "QLineEdit:focus { border: 2px solid %3; }"
               "QLineEdit:disabled { background: #e6e8ea; color: #8a9096; }"
               "QLabel#totalMoneyLbl { color: #c0392b; font-size: 30px; }"
               "QLabel#goodscountLbl, QLabel#salesLbl { color: #1f4e79; }"
               "QLabel#yuanSign { color: #6b7784; }"
               "QLineEdit#realmoneyEdit { color: #c0392b; font-size: 20px; }"
               "QLineEdit#changeMoneyEdit { color: #1e7e34; font-size: 20px; }"
               "QPushButton { padding: 4px 12px; }"
               "QPushButton#printBtn { font-size: 18px; }"
               "QTableView { background: white; gridline-color: #d5dbe1; "
               "selection-background-color: #03A8F8; selection-color: white; }"
               "QHeaderView::section { background: %2; padding: 3px; border: 0; border-right: 1px solid #c8d0d8; "
               "border-bottom: 1px solid #c8d0d8; }"
               "QStatusBar QLabel { padding: 0 6px; }")
        .arg(base.name(), light.name(), accent.name());
}

namespace {
int& hueInEffect() {
    static int hue = 0;
    return hue;
}
} // namespace

void applyTillStyle(QApplication& app, int hue) {
    QApplication::setStyle(new TillBaseStyle);
    app.setFont(tillFont());
    app.setStyleSheet(tillStyleSheet(hue));
    hueInEffect() = hue;
}

int tillHueInEffect() {
    return hueInEffect();
}

void applyTillHue(QApplication& app, int hue) {
    if (hue == hueInEffect())
        return;
    app.setStyleSheet(tillStyleSheet(hue));
    hueInEffect() = hue;
}

} // namespace shop::till
