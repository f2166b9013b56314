// What the till tells the cloud around a sale, on the real window driven by keys: the upload of
// the order and its `send`, the resend at the next start, the member's QR code on the receipt,
// the member's and the shop's notices and the SMS after the sale.
#include "cloud/orderupload.h"
#include "cloud/smslog.h"
#include "platform/textcodec.h"
#include "till/cloud/cloudtill.h"
#include "till/receipt/receiptprinter.h"

#include <QImage>
#include <QProcess>
#include <QToolButton>

using namespace shop;
using namespace shop::till;
using fake::Answer;

namespace {

const QString kAdd = QStringLiteral("/common/order/add");
const QString kQr = QStringLiteral("/wx/member/qrcode");
const QString kMemberNotice = QStringLiteral("/wx/member/order");
const QString kSaleNotice = QStringLiteral("/wx/msg/order");

class SaleCloud : public test::CloudTill {
protected:
    SaleCloud() {
        test::addGoods(db(), {.barcode = QStringLiteral("A"),
                              .name = QStringLiteral("毛巾"),
                              .price = 25,
                              .stock = 50,
                              .costprice = 10.1});
        test::addGoods(db(),
                       {.barcode = QStringLiteral("H"), .name = QStringLiteral("整百"), .price = 100, .stock = 50});
        test::addGoods(db(),
                       {.barcode = QStringLiteral("C"), .name = QStringLiteral("一分"), .price = 0.01, .stock = 50});
    }
    int sendOf(const QString& id) {
        return db()
            .scalar(QStringLiteral("select send from orderlist where order_id=:id"), {{QStringLiteral("id"), id}})
            .toInt();
    }
    QString lastId() { return lastOrder("order_id").toString(); }
};

TEST_F(SaleCloud, TheOrderIsWrittenThenUploadedAndTheAnswerDecidesItsSend) {
    const struct {
        const char* name;
        Answer answer;
        int send;
    } cases[] = {
        {"accepted", Answer::success(), -1}, {"refused", Answer::failure(), 0},
        {"empty", Answer::json(""), 0},      {"garbage", Answer::json("<html>"), 0},
        {"500", Answer::json("{}", 500), 0}, {"no answer", Answer::stall(5000), 0},
    };
    goOnline();
    start();
    QTest::qWait(1500); // the start's resend has found nothing to send
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.answerOnce(kAdd, c.answer);
        const int before = api.count(kAdd);
        QElapsedTimer timer;
        timer.start();
        ringUp({QStringLiteral("A")});
        payCash(QStringLiteral("30"));
        EXPECT_LT(timer.elapsed(), 4500) << "the window waits one time-out at most";
        EXPECT_EQ(api.count(kAdd), before + 1);
        EXPECT_EQ(sendOf(lastId()), c.send);
        const fake::Request sent = api.requests(kAdd).back();
        EXPECT_EQ(sent.field(QStringLiteral("order_id")), lastId());
        EXPECT_EQ(sent.field(QStringLiteral("total_money")), QStringLiteral("25.00"));
        EXPECT_EQ(sent.field(QStringLiteral("total_cost")), QStringLiteral("10.1"));
        EXPECT_EQ(sent.field(QStringLiteral("cash")), QStringLiteral("25"));
        EXPECT_EQ(sent.field(QStringLiteral("shopid")), QStringLiteral("S01"));
        EXPECT_EQ(sent.field(QStringLiteral("order_date")), lastOrder("order_date").toString());
    }
    // The orders that were not accepted are offered at the next start, and the cloud holds each
    // order once, also the one whose answer never came.
    api.answer(kAdd, Answer::success());
    till.form.reset();
    goOnline();
    start();
    ASSERT_TRUE(waitUntil(
        [&] { return db().scalar(QStringLiteral("select count(*) from orderlist where send=0")).toInt() == 0; }));
    EXPECT_EQ(api.orders().size(), std::size(cases));
}

TEST_F(SaleCloud, AnOfflineSaleIsSentAtTheNextOnlineStartAndAReturnToo) {
    start(); // offline
    ringUp({QStringLiteral("A")});
    payCash(QStringLiteral("25"));
    const QString offline = lastId();
    EXPECT_EQ(sendOf(offline), 0);
    QTest::qWait(1500);
    EXPECT_EQ(api.count(kAdd), 0) << "offline: no upload, no resend";
    // A return stored by the returns window.
    db().exec(QStringLiteral("insert into orderlist(order_id,order_date,total_money,total_cost,cash,send) "
                             "values('R50630100001','2025-06-30 09:00:00',-12.5,-6,-12.5,0)"));
    till.form.reset();
    goOnline();
    start();
    ASSERT_TRUE(waitUntil([&] { return api.count(kAdd) == 2; }));
    ASSERT_TRUE(waitUntil([&] { return sendOf(offline) == -1 && sendOf(QStringLiteral("R50630100001")) == -1; }));
    EXPECT_EQ(api.orders().at(QStringLiteral("R50630100001")).value(QStringLiteral("total_money")).toString(),
              QStringLiteral("-12.5"));
    // Sent once: the next start has nothing to send.
    till.form.reset();
    goOnline();
    start();
    QTest::qWait(1500);
    EXPECT_EQ(api.count(kAdd), 2);
}

// The shop's own QR picture for the receipt, 60 × 60; the member's from the cloud is 90 × 90.
QString shopQrPicture(const QString& folder) {
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::black);
    const QString path = folder + QStringLiteral("shopqr.png");
    image.save(path);
    return path;
}

// The sizes of the pictures in the receipt's PDF, "90x90".
QStringList pdfPictures(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_TRUE(p.waitForFinished(60000));
    QStringList sizes;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList columns = lines[i].simplified().split(u' ');
        if (columns.size() > 4)
            sizes << columns[3] + u'x' + columns[4];
    }
    return sizes;
}

class MemberNotices : public SaleCloud {
protected:
    void startShop(const char* moreIni = "") {
        test::addMember(db(), {.card = QStringLiteral("M01"),
                               .name = QStringLiteral("王芳"),
                               .tel = QStringLiteral("13912345678"),
                               .discount = 100,
                               .balance = 500});
        test::addMember(db(), {.card = QStringLiteral("M12"),
                               .name = QStringLiteral("长号"),
                               .tel = QStringLiteral("139123456789"),
                               .discount = 100,
                               .balance = 500});
        switchOn({QStringLiteral("微信会员"), QStringLiteral("微信订单")});
        smsAccount();
        const QByteArray ini = "printer=" + pdfPrinterName().toUtf8() +
                               "\nQRcode=" + shopQrPicture(till.shop.folder()).toUtf8() + "\n" + moreIni;
        goOnline();
        start(ini.constData());
    }
    QString pdf() { return till.shop.path(QStringLiteral("output.pdf")); }
    // Paid from the member's card: 0 in the cash field puts the payable on the card.
    void payFromCard() {
        type(QStringLiteral("0"));
        press(Qt::Key_Return);
        if (focused() == form().kafuEdit)
            press(Qt::Key_Return);
        ASSERT_EQ(focused(), form().printBtn);
        press(Qt::Key_Return);
    }
};

TEST_F(MemberNotices, TheMembersQrCodeIsOnTheMembersReceiptOnly) {
    startShop();
    ringUp({QStringLiteral("A")}, QStringLiteral("M01"));
    payCash(QStringLiteral("25"));
    EXPECT_EQ(api.requests(kQr).at(0).field(QStringLiteral("card_id")), QStringLiteral("M01"));
    EXPECT_EQ(pdfPictures(pdf()), QStringList{QStringLiteral("90x90")});
    // The next customer is no member: the shop's own picture.
    ringUp({QStringLiteral("A")});
    payCash(QStringLiteral("25"));
    EXPECT_EQ(pdfPictures(pdf()), QStringList{QStringLiteral("60x60")});
    EXPECT_EQ(api.count(kQr), 1);
    // A member whose picture cannot be fetched: not the last member's picture either.
    api.answerOnce(kQr, Answer::json(R"({"success":"true","url":")" + api.base().toUtf8() + R"(/missing.jpg"})"));
    api.answerOnce(QStringLiteral("/missing.jpg"), Answer::json("", 404));
    ringUp({QStringLiteral("A")}, QStringLiteral("M12"));
    payCash(QStringLiteral("25"));
    EXPECT_EQ(pdfPictures(pdf()), QStringList{QStringLiteral("60x60")});
    EXPECT_FALSE(QFile::exists(till.shop.path(QStringLiteral("qrcode/qrcode.jpg"))));
}

TEST_F(MemberNotices, TheMemberAndTheShopHearOfTheSale) {
    startShop();
    ringUp({QStringLiteral("A"), QStringLiteral("A")}, QStringLiteral("M01"));
    payCash(QStringLiteral("50"));
    const QString id = lastId();
    ASSERT_TRUE(api.waitFor(kMemberNotice, 1));
    ASSERT_TRUE(api.waitFor(kSaleNotice, 1));
    const fake::Request member = api.requests(kMemberNotice).at(0);
    EXPECT_EQ(member.memberNames(),
              (QStringList{QStringLiteral("shopid"), QStringLiteral("shopname"), QStringLiteral("order_id"),
                           QStringLiteral("card_id"), QStringLiteral("total_money"), QStringLiteral("goods_num"),
                           QStringLiteral("this_addup"), QStringLiteral("addup"), QStringLiteral("balance")}));
    EXPECT_EQ(member.field(QStringLiteral("shopname")), QStringLiteral("悦然生活馆"));
    EXPECT_EQ(member.field(QStringLiteral("order_id")), id);
    EXPECT_EQ(member.field(QStringLiteral("total_money")), QStringLiteral("50.00"));
    EXPECT_EQ(member.field(QStringLiteral("goods_num")), QStringLiteral("2"));
    EXPECT_EQ(
        member.field(QStringLiteral("addup")),
        cloud::decimalText(db().scalar(QStringLiteral("select addup from member where card_id='M01'")).toDouble()));
    EXPECT_EQ(member.field(QStringLiteral("balance")), QStringLiteral("500"));
    const fake::Request sale = api.requests(kSaleNotice).at(0);
    EXPECT_EQ(sale.field(QStringLiteral("order_id")), id);
    EXPECT_EQ(sale.field(QStringLiteral("sale")), QStringLiteral("50.00"));
    EXPECT_EQ(sale.field(QStringLiteral("profit")), QStringLiteral("29.8"));
    EXPECT_EQ(sale.field(QStringLiteral("card_id")), QStringLiteral("M01"));

    // "微信订单" is read at each sale: switched off now, no notice to the shop.
    db().exec(QStringLiteral("update services set isuse=0 where sername='微信订单'"));
    ringUp({QStringLiteral("A")});
    payCash(QStringLiteral("25"));
    QTest::qWait(500);
    EXPECT_EQ(api.count(kSaleNotice), 1);
}

TEST_F(MemberNotices, TheOwnerHearsOfLargeSalesAndTheMemberOfCardPayments) {
    startShop("dx=1\nmorethan=100\nmobile=13800000000\npayRemind=1\n");
    ASSERT_EQ(form().dxBtn->toolTip(), QStringLiteral("短信服务已启用"));
    // 100.00: no SMS to the owner.
    ringUp({QStringLiteral("H")});
    payCash(QStringLiteral("100"));
    // 100.01: one, with the day's totals.
    ringUp({QStringLiteral("H"), QStringLiteral("C")});
    payCash(QStringLiteral("100.01"));
    ASSERT_TRUE(gateway.waitForSends(1));
    // From the card of a member with an 11-digit number: one to the member; 12 digits: none.
    ringUp({QStringLiteral("A")}, QStringLiteral("M01"));
    payFromCard();
    ringUp({QStringLiteral("A")}, QStringLiteral("M12"));
    payFromCard();
    ASSERT_TRUE(gateway.waitForSends(2));
    QTest::qWait(500);
    const auto sent = gateway.sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].mobiles, QStringList{QStringLiteral("13800000000")});
    EXPECT_TRUE(sent[0].content.startsWith(QStringLiteral("订单通知:流水号")));
    EXPECT_TRUE(sent[0].content.endsWith(QStringLiteral("金额:100.01,收银员:") + till.session.CashierName +
                                         QStringLiteral(",今天累计销售2笔,销售额200.01")))
        << sent[0].content.toStdString();
    EXPECT_EQ(sent[1].mobiles, QStringList{QStringLiteral("13912345678")});
    EXPECT_TRUE(sent[1].content.contains(QStringLiteral("用卡预充值消费了￥25.00")));
    EXPECT_TRUE(sent[1].content.endsWith(QStringLiteral("卡余额为:￥475.00,(悦然生活馆)")))
        << sent[1].content.toStdString();
    // Both in the shop's SMS log, the later on top.
    QString log;
    ASSERT_TRUE(readTextFile(cloud::smsLogPath(), log));
    EXPECT_LT(log.indexOf(QStringLiteral("会员消费提醒")), log.indexOf(QStringLiteral("订单通知")));
}

} // namespace
