// Backups and restores on a full disk and killed midway: the shop file and an older backup of
// the same name stay whole, and the owner is told in words. The full disk is a child process
// whose files may not grow past a limit (RLIMIT_FSIZE, SIGXFSZ ignored, so a write that reaches
// the limit fails as on a full disk); the kills come from a child that dies before its k-th write.
#include "db/backupfiles.h"
#include "db/databasecopy.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"
#include "support/faultyfiles.h"
#include "support/shopfixture.h"
#include "support/tabledigest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Runs `work` in a child; its exit code, or -1 when it was killed.
int inChild(const std::function<int()>& work) {
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = work();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// In the child: no file may grow past `bytes`.
void limitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

int killAt = 0;
int writes = 0;

void countWrite() {
    if (++writes == killAt)
        raise(SIGKILL);
}

// In the child: counts file writes and dies before the k-th (0: never).
void dieAtWrite(test::FaultyFiles& files, int k) {
    killAt = k;
    writes = 0;
    files.setWriteHook(countWrite);
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class BackupFaults : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(db::backupFolder());
        target = db::backupFolder() + QStringLiteral("夜间.sBAK");
        // An older backup of that name, and a shop that grew since, to well over a megabyte.
        ASSERT_TRUE(db::copyDatabase(shop.db(), target));
        older = readBytes(target);
        shop.db().exec(QStringLiteral("create table filler(b blob)"));
        for (int i = 0; i < 8; ++i)
            shop.db().exec(QStringLiteral("insert into filler values(randomblob(200000))"));
        live = test::tableDigests(shop.db());
    }

    test::TempShop shop{true};
    QString target;
    QByteArray older;
    std::map<QString, QByteArray> live;
};

} // namespace

TEST_F(BackupFaults, ABackupOnAFullDiskSaysSoAndKeepsTheOlderFile) {
    const QString errorFile = shop.path(QStringLiteral("error.txt"));
    const int code = inChild([&] {
        auto connection = db::Connection::open(datFilePath(), db::databasePassword());
        limitFileSize(512 * 1024);
        QString error;
        const bool ok = db::copyDatabase(*connection, target, &error);
        writeBytes(errorFile, error.toUtf8());
        return ok ? 1 : 0;
    });
    ASSERT_EQ(code, 0) << "the copy went through";
    const QString error = QString::fromUtf8(readBytes(errorFile));
    EXPECT_TRUE(error.contains(QStringLiteral("磁盘"))) << error.toStdString();
    EXPECT_EQ(readBytes(target), older);
    EXPECT_EQ(filesIn(db::backupFolder()), QStringList{QStringLiteral("夜间.sBAK")});
    EXPECT_EQ(test::tableDigests(shop.db()), live);
    EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

TEST_F(BackupFaults, ARestoreOnAFullDiskLeavesTheOldDataWhole) {
    // The backup is the large shop; the live file goes back to the small one it was.
    const QString big = shop.path(QStringLiteral("big.sBAK"));
    ASSERT_TRUE(db::copyDatabase(shop.db(), big));
    shop.db().exec(QStringLiteral("drop table filler"));
    shop.db().exec(QStringLiteral("VACUUM"));
    shop.db().scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const auto small = test::tableDigests(shop.db());
    // Room for the safety copy of the small file, not for the large backup.
    const qint64 room = QFile(datFilePath()).size() * 3 / 2;
    ASSERT_GT(QFile(big).size(), room + 512 * 1024);
    shop.close();
    const QString errorFile = shop.path(QStringLiteral("error.txt"));
    const int code = inChild([&] {
        limitFileSize(rlim_t(room));
        QString error;
        const db::RestoreResult result =
            db::restoreDatabase(datFilePath(), big, shop.path(QStringLiteral("safety.sBAK")), &error);
        writeBytes(errorFile, error.toUtf8());
        return int(result);
    });
    EXPECT_EQ(code, int(db::RestoreResult::Failed));
    const QString error = QString::fromUtf8(readBytes(errorFile));
    EXPECT_TRUE(error.contains(QStringLiteral("磁盘"))) << error.toStdString();
    // The safety copy was made; the write into the shop file is what failed.
    EXPECT_FALSE(error.startsWith(QStringLiteral("无法保存恢复前的数据库副本"))) << error.toStdString();
    shop.reopen();
    EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(test::tableDigests(shop.db()), small);
}

// About 30 s: a copy started and killed at twenty points of its writes.
TEST_F(BackupFaults, AKilledBackupLeavesNothingUnderItsName) {
    const int total = inChild([&] {
        test::FaultyFiles files;
        dieAtWrite(files, 0);
        auto connection = db::Connection::open(datFilePath(), db::databasePassword());
        return db::copyDatabase(*connection, target) ? std::min(writes, 250) : 251;
    });
    ASSERT_GT(total, 3);
    ASSERT_LT(total, 251);
    ASSERT_TRUE(QFile::remove(target));
    writeBytes(target, older);
    for (int k = 1; k <= total; k += std::max(1, total / 20)) {
        SCOPED_TRACE(k);
        ASSERT_EQ(inChild([&] {
                      test::FaultyFiles files;
                      dieAtWrite(files, k);
                      auto connection = db::Connection::open(datFilePath(), db::databasePassword());
                      db::copyDatabase(*connection, target);
                      return 0;
                  }),
                  -1);
        EXPECT_EQ(readBytes(target), older);
        EXPECT_EQ(test::tableDigests(shop.db()), live);
    }
    EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

namespace {

// Makes `path` look written `seconds` ago (by name, as the file's owner would see it).
void age(const QString& path, int seconds) {
    const timespec then{::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0) << path.toStdString();
}

} // namespace

TEST_F(BackupFaults, TheNextBackupOfAnyNameRemovesWhatKilledCopiesLeftAndNothingElse) {
    // A copy killed part-way leaves its partial file (and maybe its journal) behind.
    ASSERT_EQ(inChild([&] {
                  test::FaultyFiles files;
                  dieAtWrite(files, 6);
                  auto connection = db::Connection::open(datFilePath(), db::databasePassword());
                  db::copyDatabase(*connection, target);
                  return 0;
              }),
              -1);
    const QString killed = db::DatabaseCopy::partialPath(target);
    ASSERT_TRUE(QFile::exists(killed));
    for (const char* suffix : {"", "-journal"})
        if (QFile::exists(killed + QLatin1String(suffix)))
            age(killed + QLatin1String(suffix), 60);
    // Another program's copy that has just begun, and one that is writing (it holds the file's lock).
    const QString begun = db::backupFolder() + QStringLiteral("刚开始.nBAK.part");
    writeBytes(begun, "x");
    const QString writing = db::backupFolder() + QStringLiteral("正在写.sBAK.part");
    auto writer = db::Connection::open(writing, db::databasePassword(), db::Connection::Mode::CreateIfMissing);
    writer->execScript(QStringLiteral("create table t(x); BEGIN IMMEDIATE; insert into t values(1)"));
    for (const char* suffix : {"", "-journal"})
        if (QFile::exists(writing + QLatin1String(suffix)))
            age(writing + QLatin1String(suffix), 60);
    // Outside the backup folder only backup files' partials are ours: a download's is not.
    const QString outsideLeft = shop.path(QStringLiteral("旧.sBAK.part"));
    const QString download = shop.path(QStringLiteral("价目表.xlsx.part"));
    for (const QString& file : {outsideLeft, download}) {
        writeBytes(file, "x");
        age(file, 60);
    }

    ASSERT_TRUE(db::copyDatabase(shop.db(), db::backupFolder() + QStringLiteral("另一个.sBAK")));
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_FALSE(QFile::exists(killed + QStringLiteral("-journal")));
    EXPECT_TRUE(QFile::exists(begun));
    EXPECT_TRUE(QFile::exists(writing));
    EXPECT_TRUE(QFile::exists(outsideLeft)) << "only the target's folder is tidied";
    ASSERT_TRUE(db::copyDatabase(shop.db(), shop.path(QStringLiteral("外面.sBAK"))));
    EXPECT_FALSE(QFile::exists(outsideLeft));
    EXPECT_TRUE(QFile::exists(download));
    writer.reset();
}

// About 35 s: a restore started and killed at twenty-four points of its writes.
TEST_F(BackupFaults, ARestoreKilledAtAnyWriteLeavesAllOldRowsOrAllNew) {
    const QString backup = target; // the older shop, without the filler
    std::map<QString, QByteArray> restored;
    {
        auto copy = db::Connection::open(backup, db::databasePassword());
        restored = test::tableDigests(*copy);
    }
    shop.close();
    const QString pristine = shop.path(QStringLiteral("pristine.db"));
    ASSERT_TRUE(QFile::copy(datFilePath(), pristine));
    const QString safety = shop.path(QStringLiteral("safety.sBAK"));
    const auto reset = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(datFilePath() + QLatin1String(suffix));
        QFile::remove(safety);
        QFile::copy(pristine, datFilePath());
    };
    const auto restoreIn = [&](int k) {
        return inChild([&] {
            test::FaultyFiles files;
            dieAtWrite(files, k);
            const bool done = db::restoreDatabase(datFilePath(), backup, safety) == db::RestoreResult::Done;
            return done ? std::min(writes, 250) : 251;
        });
    };
    const int total = restoreIn(0);
    ASSERT_GT(total, 3);
    ASSERT_LT(total, 251);
    int old = 0;
    int replaced = 0;
    for (int k = 1; k <= total; k += std::max(1, total / 24)) {
        SCOPED_TRACE(k);
        reset();
        ASSERT_EQ(restoreIn(k), -1);
        auto reopened = db::Connection::open(datFilePath(), db::databasePassword());
        EXPECT_EQ(reopened->scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        const auto now = test::tableDigests(*reopened);
        if (now == live)
            ++old;
        else if (now == restored)
            ++replaced;
        else
            ADD_FAILURE() << "a mixture of the old and the restored data";
    }
    EXPECT_GT(old, 0);
}
