/*
 * Turns storage failures into DbError values whose message tells the shop's staff, in Chinese,
 * what went wrong and what to do. DbError::engine takes the caller's explanation, or else the
 * advice engineErrorExplanation gives for the SQLite result code, and then appends the engine's
 * own text.
 */
#include "db/dberror.h"

#include <sqlite3.h>

namespace shop::db {

DbError::DbError(const QString& message, int code)
    : std::runtime_error(message.toStdString()), message_(message), code_(code) {}

// An empty explanation selects the code's stock advice. An empty engineText adds no bracketed
// line, so the message is then the explanation alone.
DbError DbError::engine(int code, const QString& engineText, const QString& explanation) {
    QString message = explanation.isEmpty() ? engineErrorExplanation(code) : explanation;
    if (!engineText.isEmpty())
        message += QStringLiteral("\n（%1）").arg(engineText);
    DbError error(message, code);
    // Set after construction because the public constructor takes only message and code, so
    // engineText() stays empty for errors built without engine().
    error.engineText_ = engineText;
    return error;
}

QString engineErrorExplanation(int code) {
    // Extended codes that need different advice are matched first. SQLITE_IOERR_NOMEM has
    // SQLITE_IOERR as its low byte and would otherwise get the disk-failure text, and a unique or
    // primary-key clash would get only the generic conflict text.
    switch (code) {
    case SQLITE_IOERR_NOMEM:
        return QStringLiteral("内存不足，操作没有完成。请关闭其他程序后重试。");
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("要保存的编号已经存在，没有保存。请检查后重试。");
    default:
        break;
    }
    // The low eight bits are the primary result code, so any other extended code, such as
    // SQLITE_BUSY_SNAPSHOT, falls into its family's case.
    switch (code & 0xff) {
    case SQLITE_BUSY:
        return QStringLiteral("数据库正被其他程序（后台管理、另一个收银程序或 shopdb）使用，等待超时，操作没有完成。"
                              "请稍后重试。");
    case SQLITE_LOCKED:
        return QStringLiteral("数据库正被本程序的另一项操作占用，操作没有完成。请稍后重试。");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏。请不要继续收银，请管理员用“数据库备份”文件夹中的备份恢复数据库。");
    case SQLITE_NOTADB:
        return QStringLiteral("无法打开数据库：密码不对，或文件不是本系统的数据库或已损坏。"
                              "请管理员用“数据库备份”文件夹中的备份恢复数据库。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件，或无法在店铺文件夹中建立数据库的临时文件。"
                              "请检查店铺文件夹和 dat.db 是否存在、是否允许本程序写入。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，数据没有保存。请清理磁盘空间后重试。");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错（磁盘或文件系统故障），操作没有完成。请检查磁盘后重试。");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件是只读的，数据没有保存。请检查 dat.db 和店铺文件夹是否允许本程序写入。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问数据库文件的权限。请检查 dat.db 和店铺文件夹的权限。");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足，操作没有完成。请关闭其他程序后重试。");
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
        return QStringLiteral("数据库操作被中断，没有完成。请重试。");
    case SQLITE_PROTOCOL:
        return QStringLiteral("数据库文件的锁出错，操作没有完成。请稍后重试。");
    case SQLITE_SCHEMA:
        return QStringLiteral("数据库的结构刚被其他程序改动，操作没有完成。请重试。");
    case SQLITE_TOOBIG:
        return QStringLiteral("要保存的数据太大，没有保存。");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据与已有记录冲突，没有保存。请检查后重试。");
    case SQLITE_MISMATCH:
        return QStringLiteral("数据的类型不符，没有保存。请检查后重试。");
    case SQLITE_NOLFS:
        return QStringLiteral("文件系统不支持这么大的数据库文件。请把店铺文件夹放到其他磁盘上。");
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
    case SQLITE_INTERNAL:
    case SQLITE_NOTFOUND:
    case SQLITE_EMPTY:
    case SQLITE_FORMAT:
        return QStringLiteral("程序内部出错，操作没有完成。请重新启动程序；问题仍在时请联系技术支持。");
    case SQLITE_ERROR:
        return QStringLiteral("数据库操作出错：数据库中缺少所需的表或字段，或语句有误。请联系管理员或技术支持。");
    default:
        // Unknown codes show the full code number, extended bits included.
        return QStringLiteral("数据库出错（错误代码 %1），操作没有完成。请重试；问题仍在时请联系技术支持。").arg(code);
    }
}

} // namespace shop::db
