#include "console/labels/labelsheet.h"
#include "support/shopfixture.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

struct Layout {
    int number, columns, rows;
    double width, height, left, top;
};
const Layout kLayouts[] = {{1, 4, 11, 48, 24, 9, 16.5}, {2, 5, 15, 38, 18, 10, 13.5}, {3, 6, 19, 30, 14, 15, 15.5}};

// What zbarimg reads in a picture: the codes, or nothing.
QStringList decode(const QImage& image, const QString& folder) {
    const QString path = folder + QStringLiteral("/cell.png");
    image.save(path);
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    zbar.waitForFinished(30000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QImage cell(const QImage& page, const Layout& l, int index, double dpi) {
    const double mm = dpi / 25.4;
    const int column = index % l.columns, row = index / l.columns;
    const QRectF r((l.left + column * l.width) * mm, (l.top + row * l.height) * mm, l.width * mm, l.height * mm);
    return page.copy(r.toRect());
}

} // namespace

TEST(Labels, StockRoundsHalvesToEven) {
    const std::pair<double, int> cases[] = {{7.5, 8}, {6.5, 6}, {2.4, 2}, {0, 0}, {-3, 0}, {0.5, 0}, {1.5, 2}};
    for (const auto& [stock, labels] : cases)
        EXPECT_EQ(labelsForStock(stock), labels) << stock;
}

TEST(Labels, EverySheetScansToItsRowsCodesAndRefusedCodesPrintNoBars) {
    test::TempShop shop;
    const QStringList codes = {QStringLiteral("6901234567892"), QStringLiteral("ABC-123"), QStringLiteral("a1b2c3"),
                               QStringLiteral("条码1"), QStringLiteral("X")};
    for (int i = 0; i < codes.size(); ++i)
        addLabels(shop.db(), codes[i], QStringLiteral("商品%1").arg(i), 12.5 + i, 1);
    QTemporaryDir dir;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.number);
        const PreparedLabels labels = prepareLabels(shop.db(), l.number);
        ASSERT_TRUE(labels.report.has_value()) << labels.error.toStdString();
        EXPECT_EQ(labels.report->refusedCodes, QStringList({QStringLiteral("条码1")}));
        // The PDF at 300 dpi.
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        ASSERT_EQ(report::writePdf(*labels.report, pdf), QString());
        QProcess raster;
        raster.start(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                      QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("sheet"))});
        ASSERT_TRUE(raster.waitForFinished(60000));
        const QImage printed(dir.filePath(QStringLiteral("sheet.png")));
        ASSERT_FALSE(printed.isNull());
        // The same page painted for a 203-dpi label printer.
        QImage thermal(int(210 / 25.4 * 203), int(297 / 25.4 * 203), QImage::Format_RGB32);
        thermal.fill(Qt::white);
        {
            QPainter painter(&thermal);
            report::paintPage(*labels.report, 0, painter, 203);
        }
        for (const auto& [page, dpi] :
             {std::pair<const QImage*, double>{&printed, 300.0}, std::pair<const QImage*, double>{&thermal, 203.0}}) {
            for (int i = 0; i < codes.size(); ++i) {
                const QStringList read = decode(cell(*page, l, i, dpi), dir.path());
                const QStringList expected = i == 3 ? QStringList() : QStringList{codes[i]};
                EXPECT_EQ(read, expected) << codes[i].toStdString() << " at " << dpi;
            }
        }
    }
}

TEST(Labels, FortyFiveLabelsTakeTwoSheetsOfTheFirstLayout) {
    test::TempShop shop;
    addLabels(shop.db(), QStringLiteral("A1"), QStringLiteral("毛巾"), 5, 45);
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from barcode")).toInt(), 45);
    const PreparedLabels labels = prepareLabels(shop.db(), 1);
    ASSERT_TRUE(labels.report.has_value());
    EXPECT_EQ(labels.report->pages.size(), 2u);
}
