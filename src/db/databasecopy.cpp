#include "db/databasecopy.h"

#include "db/textscramble.h"

#include "db/backupfiles.h"
#include "platform/filelocks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <set>

namespace shop::db {

namespace {

// The partial file and the files SQLite may keep beside it while it is written.
void removePartial(const QString& partial) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(partial + QLatin1String(suffix));
}

// The copies this process is writing now, by partial file.
std::mutex runningLock;
std::set<QString> runningCopies;

class RunningCopy {
public:
    explicit RunningCopy(QString partial) : partial_(std::move(partial)) {
        const std::lock_guard guard(runningLock);
        runningCopies.insert(partial_);
    }
    ~RunningCopy() {
        const std::lock_guard guard(runningLock);
        runningCopies.erase(partial_);
    }
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

private:
    QString partial_;
};

bool isRunningHere(const QString& partial) {
    const std::lock_guard guard(runningLock);
    return runningCopies.count(partial) > 0;
}

// A partial file left by a copy that was cut off: nobody holds a lock on it or its journal and it
// has not been written for a while. A copy running in another program holds the partial's lock
// from its first page to its last; the moments around them are covered by the grace.
bool isLeftover(const QString& partial, const QDateTime& now) {
    constexpr int kGraceSeconds = 10;
    if (isRunningHere(partial))
        return false;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString name = partial + QLatin1String(suffix);
        const QFileInfo info(name);
        if (!info.exists())
            continue;
        if (!fileLocks(name).empty() || info.lastModified().secsTo(now) < kGraceSeconds)
            return false;
    }
    return true;
}

// Removes what cut-off copies left beside the backups in `folder`: every partial in the shop's
// backup folder, elsewhere only those of backup files (".sBAK", ".nBAK"), so that a partial
// download of another program is never touched.
void removeLeftoverCopies(const QString& folder) {
    const bool backupFolder = QFileInfo(folder).canonicalFilePath() == QFileInfo(db::backupFolder()).canonicalFilePath();
    const QDateTime now = QDateTime::currentDateTime();
    std::set<QString> partials;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        static const QRegularExpression partialName(QStringLiteral("^(.+\\.part)(-journal|-wal|-shm)?$"));
        const QRegularExpressionMatch match = partialName.match(name);
        if (!match.hasMatch())
            continue;
        const QString base = match.captured(1);
        if (backupFolder || base.endsWith(QStringLiteral(".sBAK.part"), Qt::CaseInsensitive) ||
            base.endsWith(QStringLiteral(".nBAK.part"), Qt::CaseInsensitive))
            partials.insert(QDir(folder).absoluteFilePath(base));
    }
    for (const QString& partial : partials)
        if (isLeftover(partial, now))
            removePartial(partial);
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

    // What a copy that was cut off (a crash, a power cut) left behind goes first: this one's, and
    // any other that nobody is writing.
    const QString partial = partialPath(QFileInfo(target_).absoluteFilePath());
    const RunningCopy running(partial);
    removePartial(partial);
    removeLeftoverCopies(QFileInfo(target_).absolutePath());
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
