#include "till/settle/latestbackupworker.h"

#include "db/backupfiles.h"
#include "db/textscramble.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace shop::till {

namespace {

// The copy gives way to the window's thread and to everything else the shop runs: the lowest
// priority, scheduled as batch work (no preempting of interactive threads), and a yield between
// two steps. On an idle machine it still gets a whole processor.
void runBehindTheWindow() {
    pthread_setname_np(pthread_self(), "latest-backup");
    const sched_param batch{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    setpriority(PRIO_PROCESS, id_t(gettid()), 19);
}

void yieldBetweenSteps(const std::atomic<bool>&) {
    std::this_thread::yield();
}

} // namespace

LatestBackupWorker::LatestBackupWorker(QString databasePath, QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)),
      rule_([this](QString*) { return copyTo(db::latestBackupPath()); }, {}), pause_(yieldBetweenSteps) {}

LatestBackupWorker::~LatestBackupWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

AfterSaleBackup::Outcome LatestBackupWorker::afterSale() {
    return rule_.afterSale();
}

void LatestBackupWorker::setDraw(AfterSaleBackup::Draw draw) {
    rule_.setDraw(std::move(draw));
}

void LatestBackupWorker::setStartDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    startDelay_ = delay;
}

void LatestBackupWorker::setPagesPerStep(int pages) {
    std::lock_guard lock(mutex_);
    pagesPerStep_ = pages;
}

void LatestBackupWorker::setPause(db::DatabaseCopy::Pause pause) {
    std::lock_guard lock(mutex_);
    pause_ = pause ? std::move(pause) : yieldBetweenSteps;
}

bool LatestBackupWorker::isCopying() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int LatestBackupWorker::copiesBegun() const {
    std::lock_guard lock(mutex_);
    return begun_;
}

AfterSaleBackup::Outcome LatestBackupWorker::copyTo(const QString& target) {
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            pending_ = true;
            return AfterSaleBackup::Outcome::Remembered;
        }
        running_ = true;
        ++begun_;
    }
    // The thread of the last copy has ended its loop; joining it only collects it.
    if (thread_.joinable())
        thread_.join();
    thread_ = std::thread([this, target] { copyLoop(target); });
    return AfterSaleBackup::Outcome::Started;
}

void LatestBackupWorker::copyLoop(const QString& target) {
    runBehindTheWindow();
    {
        // A moment for the sale's own work; the window going ends the wait at once.
        std::unique_lock lock(mutex_);
        if (stopping_.wait_for(lock, startDelay_, [this] { return stop_.load(); })) {
            running_ = pending_ = false;
            return;
        }
    }
    for (;;) {
        QString error;
        const db::DatabaseCopy::Result result = copyOnce(target, &error);
        bool again = false;
        {
            std::lock_guard lock(mutex_);
            again = pending_ && !stop_;
            pending_ = false;
            if (again)
                ++begun_;
            else
                running_ = false;
        }
        if (result != db::DatabaseCopy::Result::Stopped)
            emit copyFinished(result == db::DatabaseCopy::Result::Done, error);
        if (!again)
            return;
    }
}

db::DatabaseCopy::Result LatestBackupWorker::copyOnce(const QString& target, QString* error) {
    int pages = 0;
    db::DatabaseCopy::Pause pause;
    {
        std::lock_guard lock(mutex_);
        pages = pagesPerStep_;
        pause = pause_;
    }
    if (stop_)
        return db::DatabaseCopy::Result::Stopped;
    try {
        // A connection of the copy's own: the window's connection goes on serving the till.
        auto source = db::Connection::open(databasePath_, db::databasePassword());
        source->execScript(QStringLiteral("PRAGMA query_only=1"));
        db::DatabaseCopy copy(*source, target);
        copy.setPagesPerStep(pages);
        copy.setStopFlag(&stop_);
        copy.setPause(std::move(pause));
        const db::DatabaseCopy::Result result = copy.run();
        *error = copy.error();
        return result;
    } catch (const db::DbError& e) {
        *error = e.message();
        return db::DatabaseCopy::Result::Failed;
    }
}

} // namespace shop::till
