/*
 * Lists the POSIX record locks on a file by matching its device and inode against the lines of
 * /proc/locks, so the file itself is never opened.
 */
#include "platform/filelocks.h"

#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace shop {

std::vector<FileLock> fileLocks(const QString& path) {
    std::vector<FileLock> locks;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return locks;
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return locks;
    // "7: POSIX  ADVISORY  READ 4242 fe:01:1234567 128 128"; a waiter's line has "->" after the number.
    // The device is major:minor in hexadecimal, the inode in decimal.
    const QString device = QStringLiteral("%1:%2:%3")
                               .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(quint64(info.st_ino));
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts);
        // A waiter's line has "->" as an extra field, which moves the type to field 2 so it fails
        // the POSIX check; the device is compared without regard to case because it holds
        // hexadecimal letters.
        if (fields.size() < 8 || fields.at(1) != u"POSIX" || fields.at(5).compare(device, Qt::CaseInsensitive) != 0)
            continue;
        FileLock lock;
        lock.write = fields.at(3) == u"WRITE";
        lock.pid = pid_t(fields.at(4).toLongLong());
        lock.start = fields.at(6).toLongLong();
        // An end of EOF means the lock runs to the end of the file, stored as -1.
        lock.end = fields.at(7) == u"EOF" ? -1 : fields.at(7).toLongLong();
        locks.push_back(lock);
    }
    return locks;
}

} // namespace shop
