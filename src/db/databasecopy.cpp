#include "db/databasecopy.h"

#include "db/textscramble.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <optional>

namespace shop::db {

namespace {

// The partial file and the files SQLite may keep beside it while it is written.
void removePartial(const QString& partial) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(suffix));
}

bool keepsWriteAheadLog(Connection& connection) {
    return connection.scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(u"wal", Qt::CaseInsensitive) ==
           0;
}

// The backup object, finished on every path.
class Backup {
public:
    Backup(Connection& destination, Connection& source)
        : backup_(sqlite3_backup_init(destination.handle(), "main", source.handle(), "main")) {
        if (!backup_)
            throw DbError::engine(sqlite3_errcode(destination.handle()),
                                  QString::fromUtf8(sqlite3_errmsg(destination.handle())));
    }
    ~Backup() { sqlite3_backup_finish(backup_); }
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    int step(int pages) { return sqlite3_backup_step(backup_, pages); }

private:
    sqlite3_backup* backup_;
};

const std::atomic<bool> kNeverStopped{false};

} // namespace

DatabaseCopy::DatabaseCopy(Connection& source, QString target) : source_(source), target_(std::move(target)) {}

QString DatabaseCopy::partialPath(const QString& target) {
    return target + QStringLiteral(".part");
}

DatabaseCopy::Result DatabaseCopy::fail(const QString& message) {
    error_ = message;
    return Result::Failed;
}

DatabaseCopy::Result DatabaseCopy::run() {
    error_.clear();
    if (!QFileInfo(QFileInfo(target_).absolutePath()).isDir())
        return fail(QStringLiteral("备份文件夹不存在"));

    // What a copy that was cut off (a crash, a power cut) left behind goes first.
    const QString partial = partialPath(target_);
    removePartial(partial);
    Result result = Result::Failed;
    try {
        result = copyInto(partial);
    } catch (const DbError& e) {
        result = fail(e.message());
    }
    if (result != Result::Done) {
        removePartial(partial);
        return result;
    }
    // rename(2) replaces the old copy in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target_).constData()) != 0) {
        removePartial(partial);
        return fail(QStringLiteral("无法写入备份文件 %1").arg(target_));
    }
    return Result::Done;
}

DatabaseCopy::Result DatabaseCopy::copyInto(const QString& partial) {
    auto copy = Connection::open(partial, databasePassword(), Connection::Mode::CreateIfMissing);
    {
        // One moment of the source, held to the last page where the file allows it without
        // keeping writers out.
        std::optional<ReadTransaction> snapshot;
        if (keepsWriteAheadLog(source_)) {
            snapshot.emplace(source_);
            source_.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        }
        Backup backup(*copy, source_);
        const int pages = pagesPerStep_ > 0 ? pagesPerStep_ : -1;
        int waitedMs = 0;
        for (;;) {
            if (stopRequested())
                return Result::Stopped;
            const int rc = backup.step(pages);
            if (rc == SQLITE_DONE)
                break;
            if (rc == SQLITE_OK) {
                waitedMs = 0;
                if (pause_)
                    pause_(stop_ ? *stop_ : kNeverStopped);
                continue;
            }
            // The other program holds a lock: wait and try again, as long as a statement would.
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && waitedMs < Connection::kBusyTimeoutMs) {
                sqlite3_sleep(50);
                waitedMs += 50;
                continue;
            }
            throw DbError::engine(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        }
    }
    // The copied first page says "write-ahead log" when the source keeps one; the backup file is
    // put back to a plain journal so that it stands alone.
    copy->scalar(QStringLiteral("PRAGMA journal_mode=DELETE"));
    return Result::Done;
}

} // namespace shop::db
