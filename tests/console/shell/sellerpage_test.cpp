/*
 * Drives the back-office user page against the fixture's database. The page has a grid of
 * accounts, a name box, two password boxes, a rights list, and add, save and delete buttons. The
 * UserPage fixture opens the page as the full-rights admin and gives helpers that click grid rows,
 * type into boxes and pick a level with the keyboard; it then reads the seller table back through
 * bound parameters. The tests check the rules the page keeps on saving and deleting: a name is
 * required and must be unique, both passwords must match, at least one full-rights account must
 * remain, and a missing front-desk account is warned about after saving.
 */
#include "console/grid/datagrid.h"
#include "console/shell/sellerpage.h"
#include "db/textscramble.h"
#include "support/consolefixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

class UserPage : public ::testing::Test {
protected:
    // startAsAdmin logs in with full rights, which the user page needs.
    void open() {
        console.startAsAdmin();
        page = console.form->sellerSheet;
        console.form->showPage(page);
        // The seam is cleared after the page is shown so that startup messages are not counted by
        // the tests.
        console.seam.clear();
    }

    // The grid's lines as "name|rights".
    QStringList lines() {
        QStringList out;
        // Column 0 holds each row's name and column 1 its rights text.
        const GridModel& m = page->DBGridEh3->model();
        for (int r = 0; r < m.rowCount(); ++r)
            out.append(m.displayText(r, 0) + u'|' + m.displayText(r, 1));
        return out;
    }

    void clickRow(const QString& name) {
        QTableView* view = page->DBGridEh3->view();
        const GridModel& m = page->DBGridEh3->model();
        for (int r = 0; r < m.rowCount(); ++r) {
            if (m.displayText(r, 0) == name) {
                // The click lands in the centre of the name cell so that the grid's own selection
                // handling runs.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(m.index(r, 0)).center());
                return;
            }
        }
        // A missing name fails the test but lets the test go on.
        ADD_FAILURE() << "no line " << name.toStdString();
    }

    // Types into a box as the owner does.
    void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        // Selecting all and then pressing Backspace empties the box through key events before the
        // new text is typed.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        test::typeText(box, text);
    }

    // Chooses a rights level in the list with the keyboard.
    void chooseLevel(int level) {
        page->adminCbx->setFocus();
        // Home moves to index 0 and each Down moves one index, so the index equals the level: 0
        // front desk, 1 partial, 2 full, as the grid's rights texts show.
        QTest::keyClick(page->adminCbx, Qt::Key_Home);
        for (int i = 0; i < level; ++i)
            QTest::keyClick(page->adminCbx, Qt::Key_Down);
        ASSERT_EQ(page->adminCbx->currentIndex(), level);
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QVariant stored(const QString& sql, const QString& name) {
        // The name is bound to :n, so names with quotes need no escaping.
        return console.shop.db().scalar(sql, {{QStringLiteral("n"), name}});
    }

    test::ConsoleFixture console;
    SellerPage* page = nullptr;
};

} // namespace

TEST_F(UserPage, ListsTheAccountsWithTheirRightsAndShowsTheClickedOne) {
    console.addUser(QStringLiteral("店长"), QStringLiteral("1"), 1);
    open();
    // Besides the added user, the fixture's database holds admin with full rights and one
    // front-desk account.
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("admin|全部后台权限"), QStringLiteral("收银员|前台权限"),
                                    QStringLiteral("店长|部分后台权限")}));
    // A password typed before the click is cleared when a row is chosen, and the name box is
    // locked so an existing account cannot be renamed.
    type(page->passEdit, QStringLiteral("abc"));
    clickRow(QStringLiteral("店长"));
    EXPECT_EQ(page->sellerEdit->text(), QStringLiteral("店长"));
    EXPECT_FALSE(page->sellerEdit->isEnabled());
    EXPECT_EQ(page->sellerLbl->text(), QStringLiteral("用户名："));
    EXPECT_EQ(page->adminCbx->currentText(), QStringLiteral("部分后台权限"));
    EXPECT_TRUE(page->passEdit->text().isEmpty());
}

TEST_F(UserPage, AddsAnAccountWithAQuoteInItsNameAndItsScrambledPassword) {
    open();
    click(page->addsellerBtn);
    EXPECT_TRUE(page->sellerEdit->isEnabled());
    EXPECT_TRUE(page->sellerEdit->hasFocus());
    EXPECT_EQ(page->sellerLbl->text(), QStringLiteral("请输入用户名："));
    test::typeText(page->sellerEdit, QStringLiteral("O'Neil"));
    type(page->passEdit, QStringLiteral("abc"));
    type(page->pass2Edit, QStringLiteral("abc"));
    chooseLevel(0);
    click(page->saveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("修改保存成功。")});
    // The stored password is the ShowStr form of the typed one, not the plain text.
    EXPECT_EQ(stored(QStringLiteral("select pass from seller where seller=:n"), QStringLiteral("O'Neil")).toString(),
              db::ShowStr(QStringLiteral("abc")));
    EXPECT_EQ(stored(QStringLiteral("select admin from seller where seller=:n"), QStringLiteral("O'Neil")).toInt(), 0);
    EXPECT_TRUE(lines().contains(QStringLiteral("O'Neil|前台权限")));
    // The name box holds ten characters at most.
    click(page->addsellerBtn);
    test::typeText(page->sellerEdit, QStringLiteral("一二三四五六七八九十十一"));
    EXPECT_EQ(page->sellerEdit->text(), QStringLiteral("一二三四五六七八九十"));
}

TEST_F(UserPage, RefusesAnEmptyNameAndDifferingPasswordsWithoutSaving) {
    open();
    click(page->addsellerBtn);
    click(page->saveBtn);
    // An empty name is caught before anything else, with one warning and no save.
    EXPECT_EQ(console.seam.messages.size(), 1);
    EXPECT_EQ(console.seam.messages[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(console.seam.lastText(), QStringLiteral("用户名没有填写，请先填写"));

    console.seam.clear();
    test::typeText(page->sellerEdit, QStringLiteral("小王"));
    type(page->passEdit, QStringLiteral("abc"));
    type(page->pass2Edit, QStringLiteral("abd"));
    click(page->saveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("密码不一致，请重新输入。")});
    // Both password boxes are emptied after a mismatch while the name stays, so only the passwords
    // need typing again.
    EXPECT_TRUE(page->passEdit->text().isEmpty());
    EXPECT_TRUE(page->pass2Edit->text().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select count(*) from seller where seller=:n"), QStringLiteral("小王")).toInt(), 0);
    // Typed again the same, it is saved.
    console.seam.clear();
    type(page->passEdit, QStringLiteral("abc"));
    type(page->pass2Edit, QStringLiteral("abc"));
    click(page->saveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("修改保存成功。")});
    EXPECT_EQ(stored(QStringLiteral("select count(*) from seller where seller=:n"), QStringLiteral("小王")).toInt(), 1);
}

TEST_F(UserPage, TheOnlyFullRightsUserKeepsThemASecondMayGiveThemUp) {
    open();
    clickRow(QStringLiteral("admin"));
    // With admin as the only full-rights account, lowering it to level 1 is refused and the list
    // goes back to full rights.
    chooseLevel(1);
    click(page->saveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("至少需要一个拥有全部管理权限的帐户")});
    EXPECT_EQ(stored(QStringLiteral("select admin from seller where seller=:n"), QStringLiteral("admin")).toInt(), 2);
    EXPECT_EQ(page->adminCbx->currentText(), QStringLiteral("全部后台权限"));

    console.addUser(QStringLiteral("老板"), QStringLiteral("9"), 2);
    // refresh reloads the seller data so that the page counts the new full-rights account.
    console.dm->seller.refresh();
    console.seam.clear();
    clickRow(QStringLiteral("admin"));
    chooseLevel(1);
    click(page->saveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("修改保存成功。")});
    EXPECT_EQ(stored(QStringLiteral("select admin from seller where seller=:n"), QStringLiteral("admin")).toInt(), 1);
    // The password box left empty keeps the stored password.
    EXPECT_EQ(stored(QStringLiteral("select pass from seller where seller=:n"), QStringLiteral("admin")).toString(),
              db::ShowStr(QStringLiteral("8888")));
}

TEST_F(UserPage, SavingWithoutAFrontDeskUserSavesAndThenWarns) {
    open();
    clickRow(QStringLiteral("收银员"));
    chooseLevel(1);
    click(page->saveBtn);
    // Two messages come in this order: first the save succeeds, then the warning that no
    // front-desk account is left. The change is kept.
    ASSERT_EQ(console.seam.messages.size(), 2);
    EXPECT_EQ(console.seam.messages[0].text, QStringLiteral("修改保存成功。"));
    EXPECT_EQ(console.seam.messages[1].kind, ui::MessageKind::Warning);
    EXPECT_EQ(console.seam.messages[1].text, QStringLiteral("至少需要一个前台权限的帐户，请返回修改"));
    EXPECT_EQ(stored(QStringLiteral("select admin from seller where seller=:n"), QStringLiteral("收银员")).toInt(), 1);
}

TEST_F(UserPage, ANameTakenAlreadyIsRefusedInWordsAndTheBoxesKeepWhatWasTyped) {
    open();
    click(page->addsellerBtn);
    test::typeText(page->sellerEdit, QStringLiteral("收银员"));
    click(page->saveBtn);
    ASSERT_EQ(console.seam.messages.size(), 1);
    // A taken name gives an error, and the table still holds its two accounts.
    EXPECT_EQ(console.seam.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(console.seam.lastText().contains(QStringLiteral("已经存在")));
    EXPECT_EQ(page->sellerEdit->text(), QStringLiteral("收银员"));
    EXPECT_EQ(console.shop.db().scalar(QStringLiteral("select count(*) from seller")).toInt(), 2);
}

TEST_F(UserPage, DeletingTheOnlyAdministratorIsRefusedWithTwoEitherMayGo) {
    open();
    clickRow(QStringLiteral("admin"));
    click(page->deleteBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("系统只有一个管理员账户，不能删除！")});

    console.addUser(QStringLiteral("老板"), QStringLiteral("9"), 2);
    console.dm->seller.refresh();
    console.seam.clear();
    clickRow(QStringLiteral("老板"));
    // Answering No to the delete question keeps the account.
    console.seam.answers = {false};
    click(page->deleteBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("是否确认删除收银员：老板")});
    EXPECT_EQ(stored(QStringLiteral("select count(*) from seller where seller=:n"), QStringLiteral("老板")).toInt(), 1);

    console.seam.clear();
    clickRow(QStringLiteral("admin"));
    console.seam.answers = {true};
    // With two full-rights accounts, admin may be deleted; the grid then shows the remaining two.
    click(page->deleteBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("是否确认删除收银员：admin")});
    EXPECT_EQ(stored(QStringLiteral("select count(*) from seller where seller=:n"), QStringLiteral("admin")).toInt(),
              0);
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("收银员|前台权限"), QStringLiteral("老板|全部后台权限")}));
}
