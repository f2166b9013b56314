#include "platform/serialport.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace shop {

namespace {

struct OpenPort {
    int fd = -1;
    QString device;
};

OpenPort& openPort() {
    static OpenPort port;
    return port;
}

QString& namedDevice() {
    static QString device;
    return device;
}

speed_t speedOf(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

// 8N1, raw in both directions, no flow control of either kind, the modem lines ignored (an open
// never waits for a carrier).
bool setRaw(int fd, speed_t speed) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

} // namespace

QString serialDevice(int port, const QString& device) {
    if (!device.trimmed().isEmpty())
        return device.trimmed();
    return QStringLiteral("/dev/ttyS%1").arg(std::max(0, port - 1));
}

void setComDevice(const QString& device) {
    namedDevice() = device.trimmed();
}

bool com_init(int port, int baud) {
    com_rest();
    const speed_t speed = speedOf(baud);
    if (speed == B0)
        return false;
    const QString device = serialDevice(port, namedDevice());
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A device that is no terminal (a plain file, a printer) cannot be a display's port.
    if (!isatty(fd) || !setRaw(fd, speed)) {
        ::close(fd);
        return false;
    }
    openPort() = OpenPort{fd, device};
    return true;
}

bool com_send(const char* data, int length) {
    const int fd = openPort().fd;
    if (fd < 0 || !data || length < 0)
        return false;
    int sent = 0;
    while (sent < length) {
        const ssize_t n = ::write(fd, data + sent, size_t(length - sent));
        if (n > 0) {
            sent += int(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false; // full (the display takes nothing) or gone: the rest is dropped
        }
    }
    return true;
}

void com_rest() {
    OpenPort& port = openPort();
    if (port.fd < 0)
        return;
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(100);
    int waiting = 0;
    while (ioctl(port.fd, TIOCOUTQ, &waiting) == 0 && waiting > 0 && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(2));
    // A close waits for the output to drain on a serial port: what a display did not take by
    // now is dropped. (Only then: on a pseudo-terminal a flush would take back what was sent.)
    if (waiting > 0)
        tcflush(port.fd, TCOFLUSH);
    ::close(port.fd);
    port = OpenPort{};
}

QString comOpenDevice() {
    return openPort().device;
}

} // namespace shop
