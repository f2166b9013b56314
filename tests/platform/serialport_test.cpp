// The pole display's serial port on a pseudo-terminal: exact bytes, the port's settings, one port
// at a time, and never waiting on a display that takes nothing.
#include "platform/serialport.h"
#include "support/pseudoterminal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop;
using test::PseudoTerminal;

namespace {

// Each test gets a fresh pseudo-terminal. The port functions keep their state between calls, so
// TearDown closes any open port and empties the named device, which keeps one test's port out of
// the next.
class SerialPort : public ::testing::Test {
protected:
    // A test stops at once if no pseudo-terminal could be made.
    void SetUp() override { ASSERT_TRUE(pty.ok()); }
    // com_rest runs even when the test has already released the port, because a second call does
    // no harm.
    void TearDown() override {
        com_rest();
        setComDevice({});
    }
    // com_send takes a pointer and a count, so bytes after an embedded NUL are sent too.
    bool send(const QByteArray& bytes) { return com_send(bytes.constData(), int(bytes.size())); }
    PseudoTerminal pty;
};

} // namespace

// The settings are read back from the terminal. They must be raw 8N1: eight data bits, no parity,
// one stop bit, no RTS/CTS or XON/XOFF, CLOCAL set, no CR-to-NL mapping and no output processing.
TEST_F(SerialPort, OpensTheDeviceRaw8N1WithoutFlowControlAndPassesEveryByte) {
    setComDevice(pty.path());
    // 3 is the COM number. The device named by setComDevice takes the place of the ttyS name.
    ASSERT_TRUE(com_init(3, 2400));
    EXPECT_EQ(comOpenDevice(), pty.path());
    const termios t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B2400));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    EXPECT_NE(t.c_cflag & CLOCAL, tcflag_t(0));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), tcflag_t(0));
    EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
    // CR, LF, NUL and the high bytes arrive as they were sent.
    const QByteArray bytes("\x1BQA12.50\r\n\x00\xFF\x0C", 12);
    ASSERT_TRUE(send(bytes));
    // With OPOST and ICRNL off, the "\r\n" comes back untranslated and all 12 bytes match.
    EXPECT_EQ(pty.readAtLeast(bytes.size()), bytes);
}

TEST_F(SerialPort, TakesTheSpeedsOfASerialPortOnly) {
    setComDevice(pty.path());
    const std::pair<int, speed_t> speeds[] = {{1200, B1200}, {9600, B9600}, {115200, B115200}};
    for (const auto& [baud, speed] : speeds) {
        ASSERT_TRUE(com_init(1, baud)) << baud;
        const termios t = pty.settings();
        EXPECT_EQ(cfgetospeed(&t), speed) << baud;
    }
    // A refused speed also closes the port opened at 115200 in the loop above, so no device is
    // left open.
    for (int baud : {0, 2401, -9600}) {
        EXPECT_FALSE(com_init(1, baud)) << baud;
        EXPECT_TRUE(comOpenDevice().isEmpty()) << baud;
    }
}

TEST_F(SerialPort, ComNIsTtySNMinusOneUnlessADeviceIsNamed) {
    EXPECT_EQ(serialDevice(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(serialDevice(7), QStringLiteral("/dev/ttyS6"));
    // A named device wins over the COM number and is trimmed of its blanks.
    EXPECT_EQ(serialDevice(2, QStringLiteral(" /dev/ttyUSB0 ")), QStringLiteral("/dev/ttyUSB0"));
}

// Opening a second port releases the first, and later sends reach only the second.
TEST_F(SerialPort, OnePortAtATimeAndReleasingLetsItGo) {
    PseudoTerminal other;
    ASSERT_TRUE(other.ok());
    setComDevice(pty.path());
    ASSERT_TRUE(com_init(1, 2400));
    setComDevice(other.path());
    ASSERT_TRUE(com_init(2, 2400));
    EXPECT_TRUE(pty.released());
    ASSERT_TRUE(send("x"));
    EXPECT_EQ(other.readAtLeast(1), QByteArray("x"));
    EXPECT_TRUE(pty.read().isEmpty());

    com_rest();
    EXPECT_TRUE(other.released());
    EXPECT_TRUE(comOpenDevice().isEmpty());
    EXPECT_FALSE(send("y"));
    com_rest(); // twice is harmless
}

TEST_F(SerialPort, ADeviceThatIsMissingOrNoTerminalOpensNothing) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const QString& device : {dir.filePath(QStringLiteral("missing")), file}) {
        setComDevice(device);
        EXPECT_FALSE(com_init(1, 2400)) << device.toStdString();
        EXPECT_TRUE(comOpenDevice().isEmpty());
        EXPECT_FALSE(send("\x0C"));
    }
    // The plain file stays empty, so nothing was written to it.
    EXPECT_EQ(QFile(file).size(), 0);
}

// 20000 frames of 13 bytes (260,000 bytes) are meant to overfill a buffer that nobody reads.
TEST_F(SerialPort, ADisplayThatTakesNothingNeverHoldsTheTillUp) {
    // Nobody reads the other side: the device's buffer fills and stays full.
    setComDevice(pty.path());
    ASSERT_TRUE(com_init(1, 2400));
    const QByteArray frame("\x1Bs3\x1BQA100.00\r");
    QElapsedTimer timer;
    timer.start();
    bool refused = false;
    for (int i = 0; i < 20000; ++i)
        refused = !send(frame) || refused;
    EXPECT_TRUE(refused); // the full buffer took no more
    // All sends finish within 2 s, so a full buffer makes send fail instead of block.
    EXPECT_LT(timer.elapsed(), 2000);
    timer.restart();
    com_rest();
    // Closing does not wait for the unsent output to drain.
    EXPECT_LT(timer.elapsed(), 300);
    EXPECT_TRUE(pty.released());
}
