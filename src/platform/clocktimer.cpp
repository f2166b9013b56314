/*
 * Fires timeout once for each interval of Clock time since start, checking the clock every kLook
 * on a QTimer so a late check catches up.
 */
#include "platform/clocktimer.h"

#include "platform/clock.h"

namespace shop {

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {
    look_.setInterval(kLook);
    connect(&look_, &QTimer::timeout, this, &ClockTimer::look);
}

void ClockTimer::start(std::chrono::milliseconds interval) {
    interval_ = std::max(interval, std::chrono::milliseconds(1));
    next_ = Clock::nowUtc().addMSecs(interval_.count());
    look_.start();
}

void ClockTimer::stop() {
    look_.stop();
}

void ClockTimer::look() {
    // Each firing may stop the timer (or start it again).
    while (look_.isActive() && Clock::nowUtc() >= next_) {
        // Stepping from next_ rather than from now keeps firings on the start's grid: a clock set
        // forward three intervals fires three times.
        next_ = next_.addMSecs(interval_.count());
        emit timeout();
    }
}

} // namespace shop
