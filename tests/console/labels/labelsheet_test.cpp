/*
 * Checks label sheets end to end. Labels stored in barcode are laid out by prepareLabels for a
 * numbered layout. The report is written to PDF and rasterised at 300 dpi, and also painted
 * straight onto a 203 dpi A4 image. Each label cell is then cut out by the layout's millimetre
 * geometry and scanned with zbarimg. Other tests cover stock rounding, paging and the labels
 * command with its argument errors.
 */
#include "console/labels/labelsheet.h"
#include "console/stats/reportcommand.h"
#include "support/shopfixture.h"
#include "support/statsdata.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// A sheet holds columns × rows labels of width × height mm, offset from the page corner by left
// and top mm.
struct Layout {
    int number, columns, rows;
    double width, height, left, top;
};
// Index i holds layout i+1; layout 1 fits 4 × 11 = 44 labels, so 45 need two pages.
const Layout kLayouts[] = {{1, 4, 11, 48, 24, 9, 16.5}, {2, 5, 15, 38, 18, 10, 13.5}, {3, 6, 19, 30, 14, 15, 15.5}};

// What zbarimg reads in a picture: the codes, or nothing.
QStringList decode(const QImage& image, const QString& folder) {
    // One fixed file name, overwritten on each call.
    const QString path = folder + QStringLiteral("/cell.png");
    image.save(path);
    QProcess zbar;
    // --raw prints only the decoded text, one code per line; an image with no code gives an empty
    // list.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    zbar.waitForFinished(30000);
    return QString::fromUtf8(zbar.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Labels fill the sheet row by row. Layout 2, index 6 at 300 dpi: column 1, row 1, x = (10 + 38) ×
// 11.81 ≈ 567, y = (13.5 + 18) × 11.81 ≈ 372.
QImage cell(const QImage& page, const Layout& l, int index, double dpi) {
    const double mm = dpi / 25.4;
    const int column = index % l.columns, row = index / l.columns;
    const QRectF r((l.left + column * l.width) * mm, (l.top + row * l.height) * mm, l.width * mm, l.height * mm);
    return page.copy(r.toRect());
}

} // namespace

TEST(Labels, StockRoundsHalvesToEven) {
    // Halves go to the even neighbour (6.5 → 6, 7.5 → 8, 0.5 → 0); negative stock gives no labels.
    const std::pair<double, int> cases[] = {{7.5, 8}, {6.5, 6}, {2.4, 2}, {0, 0}, {-3, 0}, {0.5, 0}, {1.5, 2}};
    for (const auto& [stock, labels] : cases)
        EXPECT_EQ(labelsForStock(stock), labels) << stock;
}

TEST(Labels, EverySheetScansToItsRowsCodesAndRefusedCodesPrintNoBars) {
    test::TempShop shop;
    // Twenty letters of subset B take 255 modules: too wide for the 28 mm bars of the smallest
    // label at 203 dpi, so none print there on any printer (no sheet that scans on one printer
    // and not on another).
    const QString wide = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    const QStringList codes = {QStringLiteral("6901234567892"), QStringLiteral("ABC-123"), QStringLiteral("a1b2c3"),
                               QStringLiteral("条码1"),         QStringLiteral("X"),       wide};
    for (int i = 0; i < codes.size(); ++i)
        addLabels(shop.db(), codes[i], QStringLiteral("商品%1").arg(i), 12.5 + i, 1);
    QTemporaryDir dir;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.number);
        const PreparedLabels labels = prepareLabels(shop.db(), l.number);
        ASSERT_TRUE(labels.report.has_value()) << labels.error.toStdString();
        const bool tooWide = l.number == 3;
        EXPECT_EQ(labels.report->refusedCodes,
                  tooWide ? QStringList({QStringLiteral("条码1"), wide}) : QStringList({QStringLiteral("条码1")}));
        // The PDF at 300 dpi.
        const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
        // writePdf reports success with an empty string.
        ASSERT_EQ(report::writePdf(*labels.report, pdf), QString());
        QProcess raster;
        // -singlefile renders only page one, enough for the six labels.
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
            // The painter lives in its own scope so painting ends before the image is scanned.
            QPainter painter(&thermal);
            report::paintPage(*labels.report, 0, painter, 203);
        }
        for (const auto& [page, dpi] :
             {std::pair<const QImage*, double>{&printed, 300.0}, std::pair<const QImage*, double>{&thermal, 203.0}}) {
            for (int i = 0; i < codes.size(); ++i) {
                const QStringList read = decode(cell(*page, l, i, dpi), dir.path());
                // A refused code keeps its cell and its text but must scan as nothing.
                const bool noBars = i == 3 || (tooWide && codes[i] == wide);
                const QStringList expected = noBars ? QStringList() : QStringList{codes[i]};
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

// Layout 2 with three codes and a count of 3 on the first gives five labels. Cells 0–2 hold the
// first code, 3 holds ABC-123, and 4 holds 条码1 without bars. Cell 5 stays empty, which is why the
// text counts below are 3, 1 and 5.
TEST(LabelsCommand, PrintsTheGoodsOfEachCodeAsOftenAsAskedAndScans) {
    test::TempShop shop;
    const std::pair<QString, QString> goods[] = {{QStringLiteral("6901234567892"), QStringLiteral("毛巾")},
                                                 {QStringLiteral("ABC-123"), QStringLiteral("大米")},
                                                 {QStringLiteral("条码1"), QStringLiteral("酱油")}};
    for (const auto& [code, name] : goods) {
        test::addGoods(shop.db(), name, QStringLiteral("日化"), 12.5, 8, 6);
        shop.db().exec(QStringLiteral("update goods set barcode=:code where name=:name"),
                       {{QStringLiteral("code"), code}, {QStringLiteral("name"), name}});
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    const CommandOutcome outcome =
        runLabelsCommand({QStringLiteral("--layout"), QStringLiteral("2"), QStringLiteral("--code"),
                          QStringLiteral("6901234567892:3"), QStringLiteral("--code"), QStringLiteral("ABC-123"),
                          QStringLiteral("--code"), QStringLiteral("条码1"), QStringLiteral("--out"), pdf});
    EXPECT_EQ(outcome.exitCode, 0);
    // The code that cannot be bars prints its label without them, and is said.
    EXPECT_EQ(outcome.errors, QStringList{QStringLiteral("以下条码无法打印成条形码：条码1")});
    EXPECT_EQ(outcome.done, QStringLiteral("已写入 %1（1 页）").arg(pdf));
    // The label table the label window prints from is left alone.
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from barcode")).toInt(), 0);

    QProcess raster;
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                  pdf, dir.filePath(QStringLiteral("sheet"))});
    ASSERT_TRUE(raster.waitForFinished(60000));
    const QImage printed(dir.filePath(QStringLiteral("sheet.png")));
    ASSERT_FALSE(printed.isNull());
    const QStringList expected = {QStringLiteral("6901234567892"),
                                  QStringLiteral("6901234567892"),
                                  QStringLiteral("6901234567892"),
                                  QStringLiteral("ABC-123"),
                                  QString(),
                                  QString()};
    for (int i = 0; i < expected.size(); ++i) {
        const QStringList read = decode(cell(printed, kLayouts[1], i, 300), dir.path());
        EXPECT_EQ(read, expected[i].isEmpty() ? QStringList() : QStringList{expected[i]}) << i;
    }
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_EQ(words.count(QStringLiteral("毛巾")), 3);
    EXPECT_EQ(words.count(QStringLiteral("酱油")), 1);
    EXPECT_EQ(words.count(QStringLiteral("￥12.50")), 5);
}

// Each case is one refused argument set: unknown codes named together, a count outside 1 to 10000,
// an empty code, an out-of-range layout, no code or no output. Each exits 1 with one error.
TEST(LabelsCommand, RefusesUnknownCodesAndBadCountsAndWritesNothing) {
    test::TempShop shop;
    test::addGoods(shop.db(), QStringLiteral("A1"), QStringLiteral("日化"), 5, 3, 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    const QStringList out = {QStringLiteral("--out"), pdf};
    const QStringList layout = {QStringLiteral("--layout"), QStringLiteral("1")};
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {layout +
             QStringList{QStringLiteral("--code"), QStringLiteral("A1"), QStringLiteral("--code"),
                         QStringLiteral("B2:4"), QStringLiteral("--code"), QStringLiteral("C3")} +
             out,
         QStringLiteral("没有这些条码的商品：B2、C3")},
        {layout + QStringList{QStringLiteral("--code"), QStringLiteral("A1:0")} + out,
         QStringLiteral("张数须为 1 到 10000：A1:0")},
        {layout + QStringList{QStringLiteral("--code"), QStringLiteral("A1:10001")} + out,
         QStringLiteral("张数须为 1 到 10000")},
        {layout + QStringList{QStringLiteral("--code"), QString()} + out, QStringLiteral("条码不能为空")},
        {QStringList{QStringLiteral("--layout"), QStringLiteral("4"), QStringLiteral("--code"), QStringLiteral("A1")} +
             out,
         QStringLiteral("--layout 须为 1")},
        {layout + out, QStringLiteral("请用 --code 给出至少一个条码")},
        {layout + QStringList{QStringLiteral("--code"), QStringLiteral("A1")}, QStringLiteral("请用 --out")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CommandOutcome outcome = runLabelsCommand(c.args);
        EXPECT_EQ(outcome.exitCode, 1);
        ASSERT_EQ(outcome.errors.size(), 1);
        EXPECT_TRUE(outcome.errors.first().contains(c.message)) << outcome.errors.first().toStdString();
        // The folder must hold no file after any refused case.
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}
