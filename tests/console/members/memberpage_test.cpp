/*
 * Drives the member page through its window fixture by clicking, typing and answering prompts,
 * then checks both the grid model and the member table read directly with value(). Each test opens
 * the page with openPage() and calls settle() after any action that reads the table away from the
 * window, so the grid holds the new rows before it is checked. Yes/no prompts take their answers
 * from console.seam.answers in the order they are queued, and a callback pushed to
 * console.seam.modals receives each dialog the page opens and returns its result, while
 * modalTitles records the dialog titles. Several tests change the table behind the page to show
 * that writes move values by what changed rather than overwriting the till's work.
 */
#include "console/members/entryfields.h"
#include "console/members/memberedit.h"
#include "console/members/memberhistory.h"
#include "console/members/rechargeform.h"
#include "memberwindow.h"
#include "till/shopgoods.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace shop;
using namespace shop::console;
using shop::test::MemberPageWindow;

namespace {
// Indices into the header titles checked in the first test: 6 is the seventh title and holds
// addup, 16 is the seventeenth and is a check box.
constexpr int kAddupColumn = 6;
constexpr int kStatusColumn = 16;
} // namespace

TEST_F(MemberPageWindow, PageShowsTheColumnsAndFooterAndSearchesAsTheTillFinds) {
    openPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    const GridModel& m = page->memberGrid->model();
    QStringList titles;
    for (int c = 0; c < m.columnCount(); ++c)
        titles.append(m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_EQ(titles.join(u' '),
              QStringLiteral("会员卡号 姓名 电话 卡级别 折扣 消费次数 积分 可用积分 累计充值 卡余额 生日 邮箱 "
                             "地址 办卡日期 有效期 备注 有效 计次卡 可用次数"));
    // All three members get addup 10.5 and buy_times 2, so after the re-read the footer sums are
    // 3×2 = 6 in column 5 and 3×10.5 = 31.5 in column 6, and column 9 shows the balance 3 with the
    // currency sign and two decimals.
    db().exec(QStringLiteral("update member set addup=10.5,buy_times=2,balance=3"));
    // The update was made behind the page, so only a re-read shows it; settle() waits for that
    // read to reach the grid.
    page->refreshBtn->click();
    settle();
    EXPECT_EQ(m.displayText(0, 9), QStringLiteral("￥3.00"));
    EXPECT_EQ(m.displayText(0, 13), QStringLiteral("2026-01-05"));
    const QStringList footer = page->memberGrid->footerTexts();
    EXPECT_EQ(footer[0], QStringLiteral("合计:"));
    EXPECT_EQ(footer[1], QStringLiteral("会员数:3"));
    EXPECT_EQ(footer[5], QStringLiteral("6"));
    EXPECT_EQ(footer[6], QStringLiteral("31.5"));

    // Each typed text is searched with Return. "%" alone finds nothing, so the percent sign is
    // matched literally and is not a wildcard; the empty text brings all three cards back.
    struct Case {
        const char* typed;
        QStringList shown;
    } cases[] = {{"a0101", {QStringLiteral("A0101")}}, // the card wins over another member's name
                 {"139%", {QStringLiteral("B'2")}},
                 {"王五", {QStringLiteral("C3")}},
                 {"b'2", {QStringLiteral("B'2")}},
                 {"%", {}},
                 {"", {QStringLiteral("A0101"), QStringLiteral("B'2"), QStringLiteral("C3")}}};
    for (const Case& c : cases) {
        type(page->memqryEdit, QString::fromUtf8(c.typed));
        QTest::keyClick(page->memqryEdit, Qt::Key_Return);
        settle();
        EXPECT_EQ(cards(), c.shown) << c.typed;
    }
    // The search button searches just as Return does, and the footer count follows the rows found,
    // here one.
    type(page->memqryEdit, QStringLiteral("王五"));
    QTest::mouseClick(page->searchBtn, Qt::LeftButton);
    settle();
    EXPECT_EQ(page->memberGrid->footerTexts()[1], QStringLiteral("会员数:1"));
    QTest::mouseClick(page->refreshBtn, Qt::LeftButton);
    settle();
    EXPECT_EQ(cards().size(), 3);
}

TEST_F(MemberPageWindow, StatusTitleAsksAndSwitchesEveryCardOnlyOnYes) {
    openPage();
    db().exec(QStringLiteral("update member set status=0 where card_id='C3'"));
    // Only one answer is queued: the first prompt is declined, so the statuses stay as set just
    // above.
    console.seam.answers = {false};
    clickTitle(kStatusColumn);
    settle();
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("是否全部改变状态？"));
    EXPECT_EQ(value(QStringLiteral("select group_concat(status) from member")).toString(), QStringLiteral("-1,-1,0"));
    // Re-read either way: the change made outside shows.
    const GridModel& m = page->memberGrid->model();
    EXPECT_EQ(m.data(m.index(m.viewRow(2), kStatusColumn), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    console.seam.answers = {true};
    clickTitle(kStatusColumn);
    // No settle() is needed: the table is already switched when clickTitle returns. Each status
    // turns round, -1 to 0 and 0 to -1.
    EXPECT_EQ(value(QStringLiteral("select group_concat(status) from member")).toString(), QStringLiteral("0,0,-1"));
}

TEST_F(MemberPageWindow, EditModeWritesTicksAsMinusOneAndMovesPointsByTheChange) {
    openPage();
    QMenu* menu = nullptr;
    // The grid emits contextMenuReady with the menu before it shows, which lets the test read its
    // entries and trigger them.
    QObject::connect(page->memberGrid, &DataGrid::contextMenuReady, [&](QMenu* m) { menu = m; });
    QTableView* view = page->memberGrid->view();
    const QPoint at = cellRect(QStringLiteral("C3"), 0).center();
    // The event is sent straight to the viewport at the centre of C3's first cell, with the global
    // position mapped from that same point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions())
        entries.append(a->text());
    EXPECT_EQ(entries, QStringList({QStringLiteral("编辑模式"), QStringLiteral("充值")}));
    // Triggering toggles edit mode; the second trigger below turns it off again, after which the
    // name column is no longer editable.
    page->editModeAction->trigger();
    menu->close();

    // The status box: off, then on again, stored as 0 and -1.
    clickCell(QStringLiteral("C3"), kStatusColumn);
    // Space toggles the current check box cell, and each toggle is written to the table at once.
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(value(QStringLiteral("select status from member where card_id='C3'")).toInt(), 0);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(value(QStringLiteral("select status from member where card_id='C3'")).toInt(), -1);

    // Points typed in place while the till added 10 meanwhile: the till's 10 stay.
    db().exec(QStringLiteral("update member set addup=addup+10 where card_id='C3'"));
    clickCell(QStringLiteral("C3"), kAddupColumn);
    // A digit typed on the selected cell opens an editor that starts with that digit, so after the
    // next key it holds 25.
    QTest::keyClick(view, Qt::Key_2);
    ASSERT_NE(QApplication::focusWidget(), view) << "no cell editor opened";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor hands its value over queued
    // The write adds the change, 25 minus the value the grid showed, to what the table holds now.
    // Whatever that old value x was, the till made it x+10, and x+10+25−x gives 35.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select addup from member where card_id='C3'")).toDouble(), 35);
    // Totals recharged and the balance stay read-only.
    const GridModel& m = page->memberGrid->model();
    // These three columns stay read-only even with edit mode on.
    for (int column : {7, 8, 9})
        EXPECT_FALSE(m.flags(m.index(0, column)) & Qt::ItemIsEditable) << column;
    page->editModeAction->trigger();
    EXPECT_FALSE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(MemberPageWindow, DeleteAsksWithTheCardAndRemovesOnlyOnYes) {
    openPage();
    clickCell(QStringLiteral("B'2"), 1);
    // The first delete prompt is declined and the second is accepted, so the first click removes
    // nothing.
    console.seam.answers = {false, true};
    QTest::mouseClick(page->deleteBtn, Qt::LeftButton);
    EXPECT_TRUE(console.seam.lastText().contains(QStringLiteral("B'2")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from member")).toInt(), 3);
    QTest::mouseClick(page->deleteBtn, Qt::LeftButton);
    EXPECT_EQ(value(QStringLiteral("select count(*) from member")).toInt(), 2);
    EXPECT_EQ(cards(), QStringList({QStringLiteral("A0101"), QStringLiteral("C3")}));
}

TEST_F(MemberPageWindow, DoubleClickOpensTheEditWindowWhichSavesWhatChanged) {
    // With addup 100 and exchange 20 the dialog shows 80 usable points; buy_times 3 is the base
    // the till adds to below.
    db().exec(QStringLiteral("update member set birthday='12月31日',addup=100,exchange=20,buy_times=3 where "
                             "card_id='A0101'"));
    openPage();
    type(page->memqryEdit, QStringLiteral("张三"));
    QTest::keyClick(page->memqryEdit, Qt::Key_Return);
    settle();
    ASSERT_EQ(cards(), QStringList{QStringLiteral("A0101")});
    QString shownRemain;
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& edit = dynamic_cast<TmemberEditfrm&>(dialog);
        test::showModal(edit);
        EXPECT_EQ(edit.mNoEdit->text(), QStringLiteral("A0101"));
        EXPECT_FALSE(edit.mNoEdit->isEnabled());
        EXPECT_EQ(edit.monthBox->currentText() + u'/' + edit.dayBox->currentText(), QStringLiteral("12/31"));
        EXPECT_EQ(edit.addupEdit->text(), QStringLiteral("100.0"));
        // The usable points shown are addup minus exchange: 100 − 20 = 80.
        EXPECT_EQ(edit.remainEdit->text(), QStringLiteral("80.0"));
        // The till sells meanwhile: a purchase and 10 points.
        db().exec(QStringLiteral("update member set buy_times=buy_times+1,addup=addup+10 where card_id='A0101'"));
        edit.nameEdit->setFocus();
        edit.nameEdit->end(false);
        test::typeText(edit.nameEdit, QStringLiteral("'改"));
        QTest::keyClick(edit.nameEdit, Qt::Key_Return);
        // Return moves the focus on to the next field.
        EXPECT_EQ(QApplication::focusWidget(), edit.telEdit);
        edit.exchangeEdit->setFocus();
        edit.exchangeEdit->selectAll();
        // The x is refused as it is typed, so only the digits stay.
        test::typeText(edit.exchangeEdit, QStringLiteral("5x0"));
        EXPECT_EQ(edit.exchangeEdit->text(), QStringLiteral("50"));
        QTest::keyClick(edit.exchangeEdit, Qt::Key_Return);
        // Usable points now read 100 − 50 = 50. They come from the loaded addup, not from the
        // till's 110.
        shownRemain = edit.remainEdit->text();
        edit.discountEdit->setFocus();
        edit.discountEdit->selectAll();
        // A discount of 120 is refused with a prompt, and the field is cleared.
        test::typeText(edit.discountEdit, QStringLiteral("120"));
        QTest::keyClick(edit.discountEdit, Qt::Key_Return);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("折扣填写不正确"));
        EXPECT_EQ(edit.discountEdit->text(), QString());
        QTest::mouseClick(edit.saveBtn, Qt::LeftButton);
        return dialog.result();
    });
    doubleClickCell(QStringLiteral("A0101"), 1);
    ASSERT_EQ(console.seam.modalTitles, QStringList{QStringLiteral("会员编辑")});
    EXPECT_EQ(shownRemain, QStringLiteral("50.0"));
    // buy_times 4 and addup 110.0 keep the sale the till made while the dialog was open, because
    // only the fields changed in the dialog move the stored values.
    EXPECT_EQ(value(QStringLiteral("select name||'|'||birthday||'|'||buy_times||'|'||addup||'|'||exchange||'|'||"
                                   "discount||'|'||count from member where card_id='A0101'"))
                  .toString(),
              QStringLiteral("张三'改|12月31日|4|110.0|50|100|0"));
    // Saved: the search is gone and the grid read again.
    settle();
    EXPECT_EQ(cards().size(), 3);
}

TEST_F(MemberPageWindow, EditingACardWithoutBirthdayKeepsItWithout) {
    db().exec(QStringLiteral("update member set birthday=NULL"));
    openPage();
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& edit = dynamic_cast<TmemberEditfrm&>(dialog);
        test::showModal(edit);
        EXPECT_EQ(edit.monthBox->currentText(), QString());
        edit.monthBox->setFocus();
        // Return on the empty month box leaves it empty, so saving keeps the birthday NULL instead
        // of writing a default date.
        QTest::keyClick(edit.monthBox, Qt::Key_Return); // passing through leaves it empty
        QTest::mouseClick(edit.saveBtn, Qt::LeftButton);
        return dialog.result();
    });
    doubleClickCell(QStringLiteral("C3"), 1);
    EXPECT_TRUE(value(QStringLiteral("select birthday from member where card_id='C3'")).isNull());
}

TEST_F(MemberPageWindow, PurchaseHistoryListsTheCardsLinesInOrderWithTheirSum) {
    const qint64 towel =
        test::addGoods(db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("毛巾"), .price = 12.5});
    // The goods number set here is what the history grid shows in its second column.
    db().exec(QStringLiteral("update goods set goods_no='G-1' where goods_id=:g"), {{QStringLiteral("g"), towel}});
    // addup 88.6 appears as 89 in the history header, rounded to a whole number.
    db().exec(QStringLiteral("update member set addup=88.6 where card_id='A0101'"));
    const struct {
        const char* order;
        const char* card;
        double amount, subtotal;
    } lines[] = {{"61212100000", "A0101", 2, 25}, {"61212100001", "C3", 1, 12.5}, {"61212100002", "A0101", 1, 10}};
    for (const auto& l : lines) {
        db().exec(
            QStringLiteral("insert or ignore into orderlist(order_id,order_date,card_id) values(:o,'2026-12-12 "
                           "10:00:00',:c)"),
            {{QStringLiteral("o"), QString::fromUtf8(l.order)}, {QStringLiteral("c"), QString::fromUtf8(l.card)}});
        db().exec(QStringLiteral("insert into order_detail(order_id,goods_id,amount,subtotal) values(:o,:g,:a,:s)"),
                  {{QStringLiteral("o"), QString::fromUtf8(l.order)},
                   {QStringLiteral("g"), towel},
                   {QStringLiteral("a"), l.amount},
                   {QStringLiteral("s"), l.subtotal}});
    }
    openPage();
    clickCell(QStringLiteral("A0101"), 1);
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& view = dynamic_cast<TmemviewForm&>(dialog);
        test::showModal(view);
        EXPECT_EQ(view.headerLbl->text(), QStringLiteral("会员信息：[卡号A0101 姓名:张三 会员类型: 积分：89]"));
        const GridModel& m = view.historyGrid->model();
        QStringList rows;
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c)
                cells.append(m.displayText(r, c));
            rows.append(cells.join(u'|'));
        }
        // Only A0101's lines are listed, in order id order. The footer adds their amounts, 2 + 1 =
        // 3, and subtotals, 25 + 10 = 35.
        EXPECT_EQ(rows, QStringList({QStringLiteral("61212100000|G-1|毛巾|2|￥25.00|2026-12-12 10:00:00"),
                                     QStringLiteral("61212100002|G-1|毛巾|1|￥10.00|2026-12-12 10:00:00")}));
        const QStringList footer = view.historyGrid->footerTexts();
        EXPECT_EQ(footer[0] + u' ' + footer[3] + u' ' + footer[4], QStringLiteral("合计: 3 ￥35.00"));
        QTest::mouseClick(view.okBtn, Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(page->historyBtn, Qt::LeftButton);
    EXPECT_EQ(console.seam.modalTitles, QStringList{QStringLiteral("会员消费记录")});
}

TEST_F(MemberPageWindow, RechargeFromThePopUpMenuOpensOnTheRowsCard) {
    openPage();
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TrechargeForm&>(dialog);
        EXPECT_EQ(form.cardEdit->text(), QStringLiteral("C3"));
        EXPECT_TRUE(form.rechargeBox->isEnabled());
        EXPECT_TRUE(form.infoLbl->text().startsWith(QStringLiteral("姓名：王五")));
        // Returning 0 closes the form unshown; the test checks only how it was filled from the
        // selected row.
        return 0;
    });
    clickCell(QStringLiteral("C3"), 1);
    page->rechargeAction->trigger();
    EXPECT_EQ(console.seam.modalTitles, QStringList{QStringLiteral("会员充值")});
}

TEST_F(MemberPageWindow, ImportRefusesABadFileWholeAndTakesAGoodOne) {
    openPage();
    const QString bad = console.shop.path(QStringLiteral("bad.csv")),
                  good = console.shop.path(QStringLiteral("good.csv"));
    for (const auto& [path, text] :
         {std::pair{bad, "card_id,discount\nN1,90\nN2,200\n"}, {good, "card_id,name\nN1,新'人\n"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The file queue answers the two imports in turn, bad first and then good; the export gets its
    // own queue below.
    console.seam.files = {bad, good};
    QTest::mouseClick(page->importBtn, Qt::LeftButton);
    settle();
    EXPECT_TRUE(console.seam.lastText().contains(QStringLiteral("第3行"))) << console.seam.lastText().toStdString();
    EXPECT_EQ(cards().size(), 3);
    QTest::mouseClick(page->importBtn, Qt::LeftButton);
    settle();
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("已导入 1 位会员"));
    EXPECT_TRUE(cards().contains(QStringLiteral("N1")));
    const QString out = console.shop.path(QStringLiteral("会员"));
    console.seam.files = {out};
    QTest::mouseClick(page->exportBtn, Qt::LeftButton);
    settle();
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("导出成功。"));
    // The export adds the .csv suffix to the name it was given.
    EXPECT_TRUE(QFile::exists(out + QStringLiteral(".csv")));
}
