// A pseudo-terminal for tests of the serial port: the test holds the master side and reads what
// the program writes to the device (the slave side, named by path()).
#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

namespace shop::test {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return master_ >= 0; }
    // The device the program opens.
    const QString& path() const { return path_; }

    // What arrived within `ms` milliseconds of quiet (reads until nothing more comes).
    QByteArray read(int ms = 60);
    // Waits up to `ms` for at least `count` bytes; returns all that came.
    QByteArray readAtLeast(qsizetype count, int ms = 2000);
    // The device's settings as the program left them.
    termios settings() const;
    // No process holds the device open any more (or never opened it).
    bool released(int ms = 500);

private:
    int master_ = -1;
    QString path_;
};

} // namespace shop::test
