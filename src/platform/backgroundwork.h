// Work that must not hold up the window: it runs on a thread of its own, one piece at a time, and
// its result is handed back on the thread of the QObject that owns the worker. When the worker
// goes, it sets its stop flag and waits for the piece that runs (the HTTP client ends a request
// once the flag is set); a result that has not been handed back by then is dropped.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace shop {

class BackgroundWork {
public:
    // `context`: where results are handed back; it must outlive the worker (own it as a member).
    explicit BackgroundWork(QObject* context) : context_(context) {}
    ~BackgroundWork() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Runs `work(stopFlag)` on the worker's thread, then `done(result)` on the context's thread.
    // Only while not busy.
    template <typename Work, typename Done> void start(Work work, Done done) {
        if (thread_.joinable())
            thread_.join(); // the last piece has handed back its result already
        busy_ = true;
        thread_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work(stop_);
            QMetaObject::invokeMethod(
                context_,
                [this, done = std::move(done), result = std::move(result)]() mutable {
                    busy_ = false;
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
    }

    bool busy() const { return busy_; }
    const std::atomic<bool>* stopFlag() const { return &stop_; }

private:
    QObject* context_;
    std::atomic<bool> stop_{false};
    bool busy_ = false;
    std::thread thread_;
};

} // namespace shop
