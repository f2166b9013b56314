// The local backup copies of the shop database: the folder, the names, and the copy itself.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace shop::db {

// AppPath + "数据库备份/".
QString backupFolder();
// The start-up copy of a day: "2015-03-04.nBAK".
QString dailyBackupPath(const QDate& day);
// The copy refreshed after sales, kept only when the shop created it: "最新备份.nBAK".
QString latestBackupPath();
// A copy the owner made by hand on `day`: the day + ".sBAK".
QString manualBackupPath(const QDate& day);

// Copies the open database into `target` on the caller's thread, to the end (DatabaseCopy): the
// copy goes through SQLite's backup interface into a file beside the target that is renamed into
// place only when it is complete, so a crash never leaves a half-written backup. The connection
// stays open. Returns false and sets `error` when the copy could not be made (the old target is
// then untouched). The live file itself (its name, its -wal or -shm) is refused as a target.
bool copyDatabase(Connection& source, const QString& target, QString* error = nullptr);

// The safety copy taken before the data is cleared or replaced: the day + ".sBAK", or, when
// that exists already, the day + "-hhmmss.sBAK", so that a second run on a day keeps the copy
// that holds what the first one cleared.
QString safetyBackupPath(const QDateTime& now);

// What a file offered as a backup is.
enum class BackupCheck {
    Valid,
    Invalid, // damaged, another key, not a shop, or the live file itself
    Newer,   // of a layout newer than this program's
};
// Opens `backup` on a connection of its own and checks it: our key opens it, quick_check reads
// every page as "ok", the shop's tables are there, and it is not `liveFile`.
BackupCheck checkBackup(const QString& backup, const QString& liveFile);

enum class RestoreResult { Done, Invalid, Newer, InUse, Failed };
// The words for a refused or failed restore (empty for Done).
QString restoreMessage(RestoreResult result);

// Replaces the contents of the shop database behind `live` with `backup`, never touching the
// file's bytes from outside SQLite: the backup is checked first; `live` then takes the file in
// exclusive locking mode without waiting (InUse while another connection has it open), a safety
// copy is taken to `safetyCopy`, and the backup interface writes the backup into the live file
// in one transaction, its log checkpointed and an older layout upgraded. `live` goes back to
// shared locking at the end. Any failure leaves the live file as it was (`error` says why).
// Nothing of `live` may be reading meanwhile (statements reset, views closed).
RestoreResult restoreDatabase(Connection& live, const QString& backup, const QString& safetyCopy,
                              QString* error = nullptr);
// The same on a connection of its own to `liveFile`.
RestoreResult restoreDatabase(const QString& liveFile, const QString& backup, const QString& safetyCopy,
                              QString* error = nullptr);

// The command line's copies of the shop folder's dat.db: what to print and the exit code.
struct BackupCommandResult {
    bool ok = false;
    QString message;
};
// A backup of the live file to `target` while the till may be selling (one self-contained file,
// written beside and renamed).
BackupCommandResult backupShop(const QString& target);
// The live file replaced by `backup` with every check of restoreDatabase; the safety copy goes
// into the backup folder under the day's name.
BackupCommandResult restoreShop(const QString& backup, const QDateTime& now);

} // namespace shop::db
