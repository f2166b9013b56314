// The pole display and the cash drawer on the real till window: the bytes a pseudo-terminal
// receives while a cashier rings up and settles, and the drawer on Insert.
#include "../settings/settingswindow.h"
#include "platform/serialport.h"
#include "till/receipt/receiptprinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;

namespace {

// Puts the escape byte 0x1B before the text; the expected frames below are all built from it, so
// they spell the same bytes the till sends.
QByteArray esc(const char* text) {
    return QByteArray(1, 0x1B) + text;
}
// Expected payable frame: the s2 escape, the QA escape, the amount, then a carriage return. For
// example, total("25.00") is 1B s 2, 1B Q A, "25.00", \r.
QByteArray total(const char* amount) {
    return esc("s2") + esc("QA") + amount + '\r';
}
// Same layout as total, but under s3; the cash field sends one of these for each state of the
// typed text.
QByteArray cash(const char* amount) {
    return esc("s3") + esc("QA") + amount + '\r';
}
// Same layout again under s4, carrying the change.
QByteArray change(const char* amount) {
    return esc("s4") + esc("QA") + amount + '\r';
}
// Screen of a new sale: the 0x0C byte, then a QA frame of 0.00, with no s escape before it.
QByteArray newSale() {
    return "\x0C" + esc("QA0.00\r");
}

// Drives the real till window with keys, the way a cashier would, on top of the settings-window
// fixture.
class DisplayWindow : public test::SettingsWindow {
protected:
    // Adds a 25.00 item with barcode T25 to the database and scans it, so the payable becomes
    // 25.00.
    void ringUp25() {
        test::addGoods(db(), {.barcode = QStringLiteral("T25"), .name = QStringLiteral("测试商品"), .price = 25});
        scan(QStringLiteral("T25"));
    }
    // Enter in the empty barcode field moves on to the cash (the shop has no sales staff); the
    // cashier types the cash.
    void typeCash(const QString& amount) {
        // Return only moves on to the cash while the barcode field has focus and is empty.
        form().barcodeinputEdit->setFocus();
        QTest::keyClick(form().barcodeinputEdit, Qt::Key_Return);
        EXPECT_EQ(focused(), form().receivemoneyEdit);
        // keyClicks types one character at a time, so the display gets a cash frame per keystroke:
        // "100" sends cash("1"), cash("10"), cash("100").
        QTest::keyClicks(form().receivemoneyEdit, amount);
    }
    // Settled sales are counted as rows of orderlist; tests compare the count before and after
    // Page Down.
    int orders() { return db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }
    // Clears the device setting after each test, so the next test does not start with a display
    // port configured.
    void TearDown() override { setComDevice({}); }
};

} // namespace

TEST_F(DisplayWindow, TheCustomerSeesThePayableTheCashAsTypedAndTheChange) {
    // Starts the window with the display switched on and pointed at the pseudo-terminal.
    startWith(displayOnPty());
    pty.read(); // the empty sale of the start
    ringUp25();
    // readAtLeast waits until at least that many bytes have arrived; comparing hex strings makes a
    // mismatch print readable bytes.
    EXPECT_EQ(pty.readAtLeast(total("25.00").size()).toHex(' '), total("25.00").toHex(' '));

    typeCash(QStringLiteral("100"));
    const QByteArray typed = cash("1") + cash("10") + cash("100");
    EXPECT_EQ(pty.readAtLeast(typed.size()).toHex(' '), typed.toHex(' '));
    // Return in the cash field works out the change, 100 − 25 = 75.00, and sends it as an s4
    // frame.
    QTest::keyClick(form().receivemoneyEdit, Qt::Key_Return);
    EXPECT_EQ(pty.readAtLeast(change("75.00").size()).toHex(' '), change("75.00").toHex(' '));

    // Page Down settles; the display ends on the screen of the next sale.
    const int before = orders();
    QTest::keyClick(focused(), Qt::Key_PageDown);
    EXPECT_EQ(orders(), before + 1);
    // Settling may send other frames first, so only the tail has to be the new-sale screen.
    const QByteArray after = pty.readAtLeast(newSale().size());
    EXPECT_TRUE(after.endsWith(newSale())) << after.toHex(' ').toStdString();
    // The port stays open while the window is running.
    EXPECT_FALSE(pty.released());
}

TEST_F(DisplayWindow, ChangeOfFiveAndCashShortShowNoMinus) {
    startWith(displayOnPty());
    ringUp25();
    // Reading after the scan drops the start frames and whatever the scan has sent so far.
    pty.read();
    typeCash(QStringLiteral("30"));
    QTest::keyClick(form().receivemoneyEdit, Qt::Key_Return);
    // 30 cash for a 25.00 payable gives 5.00 change, sent after the two typed-cash frames.
    const QByteArray paid = cash("3") + cash("30") + change("5.00");
    EXPECT_EQ(pty.readAtLeast(paid.size()).toHex(' '), paid.toHex(' '));

    // 20 for 25: the cash is refused and emptied; the display never shows a negative change.
    form().receivemoneyEdit->setFocus();
    // selectAll makes the typed "20" replace the 30 instead of being appended to it.
    form().receivemoneyEdit->selectAll();
    QTest::keyClicks(form().receivemoneyEdit, QStringLiteral("20"));
    QTest::keyClick(form().receivemoneyEdit, Qt::Key_Return);
    // Cash below the payable is refused with the short-cash message through the seam.
    EXPECT_EQ(till.seam.lastText(), QStringLiteral("金额不够，请确认是否是输入错误！"));
    const QByteArray shortCash = pty.read();
    EXPECT_FALSE(shortCash.contains('-')) << shortCash.toHex(' ').toStdString();
    EXPECT_FALSE(shortCash.contains(esc("s4"))) << shortCash.toHex(' ').toStdString();
    // The emptied cash field ends the output with a cash frame whose text is empty.
    EXPECT_TRUE(shortCash.endsWith(cash(""))) << shortCash.toHex(' ').toStdString();
}

TEST_F(DisplayWindow, WithoutTheDisplaySwitchThePortIsNeverOpened) {
    // Only comdev is set and the display switch is left off, so the path alone must never lead to
    // the port being opened.
    startWith("comdev=" + pty.path().toUtf8() + '\n');
    ringUp25();
    typeCash(QStringLiteral("30"));
    QTest::keyClick(form().receivemoneyEdit, Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_PageDown);
    EXPECT_TRUE(comOpenDevice().isEmpty());
    EXPECT_TRUE(pty.read().isEmpty());
    // released() is also true for a port that was never opened.
    EXPECT_TRUE(pty.released()); // nobody opened it
}

TEST_F(DisplayWindow, AMissingDisplayStaysSilentAndTheSaleSettles) {
    // The display is switched on but its device path does not exist; the sale must still settle,
    // with no message shown.
    startWith("guxian=1\ncomdev=/nonexistent/ttyPole\n");
    const int before = orders();
    ringUp25();
    typeCash(QStringLiteral("30"));
    QTest::keyClick(form().receivemoneyEdit, Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_PageDown);
    EXPECT_EQ(orders(), before + 1);
    EXPECT_TRUE(till.seam.messages.isEmpty()) << till.seam.lastText().toStdString();
}

TEST_F(DisplayWindow, HidingClearsTheDisplayAndEndingReleasesThePort) {
    startWith(displayOnPty()); // showIco is on: closing hides the window
    pty.read();
    // With showIco on, close() returns false because the window is hidden rather than closed.
    EXPECT_FALSE(form().close());
    // Hiding sends only the 0x0C byte.
    EXPECT_EQ(pty.readAtLeast(1).toHex(' '), QByteArray("0c"));
    EXPECT_FALSE(pty.released());

    // Shown again, the next sale is on the display as before.
    form().showMainWindow();
    ringUp25();
    EXPECT_EQ(pty.readAtLeast(total("25.00").size()).toHex(' '), total("25.00").toHex(' '));

    // canexit lets close() really end the window, which clears the display once more and lets the
    // port go.
    form().canexit = true;
    EXPECT_TRUE(form().close());
    EXPECT_EQ(pty.readAtLeast(1).toHex(' '), QByteArray("0c"));
    EXPECT_TRUE(pty.released());
}

TEST_F(DisplayWindow, InsertWithDirectPrintingPulsesTheMissingPortAndTheSaleStays) {
    // The test expects port 2's device to be absent, so it is skipped on a machine where that
    // device exists.
    const QString port = parallelPortDevice(2);
    if (QFile::exists(port))
        GTEST_SKIP() << port.toStdString() << " exists on this machine";
    startWith("printer=无驱动直接打印\nprint=2\n");
    ringUp25();
    const int lines = form().basket().size();
    const QString payable = form().realmoneyEdit->text();
    QTest::keyClick(focused(), Qt::Key_Insert);
    // Exactly one message is shown: an error naming the device and the system's reason.
    ASSERT_EQ(till.seam.messages.size(), 1);
    EXPECT_EQ(till.seam.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(till.seam.lastText(), QStringLiteral("无法打开钱箱：/dev/lp2（No such file or directory）"));
    EXPECT_EQ(form().basket().size(), lines);
    EXPECT_EQ(form().realmoneyEdit->text(), payable);
    // A failed pulse never creates the device file.
    EXPECT_FALSE(QFile::exists(port));
}

TEST_F(DisplayWindow, InsertWithThePdfPrinterOpensNothingAndSaysNothing) {
    // With the PDF printer there is no way to open the drawer, so Insert writes no output.pdf and
    // shows nothing.
    startWith("printer=打印到PDF文件\n");
    QTest::keyClick(focused(), Qt::Key_Insert);
    EXPECT_TRUE(till.seam.messages.isEmpty()) << till.seam.lastText().toStdString();
    EXPECT_FALSE(QFile::exists(till.shop.path(QStringLiteral("output.pdf"))));
}

TEST_F(DisplayWindow, OkWithoutTheDisplayReleasesItsPort) {
    startWith(displayOnPty());
    pty.read();
    ASSERT_FALSE(pty.released());
    // openSettings runs the lambda on the open settings dialog and returns the dialog's result.
    const int result = openSettings([&](TsettingForm& w) {
        w.guxianChk->setFocus();
        // Space turns the display switch off, and the port combo box is hidden along with it.
        QTest::keyClick(w.guxianChk, Qt::Key_Space);
        EXPECT_FALSE(w.comCbx->isVisible());
        w.okBtn->setFocus();
        QTest::keyClick(w.okBtn, Qt::Key_Space);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(form().settings().guxian);
    // Accepting with the display off clears it and releases the port.
    EXPECT_EQ(pty.readAtLeast(1).toHex(' '), QByteArray("0c"));
    EXPECT_TRUE(pty.released());
    // The next sale sends nothing.
    ringUp25();
    // Once the display is off, a later scan sends no bytes.
    EXPECT_TRUE(pty.read().isEmpty());
}
