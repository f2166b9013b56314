/*
 * Carries out the held-sale file changes through POSIX calls. replaceFile writes to a '.part' file
 * beside the target, syncs it, renames it over the target and syncs the folder; deleteFile and
 * copyFile reuse those steps. Each disk-changing call goes through observed, which invokes the
 * single process-wide observer before and after it.
 */
#include "till/held/heldfiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace shop::till::held {

namespace {

// A function-local static, so the observer exists before any file call and is shared by all of
// them.
std::function<void()>& observer() {
    static std::function<void()> instance;
    return instance;
}

// Runs one change of the disk between the two observation points.
template <typename Change> auto observed(Change&& change) {
    if (observer())
        observer()();
    auto result = change();
    if (observer())
        observer()();
    return result;
}

bool fail(QString* error, const QString& what, const QString& path) {
    if (error)
        *error = QStringLiteral("%1 %2：%3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may store fewer bytes than asked, so the loop resumes from done. A call
        // interrupted by a signal is retried, and a result of 0 counts as failure so the loop
        // cannot spin.
        const ssize_t n = observed([&] { return ::write(fd, bytes.constData() + done, size_t(bytes.size() - done)); });
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The folder's own entry reaches the disk, so that a rename done in it stays done.
void syncFolder(const QString& path) {
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir < 0)
        return;
    observed([&] { return ::fsync(dir); });
    ::close(dir);
}

} // namespace

void setChangeObserver(std::function<void()> changeObserver) {
    observer() = std::move(changeObserver);
}

bool replaceFile(const QString& path, const QByteArray& bytes, QString* error) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray part = target + ".part";
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, QStringLiteral("无法建立文件"), path + QStringLiteral(".part"));
    const bool written = writeAll(fd, bytes) && observed([&] { return ::fsync(fd); }) == 0;
    // close may overwrite errno, so the write or sync failure's errno is kept for the message.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        errno = savedErrno;
        fail(error, QStringLiteral("无法写入文件"), path);
        ::unlink(part.constData());
        return false;
    }
    if (observed([&] { return ::rename(part.constData(), target.constData()); }) != 0) {
        fail(error, QStringLiteral("无法替换文件"), path);
        ::unlink(part.constData());
        return false;
    }
    syncFolder(path);
    return true;
}

bool deleteFile(const QString& path, QString* error) {
    const QByteArray target = QFile::encodeName(path);
    // ENOENT is accepted, so deleting an already missing basket file succeeds; the folder is still
    // synced.
    if (observed([&] { return ::unlink(target.constData()); }) != 0 && errno != ENOENT)
        return fail(error, QStringLiteral("无法删除文件"), path);
    syncFolder(path);
    return true;
}

bool copyFile(const QString& from, const QString& to, QString* error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件 %1：%2").arg(from, source.errorString());
        return false;
    }
    // The whole source is read into memory and written through replaceFile, so the copy gets the
    // same write, sync and rename steps.
    return replaceFile(to, source.readAll(), error);
}

} // namespace shop::till::held
