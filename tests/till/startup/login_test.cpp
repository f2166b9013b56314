/*
 * Tests the till's login dialog. Most tests run it through test::TillFixture: start() opens the
 * dialog as a modal through the seam, a queued handler or loginWith() answers it, and start()
 * reports whether the till opened. The tests cover a correct password, which accounts are listed,
 * three failures or a cancel ending the program, an empty stored password, the initial-password
 * hint, a shop with no cashier accounts, a name containing a quote, and the dialog's picture. Some
 * tests build TloginForm directly on a fixture made with false and drive it without start().
 */
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "support/tillfixture.h"
#include "till/startup/loginform.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;

TEST(Login, CorrectPasswordOpensTheTillWithTheShopInTheTitle) {
    test::TillFixture till;
    till.loginWith(QString::fromUtf16(db::kInitialCashierPassword));
    ASSERT_TRUE(till.start());
    EXPECT_TRUE(till.session.EverLoggedIn);
    EXPECT_EQ(till.session.CashierName, QString::fromUtf16(db::kInitialCashierName));
    EXPECT_EQ(till.form->windowTitle(), QStringLiteral("悦然生活馆 [ID:]"));
    EXPECT_EQ(till.form->status2->text(), QStringLiteral("收银员：收银员"));
    // The title list shows that the login dialog was the only modal opened while the till started.
    EXPECT_EQ(till.seam.modalTitles, QStringList{QStringLiteral("会员管理前台登录")});
}

TEST(Login, ListsUsersBelowFullRightsInTableOrder) {
    test::TillFixture till;
    // Adds two accounts with admin values 1 and 2. Only the admin 1 account, 店长, is expected to be
    // listed after the shop's initial 收银员.
    till.dm->connection().exec(
        QStringLiteral("insert into seller(seller,pass,admin) values('店长',:p,1),('老板',:p,2)"),
        {{QStringLiteral("p"), db::ShowStr(QStringLiteral("1"))}});
    QStringList shown;
    // The handler records the list, then logs in as 店长. Returning dialog.result() lets start() see
    // whether the dialog accepted.
    till.seam.modals.push_back([&](QDialog& dialog) {
        auto& login = dynamic_cast<TloginForm&>(dialog);
        for (int i = 0; i < login.UserCbx->count(); ++i)
            shown.append(login.UserCbx->itemText(i));
        login.UserCbx->setCurrentText(QStringLiteral("店长"));
        login.Edit1->setText(QStringLiteral("1"));
        login.loginBtn->click();
        return dialog.result();
    });
    ASSERT_TRUE(till.start());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("收银员"), QStringLiteral("店长")}));
    EXPECT_EQ(till.session.CashierName, QStringLiteral("店长"));
}

TEST(Login, ThreeWrongPasswordsOrCancelEndTheProgram) {
    {
        test::TillFixture till;
        QStringList labels;
        till.seam.modals.push_back([&](QDialog& dialog) {
            auto& login = dynamic_cast<TloginForm&>(dialog);
            // Makes three wrong attempts in one dialog. The label counts each one and the field is
            // emptied after the first two. After the third the label turns red and start() fails.
            for (int i = 0; i < 3; ++i) {
                login.Edit1->setText(QStringLiteral("wrong"));
                login.loginBtn->click();
                labels.append(login.Label3->text());
                if (i < 2) {
                    EXPECT_TRUE(login.Edit1->text().isEmpty());
                }
            }
            EXPECT_TRUE(login.Label3->styleSheet().contains(QStringLiteral("red")));
            return dialog.result();
        });
        EXPECT_FALSE(till.start());
        EXPECT_EQ(labels,
                  (QStringList{QStringLiteral("密码错误第1次，请重新输入"), QStringLiteral("密码错误第2次，请重新输入"),
                               QStringLiteral("密码错误第3次，请重新输入")}));
        EXPECT_FALSE(till.session.EverLoggedIn);
    }
    {
        test::TillFixture till;
        // A cancel on its own also makes start() fail.
        till.seam.modals.push_back([](QDialog& dialog) {
            dynamic_cast<TloginForm&>(dialog).cancelBtn->click();
            return dialog.result();
        });
        EXPECT_FALSE(till.start());
    }
}

TEST(Login, EmptyStoredPasswordLogsInWithAnEmptyField) {
    test::TillFixture till;
    // Clears the stored password of every admin 0 account, so an empty field must then open the
    // till.
    till.dm->connection().exec(QStringLiteral("update seller set pass='' where admin=0"));
    till.loginWith(QString());
    EXPECT_TRUE(till.start());
}

TEST(Login, InitialPasswordHintOnlyWhileTheShopHasFewerThanFourSales) {
    // Uses 3 and 4 orders, one on each side of the limit. With 3, pressing Enter in the field
    // shows the blue hint; with 4, the label stays empty.
    for (int sales : {3, 4}) {
        test::TillFixture till(false);
        for (int i = 0; i < sales; ++i)
            till.dm->connection().exec(QStringLiteral("insert into orderlist(order_id) values(:id)"),
                                       {{QStringLiteral("id"), QStringLiteral("0000000000%1").arg(i)}});
        TloginForm login(*till.dm, till.session, {QStringLiteral("收银员")});
        login.Edit1Enter();
        if (sales == 3) {
            EXPECT_EQ(login.Label3->text(), QStringLiteral("系统初始密码:888"));
            EXPECT_TRUE(login.Label3->styleSheet().contains(QStringLiteral("blue")));
        } else {
            EXPECT_TRUE(login.Label3->text().isEmpty());
        }
    }
}

TEST(Login, NoCashierAccountsSaysSoAndKeepsTheDialog) {
    test::TillFixture till(false);
    // With no accounts, clicking login shows the seam message and leaves PassTime at 0, so it
    // counts as no attempt. The dialog is not accepted.
    TloginForm login(*till.dm, till.session, {});
    login.loginBtn->click();
    EXPECT_EQ(till.seam.lastText(), QStringLiteral("系统不存在收银员帐号，请进入后台管理添加。"));
    EXPECT_EQ(login.PassTime, 0);
    EXPECT_NE(login.result(), QDialog::Accepted);
}

TEST(Login, UserNameWithQuoteIsLookedUpLiterally) {
    test::TillFixture till(false);
    // The account name contains a single quote. The login must still find it and set it as the
    // session's cashier.
    till.dm->connection().exec(
        QStringLiteral("insert into seller(seller,pass,admin) values(:s,:p,0)"),
        {{QStringLiteral("s"), QStringLiteral("O'Neil")}, {QStringLiteral("p"), db::ShowStr(QStringLiteral("7"))}});
    till.loginWith(QStringLiteral("7"), QStringLiteral("O'Neil"));
    ASSERT_TRUE(till.start());
    EXPECT_EQ(till.session.CashierName, QStringLiteral("O'Neil"));
}

TEST(Login, ShowsTheTillsPicture) {
    // The picture ships inside the program: a missing resource would leave an empty square, an
    // unreadable one the fallback icon.
    const QImage shipped = QImage(QStringLiteral(":/till/login.png"));
    ASSERT_FALSE(shipped.isNull());
    test::TillFixture till(false);
    // prepareLook() runs before the dialog is built. The picture is the first child label that
    // holds a pixmap. It is compared with the resource scaled to 64×64 with its aspect kept, both
    // converted to ARGB32 so that a format difference alone cannot fail the test.
    TloginForm::prepareLook();
    TloginForm login(*till.dm, till.session, {QStringLiteral("收银员")});
    const QList<QLabel*> labels = login.findChildren<QLabel*>();
    const auto picture = std::find_if(labels.begin(), labels.end(), [](QLabel* l) { return !l->pixmap().isNull(); });
    ASSERT_NE(picture, labels.end());
    const QImage shown = (*picture)->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown.size(), QSize(64, 64));
    EXPECT_EQ(
        shown,
        shipped.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32));
}
