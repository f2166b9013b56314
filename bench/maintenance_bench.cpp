// The settings page's maintenance on a large shop, each against the same work done with bare
// SQLCipher calls:
//   - backup by hand (copyDatabase) against one sqlite3_backup_step(-1) into a new file, and
//     that against a plain copy of the file's bytes;
//   - restore (restoreDatabase) against the raw calls it makes: quick_check of the backup, the
//     safety copy and the backup written into the live file, each one backup_step(-1), and the
//     checkpoint;
//   - "数据初始化" with all seven boxes against a raw copy plus the eight statements in one raw
//     transaction, and how long a till that wants to write meanwhile is held (it retries with
//     the connection's busy time-out).
// Every run starts from a fresh copy of the shop.
//   maintenance_bench --shop DIR [--work DIR] [--runs N] [--only backup|restore|init]
#include "console/maintenance/datainit.h"
#include "db/backupfiles.h"
#include "db/filekey.h"
#include "db/textscramble.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

using namespace shop;

namespace {

struct Times {
    double wallMs = 0;
    double cpuMs = 0;
};

// Reads the CPU time of the whole process, so work done by the WaitingTill thread during a run is
// counted together with the work being timed.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the work once and returns its wall time and the process CPU time it used, both in
// milliseconds: the wall time comes from nanoseconds, the CPU time from two timespec readings.
Times timed(const std::function<void()>& work) {
    const double cpu = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, processCpuMs() - cpu};
}

// Any failed step ends the bench with exit status 1, so no time is ever reported for work that did
// not complete.
void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

// Opens an existing file, or creates it when create is set, and keys it with what keyForOpenFile
// returns for this handle. It then waits up to 10 seconds on a locked database, and both the till
// and the raw restore depend on that wait.
sqlite3* rawOpen(const QString& path, bool create) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) == SQLITE_OK, "open");
    const QByteArray key = db::keyForOpenFile(db, db::databasePassword());
    check(sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK, "key");
    sqlite3_busy_timeout(db, 10000);
    return db;
}

void rawExec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

// A step of -1 copies every page of the source's main database in one pass; any result but
// SQLITE_DONE ends the bench.
void rawBackup(sqlite3* from, sqlite3* to) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    check(b != nullptr, "backup_init");
    check(sqlite3_backup_step(b, -1) == SQLITE_DONE, "backup_step");
    check(sqlite3_backup_finish(b) == SQLITE_OK, "backup_finish");
}

// Writes a keyed copy of the live database at target through a new connection. Callers remove any
// old file at target first, so the copy never lands on top of an earlier one.
void rawCopyFile(sqlite3* live, const QString& target) {
    sqlite3* out = rawOpen(target, true);
    rawBackup(live, out);
    sqlite3_close(out);
}

// Removes the database file along with its WAL, shared-memory and journal files; leftovers of
// these beside a fresh copy would be taken as part of it.
void removeDb(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// A till that wants to write now and then: the longest it waited for the write lock.
class WaitingTill {
public:
    // The till gets its own connection with the 10-second busy wait from rawOpen. Every 20 ms its
    // thread takes the write lock and releases it straight away, so an attempt that lasts long
    // means some other connection was holding the lock.
    explicit WaitingTill(const QString& live) : db_(rawOpen(live, false)) {
        thread_ = std::thread([this] {
            while (!stop_) {
                QElapsedTimer t;
                t.start();
                // BEGIN IMMEDIATE asks for the write lock at once. When the busy wait runs out it
                // fails, sqlite3_exec does not go on to the COMMIT, and the attempt counts in
                // failed_.
                if (sqlite3_exec(db_, "BEGIN IMMEDIATE; COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                    ++failed_;
                // Only this thread writes longest_, so the separate load and store cannot lose an
                // update; the main thread only reads it.
                longest_ = std::max(longest_.load(), double(t.nsecsElapsed()) / 1e6);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // The thread is stopped and joined before the handle closes, so it never steps a closed
    // connection.
    ~WaitingTill() {
        stop_ = true;
        thread_.join();
        sqlite3_close(db_);
    }
    double longestMs() const { return longest_; }
    int failed() const { return failed_; }

private:
    sqlite3* db_;
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0};
    std::atomic<int> failed_{0};
    std::thread thread_;
};

// Prints the medians of wall and CPU time for both series and the ratio of the first to the
// second. The median takes the upper middle element, so with two runs it is the slower of the two.
void report(const char* what, const std::vector<Times>& ours, const std::vector<Times>& raw) {
    auto median = [](std::vector<Times> v, bool cpu) {
        std::sort(v.begin(), v.end(),
                  [cpu](const Times& a, const Times& b) { return cpu ? a.cpuMs < b.cpuMs : a.wallMs < b.wallMs; });
        return cpu ? v[v.size() / 2].cpuMs : v[v.size() / 2].wallMs;
    };
    const double ow = median(ours, false), rw = median(raw, false);
    const double oc = median(ours, true), rc = median(raw, true);
    std::printf("%-34s ours %8.0f ms (cpu %8.0f)  raw %8.0f ms (cpu %8.0f)  ratio %.2f (cpu %.2f)\n", what, ow, oc, rw,
                rc, ow / rw, oc / rc);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString shopDir;
    QString workDir = QDir::tempPath();
    int runs = 2;
    QString only;
    const QStringList args = app.arguments();
    // Options are read in pairs, so a last word without a value is ignored, an unknown option
    // skips its value, and a --runs that is below 1 or not a number becomes 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--shop")
            shopDir = args[i + 1];
        else if (args[i] == u"--work")
            workDir = args[i + 1];
        else if (args[i] == u"--only")
            only = args[i + 1];
        else if (args[i] == u"--runs")
            runs = std::max(1, args[i + 1].toInt());
    }
    if (shopDir.isEmpty()) {
        std::fprintf(stderr, "maintenance_bench --shop DIR [--work DIR] [--runs N]\n");
        return 2;
    }
    // The work folder is removed together with everything in it when main returns.
    QTemporaryDir work(workDir + QStringLiteral("/maintenance-XXXXXX"));
    const QString source = QDir(shopDir).filePath(QStringLiteral("dat.db"));
    const QString live = QDir(work.path()).filePath(QStringLiteral("dat.db"));
    const QString copy = QDir(work.path()).filePath(QStringLiteral("copy.sBAK"));
    const QString copy2 = QDir(work.path()).filePath(QStringLiteral("copy2.sBAK"));
    // QFile::copy does not overwrite an existing file, so the old live files are removed first;
    // every part that changes the shop calls this.
    const auto fresh = [&] {
        removeDb(live);
        check(QFile::copy(source, live), "copy of the shop");
    };
    std::printf("shop %s: %.0f MB, %d run(s)\n", qPrintable(source), double(QFile(source).size()) / 1e6, runs);

    const auto wanted = [&](const char* part) { return only.isEmpty() || only == QLatin1String(part); };
    // Backup by hand, against one backup step and against cp.
    std::vector<Times> ours, raw, plain;
    // Backing up only reads the live file, so one fresh copy serves every backup run.
    if (wanted("backup"))
        fresh();
    for (int r = 0; wanted("backup") && r < runs; ++r) {
        auto connection = db::Connection::open(live, db::databasePassword());
        removeDb(copy);
        ours.push_back(timed([&] { check(db::copyDatabase(*connection, copy), "copyDatabase"); }));
        // Our connection is closed before the raw run, so each side copies a live file that has no
        // other handle open.
        connection.reset();
        removeDb(copy);
        sqlite3* db = rawOpen(live, false);
        raw.push_back(timed([&] { rawCopyFile(db, copy); }));
        sqlite3_close(db);
        removeDb(copy);
        plain.push_back(timed([&] { check(QFile::copy(live, copy), "cp"); }));
    }
    if (wanted("backup")) {
        report("backup vs backup_step(-1)", ours, raw);
        // The raw series is passed first, so this ratio is backup_step time divided by plain copy
        // time.
        report("backup_step(-1) vs plain copy", raw, plain);
    }

    // Restore: the backup is a copy of the shop.
    ours.clear();
    raw.clear();
    if (wanted("restore")) {
        fresh();
        removeDb(copy);
        // The backup is a byte copy of the fresh shop. Restoring it leaves the live content
        // unchanged, so later restore runs need no fresh copy.
        check(QFile::copy(live, copy), "backup file");
    }
    for (int r = 0; wanted("restore") && r < runs; ++r) {
        // copy2 receives the safety copy of the live file; both sides create it, so it is removed
        // before each one.
        removeDb(copy2);
        ours.push_back(timed(
            [&] { check(db::restoreDatabase(live, copy, copy2) == db::RestoreResult::Done, "restoreDatabase"); }));
        removeDb(copy2);
        raw.push_back(timed([&] {
            sqlite3* backup = rawOpen(copy, false);
            rawExec(backup, "PRAGMA quick_check");
            sqlite3* db = rawOpen(live, false);
            // In exclusive locking mode the connection keeps every lock it takes until it closes,
            // so no other connection can get in between the safety copy and the restore.
            rawExec(db, "PRAGMA locking_mode=EXCLUSIVE");
            rawCopyFile(db, copy2);
            rawBackup(backup, db);
            // A TRUNCATE checkpoint moves the WAL into the database file and empties the WAL,
            // which ends the raw restore.
            rawExec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            sqlite3_close(db);
            sqlite3_close(backup);
        }));
    }
    if (wanted("restore"))
        report("restore vs raw calls", ours, raw);

    // All seven boxes, with a till waiting to write.
    ours.clear();
    raw.clear();
    std::vector<double> heldOurs, heldRaw;
    for (int r = 0; wanted("init") && r < runs; ++r) {
        // Data initialisation empties the tables, so each run and each side starts from a fresh
        // shop with the backup file removed.
        fresh();
        removeDb(copy);
        {
            auto connection = db::Connection::open(live, db::databasePassword());
            // The till opens after our connection and records its longest wait while runDataInit
            // runs.
            WaitingTill till(live);
            ours.push_back(timed([&] {
                check(console::runDataInit(*connection, {0, 1, 2, 3, 4, 5, 6}, copy).ok, "runDataInit");
            }));
            // Read while the till still exists; its destructor at the end of the block stops the
            // thread before fresh() deletes the files it has open.
            heldOurs.push_back(till.longestMs());
            std::printf("till writes that gave up (ours): %d\n", till.failed());
        }
        fresh();
        removeDb(copy);
        {
            sqlite3* db = rawOpen(live, false);
            WaitingTill till(live);
            raw.push_back(timed([&] {
                rawCopyFile(db, copy);
                // The eight statements run in one transaction, so a till that wants to write waits
                // behind the whole of it.
                rawExec(db, "BEGIN; delete from order_detail; delete from orderlist; delete from goods; "
                            "delete from g_class; delete from member; "
                            "update shop_info set shop_name='',print_title='',welcome_str=''; "
                            "delete from discount; delete from goodschange; COMMIT");
            }));
            heldRaw.push_back(till.longestMs());
            std::printf("till writes that gave up (raw): %d\n", till.failed());
            sqlite3_close(db);
        }
    }
    // Returning here keeps max_element away from the empty vectors when the init part was not run.
    if (!wanted("init"))
        return 0;
    report("seven boxes vs raw copy + statements", ours, raw);
    std::printf("till held from writing: longest wait ours %.0f ms, raw %.0f ms (busy time-out 10000 ms)\n",
                *std::max_element(heldOurs.begin(), heldOurs.end()), *std::max_element(heldRaw.begin(), heldRaw.end()));
    return 0;
}
