// Reads that must not hold up the window (analyses, the shop check-up, lists, copies): each runs
// on a thread of its own with a connection of its own to the shop file (kept open for the next
// run once it is done), and its result is handed
// back on the owner's thread. cancel() interrupts the statement that runs and drops every result
// not yet handed back; the owner going away cancels and waits for the threads, so nothing runs
// on after the window that asked for it is gone.
#pragma once

#include "db/connection.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;

namespace shop::console {

class InterruptibleWork : public QObject {
public:
    // `path`: the shop file each run opens again.
    explicit InterruptibleWork(QString path, QObject* parent = nullptr);
    ~InterruptibleWork() override;

    // What a run may look at while it works: whether it was cancelled (between steps that are not
    // statements, e.g. a file copy's pages).
    using StopFlag = std::atomic<bool>;

    // Runs `work` on a thread with a connection of its own, then `done(result)` on this object's
    // thread unless the run was cancelled meanwhile. A failure to open the file reaches `work`'s
    // caller as DbError inside the thread: `work` is not called and `failed(message)` is.
    template <class T>
    void run(std::function<T(db::Connection&, const StopFlag&)> work, std::function<void(T)> done,
             std::function<void(QString)> failed) {
        auto result = std::make_shared<std::optional<T>>();
        start([work = std::move(work), result](db::Connection& c,
                                               const StopFlag& stop) { result->emplace(work(c, stop)); },
              [result, done = std::move(done)] {
                  if (*result)
                      done(std::move(**result));
              },
              std::move(failed));
    }

    // Interrupts what runs and drops every result not yet handed back.
    void cancel();
    // Runs not yet handed back (or dropped).
    int pending() const { return int(runs_.size()); }

private:
    struct Run;
    void start(std::function<void(db::Connection&, const StopFlag&)> work, std::function<void()> done,
               std::function<void(QString)> failed);
    void finish(int id);

    // Connections a finished run left open, for the next runs: opening the file (deriving its key)
    // costs more than a small read, and a connection keeps its cache of pages.
    struct Idle {
        std::mutex mutex;
        std::vector<std::unique_ptr<db::Connection>> connections;
    };

    QString path_;
    std::shared_ptr<Idle> idle_ = std::make_shared<Idle>();
    int nextId_ = 0;
    std::map<int, std::shared_ptr<Run>> runs_;
};

} // namespace shop::console
