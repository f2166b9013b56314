// The return window on the real till window, keyed in as a cashier does: a receipt loaded, rows
// checked and changed, goods added by code, the lines moved into the basket and settled.
#include "../keyedsale.h"
#include "support/saledata.h"
#include "till/held/guadanform.h"
#include "till/pickergrid.h"
#include "till/returns/refundform.h"
#include "till/settle/returnlimit.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>

using namespace shop;
using namespace shop::till;

namespace {

// Seeds goods, one member and one sales person, then starts the till; each test keys the sale or
// return through the till window and its return dialog.
class RefundWindow : public test::KeyedSale {
protected:
    void SetUp() override {
        // Only the towel's id is kept; the brush and the soap are identified by barcode alone.
        towel = test::addGoods(db(), {.barcode = QStringLiteral("6901"),
                                      .name = QStringLiteral("毛巾"),
                                      .price = 10,
                                      .costprice = 4,
                                      .addupRate = 10});
        test::addGoods(db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("牙刷"), .price = 4});
        test::addGoods(db(), {.barcode = QStringLiteral("6903"), .name = QStringLiteral("香皂"), .price = 6});
        test::addMember(db(), {.card = QStringLiteral("VIP01"),
                               .name = QStringLiteral("张三"),
                               .discount = 100,
                               .addup = 100,
                               .balance = 0});
        salesId = test::addSalesPerson(db(), QStringLiteral("小王"));
        // With no where clause every sales row gets S7, and only one row exists here; S7 is the
        // number keySalesPerson types and the forms show.
        db().exec(QStringLiteral("update sales set sales_No='S7'"));
        start();
    }

    // A member's sale of three towels, a brush and a soap with a sales person, paid in cash.
    QString sellToMember() {
        // The sale is 3 x 10 + 4 + 6 = 40.00, paid with 50.
        keyCard(QStringLiteral("VIP01"));
        for (const char* code : {"6901", "6901", "6901", "6902", "6903"})
            ringUp(QString::fromLatin1(code));
        keySalesPerson(QStringLiteral("S7"));
        EXPECT_TRUE(settleWithCash(QStringLiteral("50")));
        // Moves the clock on a minute, so anything recorded later is stamped after this sale.
        Clock::advance(60);
        // Clears the messages from the sale, so each test sees only what its return raises.
        till.seam.clear();
        return lastOrderId();
    }

    void openReturns(std::function<void(TrefundForm&)> drive) {
        // The dialog is opened from the "退货" tool, and drive runs while it is open; the test goes
        // on once it has closed.
        whenOpened<TrefundForm>([this] { clickTool(QStringLiteral("退货")); }, std::move(drive));
    }
    // The serial typed and Enter (the field clicked first when the cashier is elsewhere).
    void load(TrefundForm& w, const QString& serial) {
        if (focused() != w.liushuhaoEdit)
            QTest::mouseClick(w.liushuhaoEdit, Qt::LeftButton);
        ASSERT_EQ(focused(), w.liushuhaoEdit);
        // Selecting the old text first makes the typed serial replace it, since load is called
        // more than once on the same dialog.
        w.liushuhaoEdit->selectAll();
        type(serial);
        press(Qt::Key_Return);
    }
    // A click on row `row`, the quantity typed over it and Enter.
    void setQuantity(TrefundForm& w, int row, const QString& quantity) {
        // The click lands in the centre of column 1 of the row, which is where Edit1 must then
        // appear with focus before the quantity is typed.
        const QRect cell = w.ListView->visualRect(w.list().index(row, 1));
        QTest::mouseClick(w.ListView->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_TRUE(w.Edit1->isVisible());
        ASSERT_EQ(focused(), w.Edit1);
        type(quantity);
        press(Qt::Key_Return);
    }
    static QString shown(const TrefundForm& w, int row, int column) {
        // Reads the text as the list shows it, so amounts compare as formatted strings such as
        // "30.00".
        return w.list().data(w.list().index(row, column), Qt::DisplayRole).toString();
    }
    double value(const QString& sql, const db::Params& params = {}) { return db().scalar(sql, params).toDouble(); }

    qint64 towel = 0;
    qint64 salesId = 0;
};

} // namespace

TEST_F(RefundWindow, AReceiptsRowsAreCheckedChangedAndTakenBackIntoTheBasket) {
    const QString receipt = sellToMember();
    // With the soap's goods deleted, its receipt row is not listed, leaving the towels and the
    // brush.
    db().exec(QStringLiteral("delete from goods where barcode='6903'"));
    // The member's addup is changed after the sale, so the basket can be seen taking the card as
    // it stands now.
    db().exec(QStringLiteral("update member set addup=250"));

    openReturns([&](TrefundForm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("退货操作"));
        EXPECT_EQ(w.pages->tabText(0), QStringLiteral("根据小票流水号"));
        EXPECT_EQ(w.pages->tabText(1), QStringLiteral("根据商品编码"));
        EXPECT_FALSE(w.OKbtn->isEnabled());
        // An unknown serial first: the message comes and the dialog stays open for the real one.
        load(w, QStringLiteral("99999999999"));
        EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("无此流水号，请重新输入")});
        load(w, receipt);
        // The soap's goods are gone: two rows, unchecked, the first selected.
        ASSERT_EQ(w.list().rowCount(), 2);
        EXPECT_EQ(focused(), w.ListView);
        EXPECT_EQ(w.ListView->selectionModel()->selectedRows().value(0).row(), 0);
        QStringList headers;
        for (int c = 0; c < 6; ++c)
            headers.append(w.list().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        EXPECT_EQ(headers, (QStringList{QStringLiteral("条码"), QStringLiteral("名称"), QStringLiteral("规格"),
                                        QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("金额")}));
        EXPECT_EQ(shown(w, 0, 0), QStringLiteral("6901"));
        // Three towels at 10 make 30.00.
        EXPECT_EQ(shown(w, 0, 4), QStringLiteral("3"));
        EXPECT_EQ(shown(w, 0, 5), QStringLiteral("30.00"));
        EXPECT_FALSE(w.list().row(0).checked);
        EXPECT_EQ(w.cardNoEdit->text(), QStringLiteral("VIP01"));
        EXPECT_EQ(w.salesNoEdit->text(), QStringLiteral("S7"));

        // Right checks the selected row; the totals then show that row's 3 and 30.00.
        press(Qt::Key_Right); // checks the towels
        EXPECT_TRUE(w.list().row(0).checked);
        EXPECT_EQ(w.amountEdit->text(), QStringLiteral("3"));
        EXPECT_EQ(w.moneyEdit->text(), QStringLiteral("30.00"));
        setQuantity(w, 0, QStringLiteral("1"));
        EXPECT_EQ(shown(w, 0, 5), QStringLiteral("10.00"));
        EXPECT_FALSE(w.Edit1->isVisible());
        EXPECT_EQ(focused(), w.ListView);
        // Going back up to the 3 that were sold is allowed; 4 exceeds it, is refused with the
        // message, keeps 3 shown and leaves the cursor in Edit1.
        setQuantity(w, 0, QStringLiteral("3"));
        EXPECT_EQ(shown(w, 0, 5), QStringLiteral("30.00"));
        till.seam.clear();
        setQuantity(w, 0, QStringLiteral("4"));
        EXPECT_EQ(till.seam.texts(), QStringList{returnExceedsSoldMessage()});
        EXPECT_EQ(shown(w, 0, 4), QStringLiteral("3"));
        EXPECT_EQ(focused(), w.Edit1);
        // The x is dropped and the 1 kept, bringing the row and the refund money to 10.00.
        type(QStringLiteral("x1")); // letters are not taken
        press(Qt::Key_Return);
        EXPECT_EQ(shown(w, 0, 4), QStringLiteral("1"));
        EXPECT_EQ(w.moneyEdit->text(), QStringLiteral("10.00"));

        press(Qt::Key_Return); // on to "退货"
        EXPECT_EQ(focused(), w.OKbtn);
        press(Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    ASSERT_EQ(form().basket().size(), 1);
    const BasketLine& line = form().basket().line(0);
    EXPECT_EQ(line.caption, QStringLiteral("6901"));
    // The returned line is negative in quantity and amount, carries the member's discount of 100,
    // is marked as a return and points back to the receipt it came from.
    EXPECT_EQ(line.sub(Sub::Quantity), QStringLiteral("-1"));
    EXPECT_EQ(line.sub(Sub::Amount), QStringLiteral("-10.00"));
    EXPECT_EQ(line.sub(Sub::Discount), QStringLiteral("100"));
    EXPECT_EQ(line.mark, LineMark::Return);
    EXPECT_EQ(line.srcOrderId, receipt);
    // The member as the card stands now, the sales person of the sale.
    EXPECT_EQ(form().cardNoEdit->text(), QStringLiteral("VIP01"));
    EXPECT_TRUE(form().ismember);
    EXPECT_EQ(form().addupEdit->text(), QStringLiteral("250"));
    EXPECT_EQ(form().salesEdit->text(), QStringLiteral("S7"));
    EXPECT_EQ(form().sales_id, salesId);
    EXPECT_TRUE(form().printBtn->isEnabled());
    // Closed here because the sale was paid in cash; in the next test the card paid part of it and
    // the field opens.
    EXPECT_FALSE(form().kafuEdit->isEnabled());
    EXPECT_EQ(form().realmoneyEdit->text(), QStringLiteral("-10.00"));

    // Paid back in cash: the change field shows it.
    const double stock = value(QStringLiteral("select amount from goods where barcode='6901'"));
    const double takings = value(QStringLiteral("select amount from sales"));
    form().barcodeinputEdit->setFocus();
    press(Qt::Key_Return);
    // The Return chain may stop at the sales person field first, so one more Return moves past it
    // before the 0 is typed.
    if (focused() == form().salesEdit)
        press(Qt::Key_Return);
    type(QStringLiteral("0"));
    press(Qt::Key_Return);
    // 0 received against -10.00 payable leaves 10.00 change, the cash handed back.
    EXPECT_EQ(form().changeMoneyEdit->text(), QStringLiteral("10.00"));
    // PageDown settles the return.
    press(Qt::Key_PageDown);
    ASSERT_TRUE(form().basket().isEmpty());
    db::Query order(db());
    order.setSql(QStringLiteral("select total_money,cash,card_id,seller from orderlist order by rowid desc limit 1"));
    order.open();
    EXPECT_DOUBLE_EQ(order.value(0).toDouble(), -10);
    EXPECT_DOUBLE_EQ(order.value(1).toDouble(), -10);
    EXPECT_EQ(order.value(2).toString(), QStringLiteral("VIP01"));
    // The returned towel goes back into stock and comes off the sales person's takings.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select amount from goods where barcode='6901'")), stock + 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select amount from sales")), takings - 10);
    // One less than the 250 set before the return, for the 10.00 taken back.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select addup from member")), 249);
    EXPECT_EQ(db().scalar(QStringLiteral("select src_order_id from order_detail order by rowid desc limit 1")),
              receipt);
}

TEST_F(RefundWindow, AReturnPaidByCardGoesBackOntoTheCard) {
    // Two towels and a brush come to 24.00; the card's 20 covers most of it, and the balance ends
    // at 0.
    db().exec(QStringLiteral("update member set balance=20"));
    keyCard(QStringLiteral("VIP01"));
    ringUp(QStringLiteral("6901"));
    ringUp(QStringLiteral("6901"));
    ringUp(QStringLiteral("6902"));
    // 24.00: 20.00 from the card, 4.00 in cash.
    form().kafuEdit->setFocus();
    type(QStringLiteral("20"));
    press(Qt::Key_Return);
    form().receivemoneyEdit->setFocus();
    type(QStringLiteral("4"));
    press(Qt::Key_Return);
    press(Qt::Key_PageDown);
    ASSERT_TRUE(form().basket().isEmpty());
    ASSERT_DOUBLE_EQ(value(QStringLiteral("select balance from member")), 0);
    const QString receipt = lastOrderId();
    Clock::advance(60);

    openReturns([&](TrefundForm& w) {
        load(w, receipt);
        // Right checks the towels, the first row: 2 at 10, so -20.00 reaches the basket.
        press(Qt::Key_Right);
        press(Qt::Key_Return);
        press(Qt::Key_Return);
    });
    // The card paid part of the sale: the card field opens although the card holds nothing.
    EXPECT_TRUE(form().kafuEdit->isEnabled());
    EXPECT_EQ(form().yuEEdit->text(), QStringLiteral("0.00"));
    EXPECT_EQ(form().realmoneyEdit->text(), QStringLiteral("-20.00"));

    // With money on the card again, 0 in the cash field puts the refund onto the card.
    db().exec(QStringLiteral("update member set balance=5"));
    form().cardNoEdit->setFocus();
    // Return in the card field looks the card up again, picking up the new balance of 5.
    press(Qt::Key_Return); // the card looked up again
    ASSERT_EQ(form().kayuE, 5);
    form().receivemoneyEdit->setFocus();
    // With 0 in cash, the whole -20.00 goes to the card and no change is due; the balance ends at
    // 5 + 20 = 25.
    type(QStringLiteral("0"));
    press(Qt::Key_Return);
    EXPECT_EQ(form().kafuEdit->text(), QStringLiteral("-20.00"));
    EXPECT_EQ(form().changeMoneyEdit->text(), QStringLiteral("0.00"));
    press(Qt::Key_PageDown);
    ASSERT_TRUE(form().basket().isEmpty());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select balance from member")), 25);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select cash from orderlist order by rowid desc limit 1")), 0);
}

TEST_F(RefundWindow, GoodsByCodeAreAddedCheckedWithAnyQuantity) {
    // Two goods under one barcode, one of them hidden.
    test::addGoods(db(), {.barcode = QStringLiteral("7001"), .name = QStringLiteral("红茶"), .price = 3});
    test::addGoods(db(), {.barcode = QStringLiteral("7001"), .name = QStringLiteral("绿茶"), .price = 3.5});
    // The hidden tea shares the barcode but must not be offered, leaving two in the grid.
    test::addGoods(db(), {.barcode = QStringLiteral("7001"), .name = QStringLiteral("旧茶"), .price = 1, .hide = -1});

    openReturns([&](TrefundForm& w) {
        // Right and Left switch between the two pages, and each page puts the cursor in its own
        // input field.
        press(Qt::Key_Right);
        ASSERT_EQ(w.pages->currentIndex(), 1);
        ASSERT_EQ(focused(), w.barcodeinputEdit);
        EXPECT_FALSE(w.confirmBtn->isEnabled());
        press(Qt::Key_Left);
        EXPECT_EQ(w.pages->currentIndex(), 0);
        EXPECT_EQ(focused(), w.liushuhaoEdit);
        press(Qt::Key_Right);

        // An unknown code raises the message, empties the field and keeps the cursor there for the
        // next one.
        type(QStringLiteral("404"));
        press(Qt::Key_Return);
        EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("查无此商品。")});
        EXPECT_EQ(focused(), w.barcodeinputEdit);
        EXPECT_TRUE(w.barcodeinputEdit->text().isEmpty());

        type(QStringLiteral("7001"));
        press(Qt::Key_Return);
        ASSERT_TRUE(w.listGrid->isVisible());
        ASSERT_EQ(focused(), w.listGrid);
        EXPECT_EQ(w.listGrid->rows().size(), 2u); // the hidden one is not offered
        // Down picks the second tea, at 3.50.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        EXPECT_FALSE(w.listGrid->isVisible());
        ASSERT_EQ(focused(), w.goodsNumEdit);
        EXPECT_EQ(w.goodstotalEdit->text(), QStringLiteral("3.50"));
        EXPECT_TRUE(w.confirmBtn->isEnabled());
        // The a is dropped: 12 x 3.50 = 42.00.
        type(QStringLiteral("a12")); // the quantity takes digits only: 12
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), w.goodstotalEdit);
        EXPECT_EQ(w.goodstotalEdit->text(), QStringLiteral("42.00"));
        press(Qt::Key_Return);
        EXPECT_EQ(focused(), w.confirmBtn);
        // Confirming adds the row already checked and resets the code page for the next goods.
        press(Qt::Key_Return);

        ASSERT_EQ(w.list().rowCount(), 1);
        EXPECT_EQ(shown(w, 0, 1), QStringLiteral("绿茶"));
        EXPECT_EQ(shown(w, 0, 4), QStringLiteral("12"));
        EXPECT_EQ(shown(w, 0, 5), QStringLiteral("42.00"));
        EXPECT_TRUE(w.list().row(0).checked);
        EXPECT_EQ(w.amountEdit->text(), QStringLiteral("12"));
        EXPECT_EQ(focused(), w.barcodeinputEdit);
        EXPECT_TRUE(w.goodsNumEdit->text().isEmpty());
        EXPECT_FALSE(w.confirmBtn->isEnabled());

        // The refund money differs from the rows: said, and the cashier is put back.
        till.seam.clear();
        // 40 against the rows' 42.00 raises the warning and returns the cursor to the money field.
        QTest::mouseClick(w.moneyEdit, Qt::LeftButton);
        ASSERT_EQ(focused(), w.moneyEdit);
        w.moneyEdit->selectAll();
        type(QStringLiteral("40"));
        press(Qt::Key_Return);
        EXPECT_EQ(till.seam.texts(),
                  QStringList{QStringLiteral("退款金额与退货商品金额总和不符，会导致统计结果不准确。")});
        EXPECT_EQ(focused(), w.moneyEdit);
        w.moneyEdit->selectAll();
        type(QStringLiteral("42"));
        // With 42 matching the rows, OK raises no further warning, so the one message is still the
        // only one.
        QTest::mouseClick(w.OKbtn, Qt::LeftButton);
        EXPECT_EQ(till.seam.messages.size(), 1);
    });
    ASSERT_EQ(form().basket().size(), 1);
    EXPECT_EQ(cell(0, Sub::Quantity), QStringLiteral("-12"));
    // Goods added by code have no receipt behind them.
    EXPECT_TRUE(form().basket().line(0).srcOrderId.isEmpty());
    EXPECT_EQ(form().realmoneyEdit->text(), QStringLiteral("-42.00"));
}

TEST_F(RefundWindow, NothingCheckedOrNothingLoaded) {
    const QString receipt = sellToMember();
    // Rows, none checked: the card and sales person come over, no line.
    openReturns([&](TrefundForm& w) {
        load(w, receipt);
        // Delete removes the selected towels row; of the towels, brush and soap, two rows remain.
        press(Qt::Key_Delete); // the towels go from the list
        EXPECT_EQ(w.list().rowCount(), 2);
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), w.OKbtn);
        press(Qt::Key_Return);
    });
    // Nothing was checked, so no line comes over, but the card and the sales person do.
    EXPECT_TRUE(form().basket().isEmpty());
    EXPECT_EQ(form().cardNoEdit->text(), QStringLiteral("VIP01"));
    EXPECT_EQ(form().salesEdit->text(), QStringLiteral("S7"));
    EXPECT_TRUE(form().printBtn->isEnabled());

    // A receipt whose goods are all gone loads no row; "退货" only closes the window.
    db().exec(QStringLiteral("delete from goods"));
    form().cardNoEdit->setFocus();
    // The card is cleared first, so an empty card afterwards shows that OK with no rows brought
    // nothing back.
    form().cardNoEdit->clear();
    openReturns([&](TrefundForm& w) {
        load(w, receipt);
        EXPECT_EQ(w.list().rowCount(), 0);
        ASSERT_TRUE(w.OKbtn->isEnabled());
        till.seam.clear();
        QTest::mouseClick(w.OKbtn, Qt::LeftButton);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(form().cardNoEdit->text().isEmpty());
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

TEST_F(RefundWindow, WaitingReturnsAndOnesSettledMeanwhileCount) {
    const QString receipt = sellToMember();
    // Each round loads the same receipt, checks that `offered` towels can still be returned,
    // returns `quantity` and closes the dialog with OK.
    auto takeBack = [&](int offered, const QString& quantity) {
        openReturns([&](TrefundForm& w) {
            load(w, receipt);
            EXPECT_EQ(shown(w, 0, 4), QString::number(offered));
            press(Qt::Key_Right);
            setQuantity(w, 0, quantity);
            press(Qt::Key_Return);
            press(Qt::Key_Return);
        });
    };
    takeBack(3, QStringLiteral("1"));
    // Two are offered because one already waits in the basket.
    takeBack(2, QStringLiteral("1")); // one waits in the basket
    ASSERT_EQ(form().basket().size(), 2);
    // Answers yes to the question F11 asks before holding the sale.
    till.seam.answers.push_back(true);
    press(Qt::Key_F11); // both wait in a held sale
    ASSERT_TRUE(form().basket().isEmpty());
    // A return held in a waiting sale still counts: one towel is left to offer.
    takeBack(1, QStringLiteral("1"));

    // Meanwhile another till takes all three towels back.
    Sale other;
    // The other till's return is built from the basket's line, so it points at the same receipt,
    // but for all three towels.
    BasketLine line = form().basket().line(0);
    line.set(Sub::Quantity, QStringLiteral("-3"));
    line.set(Sub::Amount, QStringLiteral("-30.00"));
    other.lines = {line};
    other.payable = -30;
    other.cashier = QStringLiteral("收银员");
    Clock::advance(60);
    // Settled directly, outside the till window.
    ASSERT_TRUE(OrderRecorder(db(), ShopRules::load(db())).settle(other).ok);
    Clock::advance(60);
    const int stored = orders();
    till.seam.clear();
    form().receivemoneyEdit->setFocus();
    type(QStringLiteral("0"));
    // Settling now would take back 3 + 1 towels of the 3 sold, so it is refused: no order is
    // stored, the message names the excess and the line stays in the basket.
    press(Qt::Key_Return);
    press(Qt::Key_PageDown);
    EXPECT_EQ(orders(), stored);
    ASSERT_EQ(till.seam.messages.size(), 1);
    EXPECT_TRUE(till.seam.lastText().contains(returnExceedsSoldMessage())) << till.seam.lastText().toStdString();
    EXPECT_EQ(form().basket().size(), 1);
}

TEST_F(RefundWindow, AReceiptNumberWithALeadingZero) {
    // At this fixed time the receipt serial starts with 0, which the next assert confirms.
    Clock::setFixed(QDateTime(QDate(2030, 1, 2), QTime(9, 5, 7)));
    ringUp(QStringLiteral("6902"));
    ASSERT_TRUE(settleWithCash(QStringLiteral("10")));
    const QString receipt = lastOrderId();
    ASSERT_TRUE(receipt.startsWith(u'0')) << receipt.toStdString();
    openReturns([&](TrefundForm& w) {
        load(w, receipt);
        ASSERT_EQ(w.list().rowCount(), 1);
        EXPECT_EQ(shown(w, 0, 1), QStringLiteral("牙刷"));
        // Without its leading 0 it is another number.
        load(w, receipt.mid(1));
        EXPECT_EQ(till.seam.lastText(), QStringLiteral("无此流水号，请重新输入"));
        EXPECT_EQ(w.list().rowCount(), 1);
    });
}
