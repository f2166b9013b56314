// Work that must not hold up the window (the cloud's requests): run on a thread of its own, its
// result handed back on the window's thread. Whatever is still running when the owner goes is
// waited for (the requests have the HTTP client's time-outs) and its result dropped.
#pragma once

#include <QObject>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace shop::console {

class BackgroundCalls : public QObject {
public:
    using QObject::QObject;
    ~BackgroundCalls() override {
        for (QThread* thread : threads_) {
            thread->wait();
            delete thread;
        }
    }

    template <class T> void run(std::function<T()> work, std::function<void(T)> done) {
        auto result = std::make_shared<std::optional<T>>();
        QThread* thread = QThread::create([work = std::move(work), result] { result->emplace(work()); });
        threads_.push_back(thread);
        connect(thread, &QThread::finished, this, [this, thread, result, done = std::move(done)] {
            threads_.erase(std::find(threads_.begin(), threads_.end(), thread));
            thread->wait();
            delete thread;
            if (*result)
                done(std::move(**result));
        });
        thread->start(QThread::LowPriority);
    }

    int pending() const { return int(threads_.size()); }

private:
    std::vector<QThread*> threads_;
};

} // namespace shop::console
