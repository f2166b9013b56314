/*
 * Drives the member page's windows with real clicks and keys: entering one card or a run of cards,
 * recharging a card, and the points settings. Each test queues a callback on console.seam.modals
 * before the click that opens a dialog; the callback gets the dialog, casts it to the form it
 * expects, shows it and works it from inside. The database checks after that click then read what
 * the dialog stored. settle() waits for the page's reads done away from the window before the grid
 * is inspected.
 */
#include "console/members/entryfields.h"
#include "console/members/memberentry.h"
#include "console/members/pointsform.h"
#include "console/members/rechargeform.h"
#include "memberwindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace shop;
using namespace shop::console;
using shop::test::MemberPageWindow;

namespace {

// Types into the focused field, then Enter: the focus moves on.
void enter(QWidget* field, const QString& text) {
    // Focus is set first so the typed keys and the Enter land in this field and not in whatever
    // had focus before.
    field->setFocus();
    test::typeText(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// A click on a check box's square.
void tick(QCheckBox* box) {
    // Six pixels from the left edge, half way down, keeps the click on the square whatever the
    // width of the label.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

TEST_F(MemberPageWindow, EntryStoresACardAndClearsForTheNext) {
    openPage();
    // Inserted after the page opens but before the entry form does. The form's level list then
    // holds this level as its last item, which the End key picks below.
    db().exec(QStringLiteral("insert into mtype(mtype,mrate) values('钻石卡',85)"));
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& entry = dynamic_cast<TmemberaddForm&>(dialog);
        test::showModal(entry);
        // The form opens on the single-card tab, with the end date at the fixed clock's day from
        // SetUp.
        EXPECT_EQ(entry.tabs->currentIndex(), 0);
        EXPECT_EQ(entry.enddateEdit->date(), QDate(2026, 12, 12));
        // A taken card, in other letters, is refused on leaving the box.
        enter(entry.mNoEdit, QStringLiteral("a0101"));
        // A refused number empties the box and keeps the focus there, so the user can type again
        // at once.
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("此会员卡编号已存在！"));
        EXPECT_EQ(entry.mNoEdit->text(), QString());
        EXPECT_EQ(QApplication::focusWidget(), entry.mNoEdit);
        // Letters are upper-cased as they are typed and the quote is kept: "vip'9" becomes VIP'9.
        // The query at the end finds it with the quote doubled.
        test::typeText(entry.mNoEdit, QStringLiteral("vip'9"));
        EXPECT_EQ(entry.mNoEdit->text(), QStringLiteral("VIP'9"));
        QTest::keyClick(entry.mNoEdit, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), entry.nameEdit);
        enter(entry.nameEdit, QStringLiteral("赵六"));
        enter(entry.telEdit, QStringLiteral("138"));
        // Month and day are editable combo boxes. selectAll makes the typed text replace the
        // current value, so "03" and "08" are stored as the birthday 3月8日, without the leading
        // zeros.
        entry.monthBox->setFocus();
        entry.monthBox->lineEdit()->selectAll();
        test::typeText(entry.monthBox, QStringLiteral("03"));
        QTest::keyClick(entry.monthBox, Qt::Key_Return);
        entry.dayBox->lineEdit()->selectAll();
        test::typeText(entry.dayBox, QStringLiteral("08"));
        QTest::keyClick(entry.dayBox, Qt::Key_Return);
        // The level copies its rate into the discount.
        entry.mtypeBox->setFocus();
        // F4 opens the list. End and Return then pick its last row, and the rate of that level
        // (85) is copied into the discount.
        QTest::keyClick(entry.mtypeBox, Qt::Key_F4);
        EXPECT_TRUE(entry.mtypeBox->view()->isVisible());
        QTest::keyClick(entry.mtypeBox->view(), Qt::Key_End); // 钻石卡, the newest level
        QTest::keyClick(entry.mtypeBox->view(), Qt::Key_Return);
        EXPECT_EQ(entry.discountEdit->text(), QStringLiteral("85"));
        EXPECT_EQ(QApplication::focusWidget(), entry.discountEdit);
        // Ticking the counted-card box shows the count box. The count box takes only digits, so
        // "1a2" reads 12.
        tick(entry.countedBox);
        EXPECT_TRUE(entry.countEdit->isVisible());
        entry.countEdit->setFocus();
        test::typeText(entry.countEdit, QStringLiteral("1a2"));
        EXPECT_EQ(entry.countEdit->text(), QStringLiteral("12"));
        QTest::mouseClick(entry.saveBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("会员卡资料录入保存成功"));
        // After a save the card, name and phone are cleared and the month goes back to 1. The
        // discount stays, so the next card of the same level needs no retyping.
        EXPECT_EQ(entry.mNoEdit->text() + entry.nameEdit->text() + entry.telEdit->text(), QString());
        EXPECT_EQ(entry.monthBox->currentText(), QStringLiteral("1"));
        EXPECT_EQ(entry.discountEdit->text(), QStringLiteral("85")); // kept for the next card
        EXPECT_EQ(QApplication::focusWidget(), entry.mNoEdit);
        // The grid shows the card at once.
        settle();
        EXPECT_TRUE(cards().contains(QStringLiteral("VIP'9")));
        // A discount above 100 is refused and nothing is stored.
        enter(entry.mNoEdit, QStringLiteral("X1"));
        entry.discountEdit->setText(QStringLiteral("150"));
        QTest::mouseClick(entry.saveBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("折扣填写不正确"));
        EXPECT_EQ(entry.mNoEdit->text(), QStringLiteral("X1"));
        return 0;
    });
    press(QStringLiteral("会员录入"));
    // The stored row shows the counted card as cardtype -1 with count 12, the level's discount 85,
    // and both dates at the form's date.
    EXPECT_EQ(
        value(QStringLiteral("select name||'|'||tel||'|'||birthday||'|'||mtype||'|'||discount||'|'||cardtype||'|'||"
                             "count||'|'||fromdate||'|'||enddate from member where card_id='VIP''9'"))
            .toString(),
        QStringLiteral("赵六|138|3月8日|钻石卡|85|-1|12|2026-12-12 00:00:00|2026-12-12 00:00:00"));
    // The refused save stored nothing for X1.
    EXPECT_EQ(value(QStringLiteral("select count(*) from member where card_id='X1'")).toInt(), 0);
}

TEST_F(MemberPageWindow, BatchEntryIsAllOrNothing) {
    openPage();
    // Added after the page opens. The default run A1 to 90 at length 5 gives A0001 to A0090, which
    // includes this card, so the first full run collides with it.
    addCard(QStringLiteral("a0005"), {}, {});
    // The shape of the cursor put over the window, -1 when none.
    const int none = -1;
    // The batch puts an override cursor over the window. This reads it back so the test can check
    // that the cursor is restored after both a failed run and a good one.
    auto cursor = [] { return QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1; };
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& entry = dynamic_cast<TmemberaddForm&>(dialog);
        test::showModal(entry);
        QTest::mouseClick(entry.tabs->tabBar(), Qt::LeftButton, {}, entry.tabs->tabBar()->tabRect(1).center());
        EXPECT_EQ(entry.exampleLbl->text(), QStringLiteral("例：A0008"));
        EXPECT_EQ(entry.prefixEdit->text() + entry.startEdit->text() + u'-' + entry.endEdit->text() + u'/' +
                      entry.lengthBox->currentText(),
                  QStringLiteral("A1-90/5"));
        // Bad numbers, and a start not below the end.
        for (const char* start : {"x", "90"}) {
            entry.startEdit->setText(QString::fromUtf8(start));
            QTest::mouseClick(entry.batchBtn, Qt::LeftButton);
            EXPECT_EQ(console.seam.lastText(), QStringLiteral("填写不正确，请重新填写。")) << start;
        }
        entry.startEdit->setText(QStringLiteral("1"));
        // A0005 exists: nothing of the run stays, the cursor is back.
        QTest::mouseClick(entry.batchBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("编号重复，请重新设置"));
        EXPECT_EQ(cursor(), none);
        // Three cards from SetUp plus a0005. A0001 to A0004 sort before the duplicate, yet none of
        // them stayed.
        EXPECT_EQ(value(QStringLiteral("select count(*) from member")).toInt(), 4);
        // Prefix AB, length 5, 1 to 3.
        entry.prefixEdit->setFocus();
        entry.prefixEdit->selectAll();
        test::typeText(entry.prefixEdit, QStringLiteral("ab"));
        EXPECT_TRUE(entry.exampleLbl->text().startsWith(QStringLiteral("例:AB0")))
            << entry.exampleLbl->text().toStdString();
        // Prefix AB with length 5 leaves three digits for the number: 1 to 3 gives AB001, AB002
        // and AB003, as the query after the press shows.
        entry.endEdit->setText(QStringLiteral("3"));
        QTest::mouseClick(entry.batchBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("成功批量录入"));
        EXPECT_EQ(cursor(), none);
        return 0;
    });
    press(QStringLiteral("会员录入"));
    EXPECT_EQ(value(QStringLiteral("select group_concat(card_id) from member where card_id like 'AB%'")).toString(),
              QStringLiteral("AB001,AB002,AB003"));
    settle();
    EXPECT_TRUE(cards().contains(QStringLiteral("AB003")));
}

TEST_F(MemberPageWindow, RechargeLooksTheCardUpAndAddsTheAmount) {
    // Set before the page opens, so the page reads a balance of 50 and a total of 200 for B'2.
    db().exec(QStringLiteral("update member set balance=50,totalrecharge=200 where card_id='B''2'"));
    openPage();
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TrechargeForm&>(dialog);
        test::showModal(form);
        // The amount part stays disabled until a card is found. The unknown card NONE leaves it
        // disabled.
        EXPECT_FALSE(form.rechargeBox->isEnabled());
        enter(form.cardEdit, QStringLiteral("NONE"));
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("未找到此会员卡"));
        EXPECT_FALSE(form.rechargeBox->isEnabled());
        form.cardEdit->selectAll();
        // The lower-case b'2 finds B'2. The info line shows that card's name, a0101, and its
        // totals as money, and the focus moves to the amount.
        enter(form.cardEdit, QStringLiteral("b'2"));
        EXPECT_TRUE(form.rechargeBox->isEnabled());
        EXPECT_EQ(form.infoLbl->text(), QStringLiteral("姓名：a0101  累计充值：￥200.00  余额：￥50.00"));
        EXPECT_EQ(QApplication::focusWidget(), form.amountEdit);
        // "." alone is no amount.
        test::typeText(form.amountEdit, QStringLiteral("."));
        QTest::mouseClick(form.rechargeBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("数额填写不正确，请返回"));
        EXPECT_EQ(QApplication::focusWidget(), form.amountEdit);
        form.amountEdit->selectAll();
        // The amount box drops letters, so "1a00" reads 100.
        enter(form.amountEdit, QStringLiteral("1a00"));
        EXPECT_EQ(form.amountEdit->text(), QStringLiteral("100"));
        test::typeText(form.remarkEdit, QStringLiteral("首充"));
        // Enter in the remark moves the focus to the recharge button, and Space presses it. The
        // message gives 100 added and a balance of 50 + 100 = 150. The amount is then cleared and
        // the focus goes to OK.
        QTest::keyClick(form.remarkEdit, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form.rechargeBtn);
        QTest::keyClick(form.rechargeBtn, Qt::Key_Space);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("本次充值：￥100.00\n\r卡余额为：￥150.00"));
        EXPECT_EQ(form.amountEdit->text(), QString());
        EXPECT_EQ(QApplication::focusWidget(), form.okBtn);
        EXPECT_EQ(form.historyGrid->model().rowCount(), 1);
        EXPECT_EQ(form.historyGrid->model().displayText(0, 0), QStringLiteral("￥100.00"));
        QTest::mouseClick(form.okBtn, Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(page->rechargeBtn, Qt::LeftButton);
    // Exactly one modal opened, the recharge window.
    ASSERT_EQ(console.seam.modalTitles, QStringList{QStringLiteral("会员充值")});
    // 50 + 100 gives the balance 150, and 200 + 100 gives the total 300.
    EXPECT_EQ(value(QStringLiteral("select balance||'|'||totalrecharge from member where card_id='B''2'")).toString(),
              QStringLiteral("150.0|300.0"));
    // The grid was read again.
    settle();
    const GridModel& m = page->memberGrid->model();
    // Column 9 holds the balance as money. The grid, read again, shows B'2's new 150.00.
    EXPECT_EQ(m.displayText(m.viewRow(1), 9), QStringLiteral("￥150.00"));
}

TEST_F(MemberPageWindow, RechargeNeedsFullRights) {
    console.addUser(QStringLiteral("店员"), QStringLiteral("1"), 1);
    openPage();
    // Rights are taken away after the page opened. The click alone is refused with a message, and
    // no window opens.
    console.session.FullRights = false;
    QTest::mouseClick(page->rechargeBtn, Qt::LeftButton);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("您没有权限！"));
    EXPECT_TRUE(console.seam.modalTitles.isEmpty());
}

TEST_F(MemberPageWindow, PointsWindowSavesTiersAndSwitches) {
    // Both tables are emptied and one tier, 300 points at 85, is stored. The window must show it
    // on its first line.
    db().execScript(QStringLiteral("delete from discount; delete from mtype;"));
    db().exec(QStringLiteral("insert into discount(jifen,discount_rate) values(300,85)"));
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TjifenSetForm&>(dialog);
        test::showModal(form);
        // The tier lines stay disabled until the policy box is ticked.
        EXPECT_FALSE(form.tiersBox->isEnabled());
        // The first line shows the stored tier. The second line's percent shows 80 although no row
        // holds it.
        EXPECT_EQ(form.pointsEdits[0]->text() + u'/' + form.percentEdits[0]->text() + u'/' +
                      form.percentEdits[1]->text(),
                  QStringLiteral("300/85/80"));
        EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("emptyLbl"))->isVisible());
        tick(form.policyBox);
        EXPECT_TRUE(form.tiersBox->isEnabled());
        form.pointsEdits[2]->setFocus();
        test::typeText(form.pointsEdits[2], QStringLiteral("1000"));
        // A percent of 0 is refused. Changed to 70, the same lines save as 300:85 and 1000:70.
        form.percentEdits[2]->setText(QStringLiteral("0"));
        QTest::mouseClick(form.saveTiersBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("无法设置，请检查是否填写规范"));
        form.percentEdits[2]->setText(QStringLiteral("70"));
        QTest::mouseClick(form.saveTiersBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("设置保存成功"));
        // Ticking the holiday box and pressing OK stores the switches and gives the restart
        // message.
        tick(form.holidayBox);
        QTest::mouseClick(form.okBtn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("设置后需重启收银台才生效。"));
        return dialog.result();
    });
    press(QStringLiteral("积分设置"));
    EXPECT_EQ(value(QStringLiteral("select group_concat(jifen||':'||discount_rate,' ') from discount")).toString(),
              QStringLiteral("300:85 1000:70"));
    // Switches are stored as -1 for on and 0 for off: policy on, holidays on, birthdays off gives
    // "-1-10".
    EXPECT_EQ(value(QStringLiteral("select discount_policy||holidaydouble||birthdouble from setting")).toString(),
              QStringLiteral("-1-10"));
}
