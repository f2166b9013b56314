// The shift handover on the real till window: "交班" and "注销交班" let another cashier log in;
// a cancelled or failed login leaves the cashier as it was.
#include "../keyedsale.h"
#include "db/textscramble.h"
#include "till/startup/loginform.h"

#include <QComboBox>
#include <QMenu>
#include <QToolButton>

using namespace shop;
using namespace shop::till;

namespace {

// Fixture for the handover tests. Before the till starts it adds three accounts with admin values
// 1, 0 and 2, each with its password stored in db::ShowStr form, and one good, barcode 6901,
// priced 10, so that a handover can be followed by a sale.
class Handover : public test::KeyedSale {
protected:
    void SetUp() override {
        // Only the admin 0 account, 小李, is expected in the dialog's list. The other two, with
        // admin 1 and 2, are there to show that they are left out.
        const std::pair<const char*, int> accounts[] = {{"经理", 1}, {"小李", 0}, {"老板", 2}};
        for (const auto& [name, admin] : accounts)
            db().exec(QStringLiteral("insert into seller(seller,pass,admin) values(:s,:p,:a)"),
                      {{QStringLiteral("s"), QString::fromUtf8(name)},
                       {QStringLiteral("p"), db::ShowStr(QStringLiteral("123"))},
                       {QStringLiteral("a"), admin}});
        test::addGoods(db(), {.barcode = QStringLiteral("6901"), .price = 10});
        start();
    }

    // The login dialog, answered with `passwords` typed in turn for `user`, each with Enter; an
    // empty list: Escape.
    void handOver(const std::function<void()>& open, const QString& user, const QStringList& passwords) {
        // The checks run while the dialog is open. The combo box always opens on its first entry,
        // so the user has to be chosen before any password is typed.
        whenOpened<TloginForm>(open, [&](TloginForm& login) {
            QStringList names;
            for (int i = 0; i < login.UserCbx->count(); ++i)
                names.append(login.UserCbx->itemText(i));
            // Cashiers only, in table order.
            EXPECT_EQ(names, (QStringList{QStringLiteral("收银员"), QStringLiteral("小李")}));
            EXPECT_EQ(login.UserCbx->currentIndex(), 0);
            login.UserCbx->setCurrentText(user);
            if (passwords.isEmpty()) {
                press(Qt::Key_Escape);
                return;
            }
            for (const QString& password : passwords) {
                // Focus is checked before every attempt. After a wrong password the field must
                // still hold the keyboard, or the next typed password would land somewhere else.
                ASSERT_EQ(focused(), login.Edit1);
                type(password);
                press(Qt::Key_Return);
            }
        });
    }
    // Returns the seller of the order inserted last, found by the highest rowid. This tells which
    // cashier the last settled sale was booked to.
    QString lastSeller() {
        return db().scalar(QStringLiteral("select seller from orderlist order by rowid desc limit 1")).toString();
    }
};

} // namespace

TEST_F(Handover, TheNextCashierLogsInAndSellsUnderTheirName) {
    ASSERT_EQ(form().status2->text(), QStringLiteral("收银员：收银员"));
    // Hands over from the toolbar to 小李 with the stored password "123". Both the status bar and
    // the next sale must then carry the new name.
    handOver([this] { clickTool(QStringLiteral("交班")); }, QStringLiteral("小李"), {QStringLiteral("123")});
    EXPECT_EQ(form().status2->text(), QStringLiteral("收银员：小李"));
    ringUp(QStringLiteral("6901"));
    ASSERT_TRUE(settleWithCash(QStringLiteral("10")));
    EXPECT_EQ(lastSeller(), QStringLiteral("小李"));
}

// Tries both ways out in turn: cancelling the menu entry, then three wrong passwords. After each
// one the session still holds the first cashier.
TEST_F(Handover, CancelledOrFailedThreeTimesTheCashierStays) {
    // "注销交班" in the window's menu, cancelled.
    handOver(
        [this] {
            // The entry sits in a popup menu under menuBtn. The menu has to be opened and shown
            // before the entry's rectangle can be found and clicked.
            QTest::mouseClick(form().menuBtn, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form().mainMenu));
            QAction* entry = nullptr;
            for (QAction* action : form().mainMenu->actions())
                if (action->text() == QStringLiteral("注销交班"))
                    entry = action;
            ASSERT_NE(entry, nullptr);
            QTest::mouseClick(form().mainMenu, Qt::LeftButton, {}, form().mainMenu->actionGeometry(entry).center());
        },
        QStringLiteral("小李"), {});
    EXPECT_EQ(form().status2->text(), QStringLiteral("收银员：收银员"));
    EXPECT_EQ(till.session.CashierName, QStringLiteral("收银员"));

    // Tries "1", "2" and "3" against the stored "123". The dialog closes after the third failure,
    // and the sale that follows is still booked to 收银员.
    handOver([this] { clickTool(QStringLiteral("交班")); }, QStringLiteral("小李"),
             {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    EXPECT_EQ(form().status2->text(), QStringLiteral("收银员：收银员"));
    ringUp(QStringLiteral("6901"));
    ASSERT_TRUE(settleWithCash(QStringLiteral("10")));
    EXPECT_EQ(lastSeller(), QStringLiteral("收银员"));
}
