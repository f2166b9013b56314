/*
 * Drives the console's day, month, year, stock and sales staff pages through the main form, as a
 * user would. Each test presses a ribbon button, waits until the page has no pending reads, then
 * compares grid lines, footers and labels with sums worked out from the fixture's orders. The
 * fixture fixes the clock at noon on 15 March 2015 and places orders one second before and exactly
 * at the midnights around that day, so the results show which orders the date bounds include.
 * Every action that starts a read is followed by a wait on pendingReads().
 */
#include "console/stats/daypage.h"
#include "console/stats/monthpage.h"
#include "console/stats/salesstaffpage.h"
#include "console/stats/stockpage.h"
#include "console/stats/yearpage.h"
#include "platform/clock.h"
#include "support/consolefixture.h"
#include "support/consolepages.h"
#include "support/saledata.h"
#include "support/statsdata.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// This cashier name holds a single quote. It serves as a login and as a filter value, so the pages
// must hand it to SQL as a value.
const QString kQuote = QStringLiteral("O'Brien");

// A shop without the demo's orders, its clock on 15 March 2015, with two cashiers and a day of
// sales around that date.
class StatsPages : public ::testing::Test {
protected:
    StatsPages() : console(false) {}

    void SetUp() override {
        // The clock is fixed before the console starts, so every page's default date is 15 March.
        Clock::setFixed(QDateTime(QDate(2015, 3, 15), QTime(12, 0)).toUTC());
        db::Connection& db = console.shop.db();
        console.addUser(QStringLiteral("张三"), QStringLiteral("1"), 0);
        console.addUser(kQuote, QStringLiteral("1"), 0);
        // Soap has price 5, cost 3 and stock 10. The car wash item takes an extra argument of 2
        // and never shows on the stock page.
        const qint64 soap = test::addGoods(db, QStringLiteral("香皂"), QStringLiteral("日化"), 5, 3, 10);
        test::addGoods(db, QStringLiteral("洗车"), QStringLiteral("服务"), 5, 0, 10, 2);
        // D1 and D4 fall just outside 15 March, one on each side, and D2 and D3 sit at its first
        // and last second. The day page must therefore show exactly D2 and D3.
        test::addOrder(db,
                       {QStringLiteral("D1"), QStringLiteral("2015-03-14 23:59:59"), QStringLiteral("张三"), 100, 1});
        // The -1 leaves D2 without a sales person, and 8001 appears in the day grid's second
        // column.
        test::addOrder(db, {QStringLiteral("D2"), QStringLiteral("2015-03-15 00:00:00"), QStringLiteral("张三"), 20, 15,
                            -1, QStringLiteral("8001")});
        test::addOrder(db, {QStringLiteral("D3"), QStringLiteral("2015-03-15 23:59:59"), kQuote, 30.5, 10});
        test::addOrder(db, {QStringLiteral("D4"), QStringLiteral("2015-03-16 00:00:00"), kQuote, 7, 1});
        test::addOrderLine(db, QStringLiteral("D2"), soap, 4, 20);
        // Goods id 9999 matches no goods row. Its 1.5 units land on the month page's uncategorised
        // line instead of being dropped.
        test::addOrderLine(db, QStringLiteral("D3"), 9999, 1.5, 30.5);
        // The recharge on the last day of 2015 still counts in the 2015 year totals.
        test::addRecharge(db, QStringLiteral("2015-12-31"), 300, 30);
        console.startAsAdmin();
    }
    void TearDown() override { Clock::reset(); }

    // Presses the ribbon button, reads the page the form now holds through the member pointer,
    // then waits for that page's reads. A null page fails the expectation and is returned for the
    // caller's ASSERT.
    template <class Page> Page* open(const QString& button, Page* TmainForm::*page) {
        test::pressRibbon(*console.form, button);
        Page* shown = (*console.form).*page;
        EXPECT_NE(shown, nullptr);
        if (shown) {
            EXPECT_TRUE(test::waitUntil([shown] { return shown->pendingReads() == 0; }));
        }
        return shown;
    }
    // Clicks a page's start or sum button and waits for the reads that click begins.
    template <class Page> void start(Page* page, QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([page] { return page->pendingReads() == 0; }));
    }
    // Chooses an entry of a list with the keyboard.
    static void choose(QComboBox* box, const QString& text) {
        box->setFocus();
        // Home goes to the first entry. Down is pressed at most count times, so a missing entry
        // ends the loop and fails the ASSERT instead of spinning.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < box->count() && box->currentText() != text; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentText(), text);
    }

    test::ConsoleFixture console;
};

} // namespace

TEST_F(StatsPages, DayPageListsTheDayForAllCashiersOrOne) {
    DayPage* page = open(QStringLiteral("日统计"), &TmainForm::ritongjisheet);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ritongjidate->date(), QDate(2015, 3, 15));
    ASSERT_GE(page->sellerCbx->count(), 3);
    EXPECT_EQ(page->sellerCbx->itemText(0), QStringLiteral("所有收银员"));
    EXPECT_EQ(page->ritongjiGrid->view()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("流水号"));
    // Profit per line is amount minus cost: 20 − 15 = 5 and 30.50 − 10 = 20.50. The footers
    // therefore read 50.50 and 25.50.
    EXPECT_EQ(test::gridLines(*page->ritongjiGrid), QStringList({QStringLiteral("D2|8001|￥20.00|￥5.00|张三|"),
                                                                 QStringLiteral("D3||￥30.50|￥20.50|O'Brien|")}));
    EXPECT_EQ(page->ritongjiGrid->footerTexts(),
              QStringList({QStringLiteral("合计:"), {}, QStringLiteral("￥50.50"), QStringLiteral("￥25.50"), {}, {}}));

    // Choosing a cashier filters nothing until start is clicked.
    choose(page->sellerCbx, kQuote);
    start(page, page->startBtn);
    EXPECT_EQ(test::gridLines(*page->ritongjiGrid), QStringList({QStringLiteral("D3||￥30.50|￥20.50|O'Brien|")}));
    EXPECT_EQ(page->ritongjiGrid->footerTexts().mid(2, 2),
              QStringList({QStringLiteral("￥30.50"), QStringLiteral("￥20.50")}));

    // Showing the page again starts over on today and all cashiers.
    test::pressRibbon(*console.form, QStringLiteral("月统计"));
    // Switching away and back resets the date and the cashier, so both of today's orders return.
    test::pressRibbon(*console.form, QStringLiteral("日统计"));
    ASSERT_TRUE(test::waitUntil([page] { return page->pendingReads() == 0; }));
    EXPECT_EQ(page->sellerCbx->currentIndex(), 0);
    EXPECT_EQ(test::gridLines(*page->ritongjiGrid).size(), 2);
}

TEST_F(StatsPages, MonthPageShowsMomentsAndCategoriesOfTheMonth) {
    MonthPage* page = open(QStringLiteral("月统计"), &TmainForm::yuetongjiSheet);
    ASSERT_NE(page, nullptr);
    // The month page opens on the whole month of the clock's date.
    EXPECT_EQ(page->yue_from->date(), QDate(2015, 3, 1));
    EXPECT_EQ(page->yue_to->date(), QDate(2015, 3, 31));
    // All four orders fall in March: takings 100 + 20 + 30.50 + 7 = 157.50 and profit 99 + 5 +
    // 20.50 + 6 = 130.50.
    EXPECT_EQ(test::gridLines(*page->yuetongjigrid),
              QStringList({QStringLiteral("2015-03-14 23:59:59|￥100.00|￥99.00"),
                           QStringLiteral("2015-03-15 00:00:00|￥20.00|￥5.00"),
                           QStringLiteral("2015-03-15 23:59:59|￥30.50|￥20.50"),
                           QStringLiteral("2015-03-16 00:00:00|￥7.00|￥6.00")}));
    EXPECT_EQ(page->yuetongjigrid->footerTexts(),
              QStringList({QStringLiteral("合计:"), QStringLiteral("￥157.50"), QStringLiteral("￥130.50")}));
    // Categories are built from order lines, so D1 and D4, which have none, add nothing. That
    // gives 1.5 + 4 = 5.5 units and 30.50 + 20 = 50.50.
    EXPECT_EQ(test::gridLines(*page->leibiegrid),
              QStringList({QStringLiteral("未分类|1.5|￥30.50"), QStringLiteral("日化|4|￥20.00")}));
    EXPECT_EQ(page->leibiegrid->footerTexts(),
              QStringList({QStringLiteral("合计:"), QStringLiteral("5.5"), QStringLiteral("￥50.50")}));

    choose(page->ysellerCbx, QStringLiteral("张三"));
    start(page, page->startBtn);
    // 张三 has D1 and D2, and only D2 has a line, so one category row is left.
    EXPECT_EQ(test::gridLines(*page->yuetongjigrid).size(), 2);
    EXPECT_EQ(test::gridLines(*page->leibiegrid), QStringList({QStringLiteral("日化|4|￥20.00")}));

    // After a resize, the date group box takes half the page width less 12. The short wait lets
    // the layout settle first.
    console.form->resize(1200, 700);
    QTest::qWait(20);
    EXPECT_EQ(page->dateBox->width(), page->width() / 2 - 12);
}

TEST_F(StatsPages, YearPageSumsTheChosenYear) {
    YearPage* page = open(QStringLiteral("年统计"), &TmainForm::niantongjiSheet);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->yearCbx->itemText(0), QStringLiteral("本年度"));
    // The year list starts with the current-year entry and ends at the clock's year.
    EXPECT_EQ(page->yearCbx->itemText(page->yearCbx->count() - 1), QStringLiteral("2015"));
    const auto texts = [page] {
        return QStringList({page->takingsLbl->text(), page->profitLbl->text(), page->salesLbl->text(),
                            page->marginLbl->text(), page->rechargeLbl->text(), page->giftsLbl->text()});
    };
    // The margin is profit over takings: 130.50 / 157.50 = 82.857%, shown as 82.86%. The recharge
    // and gift totals come from the 31 December recharge.
    EXPECT_EQ(texts(), QStringList({QStringLiteral("年销售额: ￥157.50"), QStringLiteral("年毛利润: ￥130.50"),
                                    QStringLiteral("销售单数: 4"), QStringLiteral("年利润率: 82.86%"),
                                    QStringLiteral("累计充值: ￥300.00"), QStringLiteral("充值赠送: ￥30.00")}));
    // The member count is compared with the table instead of a fixed number.
    EXPECT_EQ(page->membersLbl->text(),
              QStringLiteral("会员总数: ") +
                  console.shop.db().scalar(QStringLiteral("select count(*) from member")).toString());

    // A year without sales: nothing taken, and no margin left over from the year before.
    choose(page->yearCbx, QStringLiteral("2014"));
    // With no sales, the margin reads 0.00% instead of keeping 82.86% from the year shown before.
    start(page, page->sumBtn);
    EXPECT_EQ(texts(), QStringList({QStringLiteral("年销售额: ￥0.00"), QStringLiteral("年毛利润: ￥0.00"),
                                    QStringLiteral("销售单数: 0"), QStringLiteral("年利润率: 0.00%"),
                                    QStringLiteral("累计充值: ￥0.00"), QStringLiteral("充值赠送: ￥0.00")}));
}

TEST_F(StatsPages, StockPageShowsGoodsInStockByCategory) {
    // Four of the ten cakes of soap were sold on the 15th.
    StockPage* page = open(QStringLiteral("库存统计"), &TmainForm::kucunSheet);
    ASSERT_NE(page, nullptr);
    // Stock is 10 − 4 = 6 cakes. That gives cost 6 × 3 = 18, value at price 6 × 5 = 30, profit 12
    // and margin 12 / 30 = 40%.
    EXPECT_EQ(test::gridLines(*page->kucunGrid),
              QStringList({QStringLiteral("日化|6|￥18.00|￥30.00|￥12.00|40.00%")}));
    EXPECT_EQ(page->kucunGrid->footerTexts(),
              QStringList({QStringLiteral("合计:"), QStringLiteral("6.0"), QStringLiteral("￥18.00"),
                           QStringLiteral("￥30.00"), QStringLiteral("￥12.00"), QStringLiteral("40.00%")}));
}

TEST_F(StatsPages, SalesStaffAreAddedChangedAndDeleted) {
    SalesStaffPage* page = open(QStringLiteral("销售人员"), &TmainForm::SalesSheet);
    ASSERT_NE(page, nullptr);
    // Read on the page's own connection, away from the window: the window's dataset stays shut.
    EXPECT_FALSE(console.dm->salesTbl.isOpen());
    EXPECT_EQ(page->salesMonth_from->date(), QDate(2015, 3, 1));
    const int before = int(test::gridLines(*page->DBGridEh6).size());
    auto settled = [page] { return test::waitUntil([page] { return page->pendingReads() == 0; }); };

    // Adding changes the label to ask for a code and puts the focus in the code box.
    QTest::mouseClick(page->addBtn, Qt::LeftButton);
    EXPECT_EQ(page->salesLbl->text(), QStringLiteral("请输入代码："));
    ASSERT_TRUE(page->salesNoEdit->hasFocus());
    test::typeText(page->salesNoEdit, QStringLiteral("S9"));
    page->SalesNameEdit->setFocus();
    test::typeText(page->SalesNameEdit, QStringLiteral("李四"));
    QTest::mouseClick(page->saveBtn, Qt::LeftButton);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("修改保存成功。"));
    // After saving, the code box is emptied and disabled again, and the new row is in the table.
    EXPECT_FALSE(page->salesNoEdit->isEnabled());
    EXPECT_TRUE(page->salesNoEdit->text().isEmpty());
    EXPECT_EQ(console.shop.db().scalar(QStringLiteral("select sales_name from sales where sales_No='S9'")).toString(),
              QStringLiteral("李四"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(test::gridLines(*page->DBGridEh6).size(), before + 1);

    // Takings in the period follow the person's orders of that period.
    const qint64 id =
        console.shop.db().scalar(QStringLiteral("select sales_id from sales where sales_No='S9'")).toLongLong();
    // S1 at the last second of March counts in the period; S2 at the first second of April does
    // not. The period column therefore shows 12.00.
    test::addOrder(console.shop.db(),
                   {QStringLiteral("S1"), QStringLiteral("2015-03-31 23:59:59"), QStringLiteral("张三"), 12, 1, id});
    test::addOrder(console.shop.db(),
                   {QStringLiteral("S2"), QStringLiteral("2015-04-01 00:00:00"), QStringLiteral("张三"), 99, 1, id});
    // Recomputed on each showing.
    open(QStringLiteral("日统计"), &TmainForm::ritongjisheet);
    // The same page object comes back, with its takings recomputed from the orders just added.
    ASSERT_EQ(open(QStringLiteral("销售人员"), &TmainForm::SalesSheet), page);
    test::clickGridLine(*page->DBGridEh6, QStringLiteral("S9"));
    EXPECT_EQ(page->salesLbl->text(), QStringLiteral("代码："));
    EXPECT_EQ(page->SalesNameEdit->text(), QStringLiteral("李四"));
    // The cumulative column shows 0.00, not the 111.00 of both orders.
    EXPECT_TRUE(test::gridLines(*page->DBGridEh6).contains(QStringLiteral("S9|李四|￥12.00|￥0.00|")));

    // Saving without "增加销售员" changes the clicked person.
    page->saleremarkEdt->setFocus();
    test::typeText(page->saleremarkEdt, QStringLiteral("早班"));
    QTest::mouseClick(page->saveBtn, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(console.shop.db().scalar(QStringLiteral("select count(*) from sales where sales_No='S9'")).toInt(), 1);
    EXPECT_EQ(console.shop.db().scalar(QStringLiteral("select remark from sales where sales_No='S9'")).toString(),
              QStringLiteral("早班"));

    test::clickGridLine(*page->DBGridEh6, QStringLiteral("S9"));
    // The first answer declines the delete prompt, so the row stays; the second answer confirms
    // it.
    console.seam.answers = {false};
    QTest::mouseClick(page->deleteBtn, Qt::LeftButton);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("是否删除销售人员：李四"));
    EXPECT_EQ(test::gridLines(*page->DBGridEh6).size(), before + 1);
    console.seam.answers = {true};
    QTest::mouseClick(page->deleteBtn, Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(console.shop.db().scalar(QStringLiteral("select count(*) from sales where sales_No='S9'")).toInt(), 0);
    EXPECT_EQ(test::gridLines(*page->DBGridEh6).size(), before);
}

// A null cumulative total is filled from all of that person's orders, 40 + 2.5 = 42.5, or with 0
// when there are none. The period column still shows only March's 2.50.
TEST_F(StatsPages, SalesStaffPageFillsMissingCumulativeTakingsOnce) {
    db::Connection& db = console.shop.db();
    db.exec(QStringLiteral("delete from sales"));
    const qint64 first = test::addSalesPerson(db, QStringLiteral("甲"));
    const qint64 second = test::addSalesPerson(db, QStringLiteral("乙"));
    db.exec(QStringLiteral("update sales set amount=null"));
    test::addOrder(db,
                   {QStringLiteral("T1"), QStringLiteral("2014-01-01 10:00:00"), QStringLiteral("张三"), 40, 1, first});
    test::addOrder(
        db, {QStringLiteral("T2"), QStringLiteral("2015-03-02 10:00:00"), QStringLiteral("张三"), 2.5, 1, first});
    ASSERT_NE(open(QStringLiteral("销售人员"), &TmainForm::SalesSheet), nullptr);
    EXPECT_DOUBLE_EQ(
        db.scalar(QStringLiteral("select amount from sales where sales_id=:id"), {{QStringLiteral("id"), first}})
            .toDouble(),
        42.5);
    EXPECT_EQ(
        db.scalar(QStringLiteral("select amount from sales where sales_id=:id"), {{QStringLiteral("id"), second}}),
        QVariant(0.0));
    EXPECT_TRUE(
        test::gridLines(*console.form->SalesSheet->DBGridEh6).contains(QStringLiteral("甲|甲|￥2.50|￥42.50|")));

    // Takings the file keeps stay as kept; only a missing one is filled.
    db.exec(QStringLiteral("update sales set amount=100 where sales_id=:id"), {{QStringLiteral("id"), first}});
    db.exec(QStringLiteral("update sales set amount=null where sales_id=:id"), {{QStringLiteral("id"), second}});
    open(QStringLiteral("日统计"), &TmainForm::ritongjisheet);
    open(QStringLiteral("销售人员"), &TmainForm::SalesSheet);
    EXPECT_EQ(test::gridLines(*console.form->SalesSheet->DBGridEh6),
              QStringList({QStringLiteral("甲|甲|￥2.50|￥100.00|"), QStringLiteral("乙|乙|￥0.00|￥0.00|")}));
}
