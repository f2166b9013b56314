/*
 * Opens a non-blocking pseudo-terminal master and records the slave's device path for the program
 * under test. read polls the master and drains it until a poll times out. readAtLeast repeats
 * short reads until it has enough bytes or reaches a deadline. released waits for POLLHUP on the
 * master. If setup fails, master_ is -1, which ok() reports.
 */
#include "support/pseudoterminal.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace shop::test {

PseudoTerminal::PseudoTerminal() {
    // O_NONBLOCK keeps the read after poll from ever blocking.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0)
        return;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    path_ = QString::fromLocal8Bit(name);
    // Opened once and closed: the master then reports a hang-up until someone opens the device,
    // whether or not anyone ever did.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0)
        ::close(slave);
}

PseudoTerminal::~PseudoTerminal() {
    if (master_ >= 0)
        ::close(master_);
}

QByteArray PseudoTerminal::read(int ms) {
    QByteArray out;
    char buffer[4096];
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        // Each chunk restarts the wait, so reading stops only after `ms` of quiet or when poll
        // fails.
        if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN))
            return out;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            return out;
        out.append(buffer, n);
    }
}

QByteArray PseudoTerminal::readAtLeast(qsizetype count, int ms) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(ms);
    QByteArray out;
    while (out.size() < count && steady_clock::now() < until)
        out += read(20);
    // One more short read after the loop picks up bytes that arrive just after `count` is reached.
    return out + read(20);
}

termios PseudoTerminal::settings() const {
    termios t{};
    // The result of tcgetattr is ignored; if it fails, a zeroed termios is returned.
    tcgetattr(master_, &t);
    return t;
}

bool PseudoTerminal::released(int ms) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(ms);
    // do-while makes at least one 10 ms poll even when ms is 0.
    do {
        // With no side open, the master hangs up.
        pollfd p{master_, 0, 0};
        if (::poll(&p, 1, 10) > 0 && (p.revents & POLLHUP))
            return true;
    } while (steady_clock::now() < until);
    return false;
}

} // namespace shop::test
