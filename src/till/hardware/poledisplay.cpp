/*
 * Builds the pole display's command frames and sends them through the serial port functions. Each
 * amount frame lights one lamp with ESC s and a digit, then writes ESC QA, the text in GB18030 and
 * CR. PoleDisplay remembers the device it opened and sends frames only while the port is still
 * that device.
 */
#include "till/hardware/poledisplay.h"

#include "db/moneytext.h"
#include "platform/printabletext.h"
#include "platform/serialport.h"
#include "platform/textcodec.h"

namespace shop::till {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;
constexpr char kFf = 0x0C;
constexpr int kBaud = 2400;

QByteArray lamp(char digit) {
    // Example: lamp('2') is the three bytes ESC, 's', '2'.
    return QByteArray() + kEsc + 's' + digit;
}

QByteArray amount(const QString& text) {
    return QByteArray() + kEsc + "QA" + toGb18030(printableText(text)) + kCr;
}

} // namespace

namespace display {

QByteArray totalFrame(const QString& payable) {
    return lamp('2') + amount(payable);
}

QByteArray cashFrame(const QString& cash) {
    return lamp('3') + amount(cash);
}

QByteArray changeFrame(const QString& change) {
    const QString text = change.trimmed();
    // Example: "-3.50", an empty text and any text containing a minus give no frame. Because send
    // skips empty frames, the display keeps its last value.
    if (text.isEmpty() || text.contains(u'-') || db::MoneyValue(text) < 0)
        return {};
    return lamp('4') + amount(text);
}

QByteArray resetFrame() {
    return QByteArray(1, kFf) + amount(QStringLiteral("0.00"));
}

QByteArray clearFrame() {
    return QByteArray(1, kFf);
}

QByteArray testFrame() {
    return amount(QStringLiteral("88888888"));
}

} // namespace display

bool PoleDisplay::open(int com, const QString& device) {
    setComDevice(device);
    // The port number is com + 1, so index 0 opens COM1.
    open_ = com_init(com + 1, kBaud);
    path_ = open_ ? comOpenDevice() : QString();
    return open_;
}

bool PoleDisplay::isOpen() const {
    // If the port is opened again elsewhere, as by the settings test, comOpenDevice no longer
    // matches path_, so this turns false and frames stop going out.
    return open_ && comOpenDevice() == path_;
}

bool PoleDisplay::isOpenOn(int com, const QString& device) const {
    return isOpen() && path_ == serialDevice(com + 1, device);
}

void PoleDisplay::release() {
    if (isOpen()) {
        // The display is cleared before the port is given up, and only while the port is still
        // this display's.
        clear();
        com_rest();
    }
    open_ = false;
    path_.clear();
}

void PoleDisplay::send(const QByteArray& frame) {
    if (isOpen() && !frame.isEmpty())
        com_send(frame.constData(), int(frame.size()));
}

bool openDisplayForTest(int com, const QString& device) {
    setComDevice(device);
    // This leaves PoleDisplay's open_ and path_ untouched.
    return com_init(com + 1, kBaud);
}

void sendDisplayTest() {
    const QByteArray frame = display::testFrame();
    com_send(frame.constData(), int(frame.size()));
}

} // namespace shop::till
