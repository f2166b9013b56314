// shopdb's member export and import killed (SIGKILL) at each call that changes a file: the CSV
// file afterwards is the old one or the new one whole, never a part; the shop holds every
// imported member or none, and stays sound. The kill is put in by strace's fault injection:
// the program runs once per call and per kind of call, killed at that call, until it runs
// through.
#include "programs.h"
#include "support/saledata.h"
#include "support/shopfixture.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

using namespace shop;

namespace {

// The calls by which a program changes what is on disk.
const char* const kWrites[] = {"write",  "pwrite64",  "writev", "fsync",    "fdatasync",
                               "rename", "renameat2", "unlink", "ftruncate"};

struct Run {
    bool killed = false;
    int exitCode = -1;
};

// shopdb with `args`, killed at the `n`-th `call` (0: never).
Run shopdbKilledAt(const QString& home, const QStringList& args, const char* call, int n) {
    QStringList command{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null")};
    if (n > 0)
        command << QStringLiteral("-e") << QStringLiteral("trace=%1").arg(QString::fromUtf8(call))
                << QStringLiteral("-e")
                << QStringLiteral("inject=%1:signal=KILL:when=%2").arg(QString::fromUtf8(call)).arg(n);
    command << QStringLiteral("--") << QStringLiteral(SHOPDB_EXE) << QStringLiteral("--home") << home << args;
    QProcess p;
    // The leak checker of a sanitized build cannot work under a tracer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(environment);
    p.start(QStringLiteral("strace"), command);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + 9, p.exitCode()};
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs `args` killed at every file-changing call in turn; `check` looks at what is left after
// each kill, `reset` puts things back. Returns the runs killed.
int killAtEveryWrite(const QString& home, const QStringList& args, const std::function<void(const QString&)>& check,
                     const std::function<void()>& reset) {
    int killed = 0;
    for (const char* call : kWrites) {
        for (int n = 1; n < 500; ++n) {
            reset();
            const Run run = shopdbKilledAt(home, args, call, n);
            const QString where = QStringLiteral("%1 #%2").arg(QString::fromUtf8(call)).arg(n);
            check(where);
            if (!run.killed) {
                EXPECT_EQ(run.exitCode, 0) << where.toStdString();
                break;
            }
            ++killed;
        }
    }
    return killed;
}

class MemberCsvCrash : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            GTEST_FAIL() << "strace is needed (scripts/install-deps installs it)";
        home = shop.folder();
        for (int i = 0; i < 40; ++i)
            test::addMember(shop.db(), QStringLiteral("M%1").arg(i), i, 2 * i);
        shop.db().exec(QStringLiteral("update member set name='张, \"三\"', remark='一行\n又一行'"));
    }

    test::TempShop shop;
    QString home;
};

} // namespace

TEST_F(MemberCsvCrash, ExportKilledAtAnyWriteLeavesTheOldFileOrTheNewOneWhole) {
    const QString path = shop.path(QStringLiteral("会员.csv"));
    const QByteArray old = "card_id\nOLD1\n";
    ASSERT_EQ(shopdbKilledAt(home, {QStringLiteral("export"), QStringLiteral("members"), path}, "", 0).exitCode, 0);
    const QByteArray whole = contents(path);
    ASSERT_GT(whole.size(), 40 * 20);
    int oldSeen = 0, newSeen = 0;
    const int killed = killAtEveryWrite(
        home, {QStringLiteral("export"), QStringLiteral("members"), path},
        [&](const QString& where) {
            const QByteArray now = contents(path);
            EXPECT_TRUE(now == old || now == whole) << where.toStdString() << ": " << now.size() << " bytes";
            (now == old ? oldSeen : newSeen) += 1;
        },
        [&] {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(old);
        });
    EXPECT_GT(killed, 3);
    // Killed before the new file was in place: the old one; run through: the new one.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
}

// About 40 s under the sanitizers: an import started and killed at each of its writes in turn.
TEST_F(MemberCsvCrash, ImportKilledAtAnyWriteStoresEveryMemberOrNone) {
    const QString path = shop.path(QStringLiteral("新会员.csv"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray csv = "card_id,name,balance\n";
        for (int i = 0; i < 300; ++i)
            csv += "N" + QByteArray::number(i) + ",\"新, 会员\"," + QByteArray::number(i) + ".5\n";
        f.write(csv);
    }
    auto count = [&] { return shop.db().scalar(QStringLiteral("select count(*) from member")).toInt(); };
    int none = 0, all = 0;
    const int killed = killAtEveryWrite(
        home, {QStringLiteral("import"), QStringLiteral("members"), path},
        [&](const QString& where) {
            const int members = count();
            EXPECT_TRUE(members == 40 || members == 340) << where.toStdString() << ": " << members;
            (members == 40 ? none : all) += 1;
            EXPECT_EQ(shop.db().scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"))
                << where.toStdString();
        },
        [&] { shop.db().exec(QStringLiteral("delete from member where card_id like 'N%'")); });
    EXPECT_GT(killed, 3);
    EXPECT_GT(none, 0);
    EXPECT_GT(all, 0);
}
