// The customer pole display: the payable amount, the cash handed over and the change, each with
// its lamp lit, as the display's own commands (text in GB18030). Each change of a field is one
// frame, sent whole; nothing is ever sent while the display is not in use.
#pragma once

#include <QByteArray>
#include <QString>

namespace shop::till {

namespace display {
// ESC "s2", then ESC "QA" + the payable + CR.
QByteArray totalFrame(const QString& payable);
// ESC "s3", then ESC "QA" + the cash field's text + CR (also when it was emptied).
QByteArray cashFrame(const QString& cash);
// ESC "s4", then ESC "QA" + the change + CR; nothing when the change is empty or negative.
QByteArray changeFrame(const QString& change);
// FF, then ESC "QA0.00" CR: the screen of a new sale.
QByteArray resetFrame();
// FF: the display cleared.
QByteArray clearFrame();
// ESC "QA88888888" CR: every segment lit.
QByteArray testFrame();
} // namespace display

// The display of the till: opened on a port, fed frames, released when the till ends.
class PoleDisplay {
public:
    PoleDisplay() = default;
    PoleDisplay(const PoleDisplay&) = delete;
    PoleDisplay& operator=(const PoleDisplay&) = delete;
    // Released when the till ends.
    ~PoleDisplay() { release(); }

    // Opens COM(`com` + 1) at 2400 baud, on `device` when one is named. False when the port
    // could not be opened: the display then stays silent.
    bool open(int com, const QString& device);
    // Clears the display and releases its port.
    void release();
    // Open on COM(`com` + 1) (or `device`), and the port is still this display's (the settings
    // window's test may have taken it over).
    bool isOpenOn(int com, const QString& device) const;

    void showTotal(const QString& payable) { send(display::totalFrame(payable)); }
    void showCash(const QString& cash) { send(display::cashFrame(cash)); }
    void showChange(const QString& change) { send(display::changeFrame(change)); }
    void showReset() { send(display::resetFrame()); }
    void clear() { send(display::clearFrame()); }

private:
    void send(const QByteArray& frame);
    bool isOpen() const;
    bool open_ = false;
    QString path_; // the device opened
};

// The settings window's test of a port: opens COM(`com` + 1) at 2400 baud, replacing any open
// port. `testFrame` goes out 500 ms later, from the caller's timer.
bool openDisplayForTest(int com, const QString& device);
void sendDisplayTest();

} // namespace shop::till
