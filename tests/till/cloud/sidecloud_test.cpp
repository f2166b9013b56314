// The side windows' calls out of the shop (the day summary's SMS and day-end report, the birthday
// SMS) go through the till's cloud link: the SMS session it started and the cloud API of
// cloud.ini, against the fakes on loopback.
#include "cloud/smslog.h"
#include "platform/textcodec.h"
#include "till/cloud/cloudtill.h"
#include "till/outbound/cloudcalls.h"

#include <QFile>

using namespace shop;
using namespace shop::till;

namespace {

using SideCloud = test::CloudTill;

TEST_F(SideCloud, SmsGoesThroughTheSessionTheTillStartedAndIsLogged) {
    smsAccount();
    start();
    const std::shared_ptr<CloudCalls>& calls = form().cloudCalls();
    ASSERT_TRUE(calls->smsOn());
    EXPECT_EQ(calls->sendMsg(QStringLiteral("13800138000"), QStringLiteral("王芳您好，生日快乐！")),
              QStringLiteral("发送成功"));
    ASSERT_TRUE(gateway.waitForSends(1));
    EXPECT_EQ(gateway.sent().back().mobiles, QStringList{QStringLiteral("13800138000")});
    EXPECT_EQ(gateway.sent().back().content, QStringLiteral("王芳您好，生日快乐！"));
    QFile log(cloud::smsLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(fromGb18030(log.readAll()).contains(QStringLiteral("王芳您好，生日快乐！")));
}

TEST_F(SideCloud, WithoutTheSessionNothingIsSent) {
    start();
    const std::shared_ptr<CloudCalls>& calls = form().cloudCalls();
    EXPECT_FALSE(calls->smsOn());
    EXPECT_EQ(calls->sendMsg(QStringLiteral("13800138000"), QStringLiteral("x")), smsOffText());
    EXPECT_TRUE(gateway.sent().empty());
}

TEST_F(SideCloud, TheDayEndReportIsPostedToTheCloudApiAndItsAnswerComesBack) {
    start();
    api.answer(QStringLiteral("/wx/msg/day"), fake::Answer::success());
    const QString answer = form().cloudCalls()->HttpPost(QStringLiteral("/wx/msg/day"), R"({"shopid":"S01"})");
    EXPECT_EQ(answer, QStringLiteral(R"({"success":"true"})"));
    ASSERT_EQ(api.count(QStringLiteral("/wx/msg/day")), 1);
    EXPECT_EQ(api.requests(QStringLiteral("/wx/msg/day")).back().field(QStringLiteral("shopid")),
              QStringLiteral("S01"));
    // A cloud that does not answer in time gives nothing, which the windows report as a failure.
    api.answer(QStringLiteral("/wx/msg/day"), fake::Answer::stall(4000));
    EXPECT_TRUE(form().cloudCalls()->HttpPost(QStringLiteral("/wx/msg/day"), "{}").isEmpty());
}

} // namespace
