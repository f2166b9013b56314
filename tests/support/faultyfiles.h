// Faults of the file system under the database, for tests. While a FaultyFiles lives, the
// connections opened meanwhile go through a file system that can open the database read-only
// (as for a write-protected dat.db), refuse to create the journal beside it (as in a
// write-protected folder), or fail every write (a full disk, a failing disk).
#pragma once

#include <functional>

namespace shop::test {

class FaultyFiles {
public:
    enum class Fault {
        None,
        ReadOnlyFile,
        NoJournal,
        FailWrites,
    };

    FaultyFiles();
    ~FaultyFiles();
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

    // `writeError` is the result code a failed write gives (SQLITE_FULL, SQLITE_IOERR_WRITE).
    void set(Fault fault, int writeError = 0);
    // Called before every write to any file of the connections opened meanwhile (a test may
    // kill the process there).
    void setWriteHook(std::function<void()> hook);
};

} // namespace shop::test
