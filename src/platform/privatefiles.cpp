/*
 * Sets owner, group and mode bits on the shop's data files and folder with plain system calls on
 * the encoded path. Failures of chown and chmod are ignored, so each call goes only as far as this
 * account's rights allow.
 */
#include "platform/privatefiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shop {

bool createPrivateFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the open fail on an existing file, so an existing file is never taken over; the
    // umask still trims the mode given here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0)
        return false;
    // The umask may have taken the group's rights; the folder's group is the shop's.
    struct stat folder {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0) {
        struct stat own {};
        if (::fstat(fd, &own) == 0 && own.st_gid != folder.st_gid)
            (void)::fchown(fd, uid_t(-1), folder.st_gid); // refused unless this account is in that group
    }
    (void)::fchmod(fd, kPrivateFileMode);
    ::close(fd);
    return true;
}

void closeToOthers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & S_IRWXO) == 0)
        return;
    (void)::chmod(name.constData(), info.st_mode & 07770);
}

void shareFolderWithGroup(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & S_ISGID))
        return;
    (void)::chmod(name.constData(), (info.st_mode & 07777) | S_ISGID);
}

} // namespace shop
