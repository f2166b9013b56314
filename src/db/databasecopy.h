// A copy of the open shop database made through SQLite's backup interface, a bounded number of
// pages at a time, into a file beside the target that is renamed into place once it is whole.
#pragma once

#include "db/connection.h"

#include <QString>

#include <atomic>
#include <functional>

namespace shop::db {

// The copy reads the source as of one moment: when the file keeps a write-ahead log, the copy
// holds one read of the source open from the first page to the last, so sales recorded meanwhile
// through other connections neither restart it nor hold it up, and it never holds them up. (A
// file with a rollback journal cannot be read that way without keeping writers out; its copy is
// restarted by SQLite whenever another connection writes, and is whole once a pass got through.)
//
// The copy is written to the target's name + ".part" and renamed over the target only when it is
// complete, so the old target stays whole until then. The finished file keeps no write-ahead log
// of its own: it is a single file that opens anywhere.
class DatabaseCopy {
public:
    enum class Result { Done, Stopped, Failed };
    // Runs between two steps on the copying thread. `stop` turns true when the copy is told to
    // stop; a pause must then end at once.
    using Pause = std::function<void(const std::atomic<bool>& stop)>;

    DatabaseCopy(Connection& source, QString target);

    // Pages copied in one step; 0 (the default) copies the whole file in one step.
    void setPagesPerStep(int pages) { pagesPerStep_ = pages; }
    // Read before every step: once it is true the copy stops, removes its partial file and leaves
    // the target as it was.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    void setPause(Pause pause) { pause_ = std::move(pause); }

    // Copies to the end (Done), until the stop flag is set (Stopped), or until something fails
    // (Failed: error() says what).
    Result run();
    const QString& error() const { return error_; }

    // The file the copy is written to before it is renamed over `target`.
    static QString partialPath(const QString& target);

private:
    Result copyInto(const QString& partial);
    Result fail(const QString& message);
    bool stopRequested() const { return stop_ && stop_->load(); }

    Connection& source_;
    QString target_;
    int pagesPerStep_ = 0;
    const std::atomic<bool>* stop_ = nullptr;
    Pause pause_;
    QString error_;
};

} // namespace shop::db
