// What the kernel says about the POSIX record locks on a file (/proc/locks), read without opening
// the file: a descriptor opened and closed here would drop this process's own locks on it.
#pragma once

#include <QString>

#include <sys/types.h>

#include <vector>

namespace shop {

struct FileLock {
    pid_t pid = 0;
    qint64 start = 0;
    qint64 end = -1; // -1: to the end of the file
    bool write = false;
};

// The locks held on the file at `path` (not the ones waited for); empty when there are none, the
// file is missing or the kernel does not tell.
std::vector<FileLock> fileLocks(const QString& path);

} // namespace shop
