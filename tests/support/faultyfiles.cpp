/*
 * Registers a copy of SQLite's default VFS as the new default. Its open can refuse the journal or
 * downgrade the database to read-only, and it swaps each opened file's method table for a copy
 * whose write checks the current fault. The state is kept in file-scope globals, so the faults
 * apply to every connection opened while a FaultyFiles lives. The destructor clears the fault and
 * the hook and makes the real VFS the default again.
 */
#include "support/faultyfiles.h"

#include <sqlite3.h>

namespace shop::test {

namespace {

FaultyFiles::Fault fault = FaultyFiles::Fault::None;
int writeError = SQLITE_IOERR_WRITE;
std::function<void()> writeHook;
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultyVfs;
// The real file system's tables of methods (one for the database, one for the journal and the
// write-ahead log), and copies of them whose writes can fail. The files are the real file
// system's own; only their table of methods is swapped.
struct Swapped {
    const sqlite3_io_methods* real = nullptr;
    sqlite3_io_methods faulty{};
};
// There are four slots for distinct real tables; once they are full, faultyTableFor returns the
// real table and writes to such files are never faulted.
Swapped swapped[4];

const sqlite3_io_methods* realMethodsOf(sqlite3_file* file) {
    for (const Swapped& s : swapped)
        if (file->pMethods == &s.faulty)
            return s.real;
    // A file whose table was never swapped keeps its own methods, so they are returned as they
    // are.
    return file->pMethods;
}

int faultyWrite(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset) {
    // The hook runs before the fault check, so it also sees writes that then fail.
    if (writeHook)
        writeHook();
    if (fault == FaultyFiles::Fault::FailWrites)
        return writeError;
    return realMethodsOf(file)->xWrite(file, data, size, offset);
}

const sqlite3_io_methods* faultyTableFor(const sqlite3_io_methods* real) {
    for (Swapped& s : swapped) {
        if (s.real == real)
            return &s.faulty;
        // Slots are filled in order, so an empty slot means no later slot holds this table either.
        if (!s.real) {
            s.real = real;
            s.faulty = *real;
            s.faulty.xWrite = faultyWrite;
            return &s.faulty;
        }
    }
    return real;
}

int faultyOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    if (fault == FaultyFiles::Fault::NoJournal && (flags & SQLITE_OPEN_MAIN_JOURNAL))
        return SQLITE_CANTOPEN;
    if (fault == FaultyFiles::Fault::ReadOnlyFile && (flags & SQLITE_OPEN_MAIN_DB))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    const int rc = realVfs->xOpen(realVfs, name, file, flags, outFlags);
    // A failed open may leave pMethods null, so the table is swapped only when there is one to
    // swap.
    if (rc == SQLITE_OK && file->pMethods)
        file->pMethods = faultyTableFor(file->pMethods);
    return rc;
}

} // namespace

FaultyFiles::FaultyFiles() {
    fault = Fault::None;
    // A null name finds the current default VFS, which is copied so that every method except xOpen
    // stays the real one.
    realVfs = sqlite3_vfs_find(nullptr);
    faultyVfs = *realVfs;
    faultyVfs.zName = "faulty";
    faultyVfs.xOpen = faultyOpen;
    sqlite3_vfs_register(&faultyVfs, 1);
}

FaultyFiles::~FaultyFiles() {
    fault = Fault::None;
    writeHook = nullptr;
    sqlite3_vfs_unregister(&faultyVfs);
    sqlite3_vfs_register(realVfs, 1);
}

void FaultyFiles::set(Fault f, int error) {
    fault = f;
    // 0 keeps the previous write error. That error starts as SQLITE_IOERR_WRITE and is not reset
    // by the destructor.
    if (error != 0)
        writeError = error;
}

void FaultyFiles::setWriteHook(std::function<void()> hook) {
    writeHook = std::move(hook);
}

} // namespace shop::test
