/*
 * Drives the settings page's maintenance box through real clicks: a backup by hand, a restore,
 * data initialisation and the receipt print test, each checked by the files it leaves and the
 * messages it shows. The fixture fixes the clock so that day-named files are predictable, starts
 * the console as admin, places a SettingPage in the form and then clears the seam. Dialogs take
 * their file names from the seam's queued files and their yes/no replies from its queued answers,
 * and every shown message is recorded in seam.messages for the tests to compare. Each click waits
 * until the box has no pending background work, so checks never run against unfinished work.
 */
#include "console/maintenance/datainitbox.h"
#include "console/maintenance/maintenancebox.h"
#include "console/maintenance/receipttest.h"
#include "console/maintenance/settingpage.h"
#include "console/members/memberpage.h"
#include "console/shell/consoledm.h"
#include "db/backupfiles.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/filelocks.h"
#include "platform/inifile.h"
#include "platform/shopfolder.h"
#include "programs.h"
#include "support/consolefixture.h"
#include "support/consolepages.h"
#include "support/tabledigest.h"
#include "till/receipt/receiptprinter.h"
#include "till/tillsettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace shop;
using namespace shop::console;

namespace {

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override {
        // With the clock fixed at 2026-05-06 10:11:12, the first safety copy of the day is named
        // 2026-05-06.sBAK and a second one 2026-05-06-101112.sBAK, as the tests below expect.
        Clock::setFixed(QDateTime(QDate(2026, 5, 6), QTime(10, 11, 12)));
        console.startAsAdmin();
        // Autostart entries go into the temporary config folder, so no test touches the real user
        // configuration.
        page = new SettingPage(*console.dm, AutoStart(config.path(), QStringLiteral("/opt/tillbrook"), AppPath()),
                               console.form->pages);
        console.form->addPage(page);
        console.form->showPage(page);
        box = page->maintenance;
        // Clearing after the page is shown drops whatever building the page reported, so each
        // test's recorded texts begin empty.
        console.seam.clear();
    }

    // Polls up to 600 times at 20 ms, about 12 seconds. The ASSERT ends only this helper, not the
    // calling test, but it still marks the test failed.
    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 600 && box->pendingWork() > 0; ++i)
            QTest::qWait(20);
        ASSERT_EQ(box->pendingWork(), 0);
    }

    // The shop name read through a given connection shows which copy of the data that connection
    // sees.
    QString name(db::Connection& c) { return c.scalar(QStringLiteral("select shop_name from shop_info")).toString(); }

    QTemporaryDir config;
    test::ConsoleFixture console;
    SettingPage* page = nullptr;
    MaintenanceBox* box = nullptr;
};

} // namespace

// The queued name has no extension and the box adds ".sBAK". Missing "-wal" and ".part" files and
// a "delete" journal mode show the backup is one complete file that opens with the database
// password.
TEST_F(Maintenance, ABackupByHandIsOneWholeFileTakenWhileTheTillHoldsTheShop) {
    console.seam.files.push_back(db::backupFolder() + QStringLiteral("晚上"));
    click(box->backupBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("数据库备份成功！")});
    const QString target = db::backupFolder() + QStringLiteral("晚上.sBAK");
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
    auto copy = db::Connection::open(target, db::databasePassword());
    EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    EXPECT_EQ(name(*copy), name(console.shop.db()));
    // A backup folder that cannot be written: the message with the reason, nothing left behind.
    console.seam.clear();
    // A path inside a folder that does not exist, so writing the copy fails.
    console.seam.files.push_back(console.shop.path(QStringLiteral("无此文件夹/a.sBAK")));
    click(box->backupBtn);
    ASSERT_EQ(console.seam.messages.size(), 1);
    EXPECT_TRUE(console.seam.lastText().startsWith(QStringLiteral("复制备份数据库时发生错误\n")));
    // Being longer than the prefix proves a reason follows the newline.
    EXPECT_GT(console.seam.lastText().size(), QStringLiteral("复制备份数据库时发生错误\n").size());
    // The day's name is offered; a cancelled dialog copies nothing.
    console.seam.clear();
    // No file is queued, so the save dialog counts as cancelled.
    click(box->backupBtn);
    EXPECT_TRUE(console.seam.texts().isEmpty());
    EXPECT_FALSE(QFile::exists(db::manualBackupPath(QDate(2026, 5, 6))));
}

TEST_F(Maintenance, RestoreWaitsForTheTillAndThenShowsTheRestoredShop) {
    const QString backup = db::backupFolder() + QStringLiteral("old.sBAK");
    QDir().mkpath(db::backupFolder());
    // The backup holds one shop name and the live file another, so after a restore the name tells
    // which content is live.
    console.shop.db().exec(QStringLiteral("update shop_info set shop_name='备份时的店'"));
    ASSERT_TRUE(db::copyDatabase(console.shop.db(), backup));
    console.shop.db().exec(QStringLiteral("update shop_info set shop_name='现在的店'"));

    // "No" to the question, then a cancelled dialog: nothing happens.
    console.seam.answers = {false, true};
    click(box->restoreBtn);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.texts().size(), 2);
    EXPECT_EQ(name(console.shop.db()), QStringLiteral("现在的店"));

    // The till (the shop's other connection) has the file open.
    console.seam.clear();
    // The shop's connection is still open here, so the restore is refused right after the warning
    // and the name stays unchanged.
    console.seam.files.push_back(backup);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.texts(), (QStringList{QStringLiteral("进行数据恢复之前，请先确定收银台已关闭！"),
                                                 QStringLiteral("收银台正在使用数据库，请先关闭收银台再恢复。")}));
    EXPECT_EQ(name(console.shop.db()), QStringLiteral("现在的店"));

    // Closing the shop's connection is what lets the next restore go through.
    console.shop.close();
    console.seam.clear();
    console.seam.files.push_back(backup);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("数据库恢复成功！"));
    // The page reloads its fields from the restored data.
    EXPECT_EQ(page->DBEdit1->text(), QStringLiteral("备份时的店"));
    // Before replacing the file, the restore writes a safety copy named after the fixed day.
    EXPECT_TRUE(QFile::exists(db::backupFolder() + QStringLiteral("2026-05-06.sBAK")));
    // The console goes on working on the restored file, and the till can open it again.
    console.shop.reopen();
    EXPECT_EQ(name(console.shop.db()), QStringLiteral("备份时的店"));
    auto safety = db::Connection::open(db::backupFolder() + QStringLiteral("2026-05-06.sBAK"), db::databasePassword());
    // The safety copy holds the data as it was just before the restore.
    EXPECT_EQ(name(*safety), QStringLiteral("现在的店"));
}

TEST_F(Maintenance, ARefusedRestoreLeavesTheShopOpenToEveryoneAndTheConsoleGoesOn) {
    const QString backup = db::backupFolder() + QStringLiteral("old.sBAK");
    QDir().mkpath(db::backupFolder());
    ASSERT_TRUE(db::copyDatabase(console.shop.db(), backup));
    // The member page has read the members on a connection of its own.
    test::pressRibbon(*console.form, QStringLiteral("会员浏览"));
    MemberPage* members = console.form->memberSheet;
    ASSERT_TRUE(test::waitUntil([&] { return members->pendingWork() == 0; }));
    const int shown = members->memberGrid->model().rowCount();
    ASSERT_GT(shown, 0);
    console.form->showPage(page);

    // The till holds the shop: refused, and nothing of the attempt stays on the file.
    console.seam.files.push_back(backup);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("收银台正在使用数据库，请先关闭收银台再恢复。"));
    // After the refusal, no lock held by this process may cover this offset of the data file. A
    // lock whose end is negative runs to the end of the file.
    constexpr qint64 kPendingByte = 0x40000000;
    for (const FileLock& lock : fileLocks(datFilePath()))
        EXPECT_FALSE(lock.pid == getpid() && lock.start <= kPendingByte &&
                     (lock.end < 0 || lock.end >= kPendingByte))
            << "the console still holds the pending byte";
    QElapsedTimer clock;
    clock.start();
    // A separate process queries the same file. It must succeed, and the time limit below catches
    // a file left locked.
    const test::ProcessResult other = test::runProgram(
        QStringLiteral(SHOPDB_EXE),
        {QStringLiteral("--home"), AppPath(), QStringLiteral("sql"), QStringLiteral("select count(*) from member")});
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    // A wedged file makes it wait ten seconds and fail; a start under the sanitizers takes a moment.
    EXPECT_LT(clock.elapsed(), 3000);

    // The console's own work on the file goes on: a backup, a data initialisation, a member read.
    console.seam.clear();
    console.seam.files.push_back(db::backupFolder() + QStringLiteral("之后.sBAK"));
    click(box->backupBtn);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("数据库备份成功！"));
    // The first click shows the data initialisation group. Only part 0 is ticked, so the members
    // are not touched.
    click(box->initBtn);
    box->dataInit->partChecks[0]->setChecked(true);
    console.seam.clear();
    click(box->dataInit->startBtn);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("已按照要求完成数据初始化"));
    console.form->showPage(members);
    QTest::mouseClick(members->refreshBtn, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return members->pendingWork() == 0; }));
    // The member page still reads the same count, so its connection keeps working after the
    // refused restore.
    EXPECT_EQ(members->memberGrid->model().rowCount(), shown);

    // Once the till is closed, the page's own reader does not stand in the restore's way.
    console.form->showPage(page);
    // With the till closed, the restore succeeds even though the member page still has its
    // connection. The backup was taken before the sales were cleared, and the members never
    // changed, so the count stays the same.
    console.shop.close();
    console.seam.clear();
    console.seam.files.push_back(backup);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("数据库恢复成功！"));
    console.form->showPage(members);
    QTest::mouseClick(members->refreshBtn, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return members->pendingWork() == 0; }));
    EXPECT_EQ(members->memberGrid->model().rowCount(), shown);
}

TEST_F(Maintenance, ADamagedBackupIsRefusedInWords) {
    const QString bad = db::backupFolder() + QStringLiteral("坏.sBAK");
    QDir().mkpath(db::backupFolder());
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Bytes of 'x' are not a database, so the backup fails validation.
    file.write(QByteArray(8192, 'x'));
    file.close();
    console.shop.close();
    console.seam.files.push_back(bad);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.lastText(),
              QStringLiteral("所选文件不是有效的数据库备份（文件损坏或密码不符），数据库没有改动。"));
    EXPECT_FALSE(page->DBEdit1->text().isEmpty());
    // No safety copy exists, so the backup is validated before anything is copied or replaced.
    EXPECT_FALSE(QFile::exists(db::backupFolder() + QStringLiteral("2026-05-06.sBAK")));
}

namespace {

// A check box takes clicks on its box.
void tick(QCheckBox* box) {
    // Clicks 6 px from the left edge at half the height, which lands on the box itself.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

TEST_F(Maintenance, DataInitialisationAsksNamingThePartsThenClearsThemInOrder) {
    db::Connection& till = console.shop.db();
    console.dm->memberTbl.ensureOpen();
    ASSERT_GT(console.dm->memberTbl.rowCount(), 0);
    // Digests of every table are taken so that the test can list exactly which tables the clearing
    // changed.
    const auto before = test::tableDigests(till);
    const QString safety = db::backupFolder() + QStringLiteral("2026-05-06.sBAK");

    // "数据初始化" shows and hides the group.
    EXPECT_FALSE(box->dataInit->isVisible());
    // Each click on initBtn toggles the group, so three clicks leave it shown.
    click(box->initBtn);
    EXPECT_TRUE(box->dataInit->isVisible());
    click(box->initBtn);
    EXPECT_FALSE(box->dataInit->isVisible());
    click(box->initBtn);
    ASSERT_TRUE(box->dataInit->isVisible());
    ASSERT_EQ(box->dataInit->partChecks.size(), 7u);
    for (QCheckBox* check : box->dataInit->partChecks)
        EXPECT_FALSE(check->isChecked());
    // The parts are ticked out of order. The messages further on still follow part order, sales
    // before members.
    tick(box->dataInit->partChecks[3]); // 清空会员数据
    tick(box->dataInit->partChecks[0]); // 清空所有销售数据
    ASSERT_TRUE(box->dataInit->partChecks[0]->isChecked());

    // "No": nothing is copied or cleared.
    console.seam.answers = {false};
    click(box->dataInit->startBtn);
    ASSERT_EQ(console.seam.messages.size(), 1);
    EXPECT_EQ(console.seam.messages[0].kind, ui::MessageKind::Question);
    const QString question = console.seam.messages[0].text;
    EXPECT_TRUE(question.contains(QStringLiteral("清空所有销售数据"))) << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("清空会员数据")));
    EXPECT_FALSE(question.contains(QStringLiteral("清空商品数据")));
    // The question names the safety copy that will be written.
    EXPECT_TRUE(question.contains(QStringLiteral("数据库备份/2026-05-06.sBAK")));
    EXPECT_EQ(test::tableDigests(till), before);
    EXPECT_FALSE(QFile::exists(safety));

    console.seam.clear();
    // With no answer queued the question goes through as Yes, as the clearing that follows shows.
    click(box->dataInit->startBtn);
    EXPECT_EQ(console.seam.texts(),
              (QStringList{question, QStringLiteral("所有销售数据已清空"), QStringLiteral("所有会员数据已清空"),
                           QStringLiteral("已按照要求完成数据初始化")}));
    // Only the member and the two order tables change. The other parts stay as they were.
    EXPECT_EQ(test::changedTables(before, test::tableDigests(till)),
              (QStringList{QStringLiteral("member"), QStringLiteral("order_detail"), QStringLiteral("orderlist")}));
    EXPECT_EQ(till.scalar(QStringLiteral("select count(*) from member")).toInt(), 0);
    EXPECT_EQ(till.scalar(QStringLiteral("select count(*) from order_detail")).toInt(), 0);
    EXPECT_EQ(till.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 0);
    // After success the group hides and every tick is reset.
    EXPECT_FALSE(box->dataInit->isVisible());
    for (QCheckBox* check : box->dataInit->partChecks)
        EXPECT_FALSE(check->isChecked());
    // The console's views show the cleared data; the copy holds it as it was.
    EXPECT_EQ(console.dm->memberTbl.rowCount(), 0);
    auto copy = db::Connection::open(safety, db::databasePassword());
    // The safety copy matches the digests taken before, so it was written before anything was
    // cleared.
    EXPECT_EQ(test::tableDigests(*copy), before);
}

TEST_F(Maintenance, DataInitialisationWithNothingCheckedOnlyCopiesAndAFailureIsShownClearingNothing) {
    db::Connection& till = console.shop.db();
    const auto before = test::tableDigests(till);
    click(box->initBtn);
    click(box->dataInit->startBtn);
    // With nothing ticked, only the completion message shows, yet the safety copy is still
    // written.
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("已按照要求完成数据初始化")});
    EXPECT_TRUE(QFile::exists(db::backupFolder() + QStringLiteral("2026-05-06.sBAK")));
    EXPECT_EQ(test::tableDigests(till), before);

    // This trigger aborts any delete on member, so clearing the members fails with that reason.
    till.exec(QStringLiteral("create trigger keep_members before delete on member "
                             "begin select raise(abort, '会员资料受保护'); end"));
    const auto guarded = test::tableDigests(till);
    console.seam.clear();
    click(box->initBtn);
    tick(box->dataInit->partChecks[0]);
    tick(box->dataInit->partChecks[3]);
    click(box->dataInit->startBtn);
    ASSERT_EQ(console.seam.messages.size(), 2);
    EXPECT_EQ(console.seam.messages[1].kind, ui::MessageKind::Error);
    EXPECT_TRUE(console.seam.lastText().startsWith(QStringLiteral("数据初始化没有完成，数据没有改动。\n")));
    EXPECT_TRUE(console.seam.lastText().contains(QStringLiteral("会员资料受保护")));
    // Even the sales tables, which are cleared before the members, are unchanged after the
    // failure.
    EXPECT_EQ(test::tableDigests(till), guarded);
    // The group stays as it was, to try again.
    EXPECT_TRUE(box->dataInit->isVisible());
    EXPECT_TRUE(box->dataInit->partChecks[0]->isChecked());
    // The second safety copy of the day kept the first.
    EXPECT_TRUE(QFile::exists(db::backupFolder() + QStringLiteral("2026-05-06-101112.sBAK")));
}

namespace {

// Stands in for the desktop's program for text files.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Collects the URLs that QDesktopServices hands over once this object is registered as the
    // handler for the "file" scheme.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

QString pdfText(const QString& pdf) {
    // With "-" as its output, pdftotext writes the text to standard output.
    return test::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
}

} // namespace

TEST_F(Maintenance, TheReceiptTestWritesTheFilePrintsItAsTheTillDoesAndOpensIt) {
    // This user name is what the receipt's cashier line shows.
    box->LoginUser = QStringLiteral("收银员");
    const QString file = AppPath() + QStringLiteral("output.txt");
    const QString pdf = AppPath() + QStringLiteral("output.pdf");
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    // No file yet: said so, nothing opened.
    click(box->openPrintBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("还没有打印文件，请先进行小票打印测试。")});
    EXPECT_TRUE(opened.urls.isEmpty());

    // The till prints into a PDF file: so does the test.
    IniFile ini(till::TillSettings::filePath());
    // Naming the PDF printer makes the print land in output.pdf beside output.txt.
    ASSERT_TRUE(ini.writeString(QStringLiteral("cash"), QStringLiteral("printer"), till::pdfPrinterName()));
    // The test print goes ahead even with this till setting turned on.
    ASSERT_TRUE(ini.writeBool(QStringLiteral("cash"), QStringLiteral("dayin"), true)); // printing off at the till
    console.seam.clear();
    click(box->printTestBtn);
    EXPECT_TRUE(console.seam.texts().isEmpty()) << console.seam.lastText().toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file's bytes equal the receipt built for this user at the fixed time.
    EXPECT_EQ(written.readAll(), testReceiptBytes(QStringLiteral("收银员"), Clock::now()));
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("购物清单"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("找零:14.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("收银员:收银员")));

    click(box->openPrintBtn);
    ASSERT_EQ(opened.urls.size(), 1);
    // The open button hands output.txt to the desktop as a file URL.
    EXPECT_EQ(opened.urls[0].toLocalFile(), file);

    // A printer that is not installed: the file is written, the owner is told.
    ASSERT_TRUE(ini.writeString(QStringLiteral("cash"), QStringLiteral("printer"), QStringLiteral("没有这台打印机")));
    // Removing the file first proves the print with an unknown printer writes it again.
    ASSERT_TRUE(QFile::remove(file));
    click(box->printTestBtn);
    EXPECT_EQ(console.seam.texts(),
              QStringList{QStringLiteral("没有找到打印机“没有这台打印机”，测试小票已写入打印文件，没有打印。")});
    EXPECT_TRUE(QFile::exists(file));

    // The shop's plug-in takes the file instead.
    const QString record = AppPath() + QStringLiteral("record");
    // The variable tells the plug-in where to record. Placing printC.so in the shop folder makes
    // the box pass the file to it, and removing the PDF shows the printer is not used as well.
    ASSERT_EQ(setenv("SHOP_PRINTC_RECORD", QFile::encodeName(record).constData(), 1), 0);
    ASSERT_TRUE(QFile::copy(QStringLiteral(PRINTC_TEST_PLUGIN), AppPath() + QStringLiteral("printC.so")));
    ASSERT_TRUE(QFile::remove(pdf));
    console.seam.clear();
    click(box->printTestBtn);
    // Unset straight away, so no later print writes a record.
    unsetenv("SHOP_PRINTC_RECORD");
    EXPECT_TRUE(console.seam.texts().isEmpty());
    QFile got(record);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QByteArray units = got.readAll();
    // The record holds raw UTF-16 code units, so half the byte count is the number of characters.
    // They spell the file's absolute path.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2),
              QFileInfo(file).absoluteFilePath());
    EXPECT_FALSE(QFile::exists(pdf));
    // Removes the handler, so later tests open URLs normally again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "maintenancebox_test.moc"
