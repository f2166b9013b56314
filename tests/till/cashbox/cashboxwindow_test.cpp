// The cash box window "钱箱管理" on the real till window: its panels, the float, pay-outs and
// the question before paying out more than the drawer holds.
#include "../keyedsale.h"
#include "till/cashbox/cashboxform.h"

#include <QFrame>
#include <QTableWidget>

using namespace shop;
using namespace shop::till;

namespace {

// Drives the real till window by keys; SetUp starts the till before each test.
class CashBoxWindow : public test::KeyedSale {
protected:
    void SetUp() override { start(); }

    // Registers drive for the next TcashboxForm that opens, then clicks the "钱箱" tool, which opens
    // it.
    void openCashBox(std::function<void(TcashboxForm&)> drive) {
        whenOpened<TcashboxForm>([this] { clickTool(QStringLiteral("钱箱")); }, std::move(drive));
    }
    // Reads column 1 of the four ListView rows in caption order: float, cash in, pay-outs,
    // balance.
    static QStringList values(const TcashboxForm& w) {
        QStringList out;
        for (int row = 0; row < 4; ++row)
            out.append(w.ListView->item(row, 1)->text());
        return out;
    }
    // Reads one column of the cashbox row for Clock::today. The column name is put into the SQL
    // text as it stands.
    double stored(const char* column) {
        return db()
            .scalar(QStringLiteral("select %1 from cashbox where cash_date=:d").arg(QString::fromLatin1(column)),
                    {{QStringLiteral("d"), Clock::today().toString(Qt::ISODate)}})
            .toDouble();
    }
    // A cash sale at the clock's current time. Its id is the cash in cents, so 25 gives "2500".
    void sale(double cash) {
        db().exec(QStringLiteral("insert into orderlist(order_id,order_date,cash,total_money) values(:id,:d,:c,:c)"),
                  {{QStringLiteral("id"), QString::number(qint64(cash * 100))},
                   {QStringLiteral("d"), Clock::localDateTimeText()},
                   {QStringLiteral("c"), cash}});
    }
};

} // namespace

TEST_F(CashBoxWindow, TheFloatAndThePayOutPanelsTakeTurns) {
    // Yesterday's row has a float of 40 and pay-outs of 10 with no sales, so its balance is 30,
    // and that is what yesterdayEdit shows.
    sale(25);
    db().exec(QStringLiteral("insert into cashbox(cash_date,chushi,jiezhang) values(:d,40,10)"),
              {{QStringLiteral("d"), Clock::today().addDays(-1).toString(Qt::ISODate)}});
    openCashBox([&](TcashboxForm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("钱箱管理"));
        EXPECT_EQ(w.height(), 230);
        QStringList captions;
        for (int row = 0; row < 4; ++row)
            captions.append(w.ListView->item(row, 0)->text());
        EXPECT_EQ(captions, (QStringList{QStringLiteral("初始金额"), QStringLiteral("现金收入"),
                                         QStringLiteral("结账金额"), QStringLiteral("结余金额")}));
        // Today's only figure is the 25 sale, so the values are 0, 25, 0, 25.
        EXPECT_EQ(values(w), (QStringList{QStringLiteral("0.00"), QStringLiteral("25.00"), QStringLiteral("0.00"),
                                          QStringLiteral("25.00")}));
        EXPECT_FALSE(w.floatPanel->isVisible());
        EXPECT_FALSE(w.payOutPanel->isVisible());

        QTest::mouseClick(w.floatBtn, Qt::LeftButton);
        ASSERT_TRUE(w.floatPanel->isVisible());
        // Both panels open at the same position, (119, 40), and opening one hides the other.
        EXPECT_EQ(w.floatPanel->pos(), QPoint(119, 40));
        EXPECT_EQ(w.yesterdayEdit->text(), QStringLiteral("30.00"));
        EXPECT_EQ(focused(), w.todayEdit);
        // The copy button puts yesterday's balance into today's float field.
        QTest::mouseClick(w.copyBtn, Qt::LeftButton);
        EXPECT_EQ(w.todayEdit->text(), QStringLiteral("30.00"));
        // The pay-out panel puts the float panel away.
        QTest::mouseClick(w.payOutBtn, Qt::LeftButton);
        EXPECT_FALSE(w.floatPanel->isVisible());
        ASSERT_TRUE(w.payOutPanel->isVisible());
        EXPECT_EQ(w.payOutPanel->pos(), QPoint(119, 40));
        QTest::mouseClick(w.floatBtn, Qt::LeftButton);
        EXPECT_FALSE(w.payOutPanel->isVisible());
        // Opening the float panel again puts the focus back in todayEdit.
        ASSERT_EQ(focused(), w.todayEdit);
        w.todayEdit->selectAll();
        type(QStringLiteral("200"));
        press(Qt::Key_Return);
        // Enter stores the float and closes the panel. The balance becomes 200 + 25 = 225.
        EXPECT_FALSE(w.floatPanel->isVisible());
        EXPECT_EQ(values(w), (QStringList{QStringLiteral("200.00"), QStringLiteral("25.00"), QStringLiteral("0.00"),
                                          QStringLiteral("225.00")}));

        // Two pay-outs add up.
        for (const char* amount : {"100", "50"}) {
            // Each pay-out opens the panel with the focus in newEdit. The amounts add up to 150,
            // and the balance becomes 200 + 25 - 150 = 75.
            QTest::mouseClick(w.payOutBtn, Qt::LeftButton);
            ASSERT_EQ(focused(), w.newEdit);
            type(QString::fromLatin1(amount));
            press(Qt::Key_Return);
        }
        EXPECT_EQ(values(w), (QStringList{QStringLiteral("200.00"), QStringLiteral("25.00"), QStringLiteral("150.00"),
                                          QStringLiteral("75.00")}));
        QTest::mouseClick(w.payOutBtn, Qt::LeftButton);
        // oleEdit shows the pay-outs made so far today.
        EXPECT_EQ(w.oleEdit->text(), QStringLiteral("150.00"));
        press(Qt::Key_Escape);
        // Escape rejects the window, but the float and pay-outs are already stored, as the checks
        // after the window show.
        EXPECT_EQ(w.result(), QDialog::Rejected);
    });
    EXPECT_TRUE(till.seam.messages.isEmpty());
    EXPECT_DOUBLE_EQ(stored("chushi"), 200);
    EXPECT_DOUBLE_EQ(stored("jiezhang"), 150);
}

TEST_F(CashBoxWindow, PayingOutMoreThanTheDrawerHoldsIsAskedFirst) {
    // A 0.2 sale plus a 0.1 float makes a balance of 0.30.
    sale(0.2);
    openCashBox([&](TcashboxForm& w) {
        QTest::mouseClick(w.floatBtn, Qt::LeftButton);
        w.todayEdit->selectAll();
        type(QStringLiteral("0.1"));
        press(Qt::Key_Return);
        ASSERT_EQ(values(w).at(3), QStringLiteral("0.30"));

        // The whole balance to the cent: nothing to ask.
        QTest::mouseClick(w.payOutBtn, Qt::LeftButton);
        // The pay-out equals the balance to the cent, so no question is asked and the balance
        // drops to 0.00.
        type(QStringLiteral("0.3"));
        press(Qt::Key_Return);
        EXPECT_TRUE(till.seam.messages.isEmpty());
        EXPECT_EQ(values(w).at(3), QStringLiteral("0.00"));

        // More than is there: No keeps the cashier in the field and stores nothing; Yes pays out.
        const QString question = QStringLiteral("钱箱里结余金额小于此次结账金额，确认要进行结账操作吗？");
        QTest::mouseClick(w.payOutBtn, Qt::LeftButton);
        type(QStringLiteral("5"));
        // The seam answers the next question with No.
        till.seam.answers = {false};
        press(Qt::Key_Return);
        EXPECT_EQ(till.seam.texts(), QStringList{question});
        EXPECT_EQ(till.seam.messages.last().kind, ui::MessageKind::Question);
        EXPECT_TRUE(w.payOutPanel->isVisible());
        EXPECT_EQ(focused(), w.newEdit);
        // After No, the pay-out total is still 0.30.
        EXPECT_EQ(values(w).at(2), QStringLiteral("0.30"));
        till.seam.answers = {true};
        // The 5 is still in the field, so Enter asks again. Yes stores it: pay-outs become 0.30 +
        // 5 = 5.30, and the balance becomes 0.30 - 5.30 = -5.00.
        press(Qt::Key_Return);
        EXPECT_EQ(till.seam.texts(), (QStringList{question, question}));
        EXPECT_EQ(values(w).at(2), QStringLiteral("5.30"));
        EXPECT_EQ(values(w).at(3), QStringLiteral("-5.00"));

        // Nothing typed, or not an amount: said, nothing stored.
        for (const char* typed : {"", "-", "1.2.3"}) {
            // Clears earlier messages so each bad entry must give exactly one.
            till.seam.clear();
            QTest::mouseClick(w.payOutBtn, Qt::LeftButton);
            type(QString::fromLatin1(typed));
            press(Qt::Key_Return);
            EXPECT_EQ(till.seam.messages.size(), 1) << typed;
            EXPECT_TRUE(w.payOutPanel->isVisible());
            QTest::mouseClick(w.payOutBtn, Qt::LeftButton); // put away
        }
        QTest::mouseClick(w.okBtn, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    // Only the two accepted pay-outs were stored: 0.3 + 5.
    EXPECT_DOUBLE_EQ(stored("jiezhang"), 5.3);
}

TEST_F(CashBoxWindow, TheDaysRowFollowsTheClockAcrossMidnight) {
    // The clock stands 30 seconds before midnight when the window opens.
    Clock::setFixed(QDateTime(QDate(2025, 6, 30), QTime(23, 59, 30)));
    openCashBox([&](TcashboxForm& w) {
        EXPECT_EQ(values(w).at(0), QStringLiteral("0.00"));
        QTest::mouseClick(w.payOutBtn, Qt::LeftButton);
        type(QStringLiteral("20"));
        // Midnight passes while the window is open; the pay-out goes to the new day's row.
        Clock::setFixed(QDateTime(QDate(2025, 7, 1), QTime(0, 0, 30)));
        // The new day's drawer holds 0, less than the 20 pay-out, so the question comes and is
        // answered Yes.
        till.seam.answers = {true};
        press(Qt::Key_Return);
        EXPECT_EQ(values(w).at(2), QStringLiteral("20.00"));
        press(Qt::Key_Escape);
    });
    // There are two rows: the old day's row with no pay-outs, and the new day's row holding the
    // 20.
    EXPECT_EQ(db().scalar(QStringLiteral("select group_concat(cash_date||'='||jiezhang,';') from cashbox")).toString(),
              QStringLiteral("2025-06-30=0.0;2025-07-01=20.0"));
}
