// The SMS client against the fake gateway on loopback, the till's status texts, the shop's SMS
// log "dxinfo.txt", and the texts of the SMS and notices sent after a sale.
#include "cloud/salenotices.h"
#include "cloud/sms.h"
#include "cloud/smslog.h"
#include "fakes/fakecloudapi.h"
#include "fakes/fakesmsgateway.h"
#include "platform/clock.h"
#include "platform/textcodec.h"
#include "support/cloudini.h"
#include "support/shopfixture.h"

#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <thread>

using namespace shop;
using namespace shop::cloud;

namespace {

// Each test gets an SMS address pointing at the fake gateway with 1 s limits, an account shop01,
// and a clock fixed at 10:00:05, which is the time the log entries show.
class SmsGateway : public ::testing::Test {
protected:
    SmsGateway() {
        test::writeCloudIni({.sms = gateway.address(), .connectTimeout = 1, .timeout = 1});
        gateway.addAccount(QStringLiteral("shop01"), QStringLiteral("密码1"));
        Clock::setFixed(QDateTime(QDate(2025, 6, 30), QTime(10, 0, 5)).toUTC()); // local time
    }
    // The SMS session is not held by the fixture, so it is closed here to keep a login from
    // carrying into the next test.
    ~SmsGateway() override { SkLogout(); }

    // Passes the server list as Latin-1 and the password as GB18030. The result is 0 when logged
    // in, kSmsNoAnswer when no server answered, and any other value for a refusal.
    int login(const QString& servers, const QString& pass = QStringLiteral("密码1")) {
        return SkInit(servers.toLatin1().constData(), "shop01", toGb18030(pass).constData(), 0, "", 0, "", "");
    }
    QString log() {
        QString text;
        EXPECT_TRUE(readTextFile(smsLogPath(), text));
        return text;
    }

    test::TempShop shop;
    fake::FakeSmsGateway gateway;
};

TEST_F(SmsGateway, LoginTriesEachServerAndTellsNoAnswerFromARefusal) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString dead = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    // Closed again, so a login to this port finds nothing listening.
    probe.close();
    EXPECT_EQ(login(dead), kSmsNoAnswer);
    EXPECT_FALSE(smsSessionOpen());
    // A wrong password gives a value that is nonzero and also not kSmsNoAnswer, so a refusal can
    // be told apart from a dead server.
    EXPECT_NE(login(gateway.address(), QStringLiteral("wrong")), 0);
    EXPECT_NE(login(gateway.address(), QStringLiteral("wrong")), kSmsNoAnswer);
    EXPECT_FALSE(smsSessionOpen());
    // Servers separated by ';' are tried in order: the dead one fails, and the gateway logs in.
    EXPECT_EQ(login(dead + u';' + gateway.address()), 0);
    EXPECT_TRUE(smsSessionOpen());
    EXPECT_EQ(SkLogout(), 0);
    EXPECT_FALSE(smsSessionOpen());
    EXPECT_EQ(gateway.logouts(), 1);
    // Without a session nothing is sent.
    EXPECT_EQ(sendSms(QStringLiteral("13800000000"), QStringLiteral("x"), smsLogPath()),
              QStringLiteral("发送返回状态码：-1"));
    EXPECT_TRUE(gateway.sent().empty());
}

// Each scripted code answers one send, in order. Known codes get their text after the code, an
// unknown code such as 42 gets the code alone, and 0 gets the success text alone. Each entry goes
// on top, so the log must start with the send just made, ending in 36 dashes.
TEST_F(SmsGateway, EachResultGivesItsStatusTextAndALogEntry) {
    ASSERT_EQ(login(gateway.address()), 0);
    const struct {
        int code;
        QString status;
    } cases[] = {
        {0, QStringLiteral("发送成功")},
        {7061, QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝")},
        {7001, QStringLiteral("发送返回状态码：7001,数据校验错误")},
        {-2, QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空")},
        {42, QStringLiteral("发送返回状态码：42")},
    };
    std::vector<int> codes;
    for (const auto& c : cases)
        codes.push_back(c.code);
    gateway.scriptSends(codes);
    for (const auto& c : cases) {
        EXPECT_EQ(sendSms(QStringLiteral("13800000000"), QStringLiteral("欢迎光临"), smsLogPath()), c.status);
        EXPECT_TRUE(log().startsWith(QStringLiteral("发送时间：2025-06-30,10:00:05\n发送内容：欢迎光临\n发送状态：") +
                                     c.status + QStringLiteral("\n发送成功号码：\n13800000000\n") + QString(36, u'-') +
                                     u'\n'));
    }
    // The gateway got the text in GB18030 and the kind of a plain message.
    ASSERT_EQ(gateway.sent().size(), std::size(cases));
    EXPECT_EQ(gateway.sent().at(0).content, QStringLiteral("欢迎光临"));
    EXPECT_EQ(gateway.sent().at(0).kind, 101);
    EXPECT_TRUE(gateway.bodies().back().contains(toGb18030(QStringLiteral("欢迎光临")).toPercentEncoding()));
    // An empty number or text is the gateway's -2.
    EXPECT_EQ(sendSms(QString(), QStringLiteral("x"), smsLogPath()),
              QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空"));
}

// The old GB18030 entry must end up at the bottom. The two sends go above it, the later one first,
// and 10:00:05 plus 61 s gives the 10:01:06 at the top. The file must still be GB18030 on disk.
TEST_F(SmsGateway, TwoSendsAreTwoEntriesTheLaterOnTopInGb18030) {
    ASSERT_EQ(login(gateway.address()), 0);
    QFile old(smsLogPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(toGb18030(QStringLiteral("发送时间：旧的记录\n")));
    old.close();
    sendSms(QStringLiteral("13800000000"), QStringLiteral("同一条短信"), smsLogPath());
    Clock::setFixed(Clock::nowUtc().addSecs(61));
    sendSms(QStringLiteral("13800000000"), QStringLiteral("同一条短信"), smsLogPath());
    const QString text = log();
    EXPECT_TRUE(text.startsWith(QStringLiteral("发送时间：2025-06-30,10:01:06")));
    EXPECT_GT(text.indexOf(QStringLiteral("10:00:05")), text.indexOf(QStringLiteral("10:01:06")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("发送时间：旧的记录\n")));
    EXPECT_EQ(text.count(QStringLiteral("同一条短信")), 2);
    QFile raw(smsLogPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith(toGb18030(QStringLiteral("发送时间：2025-06-30,10:01:06"))));
}

TEST_F(SmsGateway, EntriesWrittenAtOnceAreAllKept) {
    // Four threads each prepend 10 entries to the same log at once. All 40 must survive, and no
    // .lock file may remain beside the log afterwards.
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < 10; ++i)
                prependSmsLog(smsLogPath(), tillSmsEntry(QDateTime(), QStringLiteral("w%1-%2").arg(t).arg(i),
                                                         QStringLiteral("发送成功"), QStringLiteral("1")));
        });
    for (std::thread& w : writers)
        w.join();
    EXPECT_EQ(log().count(QStringLiteral("发送内容：w")), 40);
    EXPECT_FALSE(QFile::exists(smsLogPath() + QStringLiteral(".lock")));
}

// A sale must be strictly above the amount, judged to the cent. 100.004 and 99.999 are not above
// 100, while 100.01 and 100.1 + 0.2 are, and 0 is not above 0.
TEST(SaleNotices, TheOwnerHearsOfSalesAboveTheAmountOnly) {
    const struct {
        double payable;
        int morethan;
        bool sms;
    } cases[] = {{100.00, 100, false}, {100.01, 100, true}, {100.004, 100, false}, {99.999, 100, false},
                 {0.01, 0, true},      {0, 0, false},       {-150, 100, false},    {100.1 + 0.2, 100, true}};
    for (const auto& c : cases)
        EXPECT_EQ(aboveOwnerThreshold(c.payable, c.morethan), c.sms) << c.payable << " over " << c.morethan;
}

TEST(SaleNotices, TheTextsOfTheSmsAfterASale) {
    // The day's totals of 3 and 0.1 + 0.2 + 200 print as 3 and 200.3, without trailing zeros; the
    // amount and the order id are passed through as given.
    EXPECT_EQ(ownerSmsText(QStringLiteral("50630100001"), QStringLiteral("120.50"), QStringLiteral("张三"),
                           {3, 0.1 + 0.2 + 200}),
              QStringLiteral("订单通知:流水号50630100001金额:120.50,收银员:张三,今天累计销售3笔,销售额200.3"));
    // The member text gives the time to the minute, 10:07 from 10:07:59 without rounding up, and
    // shows a balance of 64.5 as ￥64.50. With empty values, the balance still reads ￥0.00.
    const QDateTime now(QDate(2025, 6, 30), QTime(10, 7, 59));
    EXPECT_EQ(
        memberSmsText(now, QStringLiteral("35.00"), QStringLiteral("50630100001"), 64.5, QStringLiteral("悦然生活馆")),
        QStringLiteral("会员消费提醒:您于2025-06-30,10:07用卡预充值消费了￥35.00,流水号为50630100001卡余额为:"
                       "￥64.50,(悦然生活馆)"));
    EXPECT_TRUE(memberSmsText(now, {}, {}, 0, {}).contains(QStringLiteral("卡余额为:￥0.00,")));
}

// Only orders from 00:00:00 to 23:59:59 of the day count. Orders 2, 3 and 4 give a count of 3 and
// 10.1 + 20.2 - 5 = 25.3, with the return subtracted. A day without orders counts 0.
TEST(SaleNotices, TheDaysTotalsCountTheOrdersOfThatDayOnly) {
    test::TempShop shop;
    const struct {
        const char* id;
        const char* date;
        double money;
    } orders[] = {{"1", "2025-06-29 23:59:59", 1000},
                  {"2", "2025-06-30 00:00:00", 10.1},
                  {"3", "2025-06-30 12:00:00", 20.2},
                  {"4", "2025-06-30 23:59:59", -5},
                  {"5", "2025-07-01 00:00:00", 1000}};
    for (const auto& o : orders)
        shop.db().exec(QStringLiteral("insert into orderlist(order_id,order_date,total_money) values(:id,:d,:m)"),
                       {{QStringLiteral("id"), QLatin1String(o.id)},
                        {QStringLiteral("d"), QLatin1String(o.date)},
                        {QStringLiteral("m"), o.money}});
    const DayTotals day = dayTotals(shop.db(), QDate(2025, 6, 30));
    EXPECT_EQ(day.bishu, 3);
    EXPECT_NEAR(day.xiaoshou, 25.3, 1e-9);
    EXPECT_EQ(dayTotals(shop.db(), QDate(2025, 7, 2)).bishu, 0);
}

TEST(SaleNotices, TheNoticesKeepTheirMembersInOrder) {
    const Fields purchase =
        memberPurchaseFields({QStringLiteral("S01"), QStringLiteral("店"), QStringLiteral("5063"),
                              QStringLiteral(" C01 "), QStringLiteral("35.00"), 3, 35, 135.5, 64.5});
    const Fields expected = {
        {QStringLiteral("shopid"), QStringLiteral("S01")},        {QStringLiteral("shopname"), QStringLiteral("店")},
        {QStringLiteral("order_id"), QStringLiteral("5063")},     {QStringLiteral("card_id"), QStringLiteral("C01")},
        {QStringLiteral("total_money"), QStringLiteral("35.00")}, {QStringLiteral("goods_num"), QStringLiteral("3")},
        {QStringLiteral("this_addup"), QStringLiteral("35")},     {QStringLiteral("addup"), QStringLiteral("135.5")},
        {QStringLiteral("balance"), QStringLiteral("64.5")}};
    EXPECT_EQ(purchase, expected);
    const Fields notice = saleNoticeFields({QStringLiteral("S01"), QStringLiteral("张三"), QStringLiteral("李四"),
                                            QStringLiteral("5063"), QString(), QStringLiteral("0.29"), 0.29 - 0.1});
    QStringList names;
    for (const auto& [name, value] : notice)
        names << name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("shopid"), QStringLiteral("seller"), QStringLiteral("sales_name"),
                                  QStringLiteral("order_id"), QStringLiteral("fendian"), QStringLiteral("card_id"),
                                  QStringLiteral("sale"), QStringLiteral("profit")}));
    EXPECT_EQ(notice.back().second, QStringLiteral("0.19"));
    EXPECT_EQ(memberQrFields(QStringLiteral("S01"), QStringLiteral(" C01 ")).back().second, QStringLiteral("C01"));
}

} // namespace
