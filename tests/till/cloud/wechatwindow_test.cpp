// Choosing the other means of payment and the WeChat charge on the real till window, driven by
// keys: what the cashier sees, what the cloud is asked, and what the shop file holds afterwards.
#include "till/cloud/cloudtill.h"
#include "till/cloud/paymodeform.h"
#include "till/cloud/paywaitform.h"

#include <QListWidget>

#include <optional>

using namespace shop;
using namespace shop::till;
using fake::Answer;

namespace {

const QString kScan = QStringLiteral("/pay/wx/scan");
const QString kQuery = QStringLiteral("/pay/wx/query_order");
const QString kFailed = QStringLiteral("微信支付失败,请使用现金结账");

class WeChatWindow : public test::CloudTill {
protected:
    void startTill(bool weChat = true) {
        test::addGoods(db(),
                       {.barcode = QStringLiteral("A"), .name = QStringLiteral("毛巾"), .price = 20, .stock = 50});
        if (weChat)
            switchOn({QStringLiteral("微信支付")});
        goOnline();
        start("yinlian=1\n");
    }
    // The chooser: `keys` on its list, then Enter on "确定" when the keys have not closed it.
    void choose(std::function<void(TFrmPayMode&)> keys) {
        whenWindowOpens<TFrmPayMode>([this, keys](TFrmPayMode& chooser) {
            EXPECT_EQ(focused(), chooser.ListView1);
            keys(chooser);
        });
    }
    void chooseWeChat() {
        choose([this](TFrmPayMode&) {
            press(Qt::Key_Right);
            press(Qt::Key_Return);
            press(Qt::Key_Return);
        });
    }
    // A sale of 20.00 whose other payment is chosen by Right as far as it goes, Enter (to "确定")
    // and Enter; the chooser's items.
    QStringList chooseRightmost() {
        QStringList items;
        choose([&](TFrmPayMode& chooser) {
            for (int i = 0; i < chooser.ListView1->count(); ++i)
                items << chooser.ListView1->item(i)->text();
            EXPECT_EQ(chooser.windowTitle(), QStringLiteral("支付方式选择"));
            press(Qt::Key_Right);
            press(Qt::Key_Right);
            press(Qt::Key_Return);
            EXPECT_EQ(focused(), chooser.okBtn);
            press(Qt::Key_Return);
        });
        ringUp({QStringLiteral("A")});
        payOther();
        return items;
    }
    // A sale of 20.00 paid by WeChat, up to the settlement's Enter.
    // The chooser's answer is queued first unless the test queued it (with more windows after it).
    void sellByWeChat(std::optional<QString> code = QStringLiteral("134567890123456789"), bool queueChooser = true) {
        if (queueChooser)
            chooseWeChat();
        till.seam.inputs.push_back(code);
        ringUp({QStringLiteral("A")});
        payOther();
        ASSERT_EQ(form().Label14->text(), QStringLiteral("微信支付"));
        // The other payment covers the sale: on to "结算打印".
        ASSERT_EQ(focused(), form().printBtn);
        press(Qt::Key_Return);
    }
    // What is left after a failed charge: the message, no other payment, the cash field, the basket.
    void expectFailedCharge(int ordersBefore) {
        EXPECT_EQ(form().status1->text(), kFailed);
        EXPECT_EQ(form().yinlianEdit->text(), QStringLiteral("0.00"));
        EXPECT_EQ(focused(), form().receivemoneyEdit);
        EXPECT_EQ(orders(), ordersBefore);
        EXPECT_EQ(form().basket().size(), 1);
        EXPECT_TRUE(form().printBtn->isEnabled());
    }
};

TEST_F(WeChatWindow, TheChooserOffersBankCardAndWeChat) {
    startTill(true);
    EXPECT_EQ(chooseRightmost(), (QStringList{QStringLiteral("银联支付"), QStringLiteral("微信支付")}));
    EXPECT_EQ(form().Label14->text(), QStringLiteral("微信支付"));
    EXPECT_EQ(form().yinlianEdit->text(), QStringLiteral("20.00"));
}

TEST_F(WeChatWindow, WithoutTheShopsWeChatServiceOnlyTheBankCard) {
    startTill(false);
    EXPECT_EQ(chooseRightmost(), QStringList{QStringLiteral("银联支付")});
    EXPECT_EQ(form().Label14->text(), QStringLiteral("银联支付"));
    EXPECT_EQ(form().yinlianEdit->text(), QStringLiteral("20.00"));
}

TEST_F(WeChatWindow, EscapeInTheChooserTakesTheOtherPaymentAway) {
    startTill();
    choose([this](TFrmPayMode&) {
        press(Qt::Key_Right);
        press(Qt::Key_Escape);
    });
    ringUp({QStringLiteral("A")});
    payOther();
    EXPECT_EQ(form().yinlianEdit->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(form().Label14->text().isEmpty());
    EXPECT_EQ(till.seam.modalTitles.last(), QStringLiteral("支付方式选择"));
}

// How the customer's phone and the cloud answer, and what the sale comes to.
struct ChargeCase {
    const char* name;
    std::optional<QString> code; // the scanned code; nothing: the box was cancelled
    std::vector<Answer> scan;    // answers to the charge
    std::vector<Answer> queries; // answers to the queries of the wait
    // The cashier in the wait window: how far the test clock moves (seconds), Escape or not.
    std::vector<int> waitSeconds;
    bool escape;
    bool paid;
    int scans;
    int queryCount;
};

const Answer kConfirm = Answer::json(R"({"success":"false","msg":"非免密","out_trade_no":"WX77"})");

class WeChatCharges : public WeChatWindow, public ::testing::WithParamInterface<ChargeCase> {};

void PrintTo(const ChargeCase& c, std::ostream* out) {
    *out << c.name;
}

TEST_P(WeChatCharges, TheSaleIsWrittenOnlyWhenPaid) {
    const ChargeCase& c = GetParam();
    startTill();
    for (const Answer& a : c.scan)
        api.answerOnce(kScan, a);
    for (const Answer& a : c.queries)
        api.answerOnce(kQuery, a);
    api.answer(kQuery, Answer::failure());
    bool waited = false;
    chooseWeChat();
    if (!c.waitSeconds.empty() || c.escape) {
        whenWindowOpens<TFrmPayWait>([&](TFrmPayWait& wait) {
            waited = true;
            EXPECT_EQ(wait.size(), QSize(320, 60));
            EXPECT_EQ(wait.WxOrderID(), QStringLiteral("WX77"));
            // Each step of the clock, and the queries it brings answered.
            int asked = 0;
            for (const int seconds : c.waitSeconds) {
                Clock::advance(seconds);
                asked = std::min(asked + seconds / 10, 3);
                EXPECT_TRUE(waitUntil([&] { return wait.QueryTimes() >= asked && !wait.querying(); }));
            }
            if (c.escape && wait.isVisible())
                QTest::keyClick(&wait, Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return !wait.isVisible(); }, 8000));
        });
    }
    const int before = orders();
    sellByWeChat(c.code, false);
    EXPECT_EQ(api.count(kScan), c.scans);
    EXPECT_EQ(api.count(kQuery), c.queryCount);
    EXPECT_EQ(waited, c.scan.size() == 1 && c.scan[0].body == kConfirm.body);
    if (c.paid) {
        ASSERT_EQ(orders(), before + 1);
        EXPECT_DOUBLE_EQ(lastOrder("weixin").toDouble(), 20);
        EXPECT_DOUBLE_EQ(lastOrder("cash").toDouble(), 0);
        EXPECT_TRUE(form().basket().isEmpty());
        const fake::Request charge = api.requests(kScan).at(0);
        EXPECT_EQ(charge.field(QStringLiteral("price")), QStringLiteral("2000"));
        EXPECT_EQ(charge.field(QStringLiteral("auth_code")), *c.code);
    } else {
        expectFailedCharge(before);
    }
    for (const fake::Request& q : api.requests(kQuery))
        EXPECT_EQ(q.field(QStringLiteral("order_id")), QStringLiteral("WX77"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, WeChatCharges,
    ::testing::Values(
        ChargeCase{"paid at once", QStringLiteral("1345"), {Answer::success()}, {}, {}, false, true, 1, 0},
        ChargeCase{"paid at the second query",
                   QStringLiteral("1345"),
                   {kConfirm},
                   {Answer::failure(), Answer::success()},
                   {10, 10},
                   false,
                   true,
                   1,
                   2},
        ChargeCase{"never confirmed: three queries", QStringLiteral("1345"), {kConfirm}, {}, {30}, false, false, 1, 3},
        ChargeCase{"unreadable query answers are not paid",
                   QStringLiteral("1345"),
                   {kConfirm},
                   {Answer::json("garbage"), Answer::json(""), Answer::stall(4000)},
                   {10, 10, 10},
                   false,
                   false,
                   1,
                   3},
        ChargeCase{"Escape: one last query, not paid", QStringLiteral("1345"), {kConfirm}, {}, {10}, true, false, 1, 2},
        ChargeCase{"Escape: paid at the last query",
                   QStringLiteral("1345"),
                   {kConfirm},
                   {Answer::success()},
                   {},
                   true,
                   true,
                   1,
                   1},
        ChargeCase{"the box cancelled", std::nullopt, {}, {}, {}, false, false, 0, 0},
        ChargeCase{"an empty code", QStringLiteral("  "), {}, {}, {}, false, false, 0, 0},
        ChargeCase{"refused",
                   QStringLiteral("1345"),
                   {Answer::json(R"({"success":"false","msg":"余额不足"})")},
                   {},
                   {},
                   false,
                   false,
                   1,
                   0},
        ChargeCase{"garbage", QStringLiteral("1345"), {Answer::json("<html>")}, {}, {}, false, false, 1, 0},
        ChargeCase{"no answer", QStringLiteral("1345"), {Answer::stall(5000)}, {}, {}, false, false, 1, 0}));

TEST_F(WeChatWindow, APaidChargeIsNotChargedAgainWhenTheWriteFailed) {
    startTill();
    // The shop file refuses the order once.
    db().exec(
        QStringLiteral("create trigger refuse before insert on orderlist begin select raise(abort,'磁盘已满'); end"));
    api.answer(kScan, Answer::success());
    sellByWeChat();
    EXPECT_EQ(orders(), 0);
    EXPECT_EQ(form().basket().size(), 1);
    EXPECT_EQ(api.count(kScan), 1);
    db().exec(QStringLiteral("drop trigger refuse"));
    // The cashier settles again (PageDown): the charge stands, the customer is not asked to pay twice.
    press(Qt::Key_PageDown);
    EXPECT_EQ(api.count(kScan), 1);
    ASSERT_EQ(orders(), 1);
    EXPECT_DOUBLE_EQ(lastOrder("weixin").toDouble(), 20);
    // The next WeChat sale is charged as ever.
    sellByWeChat();
    EXPECT_EQ(api.count(kScan), 2);
    EXPECT_EQ(orders(), 2);
}

} // namespace
