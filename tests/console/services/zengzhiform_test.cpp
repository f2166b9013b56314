// The value-added services window as the owner uses it: opened from the ribbon, switches
// clicked, analyses shown and saved.
#include "console/grid/datagrid.h"
#include "console/grid/gridmodel.h"
#include "console/services/analysispage.h"
#include "console/services/chartpanel.h"
#include "console/services/serviceswindow.h"
#include "console/services/zengzhiform.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "support/consolefixture.h"
#include "support/shopfixture.h"
#include "support/xlsxreader.h"

#include <QBarCategoryAxis>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

using namespace Qt::Literals::StringLiterals;
using test::ServicesWindow;

// Rows holding -1 count as on. So 微信订单 (second box) and 云备份 (fifth box) are ticked, while 微信支付
// (fourth box), stored as 1, stays clear, and switches with no row start clear.
TEST_F(ServicesWindow, OpensModalInItsPlaceOnTheSwitchesWithTheStoredStates) {
    console.shop.db().exec(QStringLiteral("insert into services(sername,isuse) values('微信订单',-1),('微信支付',1),"
                                          "('云备份',-1)"));
    openWindow([&](Tzengzhifrm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("增值服务"));
        // The window's place is worked out from the size of the console's main form, not from the
        // window's own size or the screen.
        EXPECT_EQ(form.geometry(), zengzhiPlacement(console.form->size()));
        EXPECT_EQ(form.PageControl1->currentWidget(), form.zengzhiSheet);
        EXPECT_TRUE(form.findChildren<QTabBar*>().size() == 1); // the analyses' own tabs only
        QList<bool> ticked;
        for (QCheckBox* box : form.switchBoxes)
            ticked.append(box->isChecked());
        // A row holding 1 is not "on".
        EXPECT_EQ(ticked, QList<bool>({false, true, false, false, true}));
    });
    // Worked number for a 1280×800 main form. x is -10 + 640 - 540 = 90, where 640 is half the
    // form's width and 540 is half the window's 1080 width. y is a fixed 160, and the size is
    // 1080×610.
    EXPECT_EQ(zengzhiPlacement(QSize(1280, 800)), QRect(-10 + 640 - 540, 160, 1080, 610));
}

TEST_F(ServicesWindow, AClickStoresTheSwitchAtOnceInOneRow) {
    openWindow([&](Tzengzhifrm& form) {
        QCheckBox* pay = form.switchBoxes[3];
        // The click lands 5 pixels in from the left edge, halfway down, so it hits the box's
        // indicator and toggles it.
        QTest::mouseClick(pay, Qt::LeftButton, {}, QPoint(5, pay->height() / 2));
        // The stored value is checked only after the event loop settles, because the write may
        // finish after the click returns.
        waitIdle(form);
        EXPECT_EQ(isuse(QStringLiteral("微信支付")).toInt(), -1);
        // Switching on also stores the binding page address built from the fixture's site.
        EXPECT_EQ(
            console.shop.db().scalar(QStringLiteral("select url from services where sername='微信支付'")).toString(),
            QStringLiteral("https://www.shop.invalid/info/wx_bind.html"));
        QTest::mouseClick(pay, Qt::LeftButton, {}, QPoint(5, pay->height() / 2));
        waitIdle(form);
        EXPECT_FALSE(pay->isChecked());
        EXPECT_EQ(isuse(QStringLiteral("微信支付")).toInt(), 0);
        // The second click rewrote the same row with 0 rather than adding a row, so the table
        // still holds exactly one row.
        EXPECT_EQ(console.shop.db().scalar(QStringLiteral("select count(*) from services")).toInt(), 1);
    });
    // No message text of any kind was recorded while switching.
    EXPECT_TRUE(console.seam.texts().isEmpty()) << console.seam.texts().join(u'|').toStdString();
}

// About 11 s: the write waits out the engine's ten seconds for the other program's lock, as it
// does for the owner, before the message.
TEST_F(ServicesWindow, ASwitchThatCannotBeWrittenGoesBackWithTheEnginesMessage) {
    // Another program holds the write lock past the busy time-out.
    auto other = db::Connection::open(console.shop.path(QStringLiteral("dat.db")), db::databasePassword());
    openWindow([&](Tzengzhifrm& form) {
        // BEGIN IMMEDIATE on the second connection takes the write lock before the click, so the
        // window's write has to wait for it.
        other->execScript(QStringLiteral("BEGIN IMMEDIATE"));
        QCheckBox* backup = form.switchBoxes[4];
        QTest::mouseClick(backup, Qt::LeftButton, {}, QPoint(5, backup->height() / 2));
        // While its write is pending, the box is disabled, so it cannot be clicked again.
        EXPECT_FALSE(backup->isEnabled());
        waitIdle(form);
        // The lock is released only after the wait has run out. The failed write therefore stays
        // failed, and the box goes back unticked and enabled.
        other->execScript(QStringLiteral("ROLLBACK"));
        EXPECT_FALSE(backup->isChecked());
        EXPECT_TRUE(backup->isEnabled());
    });
    ASSERT_EQ(console.seam.messages.size(), 1);
    EXPECT_EQ(console.seam.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(console.seam.messages[0].text.contains(u"locked"_s)) << console.seam.messages[0].text.toStdString();
    // No row for 云备份 exists afterwards, so nothing was half-stored.
    EXPECT_FALSE(isuse(QStringLiteral("云备份")).isValid());
}

TEST_F(ServicesWindow, AnalysesRunWhenShownAndTheGridHoldsWhatTheChartDraws) {
    openWindow([&](Tzengzhifrm& form) {
        QTest::mouseClick(form.yejiBtn, Qt::LeftButton);
        AnalysisPage* page = form.analysisSheet;
        EXPECT_EQ(form.PageControl1->currentWidget(), page);
        // Opening the analyses starts on the first inner tab, and the quantity analysis runs on
        // showing without any button press.
        EXPECT_EQ(page->PageControl2->currentIndex(), 0);
        waitIdle(form);
        // The default range runs from the first of the month to the fixture's current date.
        EXPECT_EQ(page->fromDate->date(), QDate(2026, 3, 1));
        EXPECT_EQ(page->toDate->date(), QDate(2026, 3, 10));
        ChartPanel* quantity = page->panels[AnalysisPage::Quantity];
        EXPECT_EQ(quantity->chart()->title(), QStringLiteral("销售量分析"));
        // Grid rows are joined as "name|value". Here 3 items of 测试毛巾 were sold, and 其他 is listed
        // with 0.
        EXPECT_EQ(gridRows(quantity->grid()), QStringList({u"测试毛巾|3"_s, u"其他|0"_s}));
        auto* axis = qobject_cast<QBarCategoryAxis*>(quantity->chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->categories(), QStringList({u"测试毛巾"_s, u"其他"_s}));

        // The amount toggle, then the one already down again: both run.
        QAbstractButton* money = page->toggles[AnalysisPage::Quantity]->button(1);
        QTest::mouseClick(money, Qt::LeftButton);
        waitIdle(form);
        EXPECT_EQ(quantity->shown().valueTitle, QStringLiteral("销售金额"));
        EXPECT_EQ(gridRows(quantity->grid()), QStringList({u"测试毛巾|12"_s, u"其他|0"_s}));
        // Every sale line's subtotal is changed behind the window. Re-clicking the already-checked
        // amount toggle must run the query again, so the grid shows 20 instead of 12.
        console.shop.db().exec(QStringLiteral("update order_detail set subtotal=20"));
        QTest::mouseClick(money, Qt::LeftButton);
        waitIdle(form);
        EXPECT_TRUE(money->isChecked());
        EXPECT_EQ(gridRows(quantity->grid()), QStringList({u"测试毛巾|20"_s, u"其他|0"_s}));

        // Another tab runs its default on showing: 7 days, today last.
        QTest::mouseClick(page->PageControl2->tabBar(), Qt::LeftButton, {},
                          page->PageControl2->tabBar()->tabRect(AnalysisPage::Days).center());
        waitIdle(form);
        ChartPanel* days = page->panels[AnalysisPage::Days];
        // Seven days ending on 03-10 start at 03-04. Index 5 is then 03-09, the day of the sale,
        // whose subtotal is now 20.
        EXPECT_EQ(days->shown().labels.first(), QStringLiteral("03-04"));
        EXPECT_EQ(gridRows(days->grid()).value(5), QStringLiteral("03-09|20"));

        // "<<返回" goes back to the switches.
        QTest::mouseClick(page->backBtn, Qt::LeftButton);
        // The back button switches the outer stack directly, without waiting for the event loop.
        EXPECT_EQ(form.PageControl1->currentWidget(), form.zengzhiSheet);
    });
}

TEST_F(ServicesWindow, AnUnknownBarcodeIsNamedClearedAndEmptiesTheChart) {
    // The second code carries quotes and an always-true clause. It must match no item, just like
    // the plain unknown code.
    const QString codes[] = {QStringLiteral("NOPE"), QStringLiteral("T1' or '1'='1")};
    openWindow([&](Tzengzhifrm& form) {
        QTest::mouseClick(form.yejiBtn, Qt::LeftButton);
        AnalysisPage* page = form.analysisSheet;
        page->PageControl2->setCurrentIndex(AnalysisPage::Weeks);
        ChartPanel* weeks = page->panels[AnalysisPage::Weeks];
        QLineEdit* edit = page->barcodeEdit[AnalysisPage::Weeks];
        for (const QString& code : codes) {
            SCOPED_TRACE(code.toStdString());
            console.seam.clear();
            // Each round first shows the unfiltered four-week chart, so that emptying it
            // afterwards is observable.
            QTest::mouseClick(page->toggles[AnalysisPage::Weeks]->button(0), Qt::LeftButton);
            waitIdle(form);
            ASSERT_EQ(weeks->shown().labels.size(), 4);
            edit->setFocus();
            // The code is typed with two leading spaces, so a failed lookup is not caused by the
            // spaces.
            test::typeText(edit, QStringLiteral("  ") + code);
            QTest::mouseClick(page->toggles[AnalysisPage::Weeks]->button(1), Qt::LeftButton);
            waitIdle(form);
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_TRUE(weeks->shown().labels.isEmpty());
            EXPECT_EQ(weeks->grid()->model().rowCount(), 0);
            EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("未找到该商品,请重新输入!")});
        }
        // A known barcode, typed with spaces around it, limits the chart to its item.
        test::typeText(edit, QStringLiteral(" T1 "));
        QTest::mouseClick(page->toggles[AnalysisPage::Weeks]->button(0), Qt::LeftButton);
        waitIdle(form);
        // With the chart limited to T1, the fourth week holds 12.
        EXPECT_EQ(weeks->shown().series.value(0).values.value(3), 12.0);
    });
}

TEST_F(ServicesWindow, ChartsAndGridsAreSavedAsPngPdfAndWorkbook) {
    QTemporaryDir out;
    openWindow([&](Tzengzhifrm& form) {
        QTest::mouseClick(form.yejiBtn, Qt::LeftButton);
        waitIdle(form);
        ChartPanel* quantity = form.analysisSheet->panels[AnalysisPage::Quantity];
        // The recording seam hands out these paths in order, one per save or export: PNG, PDF,
        // workbook, then a PNG in a directory that does not exist.
        console.seam.files = {out.filePath(u"q.png"_s), out.filePath(u"q.pdf"_s), out.filePath(u"q.xlsx"_s),
                              out.filePath(u"missing/dir/q.png"_s)};
        QTest::mouseClick(quantity->saveBtn, Qt::LeftButton);
        QTest::mouseClick(quantity->saveBtn, Qt::LeftButton);
        QTest::mouseClick(quantity->exportBtn, Qt::LeftButton);
        QTest::mouseClick(quantity->saveBtn, Qt::LeftButton);
        const QImage png(out.filePath(u"q.png"_s));
        // The PNG is rendered at twice the chart view's on-screen size.
        EXPECT_EQ(png.size(), quantity->chartView()->size() * 2);
    });
    // The PDF's text layer is read back with pdftotext, to show the chart's title and item name
    // are real text.
    test::ProcessResult text = test::runProgram(u"pdftotext"_s, {out.filePath(u"q.pdf"_s), u"-"_s});
    // The CJK font maps some characters to their radicals' code points; NFKC folds them back.
    text.out = text.out.normalized(QString::NormalizationForm_KC);
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_TRUE(text.out.contains(QStringLiteral("销售量分析"))) << text.out.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("测试毛巾"))) << text.out.toStdString();
    const QStringList texts = console.seam.texts();
    ASSERT_EQ(texts.size(), 4);
    // Only the fourth save, into the missing directory, reports that the file cannot be written.
    EXPECT_EQ(texts[3].contains(QStringLiteral("无法写入文件")), true) << texts[3].toStdString();
    // A failed save leaves no temporary file such as q.png.something behind in the output folder.
    EXPECT_FALSE(QDir(out.path()).entryList(QDir::Files).join(u',').contains(u".png."_s)); // nothing half-written
}

TEST_F(ServicesWindow, PasswordPanelTogglesFocusesTheFirstFieldAndForgetsWhatWasTyped) {
    openWindow([&](Tzengzhifrm& form) {
        EXPECT_FALSE(form.pswPanel->isVisible());
        QTest::mouseClick(form.pswBtn, Qt::LeftButton);
        EXPECT_TRUE(form.pswPanel->isVisible());
        // Opening the panel puts focus on the first field right away, and that field hides what is
        // typed.
        EXPECT_TRUE(form.pswEdit1->hasFocus());
        EXPECT_EQ(form.pswEdit1->echoMode(), QLineEdit::Password);
        test::typeText(form.pswEdit1, QStringLiteral("abc"));
        QTest::mouseClick(form.pswCloseBtn, Qt::LeftButton);
        EXPECT_FALSE(form.pswPanel->isVisible());
        // Closing the panel clears what was typed into it.
        EXPECT_TRUE(form.pswEdit1->text().isEmpty());
        QTest::mouseClick(form.pswBtn, Qt::LeftButton);
        QTest::mouseClick(form.pswBtn, Qt::LeftButton);
        // A second press on the panel button closes it again, so the button toggles the panel.
        EXPECT_FALSE(form.pswPanel->isVisible());
    });
}

} // namespace
