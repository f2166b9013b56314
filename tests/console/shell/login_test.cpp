/*
 * Drives the back-office login dialog through the console fixture, which hands each modal dialog
 * to a queued handler instead of blocking. Each test queues a handler with runLogin, types or
 * clicks inside the shown dialog, and then checks what start() returned and the session it left
 * behind. The tests cover which accounts the list offers, the count of wrong passwords and its
 * limit of three, the rights given for each level, and names or stored passwords that need care in
 * the lookup.
 */
#include "console/shell/accounts.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "support/consolefixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// Runs the login with `drive` doing what the user does in it; returns what start() returned.
bool runLogin(test::ConsoleFixture& console, std::function<void(TloginForm&)> drive) {
    // The handler is queued before start() so that it runs when the login dialog is shown modally.
    // Its return value, the dialog's result, is taken as what the modal run returned.
    console.seam.modals.push_back([drive](QDialog& dialog) {
        auto& login = dynamic_cast<TloginForm&>(dialog);
        test::showModal(login);
        drive(login);
        return dialog.result();
    });
    return console.start();
}

// Return in the password box submits the login, so no button click is needed.
void typePassword(TloginForm& login, const QString& password) {
    login.Edit1->setFocus();
    test::typeText(login.Edit1, password);
    QTest::keyClick(login.Edit1, Qt::Key_Return);
}

} // namespace

TEST(ConsoleLogin, OffersBackOfficeUsersInTableOrderAndNamesTheInitialPassword) {
    test::ConsoleFixture console;
    // Levels 1, 0 and 2 are added. Only levels above 0 are expected in the list, after the
    // existing admin account and in the order of insertion.
    console.addUser(QStringLiteral("店长"), QStringLiteral("1"), 1);
    console.addUser(QStringLiteral("小王"), QStringLiteral("2"), 0);
    console.addUser(QStringLiteral("老板"), QStringLiteral("3"), 2);
    QStringList users;
    QString notice;
    runLogin(console, [&](TloginForm& login) {
        for (int i = 0; i < login.UserCbx->count(); ++i)
            users.append(login.UserCbx->itemText(i));
        notice = login.Label3->text();
        EXPECT_EQ(login.windowTitle(), QStringLiteral("管理系统后台登录"));
        EXPECT_EQ(login.UserCbx->currentIndex(), 0);
        EXPECT_EQ(login.Edit1->echoMode(), QLineEdit::Password);
        login.closeBtn->click();
    });
    EXPECT_EQ(users, (QStringList{QStringLiteral("admin"), QStringLiteral("店长"), QStringLiteral("老板")}));
    EXPECT_EQ(notice, QStringLiteral("系统初始密码为") + QString::fromUtf16(db::kInitialAdminPassword));
}

TEST(ConsoleLogin, WithOnlyFrontDeskUsersTheListIsEmptyLoginDoesNothingAndCancelEnds) {
    test::ConsoleFixture console;
    // Removing every account with admin above 0 leaves only front-desk users, so the list is
    // empty.
    console.shop.db().exec(QStringLiteral("delete from seller where admin>0"));
    bool stillOpen = false;
    const bool started = runLogin(console, [&](TloginForm& login) {
        EXPECT_EQ(login.UserCbx->count(), 0);
        typePassword(login, QStringLiteral("8888"));
        login.loginBtn->click();
        // PassTime must still be 0, showing that a login click with no user chosen was not counted
        // as a wrong try.
        stillOpen = login.isVisible() && login.PassTime == 0;
        QTest::mouseClick(login.closeBtn, Qt::LeftButton);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(started);
    EXPECT_FALSE(console.session.LoggedIn);
}

TEST(ConsoleLogin, TwoWrongPasswordsThenTheRightOneAdmitWithTheRightsOfTheLevel) {
    struct Case {
        const char16_t* name;
        int level;
        bool fullRights;
    };
    // Level 1 is expected to give partial rights and level 2 full rights. Each case uses a fresh
    // fixture so that accounts do not carry over.
    for (const Case c : {Case{u"店长", 1, false}, Case{u"老板", 2, true}}) {
        test::ConsoleFixture console;
        console.addUser(QString::fromUtf16(c.name), QStringLiteral("pw"), c.level);
        QStringList lines;
        QString colour;
        const bool started = runLogin(console, [&](TloginForm& login) {
            login.UserCbx->setCurrentIndex(login.UserCbx->findText(QString::fromUtf16(c.name)));
            for (const char* wrong : {"x", "pw2"}) {
                typePassword(login, QString::fromLatin1(wrong));
                lines.append(login.Label3->text());
                // After each wrong try the box is emptied and keeps focus, ready for the next
                // entry.
                EXPECT_TRUE(login.Edit1->text().isEmpty());
                EXPECT_TRUE(login.Edit1->hasFocus());
            }
            colour = login.Label3->styleSheet();
            typePassword(login, QStringLiteral("pw"));
        });
        ASSERT_TRUE(started);
        EXPECT_EQ(lines, (QStringList{QStringLiteral("密码错误第1次，请重新输入"),
                                      QStringLiteral("密码错误第2次，请重新输入")}));
        EXPECT_TRUE(colour.contains(QStringLiteral("red")));
        EXPECT_TRUE(console.session.LoggedIn);
        EXPECT_EQ(console.session.LoginUser, QString::fromUtf16(c.name));
        EXPECT_EQ(console.session.FullRights, c.fullRights);
    }
}

TEST(ConsoleLogin, TheThirdWrongPasswordEndsTheProgram) {
    test::ConsoleFixture console;
    QString last;
    const bool started = runLogin(console, [&](TloginForm& login) {
        // The third wrong try closes the dialog by itself, so start() returns false without a
        // cancel click.
        for (int i = 0; i < 3; ++i)
            typePassword(login, QStringLiteral("nope"));
        last = login.Label3->text();
        EXPECT_FALSE(login.isVisible());
    });
    EXPECT_FALSE(started);
    EXPECT_EQ(last, QStringLiteral("密码错误第3次，请重新输入"));
    EXPECT_FALSE(console.session.LoggedIn);
}

TEST(ConsoleLogin, EmptyStoredPasswordAndNamesWithQuotesWork) {
    test::ConsoleFixture console;
    // A NULL stored password is expected to match an empty typed one.
    console.shop.db().exec(QStringLiteral("insert into seller(seller,pass,admin) values('O''Neil',NULL,2)"));
    console.addUser(QStringLiteral("x' or '1'='1"), QStringLiteral("secret"), 1);
    // The stored password of a name that closes the quote is its own, not anybody's.
    EXPECT_EQ(storedPassword(console.shop.db(), QStringLiteral("x' or '1'='1")), db::ShowStr(QStringLiteral("secret")));
    // A lookup whose name would close a quoted SQL literal finds nothing, so the name is compared
    // as a value and not read as SQL text.
    EXPECT_TRUE(storedPassword(console.shop.db(), QStringLiteral("nobody' or '1'='1")).isEmpty());

    const bool started = runLogin(console, [&](TloginForm& login) {
        login.UserCbx->setCurrentIndex(login.UserCbx->findText(QStringLiteral("O'Neil")));
        typePassword(login, QString());
    });
    ASSERT_TRUE(started);
    EXPECT_EQ(console.session.LoginUser, QStringLiteral("O'Neil"));
    EXPECT_TRUE(console.session.FullRights);
}
