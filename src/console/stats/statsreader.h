// Reads the statistics away from the window: on a thread of its own, through a connection of
// its own to the shop's file (opened once, on first use), the result handed back on the
// window's thread. Only the latest request's answer is shown; an older one still running is
// dropped when it ends. A read that fails shows its message and leaves the page as it was.
#pragma once

#include "console/shell/background.h"
#include "console/shell/readerlink.h"
#include "db/connection.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace shop::console {

class StatsReader {
public:
    // `path`: the shop's dat.db; messages are shown over `owner`.
    StatsReader(QString path, QWidget* owner);
    ~StatsReader();

    template <class T> void read(std::function<T(db::Connection&)> work, std::function<void(T)> done) {
        const int request = ++latest_;
        auto link = link_;
        calls_.run<std::shared_ptr<Outcome<T>>>(
            [link, work = std::move(work)] {
                auto outcome = std::make_shared<Outcome<T>>();
                outcome->error = link->run([&](db::Connection& c) { outcome->value = std::make_shared<T>(work(c)); });
                return outcome;
            },
            [this, request, done = std::move(done)](std::shared_ptr<Outcome<T>> outcome) {
                if (request != latest_)
                    return;
                if (outcome->value)
                    done(std::move(*outcome->value));
                else
                    showError(outcome->error);
            });
    }

    // Reads still running (tests wait for them).
    int pending() const { return calls_.pending(); }

private:
    template <class T> struct Outcome {
        std::shared_ptr<T> value;
        QString error;
    };
    void showError(const QString& message);

    std::shared_ptr<ReaderLink> link_;
    QPointer<QWidget> owner_;
    int latest_ = 0;
    BackgroundCalls calls_;
};

} // namespace shop::console
