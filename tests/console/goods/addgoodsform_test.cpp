/*
 * Drives the goods entry window (TaddGoodsForm) the way a shop user does, with keys and mouse
 * clicks, and then checks the messages it shows and the rows it writes. The GoodsEntry fixture
 * fixes the clock, so the stored entry date can be predicted. enter queues a driver in the console
 * seam and then opens the window from the ribbon, so the driver runs inside the modal window. Each
 * test first sets up data (categories, goods, services), then logs in with startAs, then calls
 * enter. Messages shown by the window are collected by the seam and read back through texts().
 */
#include "console/goods/addgoodsform.h"
#include "console/goods/formhelpers.h"
#include "console/goods/goodspage.h"
#include "console/grid/datagrid.h"
#include "platform/clock.h"
#include "support/goodsconsole.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;
using test::retype;
using test::tabOut;

namespace {

// Each test gets a fresh GoodsConsole, so data and seam records never carry over between tests.
class GoodsEntry : public ::testing::Test {
protected:
    // With the clock fixed at 2026-12-12 03:00 UTC, the in_date the form stores must read
    // "2026-12-12".
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(3, 0), Qt::UTC)); }
    // Opens "商品录入" from the ribbon and lets `drive` work in it.
    void enter(const std::function<void(TaddGoodsForm&)>& drive) {
        // The driver has to be queued before the ribbon click so that it is waiting when the
        // window opens modally.
        g.console.seam.modals.push_back(test::driving<TaddGoodsForm>(drive));
        g.clickRibbon(QStringLiteral("商品录入"));
        // value(0) gives an empty string if no modal window was opened, so the assertion fails
        // instead of indexing out of range.
        ASSERT_EQ(g.console.seam.modalTitles.value(0), QStringLiteral("商品录入"));
    }
    QStringList texts() const { return g.console.seam.texts(); }

    test::GoodsConsole g;
};

// The quote in the category name and the quote and percent sign in the barcode show that these
// values reach the database as data and not as SQL text. Every category gets add_rate 3, and the
// good must take that rate once its category is chosen.
TEST_F(GoodsEntry, EntersANewGoodAndClearsForTheNextKeepingCategoryAndRemark) {
    g.category(QStringLiteral("乳'品"), 0);
    g.console.shop.db().exec(QStringLiteral("update g_class set add_rate=3"));
    // Level 2 sees and edits the cost; compare startAs(1) in the partial-user test below.
    g.startAs(2);
    enter([&](TaddGoodsForm& w) {
        EXPECT_EQ(QApplication::focusWidget(), w.barcodeEdit);
        test::typeText(w.barcodeEdit, QStringLiteral("690'1%"));
        QTest::keyClick(w.barcodeEdit, Qt::Key_Return); // Enter moves on, the check finds nothing
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), w.nameEdit);
        test::typeText(w.nameEdit, QStringLiteral("鲜奶"));
        w.classBox->setFocus();
        // Key_Down on an empty category box picks the first category, and the form copies that
        // category's ratio (3) into the good.
        QTest::keyClick(w.classBox, Qt::Key_Down); // the first category: its ratio is offered
        retype(w.costEdit, QStringLiteral("3.5"));
        retype(w.priceEdit, QStringLiteral("6"));
        retype(w.price2Edit, QStringLiteral("5.5"));
        retype(w.amountEdit, QStringLiteral("24"));
        retype(w.remarkEdit, QStringLiteral("冷藏"));
        w.specialChk->setFocus();
        // Space on the focused check box ticks it, so the good is stored as special.
        QTest::keyClick(w.specialChk, Qt::Key_Space);
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        // After a save the window is ready for the next good: barcode and quantity are cleared,
        // category and remark stay, and focus returns to the barcode.
        EXPECT_TRUE(w.barcodeEdit->text().isEmpty());
        EXPECT_TRUE(w.amountEdit->text().isEmpty());
        EXPECT_EQ(w.classBox->category(), QStringLiteral("乳'品"));
        EXPECT_EQ(w.remarkEdit->text(), QStringLiteral("冷藏"));
        EXPECT_EQ(QApplication::focusWidget(), w.barcodeEdit);
        QTest::keyClick(w.barcodeEdit, Qt::Key_Escape);
    });
    // Exactly one message is shown in the whole session, the stock-in notice quoting the barcode
    // and the name.
    EXPECT_EQ(texts().join(u'|'), QStringLiteral("条码为：690'1%名称为\"鲜奶\"的商品已入库。"));
    const auto item = g.catalog().findByBarcode(QStringLiteral("690'1%"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->class_name, QStringLiteral("乳'品"));
    EXPECT_DOUBLE_EQ(item->addup_rate, 3);
    EXPECT_DOUBLE_EQ(item->costprice, 3.5);
    EXPECT_DOUBLE_EQ(item->price, 6);
    EXPECT_DOUBLE_EQ(item->price2, 5.5);
    EXPECT_DOUBLE_EQ(item->amount, 24);
    EXPECT_TRUE(item->special);
    EXPECT_EQ(g.column(item->goods_id, QStringLiteral("in_date")).toString(), QStringLiteral("2026-12-12"));
}

// The known barcode R1 has stock 30 and cost 10, and it is hidden. Typing R1 turns the window into
// a restock of that row. With averaging ticked, cost 12 for 10 more gives (10×30 + 12×10) / 40 =
// 10.5. Stock becomes 30 + 10 = 40 and the good is unhidden.
TEST_F(GoodsEntry, RestockingAKnownBarcodeAveragesTheCostAndBringsAHiddenGoodBack) {
    const qint64 a = g.good(QStringLiteral("R1"), 30, {}, 10, 15);
    g.console.shop.db().exec(QStringLiteral("update goods set hide=-1"));
    g.startAs(2);
    enter([&](TaddGoodsForm& w) {
        test::typeText(w.barcodeEdit, QStringLiteral("R1"));
        tabOut(w.barcodeEdit);
        EXPECT_EQ(texts().join(u'|'), QStringLiteral("此编号已存在，可能此商品已经录入，是否进行补货操作？"));
        EXPECT_EQ(w.restockId(), a);
        EXPECT_EQ(w.nameEdit->text(), QStringLiteral("品R1"));
        EXPECT_EQ(w.stockLbl->text(), QStringLiteral("库存:30"));
        EXPECT_EQ(w.costEdit->text(), QStringLiteral("10"));
        EXPECT_EQ(QApplication::focusWidget(), w.costEdit);
        // The loaded cost is selected when focus lands on it, so typing replaces it rather than
        // appending to it.
        test::typeText(w.costEdit, QStringLiteral("12")); // replaces the selected cost
        w.averageChk->setFocus();
        QTest::keyClick(w.averageChk, Qt::Key_Space);
        retype(w.amountEdit, QStringLiteral("10"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    });
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("costprice")).toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("amount")).toDouble(), 40);
    EXPECT_EQ(g.column(a, QStringLiteral("hide")).toInt(), 0);
    // One row in goods proves the restock updated R1 instead of inserting a second good.
    EXPECT_EQ(g.console.shop.db().scalar(QStringLiteral("select count(*) from goods")).toInt(), 1);
}

TEST_F(GoodsEntry, APartialUserRestocksWithoutSeeingOrChangingTheCost) {
    const qint64 a = g.good(QStringLiteral("P1"), 4, {}, 8.25);
    g.startAs(1);
    enter([&](TaddGoodsForm& w) {
        test::typeText(w.barcodeEdit, QStringLiteral("P1"));
        tabOut(w.barcodeEdit);
        EXPECT_TRUE(w.costEdit->text().isEmpty());
        EXPECT_FALSE(w.averageChk->isEnabled());
        EXPECT_FALSE(w.averageChk->isChecked());
        retype(w.amountEdit, QStringLiteral("6"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    });
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("costprice")).toDouble(), 8.25);
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("amount")).toDouble(), 10);
}

// The answer false declines the restock question. The barcode is then cleared and no restock
// target is kept. A barcode that belongs to a service is refused when the field is left, and again
// on save.
TEST_F(GoodsEntry, AnsweringNoStartsANewGoodAndAServiceCodeIsRefused) {
    g.good(QStringLiteral("N1"), 4);
    g.service(QStringLiteral("SV"));
    g.startAs(2);
    enter([&](TaddGoodsForm& w) {
        // The seam answers the window's question with these queued replies, so this one must be
        // set before the barcode is left.
        g.console.seam.answers = {false};
        test::typeText(w.barcodeEdit, QStringLiteral("N1"));
        tabOut(w.barcodeEdit);
        EXPECT_TRUE(w.barcodeEdit->text().isEmpty());
        EXPECT_EQ(w.restockId(), 0);
        EXPECT_EQ(QApplication::focusWidget(), w.barcodeEdit);
        test::typeText(w.barcodeEdit, QStringLiteral("SV"));
        tabOut(w.barcodeEdit);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("此编号与服务编号重复，请返回修改"));
        EXPECT_EQ(QApplication::focusWidget(), w.barcodeEdit);
        // The refused code is left selected so that the next typing replaces it.
        EXPECT_EQ(w.barcodeEdit->selectedText(), QStringLiteral("SV"));
        // Saving it anyway is refused the same way, and nothing is written.
        retype(w.amountEdit, QStringLiteral("1"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("此编号与服务编号重复，请返回修改"));
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    });
    // Two rows (N1 and the service SV) show that neither the declined restock nor the refused save
    // wrote anything.
    EXPECT_EQ(g.console.shop.db().scalar(QStringLiteral("select count(*) from goods")).toInt(), 2);
}

// Leaving an empty quantity shows the notice once and keeps focus there. A save with the quantity
// still empty shows it again, which makes two messages. Escape then closes the window without a
// third message and without writing a row.
TEST_F(GoodsEntry, AnEmptyQuantityIsNoticedOnceAndCancelOrEscapeStillClose) {
    g.startAs(2);
    enter([&](TaddGoodsForm& w) {
        w.amountEdit->setFocus();
        tabOut(w.amountEdit);
        EXPECT_EQ(texts().join(u'|'), QStringLiteral("未填写入库数量，请返回"));
        EXPECT_EQ(QApplication::focusWidget(), w.amountEdit);
        test::typeText(w.barcodeEdit, QStringLiteral("Q1"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_EQ(texts().size(), 2);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("未填写入库数量，请返回"));
        w.amountEdit->setFocus();
        QTest::keyClick(w.amountEdit, Qt::Key_Escape);
        // Processing events lets the close triggered by Escape take effect before visibility is
        // checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(texts().size(), 2);
    EXPECT_EQ(g.console.shop.db().scalar(QStringLiteral("select count(*) from goods")).toInt(), 0);
}

// Typed keys are filtered one by one: "1a2.5-x.3" keeps its digits and only the first point,
// giving "12.53". Pasted text is taken whole or not at all: "12abc" leaves the field empty, while
// "12.5" goes in.
TEST_F(GoodsEntry, NumberFieldsTakeOnlyDigitsAndAPointTypedOrPasted) {
    g.startAs(2);
    enter([&](TaddGoodsForm& w) {
        retype(w.priceEdit, QStringLiteral("1a2.5-x.3"));
        EXPECT_EQ(w.priceEdit->text(), QStringLiteral("12.53"));
        w.amountEdit->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("12abc"));
        QTest::keyClick(w.amountEdit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(w.amountEdit->text().isEmpty());
        QApplication::clipboard()->setText(QStringLiteral("12.5"));
        QTest::keyClick(w.amountEdit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(w.amountEdit->text(), QStringLiteral("12.5"));
        // Ratio 2.5 earns no points in this window.
        test::typeText(w.barcodeEdit, QStringLiteral("W1"));
        retype(w.rateEdit, QStringLiteral("2.5"));
        // The typed ratio 2.5 is not a whole number, so the stored addup_rate is 0 (see wholeRatio
        // in the catalogue tests).
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    });
    const auto item = g.catalog().findByBarcode(QStringLiteral("W1"));
    ASSERT_TRUE(item);
    EXPECT_DOUBLE_EQ(item->addup_rate, 0);
    EXPECT_DOUBLE_EQ(item->amount, 12.5);
}

// A trigger aborts every insert into goods. The save must then show a message starting with 入库错误
// that carries the database's own text, and it must leave every field as typed so the user can
// retry.
TEST_F(GoodsEntry, AFailedSaveSaysSoAndKeepsEverythingTyped) {
    g.console.shop.db().execScript(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON goods BEGIN SELECT RAISE(ABORT,'disk says no'); END"));
    g.startAs(2);
    enter([&](TaddGoodsForm& w) {
        test::typeText(w.barcodeEdit, QStringLiteral("F1"));
        test::typeText(w.nameEdit, QStringLiteral("面包"));
        retype(w.amountEdit, QStringLiteral("3"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_TRUE(g.console.seam.lastText().startsWith(QStringLiteral("入库错误")));
        EXPECT_TRUE(g.console.seam.lastText().contains(QStringLiteral("disk says no")));
        EXPECT_EQ(w.barcodeEdit->text(), QStringLiteral("F1"));
        EXPECT_EQ(w.nameEdit->text(), QStringLiteral("面包"));
        EXPECT_EQ(w.amountEdit->text(), QStringLiteral("3"));
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    });
}

// The goods page's grid must list the new good both while the entry window is still open, right
// after the save, and after the window closes.
TEST_F(GoodsEntry, TheGoodsPageShowsWhatWasEntered) {
    g.good(QStringLiteral("A1"), 9);
    g.startAs(2);
    g.clickRibbon(QStringLiteral("商品浏览"));
    Goodsbrwsheet* page = g.console.form->Goodsbrwsheet_;
    g.console.seam.modals.push_back(test::driving<TaddGoodsForm>([&](TaddGoodsForm& w) {
        test::typeText(w.barcodeEdit, QStringLiteral("A2"));
        retype(w.amountEdit, QStringLiteral("1"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_EQ(test::shownCodes(*page->goods1dbGrid), QStringLiteral("A1,A2"));
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    }));
    QTest::mouseClick(page->addBtn, Qt::LeftButton);
    EXPECT_EQ(test::shownCodes(*page->goods1dbGrid), QStringLiteral("A1,A2"));
}

} // namespace
