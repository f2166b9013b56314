#include "console/maintenance/maintenancebox.h"
#include "console/maintenance/settingpage.h"
#include "console/shell/consoledm.h"
#include "db/backupfiles.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "support/consolefixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

class Maintenance : public ::testing::Test {
protected:
    void SetUp() override {
        Clock::setFixed(QDateTime(QDate(2026, 5, 6), QTime(10, 11, 12)));
        console.startAsAdmin();
        page = new SettingPage(*console.dm, AutoStart(config.path(), QStringLiteral("/opt/tillbrook"), AppPath()),
                               console.form->pages);
        console.form->addPage(page);
        console.form->showPage(page);
        box = page->maintenance;
        console.seam.clear();
    }

    void click(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 600 && box->pendingWork() > 0; ++i)
            QTest::qWait(20);
        ASSERT_EQ(box->pendingWork(), 0);
    }

    QString name(db::Connection& c) { return c.scalar(QStringLiteral("select shop_name from shop_info")).toString(); }

    QTemporaryDir config;
    test::ConsoleFixture console;
    SettingPage* page = nullptr;
    MaintenanceBox* box = nullptr;
};

} // namespace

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
    console.seam.files.push_back(console.shop.path(QStringLiteral("无此文件夹/a.sBAK")));
    click(box->backupBtn);
    ASSERT_EQ(console.seam.messages.size(), 1);
    EXPECT_TRUE(console.seam.lastText().startsWith(QStringLiteral("复制备份数据库时发生错误\n")));
    EXPECT_GT(console.seam.lastText().size(), QStringLiteral("复制备份数据库时发生错误\n").size());
    // The day's name is offered; a cancelled dialog copies nothing.
    console.seam.clear();
    click(box->backupBtn);
    EXPECT_TRUE(console.seam.texts().isEmpty());
    EXPECT_FALSE(QFile::exists(db::manualBackupPath(QDate(2026, 5, 6))));
}

TEST_F(Maintenance, RestoreWaitsForTheTillAndThenShowsTheRestoredShop) {
    const QString backup = db::backupFolder() + QStringLiteral("old.sBAK");
    QDir().mkpath(db::backupFolder());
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
    console.seam.files.push_back(backup);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.texts(), (QStringList{QStringLiteral("进行数据恢复之前，请先确定收银台已关闭！"),
                                                 QStringLiteral("收银台正在使用数据库，请先关闭收银台再恢复。")}));
    EXPECT_EQ(name(console.shop.db()), QStringLiteral("现在的店"));

    console.shop.close();
    console.seam.clear();
    console.seam.files.push_back(backup);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("数据库恢复成功！"));
    EXPECT_EQ(page->DBEdit1->text(), QStringLiteral("备份时的店"));
    EXPECT_TRUE(QFile::exists(db::backupFolder() + QStringLiteral("2026-05-06.sBAK")));
    // The console goes on working on the restored file, and the till can open it again.
    console.shop.reopen();
    EXPECT_EQ(name(console.shop.db()), QStringLiteral("备份时的店"));
    auto safety = db::Connection::open(db::backupFolder() + QStringLiteral("2026-05-06.sBAK"), db::databasePassword());
    EXPECT_EQ(name(*safety), QStringLiteral("现在的店"));
}

TEST_F(Maintenance, ADamagedBackupIsRefusedInWords) {
    const QString bad = db::backupFolder() + QStringLiteral("坏.sBAK");
    QDir().mkpath(db::backupFolder());
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();
    console.shop.close();
    console.seam.files.push_back(bad);
    click(box->restoreBtn);
    EXPECT_EQ(console.seam.lastText(),
              QStringLiteral("所选文件不是有效的数据库备份（文件损坏或密码不符），数据库没有改动。"));
    EXPECT_FALSE(page->DBEdit1->text().isEmpty());
    EXPECT_FALSE(QFile::exists(db::backupFolder() + QStringLiteral("2026-05-06.sBAK")));
}
