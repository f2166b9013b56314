// The page "店铺体检" as the owner uses it: each press runs the check-up from the top with the
// bar moving, every panel shows what its step found, "查看" lists what was counted, "一键优化"
// keeps only today's copy, and leaving or closing the window stops a run without harm.
#include "console/grid/datagrid.h"
#include "console/grid/gridmodel.h"
#include "console/services/analysispage.h"
#include "console/services/checkuppage.h"
#include "console/services/checkupsteps.h"
#include "console/services/serviceswindow.h"
#include "db/backupfiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

using namespace Qt::Literals::StringLiterals;

// Adds to the one-sale shop of ServicesWindow the place the check-up reads and a way to press the
// page's button and collect the bar's values. Expected texts come from test::runCheckup on the
// same database, so the tests compare the page with its own steps run directly.
class CheckupWindow : public test::ServicesWindow {
protected:
    // The day 2026-03-10 matches the clock fixed in ServicesWindow::SetUp, so the directly run
    // steps and the page count the same days and months.
    CheckupPlace place() { return {console.shop.path(u"dat.db"_s), db::backupFolder(), QDate(2026, 3, 10)}; }

    // Presses "店铺体检" and waits for the last step to be shown; the bar's values meanwhile.
    QList<int> runCheckup(Tzengzhifrm& form) {
        QList<int> progress;
        // Connected before the click so the first value, 0, is caught. It is disconnected before
        // returning because the lambda writes to a local list by reference, and a later run would
        // otherwise write into a list that no longer exists.
        const auto connection = QObject::connect(form.checkupSheet->progressBar, &QProgressBar::valueChanged,
                                                 [&](int value) { progress.append(value); });
        // The spy exists before the click, so a checkupDone emitted at once is still counted.
        QSignalSpy done(form.checkupSheet, &CheckupPage::checkupDone);
        QTest::mouseClick(form.tijianBtn, Qt::LeftButton);
        // With pauses on, a run takes at least 1650 ms, well inside this 15 s ceiling.
        EXPECT_TRUE(done.wait(15000));
        // Waits until the window's threads are idle and lets one more event-loop turn deliver what
        // they queued. Only then are the panels read.
        waitIdle(form);
        QObject::disconnect(connection);
        return progress;
    }

    // Each row becomes "first|second|third cell", the shape the list expectations are written in,
    // such as "T1|测试毛巾|7".
    static QStringList rows(DataGrid* grid) {
        QStringList all;
        for (int r = 0; r < grid->model().rowCount(); ++r)
            all.append(grid->model().displayText(r, 0) + u'|' + grid->model().displayText(r, 1) + u'|' +
                       grid->model().displayText(r, 2));
        return all;
    }
};

TEST_F(CheckupWindow, EachPressRunsTheCheckupFromTheTopWithTheBarMoving) {
    openWindow([&](Tzengzhifrm& form) {
        CheckupPage* page = form.checkupSheet;
        // Pauses only slow the run; the bar's values and the texts stay the same.
        page->setPauses(false);
        // Before any run the button is off; only the backup step's offer turns it on.
        EXPECT_FALSE(page->optimizeBtn->isEnabled());
        const QList<int> progress = runCheckup(form);
        EXPECT_EQ(form.PageControl1->currentWidget(), page);
        // The bar starts at 0 on every press and passes these exact stops up to 100.
        EXPECT_EQ(progress, QList<int>({0, 10, 25, 45, 55, 65, 75, 85, 100}));
        // Every panel shows what its step found in the shop.
        for (const auto& [text, value] : test::runCheckup(console.shop.db(), place()))
            EXPECT_EQ(page->textOf(text), value) << int(text);
        // The single seeded sale on 2026-03-09 makes one day open, starting that date.
        EXPECT_EQ(page->textOf(CheckupText::DaysCaption), u"已营业1天"_s);
        EXPECT_EQ(page->textOf(CheckupText::FirstDay), u"营业日期从2026-03-09开始"_s);
        // The first panel's heading repeats the days caption.
        EXPECT_EQ(page->panelHeads[0]->text(), u"已营业1天"_s);

        // The next press starts over and sees the new sale.
        console.shop.db().exec(u"insert into orderlist(order_id,order_date,total_money) "
                               "values('w2','2026-03-10 09:00:00',30)"_s);
        // The second press starts again from 0 instead of going on from 100.
        EXPECT_EQ(runCheckup(form), QList<int>({0, 10, 25, 45, 55, 65, 75, 85, 100}));
        // Order w2 falls on 2026-03-10, a second day; takings are 12 + 30 = 42.00.
        EXPECT_EQ(page->textOf(CheckupText::DaysCaption), u"已营业2天"_s);
        EXPECT_EQ(page->textOf(CheckupText::SalesCaption), u"累计销售额42.00。"_s);

        // A panel folds away and opens again by its caption.
        QTest::mouseClick(page->panelHeads[4], Qt::LeftButton);
        // Clicking a heading hides its body, and clicking again shows it. isVisible can report
        // this because the window is on screen.
        EXPECT_FALSE(page->panelBodies[4]->isVisible());
        QTest::mouseClick(page->panelHeads[4], Qt::LeftButton);
        EXPECT_TRUE(page->panelBodies[4]->isVisible());
    });
    // No message box came up during either run.
    EXPECT_TRUE(console.seam.texts().isEmpty()) << console.seam.texts().join(u'|').toStdString();
}

TEST_F(CheckupWindow, PausesBetweenTheStepsSoThatTheOwnerSeesItAdvance) {
    openWindow([&](Tzengzhifrm& form) {
        // Timed from before the press; only a lower bound is checked, since a slow machine only
        // adds time.
        QElapsedTimer clock;
        clock.start();
        runCheckup(form);
        // 400 + 300 + 200 + 300 + 200 + 150 + 100 ms of pauses.
        EXPECT_GE(clock.elapsed(), 1650);
    });
}

TEST_F(CheckupWindow, ViewShowsTheListsBehindTheCountsInTheirPanels) {
    // Every item sells 500 except 9001 with 7, so only the seeded towel is below 10. The order's
    // card 'k2' differs only in case from member K2 and brings 250.5.
    console.shop.db().execScript(
        u"update goods set sold=500; update goods set sold=7 where goods_id=9001;"
        "delete from member; insert into member(card_id,name) values('K1','张三'),('K2','李四');"
        "insert into orderlist(order_id,order_date,card_id,total_money) values('k2','2026-03-01','k2',250.5)"_s);
    openWindow([&](Tzengzhifrm& form) {
        CheckupPage* page = form.checkupSheet;
        page->setPauses(false);
        runCheckup(form);
        // Lists stay hidden until their "查看" is pressed.
        for (DataGrid* grid : page->listGrids)
            EXPECT_FALSE(grid->isVisible());
        // Each list is loaded off the window's thread, so every click waits for listShown.
        QSignalSpy shown(page, &CheckupPage::listShown);
        QTest::mouseClick(page->viewBtns[int(CheckupList::GoodsBelow10)], Qt::LeftButton);
        ASSERT_TRUE(shown.wait(5000));
        EXPECT_TRUE(page->listGrids[0]->isVisible());
        // Only goods_id 9001, barcode T1, has sold under 10.
        EXPECT_EQ(rows(page->listGrids[0]), QStringList({u"T1|测试毛巾|7"_s}));
        QTest::mouseClick(page->viewBtns[int(CheckupList::MembersBelow1000)], Qt::LeftButton);
        ASSERT_TRUE(shown.wait(5000));
        EXPECT_TRUE(page->listGrids[2]->isVisible());
        // Showing the members' list leaves grid 1 hidden.
        EXPECT_FALSE(page->listGrids[1]->isVisible());
        // The card typed in other letters at the till still counts as the member's.
        EXPECT_EQ(rows(page->listGrids[2]), QStringList({u"K1|张三|0.00"_s, u"K2|李四|250.50"_s}));
        // K1 with 0.00 and K2 with 250.50 are both under 1000, and only K1 is under 100.
        EXPECT_EQ(page->textOf(CheckupText::MembersBelow1000), u"2位消费金额低于1000："_s);
        EXPECT_EQ(page->textOf(CheckupText::MembersBelow100), u"其中，1位消费金额低于100："_s);
    });
}

TEST_F(CheckupWindow, OptimisingKeepsOnlyTodaysCopyOnceTheOwnerAgrees) {
    // The backup folder may not exist yet on a fresh machine.
    QDir().mkpath(db::backupFolder());
    for (const QString& name : {u"2026-03-01.nBAK"_s, u"2026-03-02.nBAK"_s}) {
        QFile file(db::backupFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(51LL * 1048576)); // sparse: no room taken
    }
    openWindow([&](Tzengzhifrm& form) {
        CheckupPage* page = form.checkupSheet;
        page->setPauses(false);
        runCheckup(form);
        // Two 51 MiB files make 102.00M, which is over the 100 MiB at which optimising is offered.
        EXPECT_EQ(page->textOf(CheckupText::BackupSize), u"备份文件夹大小102.00M。"_s);
        ASSERT_TRUE(page->optimizeBtn->isEnabled());
        // "No" leaves everything.
        console.seam.answers = {false};
        QTest::mouseClick(page->optimizeBtn, Qt::LeftButton);
        EXPECT_EQ(QDir(db::backupFolder()).entryList(QDir::Files).size(), 2);
        EXPECT_TRUE(page->optimizeBtn->isEnabled());
        // Created before the "Yes" click so a fast optimizeEnded is not missed.
        QSignalSpy ended(page, &CheckupPage::optimizeEnded);
        console.seam.answers = {true};
        QTest::mouseClick(page->optimizeBtn, Qt::LeftButton);
        ASSERT_TRUE(ended.wait(15000));
        // Only today's copy is left, named after the fixed day 2026-03-10.
        EXPECT_EQ(QDir(db::backupFolder()).entryList(QDir::Files), QStringList({u"2026-03-10.nBAK"_s}));
        EXPECT_FALSE(page->optimizeBtn->isEnabled());
        // The size text is refreshed after optimising.
        EXPECT_NE(page->textOf(CheckupText::BackupSize), u"备份文件夹大小102.00M。"_s);
    });
    // The question was asked once per press, then completion was reported once.
    EXPECT_EQ(console.seam.texts(),
              QStringList({u"将删除备份文件夹中的全部备份，只保留今天的新备份。是否继续？"_s,
                           u"将删除备份文件夹中的全部备份，只保留今天的新备份。是否继续？"_s, u"优化完成!"_s}));
}

TEST_F(CheckupWindow, GoingBackStopsARunAndNothingOfItIsShownLater) {
    openWindow([&](Tzengzhifrm& form) {
        CheckupPage* page = form.checkupSheet;
        // Pauses stay on, so after 150 ms the run is still in its early steps.
        QTest::mouseClick(form.tijianBtn, Qt::LeftButton);
        QTest::qWait(150);
        QTest::mouseClick(page->backBtn, Qt::LeftButton);
        EXPECT_EQ(form.PageControl1->currentWidget(), form.zengzhiSheet);
        // Snapshots of what was shown when leaving; nothing may change them afterwards.
        const int stoppedAt = page->progressBar->value();
        const QString days = page->textOf(CheckupText::DaysCaption);
        const QString members = page->textOf(CheckupText::MembersCaption);
        // Two seconds outlast every remaining pause, so any step still running would have updated
        // the bar or a text by now.
        QTest::qWait(2000);
        EXPECT_TRUE(page->idle());
        EXPECT_LT(stoppedAt, 100);
        EXPECT_EQ(page->progressBar->value(), stoppedAt);
        EXPECT_EQ(page->textOf(CheckupText::DaysCaption), days);
        EXPECT_EQ(page->textOf(CheckupText::MembersCaption), members);
    });
}

TEST_F(CheckupWindow, ClosingWhileTheCheckupAndAnAnalysisRunLeavesNothingBehind) {
    openWindow(
        [&](Tzengzhifrm& form) {
            // Opens the analysis page and starts its work, then goes back so the check-up can
            // start too.
            QTest::mouseClick(form.yejiBtn, Qt::LeftButton);
            QTest::mouseClick(form.analysisSheet->backBtn, Qt::LeftButton);
            QTest::mouseClick(form.tijianBtn, Qt::LeftButton);
            // Only 20 ms in, so both the analysis and the check-up are still running.
            QTest::qWait(20);
            // Escape goes to the focused widget, or to the form when nothing has focus, and closes
            // the dialog.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Escape);
            EXPECT_FALSE(form.isVisible());
        },
        false);
    // The window is gone; what its threads still had to hand back goes nowhere.
    QTest::qWait(300);
    // Results arriving after the close produce no message.
    EXPECT_TRUE(console.seam.texts().isEmpty()) << console.seam.texts().join(u'|').toStdString();
}

} // namespace
