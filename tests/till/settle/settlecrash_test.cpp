// A till killed in the middle of a settlement leaves the whole order or nothing. Each case runs
// the settlement in a forked child that kills itself with SIGKILL at one point: before the k-th
// statement it runs, or at the k-th write, sync, truncate or delete it makes on the files. In the
// child the background copy of "最新备份.nBAK" is running meanwhile, holding its read of the file;
// the old copy stays whole through every kill.
#include "db/backupfiles.h"
#include "db/databasecopy.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/settle/latestbackupworker.h"
#include "till/settle/orderrecorder.h"
#include "till/shopgoods.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace shop;
using namespace shop::till;

namespace {

// Where the child stops. Counted from the start of the settlement, on the settling thread only
// (the copy's own thread makes its file changes at times of its own); 0 means never.
int killAt = 0;
int counted = 0;
thread_local bool armed = false;

void countAndMaybeDie() {
    if (!armed)
        return;
    ++counted;
    if (counted == killAt)
        raise(SIGKILL);
}

int onStatement(unsigned, void*, void*, void*) {
    countAndMaybeDie();
    return 0;
}

// A pass-through file system that counts the operations that change files.
sqlite3_vfs* realVfs = nullptr;
struct CountingFile {
    sqlite3_file base;
    sqlite3_file* real;
};
sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<CountingFile*>(f)->real;
}
int fClose(sqlite3_file* f) {
    return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
}
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
// Each change is a point before it and a point after it, so the till also dies right after the
// journal is deleted (the moment the sale is committed).
template <typename F> int change(F&& f) {
    countAndMaybeDie();
    const int rc = f();
    countAndMaybeDie();
    return rc;
}
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return change([&] { return real(f)->pMethods->xWrite(real(f), b, n, o); });
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return change([&] { return real(f)->pMethods->xTruncate(real(f), size); });
}
int fSync(sqlite3_file* f, int flags) {
    return change([&] { return real(f)->pMethods->xSync(real(f), flags); });
}
int fFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int fLock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xLock(real(f), l);
}
int fUnlock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xUnlock(real(f), l);
}
int fCheckReserved(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int fControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int fSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int fCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
// The shared memory of the write-ahead log's index. Its changes are plain memory writes; a writer
// publishes them by giving its exclusive lock back, which is therefore a point too: the till also
// dies once a sale is committed to the log and published in the index.
int fShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    if (flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE))
        return change([&] { return real(f)->pMethods->xShmLock(real(f), offset, n, flags); });
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int fShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
const sqlite3_io_methods countingMethods = {
    2,         fClose,         fRead,    fWrite,      fTruncate,        fSync,   fFileSize, fLock,
    fUnlock,   fCheckReserved, fControl, fSectorSize, fCharacteristics, fShmMap, fShmLock,  fShmBarrier,
    fShmUnmap, nullptr,        nullptr};

int vOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<CountingFile*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    const int rc = realVfs->xOpen(realVfs, name, file->real, flags, outFlags);
    file->base.pMethods = (rc == SQLITE_OK && file->real->pMethods) ? &countingMethods : nullptr;
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return change([&] { return realVfs->xDelete(realVfs, name, syncDir); });
}

sqlite3_vfs countingVfs;

// Makes the counting file system the default while it lives, so that connections opened
// meanwhile go through it.
class CountingVfsInstalled {
public:
    CountingVfsInstalled() {
        realVfs = sqlite3_vfs_find(nullptr);
        countingVfs = *realVfs;
        countingVfs.zName = "counting";
        countingVfs.szOsFile = int(sizeof(CountingFile)) + realVfs->szOsFile;
        countingVfs.xOpen = vOpen;
        countingVfs.xDelete = vDelete;
        countingVfs.pAppData = nullptr;
        sqlite3_vfs_register(&countingVfs, 1);
    }
    ~CountingVfsInstalled() {
        sqlite3_vfs_unregister(&countingVfs);
        sqlite3_vfs_register(realVfs, 1);
    }
};

enum class KillPoint { Statement, FileChange };

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The values a settlement changes, read on a fresh look at the file.
using Totals = std::array<double, 7>;
Totals totals(db::Connection& db) {
    auto v = [&](const char* sql) { return db.scalar(QString::fromUtf8(sql)).toDouble(); };
    return {v("select count(*) from orderlist"),
            v("select count(*) from order_detail"),
            v("select balance from member where card_id='M1'"),
            v("select addup from member where card_id='M1'"),
            v("select buy_times from member where card_id='M1'"),
            v("select total(amount) from sales"),
            v("select total(amount) from goods")};
}

class SettleCrash : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2015, 3, 4), QTime(18, 5, 9)).toUTC());
        test::addMember(shop.db(), QStringLiteral("M1"), 1000);
        salesId = test::addSalesPerson(shop.db(), QStringLiteral("小王"));
        for (int i = 0; i < 3; ++i)
            goods[i] = test::addGoods(
                shop.db(), {.barcode = QStringLiteral("690%1").arg(i), .name = QStringLiteral("商品%1").arg(i)});
    }

    Sale sale() const {
        Sale s;
        for (int i = 0; i < 3; ++i)
            s.lines.push_back(test::saleLine({QStringLiteral("690%1").arg(i), QStringLiteral("商品%1").arg(i), 10, 1,
                                              -1, QString::number(goods[i])}));
        s.payable = 30;
        s.card = 10;
        s.cardText = QStringLiteral("M1");
        s.member = SaleMember{QStringLiteral("M1"), 100, false};
        s.salesId = salesId;
        s.cashier = QStringLiteral("收银员");
        return s;
    }

    // Runs the settlement on `till` in a child that dies at point `k` (0: never). The parent
    // opened `till` (the key is derived once) and leaves it alone; only children use it.
    // Returns the number of points the child passed and whether it was killed.
    std::pair<int, bool> runChild(db::Connection& till, KillPoint point, int k) {
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            int code = 3;
            try {
                if (point == KillPoint::Statement)
                    sqlite3_trace_v2(till.handle(), SQLITE_TRACE_STMT, onStatement, nullptr);
                OrderRecorder recorder(till, ShopRules::load(till));
                // The copy drawn after the last sale is under way, standing between two of its
                // steps with its read of the file open, until the child ends.
                std::atomic<bool> copying{false};
                LatestBackupWorker copier(datFilePath());
                copier.setStartDelay(std::chrono::milliseconds(0));
                copier.setPagesPerStep(1);
                copier.setPause([&copying](const std::atomic<bool>& stop) {
                    copying = true;
                    while (!stop)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                });
                copier.copyTo(db::latestBackupPath());
                for (int i = 0; i < 10000 && !copying; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (!copying)
                    _exit(204);
                killAt = k;
                counted = 0;
                armed = true;
                const bool ok = recorder.settle(sale()).ok;
                armed = false;
                // The count travels back in the exit code.
                code = !ok ? 201 : !copier.isCopying() ? 203 : std::min(counted, 200);
            } catch (...) {
                code = 202;
            }
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            return {k, true};
        }
        EXPECT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        EXPECT_LE(code, 200) << "the child's settlement failed (" << code << ")";
        return {code, false};
    }

    void sweep(KillPoint point) {
        std::optional<CountingVfsInstalled> vfs;
        if (point == KillPoint::FileChange)
            vfs.emplace();
        auto till = db::openShopDatabase(datFilePath());
        const Totals start = totals(shop.db());
        const QString latest = db::latestBackupPath();
        ASSERT_TRUE(db::copyDatabase(shop.db(), latest));
        const QByteArray oldCopy = fileBytes(latest);
        // A full run first: how many points there are and what a whole order changes.
        const auto [points, killed] = runChild(*till, point, 0);
        ASSERT_FALSE(killed);
        ASSERT_GT(points, 4);
        ASSERT_LT(points, 200);
        const Totals afterOne = totals(shop.db());
        Totals delta;
        for (size_t i = 0; i < delta.size(); ++i)
            delta[i] = afterOne[i] - start[i];
        ASSERT_EQ(delta[0], 1);
        ASSERT_EQ(delta[1], 3);

        // Then a kill at each point in turn, until a child gets through its whole settlement: a
        // later run may pass a few more points than the first (the log's read marks are set up
        // anew once the file has changed), and the last of them come after the commit.
        int whole = 0, nothing = 0;
        bool gotThrough = false;
        for (int k = 1; k <= 200 && !gotThrough; ++k) {
            SCOPED_TRACE(k);
            const Totals before = totals(shop.db());
            const auto [passed, wasKilled] = runChild(*till, point, k);
            gotThrough = !wasKilled;
            EXPECT_TRUE(wasKilled || k > points) << "the child passed only " << passed << " points";
            // Another connection finds the file as the killed till left it (a hot journal is
            // rolled back on the first read).
            db::Connection& look = shop.db();
            const Totals after = totals(look);
            Totals expectWhole = before;
            for (size_t i = 0; i < delta.size(); ++i)
                expectWhole[i] += delta[i];
            if (after == before) {
                EXPECT_TRUE(wasKilled) << "a settlement that got through stored nothing";
                nothing += wasKilled;
            } else {
                EXPECT_EQ(after, expectWhole) << "a half-written sale";
                whole += wasKilled;
            }
            EXPECT_EQ(look.scalar(QStringLiteral("select count(*) from orderlist o where (select count(*) from "
                                                 "order_detail d where d.order_id=o.order_id)<>3"))
                          .toInt(),
                      0);
            EXPECT_EQ(fileBytes(latest), oldCopy) << "the old copy was touched";
        }
        // What the killed copies left (their partial files) goes with the next copy, which is whole.
        QString error;
        ASSERT_TRUE(db::copyDatabase(shop.db(), latest, &error)) << error.toStdString();
        EXPECT_EQ(QDir(db::backupFolder()).entryList(QDir::Files), QStringList{QStringLiteral("最新备份.nBAK")});
        auto copy = db::Connection::open(latest, db::databasePassword());
        EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        EXPECT_EQ(totals(*copy), totals(shop.db()));
        EXPECT_GT(nothing, 0);
        if (point == KillPoint::FileChange) {
            EXPECT_GT(whole, 0); // killed after the commit point: the sale is there
        }
    }

    test::TempShop shop;
    qint64 salesId = 0;
    qint64 goods[3] = {};
};

} // namespace

TEST_F(SettleCrash, KilledBeforeAnyStatementLeavesAllOrNothing) {
    sweep(KillPoint::Statement);
}

// About 10 s: a process started and killed for every change the settlement makes to the file.
TEST_F(SettleCrash, KilledAtAnyFileChangeLeavesAllOrNothing) {
    sweep(KillPoint::FileChange);
}
