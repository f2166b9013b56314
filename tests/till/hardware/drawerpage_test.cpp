// The page the printer driver prints to open the drawer: "blank.rpt" through the report engine,
// printed to PDF and read back.
#include "support/shopfixture.h"
#include "till/hardware/cashdrawer.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;

namespace {

struct PdfPage {
    int pages = 0;
    double widthPts = 0;
    double heightPts = 0;
    QStringList images; // "width x height" of each picture, in pixels
    QString text;
    QString info;
};

PdfPage readPdf(const QString& pdf) {
    PdfPage out;
    out.info = test::runProgram(QStringLiteral("pdfinfo"), {pdf}).out;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out.info);
    out.pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out.info);
    out.widthPts = size.captured(1).toDouble();
    out.heightPts = size.captured(2).toDouble();
    const QStringList list =
        test::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).out.split(u'\n');
    // Two heading lines, then "page num type width height …" per picture.
    for (const QString& line : list.mid(2)) {
        const QStringList columns = line.simplified().split(u' ');
        if (columns.size() > 4 && columns[2] == QStringLiteral("image"))
            out.images.append(columns[3] + QStringLiteral("x") + columns[4]);
    }
    out.text = test::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out.trimmed();
    return out;
}

double mm(double points) {
    return points * 25.4 / 72;
}

QString writePicture(const QString& path, QSize size, Qt::GlobalColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    EXPECT_TRUE(image.save(path));
    return path;
}

PdfPage printToPdf(const TillSettings& settings, const QString& pdf, QString& result) {
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        result = printDrawerPage(printer, settings);
    }
    return readPdf(pdf);
}

} // namespace

TEST(DrawerPage, ShipsTheShopsPicturesOnOnePageAsLongAsTheyNeed) {
    test::TempShop shop;
    // The shipped template, not a copy the shop might have changed.
    QFile::remove(shop.path(QStringLiteral("blank.rpt")));
    const QString logo = writePicture(shop.path(QStringLiteral("logo.png")), {120, 40}, Qt::darkBlue);
    const QString qr = writePicture(shop.path(QStringLiteral("qr.bmp")), {64, 64}, Qt::black);
    const QString gone = shop.path(QStringLiteral("gone.png"));
    struct Case {
        QString logo;
        QString qrcode;
        int paper;
        double widthMm;
        double heightMm;
        QStringList images;
    };
    const Case cases[] = {
        // Nothing to show: the centimetre of blank paper the drawer always had.
        {QString(), QString(), 0, 58, 10, {}},
        {gone, gone, 0, 58, 10, {}},
        {logo, QString(), 0, 58, 30, {QStringLiteral("120x40")}},
        {gone, qr, 1, 75, 30, {QStringLiteral("64x64")}},
        {logo, qr, 0, 58, 60, {QStringLiteral("120x40"), QStringLiteral("64x64")}},
        // Sheet paper: the page is as wide as A4.
        {logo, qr, 2, 210, 60, {QStringLiteral("120x40"), QStringLiteral("64x64")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("logo %1 qr %2 paper %3").arg(c.logo, c.qrcode).arg(c.paper).toStdString());
        TillSettings settings;
        settings.paper = c.paper;
        settings.logo = c.logo;
        settings.qrcode = c.qrcode;
        QString result;
        const PdfPage page = printToPdf(settings, shop.path(QStringLiteral("drawer.pdf")), result);
        EXPECT_EQ(result, QString());
        EXPECT_EQ(page.pages, 1) << page.info.toStdString();
        EXPECT_NEAR(mm(page.widthPts), c.widthMm, 0.2);
        EXPECT_NEAR(mm(page.heightPts), c.heightMm, 0.2);
        EXPECT_EQ(page.images, c.images);
        EXPECT_EQ(page.text, QString());
    }
}

TEST(DrawerPage, TheShopsOwnTemplateIsUsedAndAFaultStillOpensTheDrawer) {
    test::TempShop shop;
    const QString qr = writePicture(shop.path(QStringLiteral("qr.png")), {50, 50}, Qt::black);
    const QString own = shop.path(QStringLiteral("blank.rpt"));
    auto writeTemplate = [&](const QByteArray& xml) {
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml);
    };
    // The picture's name in another letter case, a line of text, and a band of its own.
    writeTemplate(R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="钱箱">
  <page width="80" height="20" left="0" top="2" right="0" bottom="2"/>
  <band kind="reportTitle" height="8">
    <text x="0" y="0" w="80" h="8" align="center">欢迎光临</text>
  </band>
  <band kind="reportSummary" height="40">
    <picture x="20" y="5" w="40" h="35" name="QRCode"/>
  </band>
</report>
)");
    TillSettings settings;
    settings.qrcode = qr;
    QString result;
    PdfPage page = printToPdf(settings, shop.path(QStringLiteral("own.pdf")), result);
    EXPECT_EQ(result, QString());
    EXPECT_EQ(page.pages, 1);
    EXPECT_NEAR(mm(page.widthPts), 58, 0.2);
    EXPECT_NEAR(mm(page.heightPts), 2 + 8 + 40 + 2, 0.2);
    EXPECT_EQ(page.images, QStringList{QStringLiteral("50x50")});
    EXPECT_EQ(page.text, QStringLiteral("欢迎光临"));

    // Without the picture its band, left empty, takes no room.
    settings.qrcode.clear();
    page = printToPdf(settings, shop.path(QStringLiteral("own.pdf")), result);
    EXPECT_EQ(result, QString());
    EXPECT_NEAR(mm(page.heightPts), 2 + 8 + 2, 0.2);
    EXPECT_TRUE(page.images.isEmpty());

    // A broken file: the cashier hears where, and the blank page opens the drawer all the same.
    writeTemplate("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report name=\"钱箱\">\n  <pagee/>\n</report>\n");
    page = printToPdf(settings, shop.path(QStringLiteral("broken.pdf")), result);
    EXPECT_TRUE(result.startsWith(QStringLiteral("钱箱模板有误：blank.rpt 第3行："))) << result.toStdString();
    EXPECT_EQ(page.pages, 1);
    EXPECT_NEAR(mm(page.widthPts), 58, 0.2);
    EXPECT_NEAR(mm(page.heightPts), 10, 0.2);
    EXPECT_TRUE(page.images.isEmpty());
}
