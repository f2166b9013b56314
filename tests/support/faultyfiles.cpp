#include "support/faultyfiles.h"

#include <sqlite3.h>

namespace shop::test {

namespace {

FaultyFiles::Fault fault = FaultyFiles::Fault::None;
int writeError = SQLITE_IOERR_WRITE;
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultyVfs;
// The real file system's methods, and a copy of them whose writes can fail. The files are the
// real file system's own; only their table of methods is swapped.
const sqlite3_io_methods* realMethods = nullptr;
sqlite3_io_methods faultyMethods;

int faultyWrite(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
    if (fault == FaultyFiles::Fault::FailWrites)
        return writeError;
    return realMethods->xWrite(file, data, size, offset);
}

int faultyOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    if (fault == FaultyFiles::Fault::NoJournal && (flags & SQLITE_OPEN_MAIN_JOURNAL))
        return SQLITE_CANTOPEN;
    if (fault == FaultyFiles::Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = realVfs->xOpen(realVfs, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods) {
        if (!realMethods) {
            realMethods = file->pMethods;
            faultyMethods = *realMethods;
            faultyMethods.xWrite = faultyWrite;
        }
        if (file->pMethods == realMethods)
            file->pMethods = &faultyMethods;
    }
    return rc;
}

} // namespace

FaultyFiles::FaultyFiles() {
    fault = Fault::None;
    realVfs = sqlite3_vfs_find(nullptr);
    faultyVfs = *realVfs;
    faultyVfs.zName = "faulty";
    faultyVfs.xOpen = faultyOpen;
    sqlite3_vfs_register(&faultyVfs, 1);
}

FaultyFiles::~FaultyFiles() {
    fault = Fault::None;
    sqlite3_vfs_unregister(&faultyVfs);
    sqlite3_vfs_register(realVfs, 1);
}

void FaultyFiles::set(Fault f, int error) {
    fault = f;
    if (error != 0)
        writeError = error;
}

} // namespace shop::test
