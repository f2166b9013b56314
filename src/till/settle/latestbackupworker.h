// The copy after a sale, made in the background: "最新备份.nBAK" is refreshed on a thread of its
// own, over a connection of its own, while the cashier goes on with the next customer.
#pragma once

#include "db/databasecopy.h"
#include "till/settle/latestbackup.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace shop::till {

// One copy at a time: a copy drawn while another runs is remembered, and one more copy follows
// the running one (so the latest file also holds the sale that drew it); further draws meanwhile
// add nothing. A drawn copy begins a moment after the sale (the receipt, the drawer and the next
// customer's first scan come first), reads the file as of the moment it begins (db::DatabaseCopy)
// and steps through it a bounded number of pages at a time on a thread of low priority, yielding
// between steps. When the worker goes (the window closes, the program ends), a running copy stops at its
// next step, its partial file is removed and the old copy stays whole; nobody waits for the rest.
class LatestBackupWorker : public QObject {
    Q_OBJECT
public:
    // Copies the shop database at `databasePath`, which the copying thread opens anew with the
    // program's key.
    explicit LatestBackupWorker(QString databasePath, QObject* parent = nullptr);
    ~LatestBackupWorker() override;

    // After a finished sale: the draw, then a copy begun or remembered when the shop keeps
    // "最新备份.nBAK".
    AfterSaleBackup::Outcome afterSale();
    // A copy over `target` begun now, or remembered when one is running.
    AfterSaleBackup::Outcome copyTo(const QString& target);

    void setDraw(AfterSaleBackup::Draw draw);
    // The pace of the copy: how long after the draw it begins, pages per step, and what happens
    // between two steps (on the copying thread). Read when a copy is drawn.
    void setStartDelay(std::chrono::milliseconds delay);
    void setPagesPerStep(int pages);
    void setPause(db::DatabaseCopy::Pause pause);

    bool isCopying() const;
    // Copies begun since the worker was made, remembered ones included.
    int copiesBegun() const;

    // 1 MiB of the shop's 1 KiB pages per step.
    static constexpr int kPagesPerStep = 1024;
    static constexpr std::chrono::milliseconds kStartDelay{1000};

signals:
    // Emitted on the copying thread when a copy ends, whole or failed (not when it was stopped);
    // connect with a queued connection to get it on the window's thread.
    void copyFinished(bool ok, const QString& error);

private:
    void copyLoop(const QString& target);
    db::DatabaseCopy::Result copyOnce(const QString& target, QString* error);

    const QString databasePath_;
    AfterSaleBackup rule_;
    mutable std::mutex mutex_;
    std::condition_variable stopping_;
    bool running_ = false;
    bool pending_ = false;
    int begun_ = 0;
    std::chrono::milliseconds startDelay_ = kStartDelay;
    int pagesPerStep_ = kPagesPerStep;
    db::DatabaseCopy::Pause pause_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace shop::till
