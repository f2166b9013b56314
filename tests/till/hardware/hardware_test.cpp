// The pole display's frames and the cash drawer's ways of opening, without the window.
#include "support/shopfixture.h"
#include "till/hardware/cashdrawer.h"
#include "till/hardware/poledisplay.h"
#include "till/receipt/receiptprinter.h"

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;

namespace {

// Same escape-prefix helper as the window tests use, so the expected frames are built the same
// way.
QByteArray esc(const char* text) {
    return QByteArray(1, 0x1B) + text;
}

// Returns the program's standard output, or a marker text when it does not finish within 30 s or
// cannot start; a hung tool then fails the comparison instead of hanging the test.
QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(30000))
        return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each case pairs a frame from the display builders with the exact bytes it must produce.
TEST(PoleDisplayFrames, EachFieldLightsItsLampAndShowsItsText) {
    struct Case {
        const char* name;
        QByteArray frame;
        QByteArray expected;
    };
    // The change builder returns no bytes at all for an empty, negative or minus-zero amount,
    // while an empty cash text still makes a full frame.
    const Case cases[] = {
        {"payable", display::totalFrame(QStringLiteral("25.00")), esc("s2") + esc("QA25.00\r")},
        {"cash typed", display::cashFrame(QStringLiteral("10")), esc("s3") + esc("QA10\r")},
        {"cash emptied", display::cashFrame(QString()), esc("s3") + esc("QA\r")},
        {"change", display::changeFrame(QStringLiteral("5.00")), esc("s4") + esc("QA5.00\r")},
        {"no change", display::changeFrame(QStringLiteral("0.00")), esc("s4") + esc("QA0.00\r")},
        {"change empty", display::changeFrame(QString()), QByteArray()},
        {"change negative", display::changeFrame(QStringLiteral("-3.50")), QByteArray()},
        {"change minus zero", display::changeFrame(QStringLiteral("-0.00")), QByteArray()},
        {"new sale", display::resetFrame(), QByteArray("\x0C") + esc("QA0.00\r")},
        {"cleared", display::clearFrame(), QByteArray("\x0C")},
        {"test", display::testFrame(), esc("QA88888888\r")},
        // The text in the display's code page; a control character in it never reaches the display.
        {"yuan sign", display::totalFrame(QStringLiteral("￥9.90")),
         esc("s2") + esc("QA\xA3\xA4"
                         "9.90\r")},
        {"control",
         display::cashFrame(QStringLiteral("1\x0C"
                                           "2")),
         esc("s3") + esc("QA12\r")},
    };
    // Comparing hex strings shows the differing bytes, and the case name tells which builder
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.frame.toHex(' '), c.expected.toHex(' ')) << c.name;
}

// drawerRoute picks a driver, a port or nothing from the printer name, printC, print and the
// default printer.
TEST(CashDrawer, ThePrinterSettingsPickTheWay) {
    // Only these names count as installed, so a named printer outside the list gets no route.
    const QStringList installed = {QStringLiteral("小票机"), QStringLiteral("Office")};
    const QString direct = directPrinterName();
    const QString pdf = pdfPrinterName();
    using K = DrawerRoute::Kind;
    struct Case {
        QString printer;
        bool printC;
        int print;
        QString defaultPrinter;
        DrawerRoute expected;
    };
    // A default-constructed DrawerRoute ({}) is the expected value whenever nothing should open
    // the drawer.
    const Case cases[] = {
        {QStringLiteral("小票机"), false, 0, QStringLiteral("Office"), {K::Driver, QStringLiteral("小票机")}},
        {QStringLiteral("小票机"), true, 0, QString(), {K::Driver, QStringLiteral("小票机")}},
        // No printer named: the system's default, when there is one.
        {QString(), false, 0, QStringLiteral("Office"), {K::Driver, QStringLiteral("Office")}},
        {QString(), false, 0, QString(), {}},
        // A printer unplugged, or the PDF file: nothing opens the drawer.
        {QStringLiteral("旧打印机"), false, 0, QStringLiteral("Office"), {}},
        {pdf, false, 0, QStringLiteral("Office"), {}},
        // Direct printing: the port of `print`, or the default printer's driver with printC.
        {direct, false, 0, QStringLiteral("Office"), {K::Port, QStringLiteral("/dev/lp0")}},
        {direct, false, 2, QStringLiteral("Office"), {K::Port, QStringLiteral("/dev/lp2")}},
        {direct, true, 1, QStringLiteral("Office"), {K::Driver, QStringLiteral("Office")}},
        {direct, true, 1, QString(), {}},
    };
    for (const Case& c : cases) {
        TillSettings s;
        s.printer = c.printer;
        s.printC = c.printC;
        s.print = c.print;
        // The installed list and the default printer are passed in, so the result does not depend
        // on the machine's printers.
        const DrawerRoute route = drawerRoute(s, installed, c.defaultPrinter);
        // On a mismatch, the failure prints the route's kind as a number along with its target.
        EXPECT_TRUE(route == c.expected) << c.printer.toStdString() << " printC " << c.printC << " -> "
                                         << int(route.kind) << " " << route.target.toStdString();
    }
}

// An empty regular file is created first, so the pulse can be read back from it.
TEST(CashDrawer, ThePulseGoesToThePortWholeAndAMissingPortSaysWhy) {
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("lp0"));
    {
        QFile f(port);
        // Opening WriteOnly creates the file empty, so reading it back afterwards shows only what
        // the pulse wrote.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // An empty string means the pulse was sent.
    EXPECT_EQ(sendDrawerPulse(port), QString());
    QFile f(port);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds exactly these five bytes and nothing else.
    EXPECT_EQ(f.readAll().toHex(' '), QByteArray("1b 70 00 3c ff"));

    // The port is never created: a missing device stays missing and the reason is the system's.
    const QString missing = dir.filePath(QStringLiteral("lp9"));
    // On failure, the function returns the system's error text.
    EXPECT_EQ(sendDrawerPulse(missing), QStringLiteral("No such file or directory"));
    EXPECT_FALSE(QFile::exists(missing));
}

// The blank page goes through a PDF printer and is checked with pdfinfo and pdftotext.
TEST(CashDrawer, TheDriverGetsOneShortPageWithNothingOnIt) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("drawer.pdf"));
    {
        // The printer lives only inside this block, so it is gone before the file is read.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // printBlankPage returns true when the page was printed.
        ASSERT_TRUE(printBlankPage(printer, 0));
    }
    // 58 mm is 164.4 pts and 10 mm is 28.3 pts; the size pattern below allows 163 or 164 by 28,
    // with any decimals.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    // 58 mm by 10 mm, in points.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+16[34](\\.\\d+)? x 28(\\.\\d+)? pts"))))
        << info.toStdString();
    // The page carries no text.
    EXPECT_EQ(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).trimmed(), QString());
}
