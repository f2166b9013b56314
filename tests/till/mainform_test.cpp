/*
 * Checks the till's start-up and main window: when the daily backup is due and what start does
 * about it, opening the shop database and reporting its failures, topping up an older order table,
 * the single-instance lock, the window placement kept in the settings file, hiding behind the
 * floating icon, the status timer, the view password and the extra receipt text. Most tests build
 * a TillFixture, queue the login answer with loginWith, call start and then inspect the form.
 * Where a day matters, Clock::setFixed pins the clock before start. Tests that need no window use
 * TempShop or a temporary folder instead.
 */
#include "db/backupfiles.h"
#include "db/schema.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/inifile.h"
#include "platform/shopfolder.h"
#include "support/tillfixture.h"
#include "till/desktop/topform.h"
#include "till/startup/dailybackup.h"
#include "till/startup/singleinstance.h"
#include "till/tillsettings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace shop;
using namespace shop::till;

// backupDueOn takes the shop's backup_every value. Here 0 is due on the Tuesday tried, 1 only on
// the Monday, and 2 only on the first of the month. Neither 3 nor a negative value is due on any
// day tried.
TEST(DailyBackupRule, CopiesPerTheShopsChoice) {
    const QDate monday(2026, 12, 7), tuesday(2026, 12, 8), first(2026, 12, 1);
    EXPECT_TRUE(backupDueOn(0, tuesday));
    EXPECT_TRUE(backupDueOn(1, monday));
    EXPECT_FALSE(backupDueOn(1, tuesday));
    EXPECT_TRUE(backupDueOn(2, first));
    EXPECT_FALSE(backupDueOn(2, monday));
    EXPECT_FALSE(backupDueOn(3, first));
    EXPECT_FALSE(backupDueOn(-1, monday));
}

// With backup_every=1, each case starts a fresh till at nine on its day. The Monday gets the daily
// copy and status1 reports success. On the Tuesday, and on a Monday that already has a manual
// copy, no daily copy is made and status1 keeps the keyboard hint.
TEST(DailyBackupRule, StartUpCopyOnMondayOnlyAndNotAfterAManualCopy) {
    struct Case {
        QDate day;
        bool manualCopy;
        bool copied;
        QString status;
    } cases[] = {{QDate(2026, 12, 7), false, true, QStringLiteral("数据库备份成功")},
                 {QDate(2026, 12, 8), false, false, QStringLiteral("提示：请使用键盘操作")},
                 {QDate(2026, 12, 14), true, false, QStringLiteral("提示：请使用键盘操作")}};
    for (const Case& c : cases) {
        test::TillFixture till;
        // The setting is changed before start because the copy is decided while the till starts.
        till.dm->connection().exec(QStringLiteral("update setting set backup_every=1"));
        // The local nine o'clock is handed over as UTC, so the till sees the case's own day.
        Clock::setFixed(QDateTime(c.day, QTime(9, 0)).toUTC());
        // An empty file at the day's manual backup path is enough to count as a manual copy.
        if (c.manualCopy) {
            QFile manual(db::manualBackupPath(c.day));
            ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
        }
        till.loginWith(QStringLiteral("888"));
        ASSERT_TRUE(till.start());
        EXPECT_EQ(QFileInfo::exists(db::dailyBackupPath(c.day)), c.copied) << c.day.toString().toStdString();
        EXPECT_EQ(till.form->status1->text(), c.status);
    }
}

// With the backup folder removed, the copy cannot be written, yet start still returns true and
// status1 carries the backup error.
TEST(DailyBackupRule, MissingBackupFolderIsReportedAndTheTillGoesOn) {
    test::TillFixture till;
    QDir(db::backupFolder()).removeRecursively();
    till.loginWith(QStringLiteral("888"));
    ASSERT_TRUE(till.start());
    EXPECT_EQ(till.form->status1->text(), QStringLiteral("备份出错，请检查数据库！"));
}

// An empty temporary folder is the application path. DataModuleCreate returns null after a single
// message, and no top-level widget is left visible.
TEST(TillStart, MissingDatabaseOpensNoWindow) {
    QTemporaryDir dir;
    setAppPath(dir.path());
    ui::RecordingSeam seam;
    EXPECT_EQ(TDM::DataModuleCreate(), nullptr);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("数据库文件不存在")});
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible());
}

// First, a good shop file is opened by startOpening and handed to DataModuleCreate; it has sellers
// and nothing is said. The file is then overwritten with 8192 bytes of 'x'. Exactly one message
// reaches the seam, and it contains the cannot-open text.
TEST(TillStart, TheFileOpensBesideTheStartAndARefusalIsShownAfterwards) {
    test::TempShop shop;
    {
        // This seam and data module end with the scope, so the later seam records only the second
        // attempt.
        ui::RecordingSeam seam;
        std::unique_ptr<TDM> dm = TDM::DataModuleCreate(TDM::startOpening());
        ASSERT_NE(dm, nullptr);
        EXPECT_GT(dm->connection().scalar(QStringLiteral("select count(*) from seller")).toInt(), 0);
        EXPECT_TRUE(seam.texts().isEmpty());
    }
    // Not a shop file: the engine's refusal travels from the opening thread to the error box.
    QFile dat(shop.path(QStringLiteral("dat.db")));
    ASSERT_TRUE(dat.open(QIODevice::WriteOnly));
    dat.write(QByteArray(8192, 'x'));
    dat.close();
    ui::RecordingSeam seam;
    EXPECT_EQ(TDM::DataModuleCreate(TDM::startOpening()), nullptr);
    ASSERT_EQ(seam.texts().size(), 1);
    EXPECT_TRUE(seam.texts().front().contains(QStringLiteral("无法打开数据库"))) << seam.texts().front().toStdString();
}

// Rebuilds orderlist with only the older columns. Constructing the TDM then adds send, weixin and
// zhifb. A second topUpSchema call leaves the column count unchanged.
TEST(TillStart, OlderOrderTableGetsItsColumnsOnce) {
    test::TempShop shop;
    shop.db().execScript(QStringLiteral(
        "create table old as select order_id,order_date,card_id,seller,sales_id,total_money,total_cost,cash,yinlian "
        "from orderlist; drop table orderlist; alter table old rename to orderlist;"));
    TDM dm(db::openShopDatabase(shop.path(QStringLiteral("dat.db"))), false);
    const QStringList columns = db::columnNames(dm.connection(), QStringLiteral("orderlist"));
    EXPECT_TRUE(columns.contains(QStringLiteral("send")));
    EXPECT_TRUE(columns.contains(QStringLiteral("weixin")));
    EXPECT_TRUE(columns.contains(QStringLiteral("zhifb")));
    dm.topUpSchema(); // a second start adds nothing
    EXPECT_EQ(db::columnNames(dm.connection(), QStringLiteral("orderlist")).size(), columns.size());
    dm.connection().exec(QStringLiteral("insert into orderlist(order_id) values('1')"));
    EXPECT_EQ(dm.connection().scalar(QStringLiteral("select weixin from orderlist")).toDouble(), 0.0);
}

// Two SingleInstance objects share one folder, and the second cannot acquire while the first holds
// the lock. In a second folder, a lock file naming a process that has ended does not stop acquire.
TEST(SingleTill, SecondInstanceIsRefusedAndAStaleLockIsNot) {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    ASSERT_TRUE(first.acquire());
    SingleInstance second(dir.path());
    EXPECT_FALSE(second.acquire());

    // A lock left by a till that died: its process no longer exists.
    QTemporaryDir other;
    // A short-lived process supplies an id known to be gone: it is started, its id is taken, then
    // it is killed and waited for.
    QProcess gone;
    gone.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    gone.kill();
    gone.waitForFinished();
    // The lock file as a till writes it, with the process id of the dead one.
    QByteArray contents;
    {
        // A real QLockFile writes a probe file, and its contents are read back, so the fake lock
        // has the same layout as one the till writes.
        QLockFile probe(QDir(other.path()).filePath(QStringLiteral("probe.lock")));
        ASSERT_TRUE(probe.tryLock(0));
        QFile written(QDir(other.path()).filePath(QStringLiteral("probe.lock")));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        contents = written.readAll();
    }
    // The first line of a QLockFile is the owner's process id. Swapping in the dead id and keeping
    // the remaining lines makes the lock look left behind by that process.
    contents = QByteArray::number(deadPid) + contents.mid(contents.indexOf('\n'));
    QFile stale(QDir(other.path()).filePath(QStringLiteral("OnlyOneTB.lock")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(contents);
    stale.close();
    SingleInstance next(other.path());
    EXPECT_TRUE(next.acquire());
}

// The settings file is written with keys in mixed letter case. The till reads every one of them
// and places the window. On close it writes the new geometry back under the same five keys, adding
// none.
TEST(TillWindow, PlacementRoundTripsWithKeysInAnyLetterCase) {
    test::TillFixture till;
    {
        QFile ini(TillSettings::filePath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[CASH]\nWIDTH=1000\nheight=720\nTOP1=15\nleft1=25\nMaximized=0\n");
    }
    till.loginWith(QStringLiteral("888"));
    ASSERT_TRUE(till.start());
    EXPECT_EQ(till.form->settings().width, 1000);
    EXPECT_EQ(till.form->settings().height, 720);
    EXPECT_EQ(till.form->settings().left1, 25);
    EXPECT_EQ(till.form->settings().top1, 15);
    // As saved, within a screen narrower than the window.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window narrows to a smaller screen, and left1 is pulled in so the right edge stays on
    // screen. With a 1920-wide area at x 0, the expected rectangle is (25, 15, 1000, 720).
    const int width = std::min(1000, screen.width());
    EXPECT_EQ(till.form->geometry(), QRect(std::min(25, screen.x() + screen.width() - width), 15, width, 720));
    till.form->setGeometry(40, 30, 960, 690);
    // canexit makes close end the till instead of hiding it behind the icon.
    till.form->canexit = true;
    till.form->close();
    // Read back with lower-case section and key names, so these IniFile lookups ignore letter
    // case.
    IniFile ini(TillSettings::filePath());
    EXPECT_EQ(ini.readInteger(QStringLiteral("cash"), QStringLiteral("width"), 0), 960);
    EXPECT_EQ(ini.readInteger(QStringLiteral("cash"), QStringLiteral("height"), 0), 690);
    EXPECT_EQ(ini.readInteger(QStringLiteral("cash"), QStringLiteral("top1"), 0), 30);
    EXPECT_EQ(ini.readInteger(QStringLiteral("cash"), QStringLiteral("left1"), 0), 40);
    EXPECT_FALSE(ini.readBool(QStringLiteral("cash"), QStringLiteral("maximized"), true));
    // The file keeps its own spelling of the keys and has no second copy of them.
    EXPECT_EQ(ini.keys(QStringLiteral("cash")).size(), 5);
}

// With no settings file, the size is 990 by 700 bounded to the screen and centred in the available
// area. A 1920x1040 area at the origin gives a top-left of (465, 170). The fresh sale starts with
// serial eleven zeros and a zero total; sales entry is enabled while card payment and print are
// not. A qrcode folder is made in the shop folder.
TEST(TillWindow, WithoutASettingsFileTheWindowIsCentredAtItsDefaultSize) {
    test::TillFixture till;
    till.loginWith(QStringLiteral("888"));
    ASSERT_TRUE(till.start());
    // 990 x 700, or what of it a smaller screen has room for.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = QSize(990, 700).boundedTo(screen.size());
    EXPECT_EQ(till.form->size(), size);
    EXPECT_EQ(till.form->geometry().topLeft(),
              screen.topLeft() + QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));
    EXPECT_EQ(till.form->OrderSerial, QStringLiteral("00000000000"));
    EXPECT_EQ(till.form->liushuiLbl->text(), QStringLiteral("小票流水号：00000000000"));
    EXPECT_EQ(till.form->totalMoneyLbl->text(), QStringLiteral("共:￥0.00"));
    EXPECT_TRUE(till.form->salesEdit->isEnabled());
    EXPECT_FALSE(till.form->kafuEdit->isEnabled());
    EXPECT_FALSE(till.form->printBtn->isEnabled());
    EXPECT_TRUE(QFileInfo(till.shop.path(QStringLiteral("qrcode"))).isDir());
}

// With the default icon setting, close returns false, hides the window and shows the floating top
// form. Only after canexit is set does close return true.
TEST(TillWindow, ClosingWithTheIconSettingHidesInsteadOfEnding) {
    test::TillFixture till;
    till.loginWith(QStringLiteral("888"));
    ASSERT_TRUE(till.start());
    till.form->show();
    EXPECT_FALSE(till.form->close()); // showIco is on by default
    // Hidden behind the floating icon, whose menu can end the till.
    EXPECT_FALSE(till.form->isVisible());
    ASSERT_NE(till.form->topForm(), nullptr);
    EXPECT_TRUE(till.form->topForm()->isVisible());
    till.form->canexit = true;
    EXPECT_TRUE(till.form->close());
}

// statusTimerTimer is called directly instead of waiting on the timer. The first message gives way
// to the month, day and time of the fixed clock, while the stock message stays as it is.
TEST(TillWindow, StatusTimerReplacesFinishedMessagesWithTheTime) {
    test::TillFixture till;
    till.loginWith(QStringLiteral("888"));
    ASSERT_TRUE(till.start());
    Clock::setFixed(QDateTime(QDate(2026, 3, 8), QTime(14, 5)).toUTC());
    till.form->status1->setText(QStringLiteral("处理完毕，等待下一位顾客"));
    till.form->statusTimerTimer();
    EXPECT_EQ(till.form->status1->text(), QStringLiteral("03月08日 14:05"));
    till.form->status1->setText(QStringLiteral("商品6921168509256库存:240"));
    till.form->statusTimerTimer();
    EXPECT_EQ(till.form->status1->text(), QStringLiteral("商品6921168509256库存:240"));
}

// Each case sets needpsw (-1 on, 0 off) and a stored password written through ShowStr, queues one
// input answer (nullopt for cancel), then checks the result and the messages. When off, it opens
// without asking. When on with nothing stored, even an empty answer opens. The right password
// opens; a wrong one is refused with a message; a cancel is refused silently.
TEST(TillWindow, ViewPassword) {
    struct Case {
        bool needpsw;
        QString stored;
        std::optional<QString> typed;
        bool opens;
        QStringList messages;
    } cases[] = {{false, QString(), std::nullopt, true, {}},
                 {true, QString(), QString(), true, {}},
                 {true, QStringLiteral("1234"), QStringLiteral("1234"), true, {}},
                 {true, QStringLiteral("1234"), QStringLiteral("123"), false, {QStringLiteral("密码错误！")}},
                 {true, QStringLiteral("1234"), std::nullopt, false, {}}};
    for (const Case& c : cases) {
        test::TillFixture till;
        till.dm->connection().exec(
            QStringLiteral("update setting set needpsw=:n,viewpsw=:p"),
            {{QStringLiteral("n"), c.needpsw ? -1 : 0}, {QStringLiteral("p"), db::ShowStr(c.stored)}});
        till.loginWith(QStringLiteral("888"));
        ASSERT_TRUE(till.start());
        // Drops what start recorded so only this call's texts and input titles are compared.
        till.seam.clear();
        till.seam.inputs.push_back(c.typed);
        EXPECT_EQ(till.form->askViewPassword(), c.opens);
        EXPECT_EQ(till.seam.texts(), c.messages);
        if (c.needpsw) { // asked as the tool bar asks it (the F4 key's box has one blank more)
            EXPECT_EQ(till.seam.inputTitles, QStringList{QStringLiteral("请输入查看密码  ")});
        }
    }
}

// The file mixes CRLF and LF line ends; fujiastr holds each line followed by a single LF.
TEST(TillWindow, ExtraReceiptTextIsReadLineByLine) {
    test::TillFixture till;
    QFile extra(till.shop.path(QStringLiteral("小票自定义.txt")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write("地址：幸福路8号\r\n电话：12345\n");
    extra.close();
    till.loginWith(QStringLiteral("888"));
    ASSERT_TRUE(till.start());
    EXPECT_EQ(till.form->fujiastr, QStringLiteral("地址：幸福路8号\n电话：12345\n"));
}
