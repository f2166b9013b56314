// Taking payment on the real till window, driven as a cashier drives it: real key presses on the
// focused field (through the window's key filter), a mouse click where the cashier clicks. Each
// row is a way a sale used to be recorded wrong or an amount got out of hand; after the keys, what
// the shop file holds is checked.
#include "db/connection.h"
#include "till/cloud/paymodeform.h"
#include "till/dialogs/countform.h"
#include "till/dialogs/goodsnumform.h"
#include "till/inputpriceform.h"
#include "till/salewindow.h"

#include <QLabel>
#include <QPushButton>

#include <functional>
#include <optional>
#include <ostream>
#include <vector>

using namespace shop;
using namespace shop::till;

namespace {

// What the last order holds after the keys (nothing when no order is expected).
struct Stored {
    double totalMoney;
    double cash;
    double yinlian;
    QString subtotals; // the lines' subtotals, "25.70;43.80"
};

class PaymentReview;

struct ReviewCase {
    const char* name;
    const char* ini;
    std::vector<test::NewGoods> goods;
    std::optional<test::NewMember> member;
    std::function<void(PaymentReview&)> cashier;
    std::optional<Stored> stored;  // nothing: no order is written
    std::optional<double> balance; // the member's balance afterwards
};

// gtest names a failing row by its text.
void PrintTo(const ReviewCase& c, std::ostream* out) {
    *out << c.name;
}

class PaymentReview : public test::SaleWindow, public ::testing::WithParamInterface<ReviewCase> {
public:
    using SaleWindow::db;
    using SaleWindow::focused;
    using SaleWindow::form;

    // Keys on whatever has the focus, as the keyboard sends them.
    void type(const QString& text) { QTest::keyClicks(focused(), text); }
    void press(Qt::Key key) { QTest::keyClick(focused(), key); }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // At the card field (the window's first focus) or in the barcode field: the code typed and Enter.
    void ringUp(const QString& code) {
        if (focused() == form().cardNoEdit)
            press(Qt::Key_Return); // no member: on to the barcode field
        ASSERT_EQ(focused(), form().barcodeinputEdit);
        type(code);
        press(Qt::Key_Return);
    }
    // Enter in the empty barcode field moves on to paying (through the sales person when the
    // shop has sales staff).
    void onToCash() {
        ASSERT_EQ(focused(), form().barcodeinputEdit);
        press(Qt::Key_Return);
        if (focused() == form().salesEdit)
            press(Qt::Key_Return);
        ASSERT_EQ(focused(), form().receivemoneyEdit);
    }
    // The price window of a zero-priced item, answered by `keys` on its focused fields; Escape
    // at the end closes it without OK unless the keys have closed it.
    void whenPriceWindowOpens(std::function<void(TinputPriceForm&)> keys) {
        till.seam.modals.push_back([this, keys](QDialog& dialog) {
            auto& window = dynamic_cast<TinputPriceForm&>(dialog);
            window.show();
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            keys(window);
            if (window.isVisible())
                QTest::keyClick(focused(), Qt::Key_Escape);
            backToTheTill();
            return window.result();
        });
    }
    // Some modal window of type W, shown and driven by `keys`.
    template <typename W> void whenWindowOpens(std::function<void(W&)> keys) {
        till.seam.modals.push_back([this, keys](QDialog& dialog) {
            auto& window = dynamic_cast<W&>(dialog);
            window.show();
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            keys(window);
            if (window.isVisible())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            backToTheTill();
            return window.result();
        });
    }
    // A modal window that closes gives the activation back to the main window.
    void backToTheTill() {
        QApplication::setActiveWindow(&form());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    // The chooser of the other means, opened on entering "其他": Enter, Enter takes the bank card.
    void chooseBankCard() {
        whenWindowOpens<TFrmPayMode>([this](TFrmPayMode&) {
            press(Qt::Key_Return);
            press(Qt::Key_Return);
        });
    }
    QString lastMessage() const { return till.seam.lastText(); }
    int orders() { return db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }
};

const QString kShort = QStringLiteral("金额不够，请确认是否是输入错误！");
const QString kAmountRange = QStringLiteral("金额不能超过9999999.99元，请重新输入");
const QString kHuge = QStringLiteral("99999999999999999999");

test::NewGoods good(const char* barcode, double price) {
    return {.barcode = QString::fromLatin1(barcode),
            .name = QStringLiteral("商品") + QString::fromLatin1(barcode),
            .price = price,
            .stock = 100};
}

const ReviewCase kCases[] = {
    // Enter in "其他" ends there, on "结算打印": the other payment stays as typed, the rest is cash.
    {"other payment 20, Enter, cash 5.7: both stored",
     "yinlian=1\n",
     {good("A", 25.70)},
     std::nullopt,
     [](PaymentReview& t) {
         t.ringUp(QStringLiteral("A"));
         t.chooseBankCard();
         t.click(t.form().yinlianEdit);
         EXPECT_EQ(t.form().yinlianEdit->text(), QStringLiteral("25.70"));
         EXPECT_EQ(t.form().Label14->text(), QStringLiteral("银联支付"));
         t.type(QStringLiteral("20"));
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.focused(), t.form().printBtn);
         EXPECT_EQ(t.form().yinlianEdit->text(), QStringLiteral("20"));
         EXPECT_EQ(t.form().status1->text(), QStringLiteral("当前付款方式为:银联支付"));
         // Enter on "结算打印": 20 does not cover 25.70, the cashier is sent to the cash.
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.lastMessage(), kShort);
         EXPECT_EQ(t.focused(), t.form().receivemoneyEdit);
         EXPECT_EQ(t.form().yinlianEdit->text(), QStringLiteral("20"));
         t.type(QStringLiteral("5.7"));
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.form().changeMoneyEdit->text(), QStringLiteral("0.00"));
         EXPECT_EQ(t.focused(), t.form().printBtn);
         t.press(Qt::Key_Return);
     },
     Stored{25.70, 5.70, 20, QStringLiteral("25.70")},
     std::nullopt},
    {"other payment of the whole sale, Enter, Enter settles",
     "yinlian=1\n",
     {good("A", 25.70)},
     std::nullopt,
     [](PaymentReview& t) {
         t.ringUp(QStringLiteral("A"));
         t.chooseBankCard();
         t.click(t.form().yinlianEdit);
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.focused(), t.form().printBtn);
         t.press(Qt::Key_Return);
         EXPECT_TRUE(t.form().basket().isEmpty());
     },
     Stored{25.70, 0, 25.70, QStringLiteral("25.70")},
     std::nullopt},

    // A scan that raises the payable above the cash handed over empties the cash and the change.
    {"cash 50 on 29.60, then a scan to 69.50",
     "",
     {good("A", 29.60), good("B", 39.90)},
     std::nullopt,
     [](PaymentReview& t) {
         t.ringUp(QStringLiteral("A"));
         t.onToCash();
         t.type(QStringLiteral("50"));
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.form().changeMoneyEdit->text(), QStringLiteral("20.40"));
         t.press(Qt::Key_Home); // back to the card field, Enter on to the barcode field
         t.ringUp(QStringLiteral("B"));
         EXPECT_EQ(t.form().realmoneyEdit->text(), QStringLiteral("69.50"));
         EXPECT_TRUE(t.form().changeMoneyEdit->text().isEmpty());
         EXPECT_TRUE(t.form().receivemoneyEdit->text().isEmpty());
         t.onToCash();
         t.type(QStringLiteral("70"));
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.form().changeMoneyEdit->text(), QStringLiteral("0.50"));
         t.press(Qt::Key_Return);
     },
     Stored{69.50, 69.50, 0, QStringLiteral("29.60;39.90")},
     std::nullopt},

    // The card pays what the cash leaves of the payable, never more: no change out of the card.
    {"card 88.50 on 74.80 with 1.00 cash",
     "",
     {good("A", 74.80)},
     test::NewMember{.card = QStringLiteral("M1"), .name = QStringLiteral("储值"), .discount = 100, .balance = 500},
     [](PaymentReview& t) {
         t.type(QStringLiteral("M1"));
         t.press(Qt::Key_Return);
         ASSERT_TRUE(t.form().kafuEdit->isEnabled());
         t.ringUp(QStringLiteral("A"));
         t.onToCash();
         t.type(QStringLiteral("1"));
         t.press(Qt::Key_Tab);
         ASSERT_EQ(t.focused(), t.form().kafuEdit);
         t.type(QStringLiteral("88.5"));
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.form().kafuEdit->text(), QStringLiteral("73.80"));
         EXPECT_EQ(t.form().status2->text(), QStringLiteral("卡付不能大于应付金额"));
         EXPECT_EQ(t.form().changeMoneyEdit->text(), QStringLiteral("0.00"));
         EXPECT_EQ(t.focused(), t.form().printBtn);
         t.press(Qt::Key_Return);
     },
     Stored{74.80, 1.00, 0, QStringLiteral("74.80")},
     426.20},
    {"card 88.50 on 74.80 with 100 cash: the card pays nothing",
     "",
     {good("A", 74.80)},
     test::NewMember{.card = QStringLiteral("M1"), .name = QStringLiteral("储值"), .discount = 100, .balance = 500},
     [](PaymentReview& t) {
         t.type(QStringLiteral("M1"));
         t.press(Qt::Key_Return);
         t.ringUp(QStringLiteral("A"));
         t.onToCash();
         t.press(Qt::Key_Tab);
         t.type(QStringLiteral("88.5"));
         t.press(Qt::Key_Tab); // leaving the card field lowers it to what the payable leaves
         t.click(t.form().receivemoneyEdit);
         EXPECT_EQ(t.form().kafuEdit->text(), QStringLiteral("74.80"));
         t.type(QStringLiteral("100"));
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.form().kafuEdit->text(), QStringLiteral("0.00"));
         EXPECT_EQ(t.form().changeMoneyEdit->text(), QStringLiteral("25.20"));
         t.press(Qt::Key_PageDown);
     },
     Stored{74.80, 74.80, 0, QStringLiteral("74.80")},
     500},

    // Amounts beyond what a shop has are refused where they are typed; nothing is added or stored.
    {"a huge price: refused, Enter, Enter adds nothing",
     "",
     {good("A", 10), good("Z", 0)},
     std::nullopt,
     [](PaymentReview& t) {
         t.whenPriceWindowOpens([&t](TinputPriceForm& w) {
             EXPECT_EQ(t.focused(), w.priceEdit);
             t.type(kHuge);
             t.press(Qt::Key_Return);
             EXPECT_EQ(t.lastMessage(), QStringLiteral("价格不能超过9999999.99元，请重新输入"));
             EXPECT_EQ(t.focused(), w.priceEdit);
             EXPECT_TRUE(w.priceEdit->text().isEmpty());
             t.press(Qt::Key_Return);
             t.press(Qt::Key_Return);
             t.press(Qt::Key_Return); // "确定" without a price keeps the window open
             EXPECT_TRUE(w.isVisible());
         });
         t.ringUp(QStringLiteral("Z"));
         EXPECT_TRUE(t.form().basket().isEmpty());
         EXPECT_EQ(t.form().realmoneyEdit->text(), QStringLiteral("0.00"));
         t.ringUp(QStringLiteral("A"));
         t.onToCash();
         t.type(QStringLiteral("1"));
         t.press(Qt::Key_PageDown);
         EXPECT_EQ(t.lastMessage(), kShort);
         t.type(QStringLiteral("10"));
         t.press(Qt::Key_PageDown);
     },
     Stored{10, 10, 0, QStringLiteral("10.00")},
     std::nullopt},
    {"price window: quantity and amount beyond the limits are refused",
     "",
     {good("Z", 0)},
     std::nullopt,
     [](PaymentReview& t) {
         t.whenPriceWindowOpens([&t](TinputPriceForm& w) {
             t.type(QStringLiteral("9999999.99"));
             t.press(Qt::Key_Return);
             ASSERT_EQ(t.focused(), w.amountEdit);
             t.type(QStringLiteral("100000"));
             t.press(Qt::Key_Return);
             EXPECT_EQ(t.lastMessage(), QStringLiteral("数量不能超过99999，请重新输入"));
             EXPECT_EQ(t.focused(), w.amountEdit);
             t.type(QStringLiteral("2"));
             t.press(Qt::Key_Return);
             EXPECT_EQ(t.lastMessage(), kAmountRange);
             EXPECT_EQ(w.amountEdit->text(), QStringLiteral("1"));
             t.press(Qt::Key_Return);
             ASSERT_EQ(t.focused(), w.okBtn);
             t.press(Qt::Key_Return);
         });
         t.ringUp(QStringLiteral("Z"));
         ASSERT_EQ(t.form().basket().size(), 1);
         EXPECT_EQ(t.form().realmoneyEdit->text(), QStringLiteral("9999999.99"));
         t.onToCash();
         t.type(QStringLiteral("9999999.99"));
         t.press(Qt::Key_Return);
         t.press(Qt::Key_Return);
     },
     Stored{9999999.99, 9999999.99, 0, QStringLiteral("9999999.99")},
     std::nullopt},
    {"quantity window: 100000 pieces refused",
     "",
     {good("A", 10)},
     std::nullopt,
     [](PaymentReview& t) {
         t.ringUp(QStringLiteral("A"));
         t.whenWindowOpens<TgoodsNumForm>([&t](TgoodsNumForm& w) {
             EXPECT_EQ(t.focused(), w.goodNumEdit);
             t.type(QStringLiteral("100000"));
             t.press(Qt::Key_Return);
             EXPECT_EQ(t.lastMessage(), QStringLiteral("数量不能超过99999，请重新输入"));
             EXPECT_TRUE(w.goodNumEdit->text().isEmpty());
             t.type(QStringLiteral("3"));
             t.press(Qt::Key_Return);
         });
         t.press(Qt::Key_F7);
         EXPECT_EQ(t.form().realmoneyEdit->text(), QStringLiteral("30.00"));
         t.onToCash();
         t.type(QStringLiteral("30"));
         t.press(Qt::Key_PageDown);
     },
     Stored{30, 30, 0, QStringLiteral("30.00")},
     std::nullopt},
    {"counted card: 100000 uses refused",
     "",
     {},
     test::NewMember{.card = QStringLiteral("C1"), .name = QStringLiteral("次卡"), .cardtype = -1},
     [](PaymentReview& t) {
         t.db().exec(QStringLiteral("update member set count=1000000 where card_id='C1'"));
         t.whenWindowOpens<TcountForm>([&t](TcountForm& w) {
             EXPECT_EQ(t.focused(), w.timesEdit);
             t.type(QStringLiteral("100000"));
             t.press(Qt::Key_Return);
             t.press(Qt::Key_Return);
             EXPECT_EQ(t.lastMessage(), QStringLiteral("次数不能超过99999，请重新输入"));
             EXPECT_TRUE(w.isVisible());
             t.press(Qt::Key_Escape);
         });
         t.type(QStringLiteral("C1"));
         t.press(Qt::Key_Return);
         EXPECT_TRUE(t.form().basket().isEmpty());
     },
     std::nullopt,
     std::nullopt},
    {"cash, card and other payment beyond the limits are refused",
     "yinlian=1\n",
     {good("A", 25)},
     test::NewMember{.card = QStringLiteral("M1"), .name = QStringLiteral("储值"), .discount = 100, .balance = 20},
     [](PaymentReview& t) {
         t.type(QStringLiteral("M1"));
         t.press(Qt::Key_Return);
         t.ringUp(QStringLiteral("A"));
         t.onToCash();
         t.type(kHuge);
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.lastMessage(), kAmountRange);
         EXPECT_TRUE(t.form().receivemoneyEdit->text().isEmpty());
         EXPECT_EQ(t.focused(), t.form().receivemoneyEdit);
         t.press(Qt::Key_Tab);
         ASSERT_EQ(t.focused(), t.form().kafuEdit);
         t.type(kHuge);
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.lastMessage(), kAmountRange);
         EXPECT_TRUE(t.form().kafuEdit->text().isEmpty());
         EXPECT_EQ(t.focused(), t.form().kafuEdit);
         t.type(QStringLiteral("5"));
         t.chooseBankCard();
         t.press(Qt::Key_Tab);
         ASSERT_EQ(t.focused(), t.form().yinlianEdit);
         EXPECT_EQ(t.form().yinlianEdit->text(), QStringLiteral("20.00"));
         t.type(kHuge);
         t.press(Qt::Key_Return);
         EXPECT_EQ(t.lastMessage(), kAmountRange);
         EXPECT_TRUE(t.form().yinlianEdit->text().isEmpty());
         EXPECT_EQ(t.focused(), t.form().yinlianEdit);
         t.type(QStringLiteral("20"));
         t.press(Qt::Key_Return);
         t.press(Qt::Key_Return);
     },
     Stored{25, 0, 20, QStringLiteral("25.00")},
     15},
};

TEST_P(PaymentReview, KeysAtTheTillStoreWhatWasPaid) {
    const ReviewCase& c = GetParam();
    SCOPED_TRACE(c.name);
    for (const test::NewGoods& g : c.goods)
        test::addGoods(db(), g);
    if (c.member)
        test::addMember(db(), *c.member);
    start(c.ini);
    const int before = orders();
    c.cashier(*this);
    if (HasFatalFailure())
        return;

    if (!c.stored) {
        EXPECT_EQ(orders(), before);
    } else {
        ASSERT_EQ(orders(), before + 1);
        db::Query q(db());
        q.setSql(
            QStringLiteral("select total_money,cash,yinlian,(select group_concat(printf('%.2f',subtotal),';') from "
                           "(select subtotal from order_detail d where d.order_id=o.order_id order by detail_id))"
                           " from orderlist o order by rowid desc limit 1"));
        q.open();
        EXPECT_DOUBLE_EQ(q.value(0).toDouble(), c.stored->totalMoney);
        EXPECT_DOUBLE_EQ(q.value(1).toDouble(), c.stored->cash);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), c.stored->yinlian);
        EXPECT_EQ(q.value(3).toString(), c.stored->subtotals);
        // The screen is ready for the next customer, its fields without an undo trail of the sale.
        EXPECT_TRUE(form().basket().isEmpty());
        for (QLineEdit* field : {form().receivemoneyEdit, form().kafuEdit, form().yinlianEdit, form().cardNoEdit})
            EXPECT_FALSE(field->isUndoAvailable()) << field->objectName().toStdString();
    }
    if (c.balance) {
        EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select balance from member where card_id=:c"),
                                     {{QStringLiteral("c"), c.member->card}})
                             .toDouble(),
                         *c.balance);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, PaymentReview, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReviewCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

} // namespace
