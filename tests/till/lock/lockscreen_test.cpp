// The lock screen, the floating icon, the help window and the first-run help on the real till.
#include "../side/sidewindow.h"

#include "db/textscramble.h"
#include "platform/inifile.h"
#include "till/desktop/topform.h"
#include "till/desktop/trayanimate.h"
#include "till/help/helpform.h"
#include "till/lock/lockform.h"
#include "till/startup/loginform.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

using namespace shop;
using namespace shop::till;

namespace {

class LockScreen : public test::SideWindow {
protected:
    // A cashier with a password that no file of the shop should ever hold.
    static constexpr const char* kPassword = "Zq7tLkw9";

    void addCashier() {
        db().exec(QStringLiteral("insert into seller(seller,pass,admin) values('小李',:p,0)"),
                  {{QStringLiteral("p"), db::ShowStr(QString::fromLatin1(kPassword))}});
    }
    // The next login dialog: checks it is a fresh one, then types `password` for `user`, or
    // cancels when `password` is empty.
    void answerLogin(const QString& user, const QString& password, int* shown) {
        till.seam.modals.push_back([=](QDialog& dialog) {
            auto& login = dynamic_cast<TloginForm&>(dialog);
            ++*shown;
            EXPECT_EQ(login.PassTime, 0);
            QStringList users;
            for (int i = 0; i < login.UserCbx->count(); ++i)
                users.append(login.UserCbx->itemText(i));
            // The cashiers only: no back-office user unlocks the till.
            EXPECT_EQ(users, (QStringList{QStringLiteral("收银员"), QStringLiteral("小李")}));
            if (password.isEmpty()) {
                // A wrong try first: the attempts must start at nothing in the next dialog.
                QTest::keyClicks(login.Edit1, QStringLiteral("nope"));
                login.loginBtn->click();
                EXPECT_EQ(login.PassTime, 1);
                login.cancelBtn->click();
                return dialog.result();
            }
            login.UserCbx->setCurrentText(user);
            login.Edit1->setFocus();
            QTest::keyClicks(login.Edit1, password);
            login.loginBtn->click();
            return dialog.result();
        });
    }
};

TEST_F(LockScreen, NothingButALoginUnlocksAndThePasswordGoesNowhere) {
    addCashier();
    startSide();
    int logins = 0;
    open<TlockForm>([this] { press(Qt::Key_L, Qt::AltModifier); },
                    [&](TlockForm& lock) {
                        EXPECT_EQ(lock.geometry(), TlockForm::coverFor(form().frameGeometry()));
                        EXPECT_TRUE(lock.windowFlags() & Qt::FramelessWindowHint);
                        EXPECT_EQ(lock.windowModality(), Qt::ApplicationModal);
                        EXPECT_NEAR(lock.windowOpacity(), 180.0 / 255.0, 0.01);
                        EXPECT_EQ(lock.picture->geometry(), QRect(lock.width() / 2 - 128, 152, 256, 256));
                        EXPECT_FALSE(lock.picture->pixmap().isNull());
                        EXPECT_EQ(lock.hint->text(), QStringLiteral("按任意键继续..."));
                        EXPECT_EQ(lock.hint->pos(), QPoint(lock.width() / 2 - 128 + 78, 433));

                        // The close command, a lone modifier and closing the window open nothing and end nothing.
                        QTest::keyClick(&lock, Qt::Key_F4, Qt::AltModifier);
                        QTest::keyClick(&lock, Qt::Key_Shift, Qt::ShiftModifier);
                        EXPECT_FALSE(lock.close());
                        EXPECT_EQ(logins, 0);
                        EXPECT_TRUE(lock.isVisible());
                        // Closing the till does not hide it behind the icon while it is locked.
                        EXPECT_FALSE(form().close());
                        EXPECT_TRUE(form().isVisible());
                        EXPECT_FALSE(form().topForm()->isVisible());

                        // Escape and F9 are keys like any other: a login, cancelled, and the screen stays.
                        for (const int key : {int(Qt::Key_Escape), int(Qt::Key_F9)}) {
                            answerLogin(QString(), QString(), &logins);
                            QTest::keyClick(&lock, Qt::Key(key));
                            EXPECT_TRUE(lock.isVisible());
                            EXPECT_NE(lock.result(), QDialog::Accepted);
                        }
                        EXPECT_EQ(logins, 2);
                        EXPECT_TRUE(form().locked());

                        // Moving the till takes the sheet along.
                        form().move(form().pos() + QPoint(30, 20));
                        EXPECT_EQ(lock.geometry(), TlockForm::coverFor(form().frameGeometry()));

                        answerLogin(QStringLiteral("小李"), QString::fromLatin1(kPassword), &logins);
                        QTest::keyClick(&lock, Qt::Key_A);
                        EXPECT_EQ(logins, 3);
                        EXPECT_EQ(lock.result(), QDialog::Accepted);
                    });
    EXPECT_FALSE(form().locked());
    EXPECT_EQ(till.session.CashierName, QStringLiteral("小李"));
    EXPECT_EQ(form().status2->text(), QStringLiteral("收银员：小李"));
    // The key that opened the login went nowhere either.
    EXPECT_EQ(form().barcodeinputEdit->text(), QString());
    EXPECT_EQ(form().cardNoEdit->text(), QString());

    const QByteArray password(kPassword);
    QDirIterator files(till.shop.folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    int looked = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray bytes = file.readAll();
        ++looked;
        EXPECT_FALSE(bytes.contains(password)) << file.fileName().toStdString();
        EXPECT_FALSE(QString::fromLatin1(bytes).contains(QString::fromLatin1(kPassword), Qt::CaseInsensitive))
            << file.fileName().toStdString();
    }
    EXPECT_GE(looked, 2); // at least dat.db and the settings file
}

TEST_F(LockScreen, TheMenuLocksTheTillToo) {
    addCashier();
    startSide();
    open<TlockForm>(
        [this] {
            for (QAction* action : form().mainMenu->actions())
                if (action->text() == QStringLiteral("锁屏ALT+L"))
                    action->trigger();
        },
        [&](TlockForm& lock) {
            EXPECT_TRUE(form().locked());
            int logins = 0;
            answerLogin(QStringLiteral("收银员"), QStringLiteral("888"), &logins);
            QTest::keyClick(&lock, Qt::Key_Space);
            EXPECT_EQ(lock.result(), QDialog::Accepted);
        });
    EXPECT_FALSE(form().locked());
}

} // namespace
