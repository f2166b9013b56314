// The shop file and its copies hold members' telephones and balances: nobody but the shop's
// own accounts (the owner and the shop folder's group) may read them, whatever the umask, and a
// till and a console run by two accounts of that group still share the shop.
#include "db/backupfiles.h"
#include "db/databasecopy.h"
#include "db/filekey.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/privatefiles.h"
#include "platform/shopfolder.h"
#include "programs.h"
#include "support/shopfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace shop;

namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

gid_t groupOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_gid : gid_t(-1);
}

class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

} // namespace

TEST(PrivateFiles, TheShopFileItsBackupsAndTheirPartialFilesAreTheShopsOwnWhateverTheUmask) {
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE(mask);
        const Umask umask(mask);
        test::TempShop shop;
        QStringList files{datFilePath(), datFilePath() + QStringLiteral("-wal"), datFilePath() + QStringLiteral("-shm")};

        // A copy by hand, the day's copy, and the partial file while the copy is written.
        QDir().mkpath(db::backupFolder());
        mode_t partialMode = 0;
        const QString manual = db::manualBackupPath(QDate(2026, 3, 4));
        db::DatabaseCopy copy(shop.db(), manual);
        copy.setPagesPerStep(1);
        copy.setPause([&](const std::atomic<bool>&) {
            if (!partialMode)
                partialMode = modeOf(db::DatabaseCopy::partialPath(manual));
        });
        ASSERT_EQ(copy.run(), db::DatabaseCopy::Result::Done) << copy.error().toStdString();
        EXPECT_EQ(partialMode, kPrivateFileMode);
        ASSERT_TRUE(db::copyDatabase(shop.db(), db::dailyBackupPath(QDate(2026, 3, 4))));
        files << manual << db::dailyBackupPath(QDate(2026, 3, 4));

        // The command line's copy, in a process of its own.
        const QString commandCopy = shop.path(QStringLiteral("夜间备份.db"));
        const test::ProcessResult r = test::runProgram(
            QStringLiteral(SHOPDB_EXE), {QStringLiteral("--home"), shop.folder(), QStringLiteral("backup"), commandCopy});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        files << commandCopy;

        for (const QString& file : files)
            EXPECT_EQ(modeOf(file), kPrivateFileMode) << file.toStdString();
    }
}

TEST(PrivateFiles, AShopFromBeforeIsClosedToOtherUsersWhenAProgramOpensIt) {
    test::TempShop shop;
    shop.close();
    ASSERT_EQ(::chmod(QFile::encodeName(datFilePath()).constData(), 0644), 0);
    auto connection = db::openShopDatabase(datFilePath());
    EXPECT_EQ(modeOf(datFilePath()), mode_t(0640));
    EXPECT_EQ(modeOf(datFilePath() + QStringLiteral("-wal")) & 07, mode_t(0));
}

// Accounts that exist only for this test: the till's, the console's (their own primary groups, the
// shop's group beside) and a stranger's.
constexpr int kShopGroup = 45454;
constexpr int kTillUser = 45455;
constexpr int kConsoleUser = 45456;
constexpr int kStranger = 45457;

QStringList as(int user, bool inShopGroup) {
    QStringList arguments{QStringLiteral("--reuid=%1").arg(user), QStringLiteral("--regid=%1").arg(user)};
    arguments << (inShopGroup ? QStringLiteral("--groups=%1").arg(kShopGroup) : QStringLiteral("--clear-groups"));
    return arguments;
}

TEST(PrivateFiles, ATillAndAConsoleRunByTwoAccountsOfTheShopsGroupShareTheShop) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty())
        GTEST_SKIP() << "needs root, setpriv and sqlcipher";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.path() + QStringLiteral("/店");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kShopGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0770), 0);
    ASSERT_TRUE(db::initShopFolder(folder, false).ok);
    const QString dat = datFilePath();
    EXPECT_EQ(groupOf(dat), gid_t(kShopGroup));
    EXPECT_EQ(modeOf(dat), kPrivateFileMode);
    QByteArray key;
    {
        // Switched to the write-ahead log as the programs keep it; its files go with the last connection.
        auto connection = db::openShopDatabase(dat);
        key = db::keyForOpenFile(connection->handle(), db::databasePassword());
    }
    ASSERT_FALSE(QFileInfo::exists(dat + QStringLiteral("-shm")));

    // The till's account holds the shop open, as the till does all day: it made the log files.
    QProcess till;
    till.setProcessChannelMode(QProcess::MergedChannels);
    till.start(QStringLiteral("setpriv"),
               as(kTillUser, true) << QStringLiteral("--") << QStringLiteral("sqlcipher") << dat);
    ASSERT_TRUE(till.waitForStarted());
    till.write("PRAGMA key=\"" + key + "\";\nselect 'open', count(*) from member;\n");
    ASSERT_TRUE(till.waitForReadyRead(10000));
    ASSERT_TRUE(till.readAll().contains("open|")) << "the till's account cannot read the shop";
    ASSERT_TRUE(QFileInfo::exists(dat + QStringLiteral("-shm")));

    // The console's account writes beside it; a stranger gets nothing.
    const auto shopdb = [&](int user, bool inShopGroup, const QString& statement) {
        QProcess p;
        p.start(QStringLiteral("setpriv"), as(user, inShopGroup)
                                               << QStringLiteral("--") << QStringLiteral(SHOPDB_EXE)
                                               << QStringLiteral("--home") << folder << QStringLiteral("sql")
                                               << statement);
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    EXPECT_EQ(shopdb(kConsoleUser, true, QStringLiteral("insert into mtype(mtype) values('两个账号')")), 0);
    EXPECT_NE(shopdb(kStranger, false, QStringLiteral("select count(*) from member")), 0);

    till.write("select 'seen', count(*) from mtype where mtype='两个账号';\n.quit\n");
    ASSERT_TRUE(till.waitForFinished(10000));
    EXPECT_TRUE(till.readAll().contains("seen|1"));
}
