#include "db/backupfiles.h"

#include "db/databasecopy.h"
#include "platform/shopfolder.h"

namespace shop::db {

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

bool copyDatabase(Connection& source, const QString& target, QString* error) {
    DatabaseCopy copy(source, target);
    if (copy.run() == DatabaseCopy::Result::Done)
        return true;
    if (error)
        *error = copy.error();
    return false;
}

} // namespace shop::db
