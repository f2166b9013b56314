// A console killed in the middle of a send of 1,000 numbers: each case sends in a child (this
// test program started again, see support/testchild.h) that kills itself with SIGKILL at one point (journal made; a batch's start synced; a batch
// taken by the gateway, its answer not yet written down; the last answer written; the log in
// place, the journal not yet removed). The next opening of the SMS window takes the journal up
// and, asked whether to go on, is answered Yes: no number gets the text twice, every valid one
// gets it once, and the log holds one whole entry of the send.
#include "cloud/sms.h"
#include "cloud/smslog.h"
#include "console/sms/msgform.h"
#include "console/sms/smsaccount.h"
#include "console/sms/smsbatch.h"
#include "console/sms/smsjournal.h"
#include "fakes/fakesmsgateway.h"
#include "platform/clock.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "support/cloudini.h"
#include "support/consolefixture.h"
#include "support/shopfixture.h"
#include "support/testchild.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>

#include <optional>

using namespace shop;
using namespace shop::console;

namespace {

const QString kMessage = QStringLiteral("店庆全场八折");

struct KillPoint {
    const char* name;
    std::optional<SmsSendStep> step; // nothing: right after the journal is made
    int occurrence = 1;
    bool asks = true; // numbers remain, so the window asks whether to go on
};

// The child's send: 1,000 valid numbers and one invalid line, killed at `point`.
[[noreturn]] void sendAndDie(const QString& gateway, const QStringList& numbers, const KillPoint& point) {
    if (cloud::SkInit(gateway.toLatin1().constData(), toGb18030(QStringLiteral("shop'01")).constData(),
                      toGb18030(QStringLiteral("密码1")).constData(), 0, "", 0, "", "") != 0)
        _exit(3);
    SmsSend send = newSmsSend(QStringLiteral("shop'01"), kMessage, numbers, {QStringLiteral("12x")});
    SmsJournal journal(smsJournalPath());
    if (!journal.begin(send))
        _exit(4);
    if (!point.step)
        raise(SIGKILL);
    int seen = 0;
    const SmsStepHook die = [&](SmsSendStep step) {
        if (step == *point.step && ++seen == point.occurrence)
            raise(SIGKILL);
    };
    const std::atomic_bool never{false};
    continueSmsSend(send, journal, false, never, {}, die);
    finishSmsSend(send, journal, cloud::smsLogPath(), die);
    _exit(0);
}

const KillPoint kPoints[] = {
    {"journal made", std::nullopt},
    {"start of batch 3 synced", SmsSendStep::BatchSynced, 3},
    {"batch 3 taken, answer not written", SmsSendStep::BatchPosted, 3},
    {"last answer written", SmsSendStep::BatchRecorded, 10, false},
    {"log in place, journal kept", SmsSendStep::LogWritten, 1, false},
};

QStringList thousandNumbers() {
    QStringList numbers;
    for (int i = 0; i < 1000; ++i)
        numbers << QString::number(13900000000LL + i);
    return numbers;
}

const QDateTime kSendTime = QDateTime(QDate(2024, 3, 8), QTime(18, 5, 9)).toUTC();

// The child's part: skipped unless the test below started it.
TEST(SmsSendCrashChild, SendsUntilKilled) {
    const QString point = test::childSetting("SHOP_CRASH_POINT");
    if (point.isEmpty())
        GTEST_SKIP() << "started by SmsSendCrash";
    setAppPath(test::childSetting("SHOP_CRASH_HOME"));
    Clock::setFixed(kSendTime);
    sendAndDie(test::childSetting("SHOP_CRASH_GATEWAY"), thousandNumbers(), kPoints[point.toInt()]);
}

TEST(SmsSendCrash, TheNextOpeningFinishesTheSendWithoutSendingTwice) {
    const QStringList numbers = thousandNumbers();
    for (int index = 0; index < int(std::size(kPoints)); ++index) {
        const KillPoint& point = kPoints[index];
        SCOPED_TRACE(point.name);
        test::TempShop shop;
        fake::FakeSmsGateway gateway;
        gateway.addAccount(QStringLiteral("shop'01"), QStringLiteral("密码1"), 1000000);
        test::writeCloudIni({.sms = gateway.address(), .connectTimeout = 2, .timeout = 5});
        Clock::setFixed(kSendTime);
        storeSmsAccount(shop.db(), QStringLiteral("shop'01"), QStringLiteral("密码1"));

        const pid_t child = test::startTestChild(QStringLiteral("SmsSendCrashChild.SendsUntilKilled"),
                                                 {{QStringLiteral("SHOP_CRASH_POINT"), QString::number(index)},
                                                  {QStringLiteral("SHOP_CRASH_HOME"), shop.folder()},
                                                  {QStringLiteral("SHOP_CRASH_GATEWAY"), gateway.address()}});
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_TRUE(QFile::exists(smsJournalPath()));

        ui::RecordingSeam seam;
        seam.answers = {true};
        {
            TmsgForm form(shop.db(), QStringLiteral("https://site.test"), [](const QString&) {});
            test::showModal(form);
            QTRY_VERIFY_WITH_TIMEOUT(form.pendingCalls() == 0 && form.progress == nullptr, 30000);
            QApplication::processEvents();
            EXPECT_EQ(seam.texts().filter(QStringLiteral("上次群发没有完成")).size(), point.asks ? 1 : 0);
            form.reject();
            QTRY_COMPARE_WITH_TIMEOUT(form.pendingCalls(), 0, 10000);
        }
        cloud::SkLogout();

        const auto received = gateway.received(kMessage);
        EXPECT_EQ(received.size(), 1000u);
        for (const auto& [number, times] : received)
            EXPECT_EQ(times, 1) << number.toStdString();
        QFile file(cloud::smsLogPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString log = fromGb18030(file.readAll());
        EXPECT_EQ(log.count(QStringLiteral("发送内容：") + kMessage), 1);
        EXPECT_EQ(log.count(QString(36, u'-')), 1);
        EXPECT_TRUE(log.startsWith(QStringLiteral("发送时间：2024-03-08,18:05:09\n发送账号：shop'01\n")));
        EXPECT_TRUE(log.contains(QStringLiteral("发送成功号码：\n") + numbers.join(u'\n') +
                                 QStringLiteral("\n发送失败号码：\n12x\n")));
        EXPECT_FALSE(QFile::exists(smsJournalPath()));
        Clock::setFixed({});
    }
}

} // namespace
