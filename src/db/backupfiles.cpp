/*
 * Names the backup files and copies or restores the shop database, always through SQLite rather
 * than by copying the file's bytes. copyDatabase refuses the live file and its side files as a
 * target, then hands the work to DatabaseCopy. restoreDatabase first checks the backup with
 * checkBackup. It then holds the live file exclusively without waiting, writes a safety copy,
 * copies the backup's pages over the live database, checkpoints the log and upgrades an older
 * layout. A local guard puts the connection back to normal locking on every exit. backupShop and
 * restoreShop wrap these for the command line, turning each outcome into a flag and a message.
 */
#include "db/backupfiles.h"

#include "db/databasecopy.h"
#include "db/schema.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

namespace shop::db {

// The folder ends in '/', so every name below is appended straight to it.
QString backupFolder() {
    return AppPath() + QStringLiteral("数据库备份/");
}

QString dailyBackupPath(const QDate& day) {
    return backupFolder() + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".nBAK");
}

QString latestBackupPath() {
    return backupFolder() + QStringLiteral("最新备份.nBAK");
}

QString manualBackupPath(const QDate& day) {
    return backupFolder() + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".sBAK");
}

namespace {

// The live file and the files SQLite keeps beside it.
bool isLiveFile(const QString& target, const QString& liveFile) {
    // Absolute paths match even a target that does not exist yet; the canonical comparison below
    // also catches other spellings of an existing file. The empty suffix is the live file itself.
    const QString target_ = QFileInfo(target).absoluteFilePath();
    const QString live = QFileInfo(liveFile).absoluteFilePath();
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const QString name = live + QLatin1String(suffix);
        if (target_ == name)
            return true;
        if (QFileInfo::exists(target) && QFileInfo::exists(name) &&
            QFileInfo(target).canonicalFilePath() == QFileInfo(name).canonicalFilePath())
            return true;
    }
    return false;
}

// A refused exclusive hold leaves the engine's pending lock on the file (a file with a write-ahead
// log is only unlocked when it is closed): every other connection then waits for it and fails. The
// lock is given back through the engine's own file, down to the shared lock an open connection
// keeps; a connection that holds no more than that is left as it is.
void dropToSharedLock(Connection& c) {
    sqlite3_file* file = nullptr;
    // FILE_POINTER gives the engine's open file for "main". While a transaction is open the lock
    // is left alone, so that the transaction keeps what it holds.
    if (sqlite3_file_control(c.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file &&
        file->pMethods && !c.inTransaction())
        file->pMethods->xUnlock(file, SQLITE_LOCK_SHARED);
}

void throwEngine(sqlite3* handle, int rc) {
    throw DbError::engine(rc, QString::fromUtf8(sqlite3_errmsg(handle)));
}

} // namespace

bool copyDatabase(Connection& source, const QString& target, QString* error) {
    // The live file is refused before DatabaseCopy runs, so the copy never replaces the file it
    // reads from.
    if (isLiveFile(target, source.path())) {
        if (error)
            *error = QStringLiteral("不能把备份写到正在使用的数据库文件上");
        return false;
    }
    DatabaseCopy copy(source, target);
    if (copy.run() == DatabaseCopy::Result::Done)
        return true;
    if (error)
        *error = copy.error();
    return false;
}

QString safetyBackupPath(const QDateTime& now) {
    const QString day = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString plain = backupFolder() + day + QStringLiteral(".sBAK");
    if (!QFileInfo::exists(plain))
        return plain;
    // For example, when "2015-03-04.sBAK" exists at 14:05:09, the result is
    // "2015-03-04-140509.sBAK".
    return backupFolder() + day + u'-' + now.time().toString(QStringLiteral("hhmmss")) + QStringLiteral(".sBAK");
}

BackupCheck checkBackup(const QString& backup, const QString& liveFile) {
    // A missing path or a folder is judged Invalid without being opened.
    if (!QFileInfo(backup).isFile() || isLiveFile(backup, liveFile))
        return BackupCheck::Invalid;
    // A wrong key or an unreadable file throws from open or from the queries; the catch below
    // turns that into Invalid.
    try {
        auto connection = Connection::open(backup, databasePassword());
        if (connection->scalar(QStringLiteral("PRAGMA quick_check")).toString() != u"ok")
            return BackupCheck::Invalid;
        if (!missingShopTables(*connection).isEmpty())
            return BackupCheck::Invalid;
        // Only a newer layout is refused; an older one passes and is upgraded after the copy.
        if (schemaVersion(*connection) > kSchemaVersion)
            return BackupCheck::Newer;
        return BackupCheck::Valid;
    } catch (const DbError&) {
        return BackupCheck::Invalid;
    }
}

QString restoreMessage(RestoreResult result) {
    switch (result) {
    case RestoreResult::Done:
        return {};
    case RestoreResult::Invalid:
        return QStringLiteral("所选文件不是有效的数据库备份（文件损坏或密码不符），数据库没有改动。");
    case RestoreResult::Newer:
        return QStringLiteral("该备份来自更新版本的程序，请先升级程序。数据库没有改动。");
    case RestoreResult::InUse:
        return QStringLiteral("收银台正在使用数据库，请先关闭收银台再恢复。");
    case RestoreResult::Failed:
        return QStringLiteral("恢复出错，请重新尝试操作！");
    }
    return {};
}

RestoreResult restoreDatabase(Connection& live, const QString& backup, const QString& safetyCopy, QString* error) {
    switch (checkBackup(backup, live.path())) {
    case BackupCheck::Invalid:
        return RestoreResult::Invalid;
    case BackupCheck::Newer:
        return RestoreResult::Newer;
    case BackupCheck::Valid:
        break;
    }
    // Kept so that Release can put back the caller's wait once the restore ends.
    const int timeout = live.busyTimeout();
    // Back to shared locking on every path, so that the other programs and this one's own
    // connections get in again at once.
    struct Release {
        Connection& c;
        int timeout;
        // The steps must run in this order: normal locking mode first, then a write transaction
        // that lets a log-backed file go, then the drop to shared, then a read. Errors are
        // swallowed because a destructor must not throw.
        ~Release() {
            c.setBusyTimeout(timeout);
            try {
                c.exec(QStringLiteral("PRAGMA locking_mode=NORMAL"));
                // A file with a write-ahead log is let go of when a write transaction ends.
                c.execScript(QStringLiteral("BEGIN IMMEDIATE; COMMIT"));
            } catch (const DbError&) {
            }
            dropToSharedLock(c);
            try {
                c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            } catch (const DbError&) {
            }
        }
    } release{live, timeout};
    try {
        // Held alone to the end: a till that starts meanwhile waits for it.
        live.setBusyTimeout(0);
        live.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        live.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        live.exec(QStringLiteral("COMMIT"));
    } catch (const DbError& e) {
        if (error)
            *error = e.message();
        return RestoreResult::InUse;
    }
    try {
        live.setBusyTimeout(timeout);
        QString copyError;
        // The safety copy is made before any live page changes; if it fails, the restore stops
        // with the live file untouched.
        if (!copyDatabase(live, safetyCopy, &copyError))
            throw DbError(QStringLiteral("无法保存恢复前的数据库副本：") + copyError);
        auto source = Connection::open(backup, databasePassword());
        sqlite3_backup* step = sqlite3_backup_init(live.handle(), "main", source->handle(), "main");
        if (!step)
            throwEngine(live.handle(), sqlite3_errcode(live.handle()));
        // A step of -1 copies every page in one pass. finish is always called so that the step
        // object is freed, and the step's own error is reported before finish's.
        const int rc = sqlite3_backup_step(step, -1);
        const int finished = sqlite3_backup_finish(step);
        if (rc != SQLITE_DONE)
            throwEngine(live.handle(), rc);
        if (finished != SQLITE_OK)
            throwEngine(live.handle(), finished);
        // The backup's connection is closed first. TRUNCATE then writes the log into the main file
        // and empties the log.
        source.reset();
        live.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        if (schemaVersion(live) < kSchemaVersion)
            upgradeSchema(live);
    } catch (const DbError& e) {
        if (error)
            *error = e.message();
        return RestoreResult::Failed;
    }
    return RestoreResult::Done;
}

RestoreResult restoreDatabase(const QString& liveFile, const QString& backup, const QString& safetyCopy,
                              QString* error) {
    std::unique_ptr<Connection> live;
    try {
        // A live file that cannot be opened is Failed, and the engine's words go to `error`.
        live = Connection::open(liveFile, databasePassword());
    } catch (const DbError& e) {
        if (error)
            *error = e.message();
        return RestoreResult::Failed;
    }
    return restoreDatabase(*live, backup, safetyCopy, error);
}

BackupCommandResult backupShop(const QString& target) {
    // Made absolute so that the success message names the full location.
    const QString path = QFileInfo(target).absoluteFilePath();
    try {
        auto live = openShopDatabase(datFilePath());
        QString error;
        if (!copyDatabase(*live, path, &error))
            return {false, QStringLiteral("复制备份数据库时发生错误：") + error};
    } catch (const DbError& e) {
        return {false, QStringLiteral("复制备份数据库时发生错误：") + e.message()};
    }
    return {true, QStringLiteral("数据库备份成功：%1").arg(path)};
}

BackupCommandResult restoreShop(const QString& backup, const QDateTime& now) {
    // A missing live file is reported by its name before any folder is made or anything is opened.
    if (!QFileInfo::exists(datFilePath()))
        return {false, QStringLiteral("数据库文件不存在：%1").arg(datFilePath())};
    // mkpath also succeeds when the folder already exists; the safety copy needs the folder.
    if (!QDir().mkpath(backupFolder()))
        return {false, QStringLiteral("无法创建备份文件夹%1，数据库没有改动。").arg(backupFolder())};
    const QString safety = safetyBackupPath(now);
    QString error;
    const RestoreResult result = restoreDatabase(datFilePath(), QFileInfo(backup).absoluteFilePath(), safety, &error);
    if (result == RestoreResult::Done)
        return {true, QStringLiteral("数据库恢复成功！恢复前的数据库已保存为%1").arg(safety)};
    QString message = restoreMessage(result);
    // Only Failed adds the engine's detail; the messages for the other results are complete on
    // their own.
    if (result == RestoreResult::Failed && !error.isEmpty())
        message += u'\n' + error;
    return {false, message};
}

} // namespace shop::db
