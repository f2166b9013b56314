// The WeChat charge against the fake cloud API (what each answer means for the sale) and the wait
// for a customer who confirms on the phone (when it queries, when it ends, what Escape does).
#include "cloud/wechatpay.h"
#include "fakes/fakecloudapi.h"
#include "support/cloudini.h"
#include "support/shopfixture.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::cloud;
using fake::Answer;

namespace {

const QString kScan = QStringLiteral("/pay/wx/scan");

TEST(WeChatCharge, TheRequestSaysWhatIsCharged) {
    test::TempShop shop;
    fake::FakeCloudApi api;
    test::writeCloudIni({.api = api.base(), .timeout = 1});
    WeChatCharge charge{
        QStringLiteral("悦然生活馆"), 12.5,     QStringLiteral("134567890123456789"), QStringLiteral("S01"),
        QStringLiteral("张三"),       QString()};
    api.answerOnce(kScan, Answer::success());
    EXPECT_EQ(chargeWeChat(CloudApi(CloudConfig::load()), charge).kind, ScanResult::Kind::Paid);
    const fake::Request sent = api.requests(kScan).at(0);
    EXPECT_EQ(sent.memberNames(),
              (QStringList{QStringLiteral("product"), QStringLiteral("price"), QStringLiteral("auth_code"),
                           QStringLiteral("shopid"), QStringLiteral("fendian"), QStringLiteral("seller"),
                           QStringLiteral("card_id")}));
    EXPECT_EQ(sent.field(QStringLiteral("product")), QStringLiteral("悦然生活馆的微信支付订单"));
    EXPECT_EQ(sent.field(QStringLiteral("price")), QStringLiteral("1250"));
    EXPECT_EQ(sent.field(QStringLiteral("auth_code")), QStringLiteral("134567890123456789"));
    EXPECT_EQ(sent.field(QStringLiteral("fendian")), QStringLiteral("0"));
    EXPECT_EQ(sent.field(QStringLiteral("seller")), QStringLiteral("张三"));
    EXPECT_EQ(sent.field(QStringLiteral("card_id")), QString());
}

TEST(WeChatCharge, EachAnswerOfTheChargeMeansPaidWaitOrFailed) {
    test::TempShop shop;
    fake::FakeCloudApi api;
    test::writeCloudIni({.api = api.base(), .connectTimeout = 1, .timeout = 1});
    const struct {
        const char* name;
        Answer answer;
        ScanResult::Kind kind;
        QString orderId;
    } cases[] = {
        {"paid at once", Answer::json(R"({"success":"true","out_trade_no":"W1"})"), ScanResult::Kind::Paid,
         QStringLiteral("W1")},
        {"confirm on the phone", Answer::json(R"({"success":"false","msg":"非免密","out_trade_no":"W2"})"),
         ScanResult::Kind::Confirm, QStringLiteral("W2")},
        {"confirm without an order", Answer::json(R"({"success":"false","msg":"非免密"})"), ScanResult::Kind::Failed,
         QString()},
        {"refused", Answer::json(R"({"success":"false","msg":"余额不足","out_trade_no":"W3"})"),
         ScanResult::Kind::Failed, QString()},
        {"empty", Answer::json(""), ScanResult::Kind::Failed, QString()},
        {"garbage", Answer::json("非免密"), ScanResult::Kind::Failed, QString()},
        {"500 saying wait", Answer::json(R"({"msg":"非免密","out_trade_no":"W4"})", 500), ScanResult::Kind::Failed,
         QString()},
        {"no answer", Answer::stall(4000), ScanResult::Kind::Failed, QString()},
        {"dropped", Answer::drop(), ScanResult::Kind::Failed, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.answerOnce(kScan, c.answer);
        const ScanResult result = chargeWeChat(CloudApi(CloudConfig::load()), WeChatCharge{});
        EXPECT_EQ(result.kind, c.kind);
        if (c.kind != ScanResult::Kind::Failed) {
            EXPECT_EQ(result.orderId, c.orderId);
        }
    }
}

// The wait, driven event by event: 't' a tick of the ten-second timer, 'n' / 'p' the answer of
// the query that is out (not paid / paid), 'c' Escape.
TEST(PaymentWaitTest, QueriesAtEachTickAtMostThreeAndEscapeAsksOnceMore) {
    using A = PaymentWait::Action;
    const struct {
        const char* name;
        const char* events;
        std::vector<A> actions;
        int queries;
        bool closed;
        bool paid;
    } cases[] = {
        {"paid at the second query", "tntp", {A::Query, A::None, A::Query, A::Close}, 2, true, true},
        {"never paid", "tntntnt", {A::Query, A::None, A::Query, A::None, A::Query, A::Close, A::None}, 3, true, false},
        {"no ticks, no queries", "", {}, 0, false, false},
        {"escape asks once more: not paid", "tncn", {A::Query, A::None, A::Query, A::Close}, 2, true, false},
        {"escape asks once more: paid", "cp", {A::Query, A::Close}, 1, true, true},
        {"escape while a query is out: its answer decides", "tcn", {A::Query, A::None, A::Close}, 1, true, false},
        {"escape twice is one query", "cct", {A::Query, A::None, A::None}, 1, false, false},
        {"ticks during a slow query are caught up",
         "tttnnn",
         {A::Query, A::None, A::None, A::Query, A::Query, A::Close},
         3,
         true,
         false},
        {"a late answer after the end changes nothing",
         "tntntnp",
         {A::Query, A::None, A::Query, A::None, A::Query, A::Close, A::None},
         3,
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentWait wait;
        std::vector<A> actions;
        for (const char* e = c.events; *e; ++e)
            actions.push_back(*e == 't' ? wait.tick() : *e == 'c' ? wait.cancel() : wait.answered(*e == 'p'));
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(wait.QueryTimes, c.queries);
        EXPECT_EQ(wait.closed(), c.closed);
        EXPECT_EQ(wait.paid(), c.paid);
    }
}

TEST(WeChatCharge, AQueryIsPaidOnlyOnSuccess) {
    test::TempShop shop;
    fake::FakeCloudApi api;
    test::writeCloudIni({.api = api.base(), .connectTimeout = 1, .timeout = 1});
    const QString path = QStringLiteral("/pay/wx/query_order");
    const struct {
        Answer answer;
        bool paid;
    } cases[] = {{Answer::success(), true},
                 {Answer::failure(), false},
                 {Answer::json("{"), false},
                 {Answer::stall(3000), false}};
    for (const auto& c : cases) {
        api.answerOnce(path, c.answer);
        EXPECT_EQ(queryWeChatOrder(CloudApi(CloudConfig::load()), QStringLiteral("W9")), c.paid);
    }
    EXPECT_EQ(api.requests(path).back().body, QByteArray(R"({"order_id":"W9"})"));
}

} // namespace
