// Every way the programs open the shop file, tried with another program beside them. Process A
// (a child: the till, the console or a bare connection) holds its connection and runs one path
// that opens the file again; process B (shopdb) then opens, reads and closes. Afterwards the log
// beside the file must still be there, A must still hold its lock on the file, and what A commits
// next must be seen by B at once and survive A's SIGKILL. A process that lost its locks has its
// log deleted under it by B, and its later commits vanish.
#include "cloud/cloudbackup.h"
#include "cloud/cloudconfig.h"
#include "console/goods/uploadgoods.h"
#include "console/maintenance/datainitbox.h"
#include "console/maintenance/maintenancebox.h"
#include "console/members/uploadmembers.h"
#include "console/services/interruptiblework.h"
#include "console/services/shopcheckup.h"
#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "console/shell/pagereader.h"
#include "console/sms/memberlist.h"
#include "console/wizard/firstrunsetup.h"
#include "db/backupfiles.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "fakes/fakecloudapi.h"
#include "fakes/fakeobjectstore.h"
#include "platform/filelocks.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "programs.h"
#include "support/cloudini.h"
#include "support/consolepages.h"
#include "support/fakecloud.h"
#include "support/shopfixture.h"
#include "support/testchild.h"
#include "till/cloud/cloudlink.h"
#include "till/dialogs/goodsquery.h"
#include "till/settle/latestbackupworker.h"
#include "till/startup/tdm.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace shop;

namespace {

// Chooses which of ProcessA's three holders the constructor fills: the till's data module, the
// console's data module, or a Bare connection with no module around it.
enum class Program { Bare, Till, Console };

// What process A holds: the program's own data module, or a bare connection.
struct ProcessA {
    // Exactly one of till, console and bare is set here, by program; connection() depends on that.
    // The console module is created from offline, which already exists at this point because every
    // member is initialised before the constructor body runs.
    explicit ProcessA(Program program) {
        switch (program) {
        case Program::Till:
            till = std::make_unique<till::TDM>(db::openShopDatabase(datFilePath(), db::WriteCheck::Probe), true);
            break;
        case Program::Console:
            console = console::TDM::DataModuleCreate(offline);
            break;
        case Program::Bare:
            bare = db::openShopDatabase(datFilePath(), db::WriteCheck::Probe);
            break;
        }
    }
    // Tries the till's module first, then the console's, and only then dereferences bare; since
    // the constructor fills just one of the three, this is always the connection of the program A
    // was built as.
    db::Connection& connection() {
        return till ? till->connection() : console ? console->connection() : *bare;
    }

    // Console rows put the backup file a button should work on into files before the click, and
    // compare lastText() with the expected message afterwards.
    ui::RecordingSeam seam;
    // Built from offlineTransport() with two empty strings. It is declared ahead of console, so
    // members are destroyed in reverse order and it outlives the console module created from it.
    console::CloudCalls offline{console::offlineTransport(), QString(), QString()};
    std::unique_ptr<till::TDM> till;
    std::unique_ptr<console::TDM> console;
    std::unique_ptr<db::Connection> bare;
};

// The backup the parent copies the shop into before A starts; the restore rows read it,
// ConsoleRestoreCheck checks it against the shop file, and shopdb arguments of "@backup" are
// replaced by it.
QString backupFile() {
    return db::backupFolder() + QStringLiteral("早上.sBAK");
}

// Polls until the box reports no pending work, for at most 60 s. A failed ASSERT here returns only
// from this helper, so the caller carries on; the child catches such a failure through
// HasFatalFailure before it raises "ready".
void clickAndWait(console::MaintenanceBox& box, QPushButton* button) {
    button->click();
    ASSERT_TRUE(test::waitUntil([&] { return box.pendingWork() == 0; }, 60000));
}

// The online till's resend of unsent orders, on a connection of the cloud link's own.
void resendThroughTheCloudLink(ProcessA& a) {
    // Dereferences a.till, so only Till rows may use this path, and both rows that do set cloud so
    // a loopback API is named in cloud.ini.
    till::CloudLink link(*a.till);
    bool resent = false;
    // Connected before resendUnsent is called, so a resent signal that comes during the call is
    // not missed.
    QObject::connect(&link, &till::CloudLink::resent, [&] { resent = true; });
    ASSERT_TRUE(link.online());
    link.resendUnsent(QStringLiteral("S01"));
    ASSERT_TRUE(test::waitUntil([&] { return resent; }, 60000));
}

// What the accept function in ConsoleUploads answers to every request, whatever URL and body it is
// given.
const QByteArray kAccepted = QByteArrayLiteral(R"({"success":"true"})");

// One way of reaching the shop file. path and shopdb may both be set, as in
// ShopdbRestoreRefusedBesideAnOnlineTill, where A resends through the cloud link and shopdb then
// tries a restore beside it.
struct Row {
    const char* name;
    Program program;
    // Run in A with its connection held (may be empty).
    std::function<void(ProcessA&)> path;
    // Or a shopdb command run beside A, with the exit code it must give.
    QStringList shopdb;
    // 0 unless the command must be refused; the refused restore and init rows expect 1.
    int shopdbExit = 0;
    // A loopback cloud API (in the parent) named in cloud.ini before A starts.
    bool cloud = false;
};

// Found by argument-dependent lookup because it sits in the same namespace as Row; googletest then
// prints a parameter by its name instead of its raw bytes.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// A function-local static, built once per process on the first call. The parent reads it through
// INSTANTIATE_TEST_SUITE_P and the child through rowNamed, so each name must be unique: it is both
// the test's name and the key the child looks up.
const std::vector<Row>& rows() {
    static const std::vector<Row> all = {
        // ---- the till ----
        {"TillCloudLink", Program::Till,
         resendThroughTheCloudLink,
         {}, 0, true},
        {"TillAfterSaleCopy", Program::Till,
         [](ProcessA&) {
             // A start delay of zero lets the copy begin at once rather than after the worker's
             // usual wait.
             till::LatestBackupWorker worker(datFilePath());
             worker.setStartDelay(std::chrono::milliseconds(0));
             worker.copyTo(db::latestBackupPath());
             // Waiting on copiesBegun() as well as isCopying() keeps the wait from ending before
             // the copy has started, when isCopying() is still false.
             ASSERT_TRUE(test::waitUntil([&] { return worker.copiesBegun() == 1 && !worker.isCopying(); }, 60000));
             ASSERT_TRUE(QFileInfo::exists(db::latestBackupPath()));
         }},
        {"TillCloudBackup", Program::Till,
         [](ProcessA& a) {
             // The fake API and store live in process A for this row only, and are written into
             // cloud.ini before CloudConfig::load() reads it; this row does not set cloud, so the
             // parent writes no cloud.ini of its own.
             fake::FakeCloudApi api;
             fake::FakeObjectStore store;
             test::writeCloudIni({.api = api.base(), .storage = store.base(), .connectTimeout = 2, .timeout = 5});
             store.setCredentials(QStringLiteral("STS.test-key-id"), QStringLiteral("test-key-secret"),
                                  QStringLiteral("test-security-token"));
             store.addBucket(QStringLiteral("shop-backup"));
             // Written on A's own connection; shop id S01 with branch 7 gives the backup the valid
             // name S01007.db.
             a.connection().exec(QStringLiteral("update shop_info set shopid='S01', fendian=7"));
             cloud::CloudBackup backup(datFilePath(), AppPath(), cloud::CloudConfig::load());
             ASSERT_EQ(backup.UploadDat(true), cloud::CloudBackup::Result::Done) << backup.error().toStdString();
         }},
        {"TillGoodsQueryCount", Program::Till,
         [](ProcessA&) {
             // The counter opens the shop file by path with the shop's password and answers
             // through the counted signal; rows stays at -1 until that signal arrives.
             till::GoodsCounter counter(datFilePath(), db::databasePassword());
             qint64 rows = -1;
             QObject::connect(&counter, &till::GoodsCounter::counted, [&](qint64 n) { rows = n; });
             counter.count(QStringLiteral("select count(*) from goods where hide=0"), {});
             ASSERT_TRUE(test::waitUntil([&] { return rows >= 0; }, 60000));
             ASSERT_GT(rows, 0);
         }},
        // ---- the console ----
        {"ConsolePageReader", Program::Console,
         [](ProcessA&) {
             // The first lambda runs on the reader's own connection, the second gets its result. A
             // null result is turned into -2, so the ASSERT_GT fails with a value that tells it
             // apart from a callback never made (-1).
             console::PageReader reader(datFilePath());
             qint64 members = -1;
             reader.read<qint64>(
                 [](db::Connection& c) { return c.scalar(QStringLiteral("select count(*) from member")).toLongLong(); },
                 [&](std::shared_ptr<qint64> n, QString) { members = n ? *n : -2; });
             ASSERT_TRUE(test::waitUntil([&] { return reader.pending() == 0; }, 60000));
             ASSERT_GT(members, 0);
         }},
        {"ConsoleBackup", Program::Console,
         [](ProcessA& a) {
             console::MaintenanceBox box(*a.console);
             // A new backup file in the backup folder, beside the one the parent made.
             a.seam.files = {db::backupFolder() + QStringLiteral("手工.sBAK")};
             clickAndWait(box, box.backupBtn);
             ASSERT_EQ(a.seam.lastText(), QStringLiteral("数据库备份成功！"));
         }},
        {"ConsoleDataInitialisation", Program::Console,
         [](ProcessA& a) {
             console::MaintenanceBox box(*a.console);
             // Only the first part is checked before the start button is clicked.
             box.dataInit->partChecks[0]->setChecked(true); // 清空所有销售数据
             clickAndWait(box, box.dataInit->startBtn);
             ASSERT_EQ(a.seam.lastText(), QStringLiteral("已按照要求完成数据初始化"));
         }},
        {"ConsoleRestore", Program::Console,
         [](ProcessA& a) {
             // Restores the backup the parent copied before A started, on top of the file A still
             // holds.
             console::MaintenanceBox box(*a.console);
             a.seam.files = {backupFile()};
             clickAndWait(box, box.restoreBtn);
             ASSERT_TRUE(a.seam.lastText().startsWith(QStringLiteral("数据库恢复成功！"))) << a.seam.lastText().toStdString();
         }},
        {"ConsoleRestoreCheck", Program::Console,
         [](ProcessA&) { ASSERT_EQ(db::checkBackup(backupFile(), datFilePath()), db::BackupCheck::Valid); }},
        {"ConsoleAnalysesAndCheckUp", Program::Console,
         [](ProcessA&) {
             // Two check-up lists are queued on the work's own connection; each success adds one
             // to lists and any error is recorded as a non-fatal failure, so lists must reach 2
             // once nothing is pending.
             console::InterruptibleWork work(datFilePath());
             int lists = 0;
             for (const auto list : {console::CheckupList::MembersBelow100, console::CheckupList::GoodsBelow10})
                 work.run<int>([list](db::Connection& c, const console::InterruptibleWork::StopFlag&) {
                     return int(console::checkupList(c, list).rows.size()) >= 0; },
                               [&](int) { ++lists; }, [](const QString& error) { ADD_FAILURE() << error.toStdString(); });
             ASSERT_TRUE(test::waitUntil([&] { return work.pending() == 0; }, 60000));
             ASSERT_EQ(lists, 2);
         }},
        {"ConsoleSms", Program::Console, [](ProcessA&) { ASSERT_FALSE(console::readSmsMembers(datFilePath()).empty()); }},
        {"ConsoleUploads", Program::Console,
         [](ProcessA&) {
             // cancel stays false for both uploads, so each runs to its end.
             const std::atomic_bool cancel{false};
             const auto accept = [](const QString&, const QByteArray&) { return QString::fromLatin1(kAccepted); };
             for (const cloud::TableUpload& upload :
                  {console::memberUpload(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("S01")),
                   console::goodsUpload(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("S01"),
                                        QDate(2026, 1, 2))}) {
                 // Each upload reads its table from the shop file by path, so it opens the file
                 // again beside A; it must finish Done having sent at least one row.
                 const cloud::UploadOutcome outcome = cloud::runTableUpload(datFilePath(), upload, accept, cancel);
                 ASSERT_EQ(outcome.kind, cloud::UploadOutcome::Kind::Done) << outcome.error.toStdString();
                 ASSERT_GT(outcome.sent, 0);
             }
         }},
        {"ConsoleWizard", Program::Console,
         [](ProcessA& a) {
             // Both saves go through A's own connection rather than a new one.
             ASSERT_FALSE(console::saveShopName(a.connection(), QStringLiteral("悦然生活馆")));
             ASSERT_FALSE(console::saveReceiptSetup(a.connection(), AppPath() + QStringLiteral("tillbrook.ini"),
                                                    QStringLiteral("欢迎光临"), QStringLiteral("尚未安装打印机")));
         }},
        // ---- shopdb beside a till ----
        {"ShopdbSql", Program::Till, {}, {QStringLiteral("sql"), QStringLiteral("update goods set remark='x'")}},
        {"ShopdbGen", Program::Till, {},
         {QStringLiteral("gen"), QStringLiteral("--goods"), QStringLiteral("20"), QStringLiteral("--members"),
          QStringLiteral("20"), QStringLiteral("--orders"), QStringLiteral("20")}},
        {"ShopdbBackup", Program::Till, {}, {QStringLiteral("backup"), QStringLiteral("@/copy.sBAK")}},
        {"ShopdbRestoreRefused", Program::Till, {}, {QStringLiteral("restore"), QStringLiteral("@backup")}, 1},
        {"ShopdbRestoreRefusedBesideAnOnlineTill", Program::Till,
         resendThroughTheCloudLink,
         {QStringLiteral("restore"), QStringLiteral("@backup")}, 1, true},
        {"ShopdbImportMembers", Program::Till, {},
         {QStringLiteral("import"), QStringLiteral("members"), QStringLiteral("@/members.csv")}},
        {"ShopdbExportMembers", Program::Till, {},
         {QStringLiteral("export"), QStringLiteral("members"), QStringLiteral("@/out-members.csv")}},
        {"ShopdbImportGoods", Program::Till, {},
         {QStringLiteral("import"), QStringLiteral("goods"), QStringLiteral("@/goods.csv")}},
        {"ShopdbExportGoods", Program::Till, {},
         {QStringLiteral("export"), QStringLiteral("goods"), QStringLiteral("@/out-goods.csv")}},
        {"ShopdbReport", Program::Till, {},
         {QStringLiteral("report"), QStringLiteral("dayReport"), QStringLiteral("--out"), QStringLiteral("@/day.pdf")}},
        {"ShopdbLabels", Program::Till, {},
         {QStringLiteral("labels"), QStringLiteral("--layout"), QStringLiteral("1"), QStringLiteral("--code"),
          QStringLiteral("@barcode"), QStringLiteral("--out"), QStringLiteral("@/labels.pdf")}},
        {"ShopdbInitRefused", Program::Till, {}, {QStringLiteral("init")}, 1},
    };
    // The same reference is returned on every call, so the row references GetParam() hands out
    // stay valid for the whole run.
    return all;
}

// A linear search that returns the first row with the name; an unknown name throws, which fails
// the child test before anything is opened.
const Row& rowNamed(const QString& name) {
    for (const Row& row : rows())
        if (name == QLatin1String(row.name))
            return row;
    throw std::runtime_error("no such row");
}

// Flag files are the only signal between parent and child. Both sides must agree on AppPath() for
// the flags to meet; the child sets its own from SHOP_TWO_HOME, which the parent fills with
// shop.folder().
QString flag(const QString& name) {
    return AppPath() + QStringLiteral("twoprograms-") + name;
}

// Only the file's existence carries the signal; it is created empty and closed when file goes out
// of scope.
void raiseFlag(const QString& name) {
    QFile file(flag(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Polls every 20 ms, so a 180000 ms wait makes at most 9000 checks. The flag is looked at before
// stillThere, so a child that raised it and then ended still counts. When stillThere turns false
// the wait ends early instead of running to its time-out.
bool waitForFlag(const QString& name, int timeoutMs, const std::function<bool()>& stillThere = {}) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (QFileInfo::exists(flag(name)))
            return true;
        if (stillThere && !stillThere())
            return false;
        QThread::msleep(20);
    }
    return false;
}

// Runs B: shopdb on the shop, one statement; its first line of output.
QString shopdbSql(const QString& statement) {
    // Each call is a separate shopdb run that opens the shop, runs the statement and exits. EXPECT
    // rather than ASSERT lets the caller still compare the output after a failed run.
    const test::ProcessResult r = test::runProgram(
        QStringLiteral(SHOPDB_EXE), {QStringLiteral("--home"), AppPath(), QStringLiteral("sql"), statement});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out.trimmed();
}

} // namespace

// Process A of TwoPrograms: holds the shop the way its program does and runs the row's path, then
// commits when told and waits to be killed.
TEST(TwoProgramsChild, HoldsTheShopWhileItsPathRuns) {
    // Under a plain test run the setting is absent and the test skips; only the parent's
    // startTestChild supplies it.
    const QString name = test::childSetting("SHOP_TWO_ROW");
    if (name.isEmpty())
        GTEST_SKIP() << "started by TwoPrograms";
    // Set before ProcessA is built and before any flag is used, since flag() builds its paths on
    // AppPath().
    setAppPath(test::childSetting("SHOP_TWO_HOME"));
    const Row& row = rowNamed(name);
    ProcessA a(row.program);
    if (row.path)
        row.path(a);
    // A failed ASSERT inside the path returns only from the lambda. This check stops the child
    // before "ready", so the parent's wait fails, reporting either that A ended or that it ran out
    // of time.
    if (::testing::Test::HasFatalFailure())
        return;
    raiseFlag(QStringLiteral("ready"));
    // Up to 120 s, with no check on the parent; the parent raises "commit" only after B has run.
    ASSERT_TRUE(waitForFlag(QStringLiteral("commit"), 120000));
    // One mtype row named after the row, inserted on the connection A has held since the start;
    // the parent counts it by that name.
    a.connection().exec(QStringLiteral("insert into mtype(mtype) values(:m)"), {{QStringLiteral("m"), name}});
    raiseFlag(QStringLiteral("committed"));
    // Never returns. The parent ends A with SIGKILL, so nothing after the commit runs: no
    // destructor and no close. The survival check depends on that.
    for (;;)
        QThread::sleep(1);
}

// Each Row becomes one instance of the test below.
class TwoPrograms : public ::testing::TestWithParam<Row> {};

TEST_P(TwoPrograms, APathThatOpensTheFileAgainKeepsTheLocksAndTheLog) {
    const Row& row = GetParam();
    test::TempShop shop(true);
    const QString dat = datFilePath();
    // Taken while the parent's connection is still open and before A starts.
    ASSERT_TRUE(db::copyDatabase(shop.db(), backupFile()));
    // Taken from the fresh shop to replace "@barcode" in the labels row.
    const QString barcode = shop.db().scalar(QStringLiteral("select barcode from goods limit 1")).toString();
    QFile members(shop.path(QStringLiteral("members.csv")));
    ASSERT_TRUE(members.open(QIODevice::WriteOnly));
    // The CSV files the shopdb import rows read, written as raw UTF-8 bytes.
    members.write("card_id,name,tel\nT1,\xe6\xb5\x8b\xe8\xaf\x95,13900000000\n");
    members.close();
    QFile goods(shop.path(QStringLiteral("goods.csv")));
    ASSERT_TRUE(goods.open(QIODevice::WriteOnly));
    goods.write("barcode,name,price\n990001,\xe6\xb5\x8b\xe8\xaf\x95\xe5\x93\x81,1.5\n");
    goods.close();
    // The fake cloud lives in the parent until the test ends, and cloud.ini is written before the
    // child starts so A reads it when it comes up.
    std::unique_ptr<test::FakeCloud> cloud;
    if (row.cloud) {
        cloud = std::make_unique<test::FakeCloud>();
        test::writeCloudIni({.api = cloud->base()});
    }
    // Closed before A starts, so the parent's own connection is not open beside A and B.
    shop.close();

    // Runs this same test binary's child test by its full name, with the row's name and the shop
    // folder as settings.
    const pid_t a = test::startTestChild(QStringLiteral("TwoProgramsChild.HoldsTheShopWhileItsPathRuns"),
                                         {{QStringLiteral("SHOP_TWO_ROW"), QLatin1String(row.name)},
                                          {QStringLiteral("SHOP_TWO_HOME"), shop.folder()}});
    ASSERT_GT(a, 0);
    // Kills and reaps A on every way out of the test, the early ASSERT returns included.
    const auto killA = qScopeGuard([a] {
        ::kill(a, SIGKILL);
        ::waitpid(a, nullptr, 0);
    });
    // waitpid with WNOHANG returns 0 while A is still running; once A has ended it returns A's pid
    // or -1, and alive turns false.
    const auto alive = [a] { return ::waitpid(a, nullptr, WNOHANG) == 0; };
    // 180 s leaves room for the slowest paths, such as the cloud backup and the uploads.
    ASSERT_TRUE(waitForFlag(QStringLiteral("ready"), 180000, alive)) << "A ended before its path was done";

    // Placeholders are replaced before the run: "@/copy.sBAK" drops its first two characters and
    // becomes shop.folder() + "copy.sBAK", so the folder must end with a separator; "@backup" and
    // "@barcode" become the backup path and the barcode read above.
    if (!row.shopdb.isEmpty()) {
        QStringList arguments{QStringLiteral("--home"), shop.folder()};
        for (QString argument : row.shopdb) {
            if (argument.startsWith(QStringLiteral("@/")))
                argument = shop.folder() + argument.mid(2);
            else if (argument == u"@backup")
                argument = backupFile();
            else if (argument == u"@barcode")
                argument = barcode;
            arguments << argument;
        }
        // Runs while A still holds the shop; the refused rows must exit with 1 and the others with
        // 0.
        const test::ProcessResult r = test::runProgram(QStringLiteral(SHOPDB_EXE), arguments);
        EXPECT_EQ(r.exitCode, row.shopdbExit) << r.out.toStdString() << r.err.toStdString();
    }

    // B opens, reads and closes.
    EXPECT_NE(shopdbSql(QStringLiteral("select count(*) from orderlist")), QString());
    // "-wal" names SQLite's write-ahead log beside the file, which must outlive B's close.
    EXPECT_TRUE(QFileInfo::exists(dat + QStringLiteral("-wal")));
    // Counts the locks whose pid is A's; each comparison adds 0 or 1.
    int held = 0;
    for (const FileLock& lock : fileLocks(dat))
        held += lock.pid == a;
    EXPECT_GT(held, 0) << "A no longer holds a lock on dat.db";

    // What A commits now is seen by B at once, and stays when A is killed.
    raiseFlag(QStringLiteral("commit"));
    // Passing alive means a child that dies before committing ends the wait early.
    ASSERT_TRUE(waitForFlag(QStringLiteral("committed"), 60000, alive));
    // Row names are plain letters, so putting them between quotes in the SQL needs no escaping.
    const QString count = QStringLiteral("select count(*) from mtype where mtype='%1'").arg(QLatin1String(row.name));
    // Counted while A is still running: the commit is already visible to a new process.
    EXPECT_EQ(shopdbSql(count), QStringLiteral("1"));
    ::kill(a, SIGKILL);
    ::waitpid(a, nullptr, 0);
    // Counted again after A was killed and reaped: the commit must have survived, and the file
    // must still pass SQLite's integrity check.
    EXPECT_EQ(shopdbSql(count), QStringLiteral("1"));
    EXPECT_EQ(shopdbSql(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// Names each instance after its row; googletest requires those names to be unique and made only of
// letters, digits and underscores, which all rows meet.
INSTANTIATE_TEST_SUITE_P(EveryPath, TwoPrograms, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });
