// A timer on the program's clock (Clock): it fires each time the clock has moved on by another
// interval since it was started. It looks at the clock a few times a second, so a test that sets
// the clock forward by several intervals sees as many firings at once, in order.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>

namespace shop {

class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);

    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return look_.isActive(); }

    // How often the clock is looked at.
    static constexpr std::chrono::milliseconds kLook{100};

signals:
    void timeout();

private:
    void look();

    QTimer look_;
    QDateTime next_;
    std::chrono::milliseconds interval_{0};
};

} // namespace shop
