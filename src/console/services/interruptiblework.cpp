#include "console/services/interruptiblework.h"

#include "db/dberror.h"
#include "db/textscramble.h"

#include <QMetaObject>

#include <sqlite3.h>

namespace shop::console {

struct InterruptibleWork::Run {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    sqlite3* handle = nullptr; // while the run's connection is open
    std::thread thread;
    std::function<void()> done;
    std::function<void(QString)> failed;
    QString error;
    bool hasError = false;

    void interrupt() {
        stop = true;
        const std::lock_guard lock(mutex);
        if (handle)
            sqlite3_interrupt(handle);
    }
};

InterruptibleWork::InterruptibleWork(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

InterruptibleWork::~InterruptibleWork() {
    cancel();
    for (auto& [id, run] : runs_)
        if (run->thread.joinable())
            run->thread.join();
}

void InterruptibleWork::start(std::function<void(db::Connection&, const StopFlag&)> work, std::function<void()> done,
                              std::function<void(QString)> failed) {
    const int id = ++nextId_;
    auto run = std::make_shared<Run>();
    run->done = std::move(done);
    run->failed = std::move(failed);
    runs_.emplace(id, run);
    run->thread = std::thread([this, id, path = path_, idle = idle_, run = run.get(), work = std::move(work)] {
        try {
            std::unique_ptr<db::Connection> connection;
            {
                const std::lock_guard lock(idle->mutex);
                if (!idle->connections.empty()) {
                    connection = std::move(idle->connections.back());
                    idle->connections.pop_back();
                }
            }
            if (!connection)
                connection = db::Connection::open(path, db::databasePassword());
            // Cleared before the connection closes, also when the work throws.
            struct Registered {
                Run* run;
                ~Registered() {
                    const std::lock_guard lock(run->mutex);
                    run->handle = nullptr;
                }
            } registered{run};
            {
                const std::lock_guard lock(run->mutex);
                run->handle = connection->handle();
            }
            // A cancel between the open and the line above found no handle to interrupt.
            if (!run->stop)
                work(*connection, run->stop);
            // Kept for the next run unless it was left inside a transaction; no longer this
            // run's to interrupt.
            {
                const std::lock_guard lock(run->mutex);
                run->handle = nullptr;
            }
            if (!connection->inTransaction()) {
                const std::lock_guard lock(idle->mutex);
                idle->connections.push_back(std::move(connection));
            }
        } catch (const db::DbError& e) {
            run->error = e.message();
            run->hasError = true;
        }
        // The owner waits for this thread before it goes, so it is still there to receive.
        QMetaObject::invokeMethod(
            this, [this, id] { finish(id); }, Qt::QueuedConnection);
    });
}

void InterruptibleWork::finish(int id) {
    const auto found = runs_.find(id);
    if (found == runs_.end())
        return;
    const std::shared_ptr<Run> run = found->second;
    runs_.erase(found);
    run->thread.join();
    if (run->stop)
        return;
    if (run->hasError) {
        if (run->failed)
            run->failed(run->error);
    } else if (run->done) {
        run->done();
    }
}

void InterruptibleWork::cancel() {
    for (auto& [id, run] : runs_)
        run->interrupt();
}

} // namespace shop::console
