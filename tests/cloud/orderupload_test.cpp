// The order upload and the resend of unsent orders against the fake cloud API on loopback: what
// each answer (or none) does to an order's `send`, which orders a start offers again, and that
// the cloud counts an order once however often it was offered.
#include "cloud/orderupload.h"
#include "fakes/fakecloudapi.h"
#include "support/cloudini.h"
#include "support/shopfixture.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::cloud;
using fake::Answer;

namespace {

// The fake's add-order path, used both to script answers and to read back the requests it
// received.
const QString kAdd = QStringLiteral("/common/order/add");
const QString kShop = QStringLiteral("S01");

class OrderUpload : public ::testing::Test {
protected:
    // Points the cloud API at the fake with 1 s limits on connecting and on waiting, so the
    // stalled and dropped answers in these tests end as NoAnswer.
    OrderUpload() { test::writeCloudIni({.api = api.base(), .connectTimeout = 1, .timeout = 1}); }

    // send is 0 for an order the cloud has not accepted and -1 once it has. The card id is stored
    // padded with spaces, and cost is 40% of the total, so a total of 0.29 stores a cost of 0.116.
    // The 3.5 stored in weixin is not among the members sent.
    void addOrder(const QString& id, double total, int send,
                  const QString& date = QStringLiteral("2025-06-30 10:00:00")) {
        shop.db().exec(QStringLiteral("insert into orderlist(order_id,order_date,card_id,seller,sales_id,total_money,"
                                      "total_cost,cash,yinlian,weixin,zhifb,send) values(:id,:date,' C01 ','收银员甲',"
                                      "-1,:total,:cost,:total,0,3.5,0,:send)"),
                       {{QStringLiteral("id"), id},
                        {QStringLiteral("date"), date},
                        {QStringLiteral("total"), total},
                        {QStringLiteral("cost"), total * 0.4},
                        {QStringLiteral("send"), send}});
    }
    int sendOf(const QString& id) {
        return shop.db()
            .scalar(QStringLiteral("select send from orderlist where order_id=:id"), {{QStringLiteral("id"), id}})
            .toInt();
    }
    ResendResult resend() { return resendUnsentOrders(shop.db(), CloudApi(CloudConfig::load()), kShop); }
    // Order ids of the add requests the fake has received since its last clear, in the order they
    // arrived.
    QStringList posted() {
        QStringList ids;
        for (const fake::Request& r : api.requests(kAdd))
            ids << r.field(QStringLiteral("order_id"));
        return ids;
    }

    test::TempShop shop;
    fake::FakeCloudApi api;
};

// Only an explicit success counts. {"success":"true"} under status 500 is refused, as are an empty
// body and HTML, while a stalled or dropped answer is NoAnswer. Every order that is not accepted
// keeps send at 0.
TEST_F(OrderUpload, EachAnswerDecidesWhetherTheOrderCountsAsSent) {
    const struct {
        const char* name;
        Answer answer;
        UploadResult result;
    } cases[] = {
        {"accepted", Answer::success(), UploadResult::Accepted},
        {"accepted as JSON true", Answer::json(R"({"success":true})"), UploadResult::Accepted},
        {"refused", Answer::failure(), UploadResult::Refused},
        {"empty", Answer::json(""), UploadResult::Refused},
        {"garbage", Answer::json("<html>"), UploadResult::Refused},
        {"500", Answer::json(R"({"success":"true"})", 500), UploadResult::Refused},
        {"stall", Answer::stall(4000), UploadResult::NoAnswer},
        {"dropped", Answer::drop(), UploadResult::NoAnswer},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ids run 50630100000, 50630100001 and so on, so each case has its own order.
        const QString id = QStringLiteral("5063010000%1").arg(n++);
        addOrder(id, 12.5, 0);
        api.answerOnce(kAdd, c.answer);
        OrderFields fields;
        fields.orderId = id;
        const UploadResult result = uploadOrder(CloudApi(CloudConfig::load()), fields, kShop);
        EXPECT_EQ(result, c.result);
        if (result == UploadResult::Accepted)
            markOrderSent(shop.db(), id);
        EXPECT_EQ(sendOf(id), result == UploadResult::Accepted ? -1 : 0);
    }
}

TEST_F(OrderUpload, AStoredOrderIsSentWithItsMembersInOrderAsStored) {
    // The date is stored with a T and sent with a space, and the padded card id is sent trimmed.
    // The cost of 0.116 goes out as 0.12. Neither weixin nor zhifb is sent, and shopid comes from
    // the resend's argument.
    addOrder(QStringLiteral("50630100001"), 0.29, 0, QStringLiteral("2025-06-30T09:05:07"));
    ASSERT_EQ(resend().accepted, 1);
    const fake::Request sent = api.requests(kAdd).at(0);
    EXPECT_EQ(sent.memberNames(),
              (QStringList{QStringLiteral("order_id"), QStringLiteral("card_id"), QStringLiteral("total_cost"),
                           QStringLiteral("total_money"), QStringLiteral("seller"), QStringLiteral("sales_id"),
                           QStringLiteral("order_date"), QStringLiteral("yinlian"), QStringLiteral("cash"),
                           QStringLiteral("fendian"), QStringLiteral("shopid")}));
    const struct {
        const char* member;
        QString value;
    } values[] = {
        {"order_id", QStringLiteral("50630100001")},
        {"card_id", QStringLiteral("C01")},
        {"total_cost", QStringLiteral("0.12")},
        {"total_money", QStringLiteral("0.29")},
        {"seller", QStringLiteral("收银员甲")},
        {"sales_id", QStringLiteral("-1")},
        {"order_date", QStringLiteral("2025-06-30 09:05:07")},
        {"yinlian", QStringLiteral("0")},
        {"cash", QStringLiteral("0.29")},
        {"fendian", QStringLiteral("0")},
        {"shopid", kShop},
    };
    for (const auto& v : values)
        EXPECT_EQ(sent.field(QLatin1String(v.member)), v.value) << v.member;
}

TEST_F(OrderUpload, AStartOffersTheUnsentOrdersOnlyAndKeepsTheRefusedForTheNext) {
    addOrder(QStringLiteral("50630100001"), 25, 0);  // made offline
    addOrder(QStringLiteral("50630100002"), 9, -1);  // accepted at its sale
    addOrder(QStringLiteral("50630100003"), -12, 0); // a return
    addOrder(QStringLiteral("50630100004"), 30, 0);  // the cloud refuses this one
    // The standing answer is a success; the refused order is the last one offered.
    api.answer(kAdd, Answer::success());
    // Runs two starts over the same orders. The first offers 1, 3 and 4: it skips 2, which is
    // already accepted, and offers the return like any other order. The two queued successes go to
    // 1 and 3, and the queued failure goes to 4. The second start offers only 4, which is refused
    // again.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        // Clearing drops the requests recorded by the previous start, so posted() covers this
        // start only.
        api.clear();
        if (start == 1) {
            api.answerOnce(kAdd, Answer::success());
            api.answerOnce(kAdd, Answer::success());
        }
        api.answerOnce(kAdd, Answer::failure());
        const ResendResult result = resend();
        if (start == 1)
            EXPECT_EQ(posted(), (QStringList{QStringLiteral("50630100001"), QStringLiteral("50630100003"),
                                             QStringLiteral("50630100004")}));
        else
            EXPECT_EQ(posted(), QStringList{QStringLiteral("50630100004")}) << "the refused one, at every start";
        EXPECT_EQ(result.accepted, start == 1 ? 2 : 0);
        EXPECT_EQ(result.refused, 1);
        EXPECT_EQ(sendOf(QStringLiteral("50630100001")), -1);
        EXPECT_EQ(sendOf(QStringLiteral("50630100002")), -1);
        EXPECT_EQ(sendOf(QStringLiteral("50630100003")), -1);
        EXPECT_EQ(sendOf(QStringLiteral("50630100004")), 0);
    }
    // After the last clear, the one recorded request is for order 4, whose total of 30 goes out as
    // "30".
    EXPECT_EQ(api.requests(kAdd).at(0).field(QStringLiteral("total_money")), QStringLiteral("30"));
}

TEST_F(OrderUpload, TheResendStopsAtTheFirstUnansweredUpload) {
    for (int i = 1; i <= 3; ++i)
        addOrder(QStringLiteral("5063010000%1").arg(i), 10, 0);
    api.answerOnce(kAdd, Answer::success());
    api.answerOnce(kAdd, Answer::stall(4000));
    // The first upload is accepted and the second stalls. The resend stops there, so order 3 is
    // never posted and order 2 keeps send 0.
    const ResendResult result = resend();
    EXPECT_TRUE(result.unanswered);
    EXPECT_EQ(posted(), (QStringList{QStringLiteral("50630100001"), QStringLiteral("50630100002")}));
    EXPECT_EQ(sendOf(QStringLiteral("50630100002")), 0);
    EXPECT_EQ(sendOf(QStringLiteral("50630100003")), 0);
}

TEST_F(OrderUpload, AnOrderWhoseAnswerWasLostIsOneOrderAtTheCloud) {
    addOrder(QStringLiteral("50630100001"), 10, 0);
    api.answerOnce(kAdd, Answer::drop()); // taken, but the answer never came
    // With no answer, send stays 0, so the next resend offers the order again and it is accepted.
    // Two posts reach the fake, which still holds one order for both.
    EXPECT_TRUE(resend().unanswered);
    EXPECT_EQ(sendOf(QStringLiteral("50630100001")), 0);
    EXPECT_EQ(resend().accepted, 1);
    EXPECT_EQ(sendOf(QStringLiteral("50630100001")), -1);
    EXPECT_EQ(api.count(kAdd), 2);
    EXPECT_EQ(api.orders().size(), 1u);
}

TEST_F(OrderUpload, AnOrderBeingOfferedBySaleIsPassedOver) {
    addOrder(QStringLiteral("50630100001"), 10, 0);
    addOrder(QStringLiteral("50630100002"), 10, 0);
    // While a sale holds the claim on an order, a second claim fails and the resend passes over
    // that order.
    ASSERT_TRUE(OrdersInFlight::claim(QStringLiteral("50630100001")));
    EXPECT_FALSE(OrdersInFlight::claim(QStringLiteral("50630100001")));
    const ResendResult result = resend();
    // The claim is released right after the resend and before any check, because it is not kept in
    // the fixture and would otherwise outlast a failing test.
    OrdersInFlight::release(QStringLiteral("50630100001"));
    EXPECT_EQ(result.passedOver, 1);
    EXPECT_EQ(posted(), QStringList{QStringLiteral("50630100002")});
    // Accepted meanwhile by the sale: the mark does not undo it, and nothing is sent again.
    markOrderSent(shop.db(), QStringLiteral("50630100001"));
    // Marking a second time is allowed and leaves send at -1. With every order at -1, the next
    // resend offers nothing.
    markOrderSent(shop.db(), QStringLiteral("50630100001"));
    EXPECT_EQ(sendOf(QStringLiteral("50630100001")), -1);
    api.clear();
    EXPECT_EQ(resend().accepted, 0);
    EXPECT_EQ(api.count(kAdd), 0);
}

} // namespace
