// The SMS window's rules without the window: mobile numbers, counters, the numbers a send takes,
// status texts, the log entry in front of the till's, and the send in batches on the fake
// gateway (order, the balance, cancel between batches, a gateway that does not answer).
#include "cloud/sms.h"
#include "cloud/smslog.h"
#include "console/sms/smsbatch.h"
#include "console/sms/smsjournal.h"
#include "console/sms/smsrules.h"
#include "fakes/fakesmsgateway.h"
#include "platform/textcodec.h"
#include "support/cloudini.h"
#include "support/shopfixture.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// Builds `count` consecutive numbers as decimal strings, starting at `first`. For example,
// numbersFrom(13800000000, 3) gives 13800000000, 13800000001 and 13800000002. `first` is qint64
// because these 11-digit values do not fit in a 32-bit int.
QStringList numbersFrom(qint64 first, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::number(first + i);
    return out;
}

// The table accepts only 11-digit lines starting 13, 15 or 18. It rejects other prefixes (166, 12,
// 10, 11, 19, 2), lengths of 10 or 12, a letter, a plus sign and full-width digits. A leading or
// trailing space is rejected rather than trimmed, and the empty string is invalid.
TEST(SmsRules, MobileNumbers) {
    const struct {
        QString line;
        bool valid;
    } cases[] = {
        {QStringLiteral("13800138000"), true},
        {QStringLiteral("15912345678"), true},
        {QStringLiteral("18712345678"), true},
        {QStringLiteral("16612345678"), false},
        {QStringLiteral("12800138000"), false},
        {QStringLiteral("10800138000"), false},
        {QStringLiteral("11800138000"), false},
        {QStringLiteral("19800138000"), false},
        {QStringLiteral("1380013800"), false},
        {QStringLiteral("138001380001"), false},
        {QStringLiteral("23800138000"), false},
        {QStringLiteral("1380013800a"), false},
        {QStringLiteral(" 13800138000"), false},
        {QStringLiteral("13800138000 "), false},
        {QStringLiteral("+3800138000"), false},
        {QStringLiteral("１３８００１３８０００"), false}, // full-width digits
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidMobile(c.line), c.valid) << c.line.toStdString();
}

// The box count goes by lines, and empty inner lines still count. A single trailing newline adds
// nothing: "a\nb\nc\n" and "a\nb\nc" both give 3. "a\n\nb\n\n" splits into five parts and drops
// only the last empty one, giving 4. An empty box gives 0.
TEST(SmsRules, Counters) {
    const struct {
        QString box;
        QString text;
    } boxes[] = {
        {QString(), QStringLiteral("共:0个手机号")},
        {QStringLiteral("13800138000"), QStringLiteral("共:1个手机号")},
        {QStringLiteral("13800138000\n13800138001\n13800138002\n"), QStringLiteral("共:3个手机号")},
        {QStringLiteral("13800138000\n13800138001\n13800138002"), QStringLiteral("共:3个手机号")},
        {QStringLiteral("13800138000\n\n13800138002\n\n"), QStringLiteral("共:4个手机号")},
    };
    for (const auto& b : boxes)
        EXPECT_EQ(numberCountText(b.box), b.text) << b.box.toStdString();

    // The 60-character limit counts characters as the reader sees them, so a surrogate pair such
    // as 😀 or 𠀀 counts once. 59 plus one of them leaves 0. The remainder is not clamped: 61
    // characters give -1.
    const struct {
        QString message;
        QString text;
    } messages[] = {
        {QString(), QStringLiteral("还可以输入60个字")},
        {QString(59, u'a') + QStringLiteral("😀"), QStringLiteral("还可以输入0个字")},
        {QString(59, u'字') + QStringLiteral("𠀀"), QStringLiteral("还可以输入0个字")},
        {QString(61, u'字'), QStringLiteral("还可以输入-1个字")},
    };
    for (const auto& m : messages)
        EXPECT_EQ(remainingText(m.message), m.text) << m.message.toStdString();
}

// Blank and whitespace-only lines are dropped from both lists. A repeated valid number is kept
// once, at its first place. Invalid lines, including the 166 prefix, are listed in input order.
TEST(SmsRules, SendTakesEachValidNumberOnceAndListsTheInvalid) {
    const SmsNumbers n =
        sortNumbers(QStringLiteral("13800138000\n\n  \n12345\n13900139000\n13800138000\n16612345678\n"));
    EXPECT_EQ(n.valid, (QStringList{QStringLiteral("13800138000"), QStringLiteral("13900139000")}));
    EXPECT_EQ(n.invalid, (QStringList{QStringLiteral("12345"), QStringLiteral("16612345678")}));
}

// Known codes map to their fixed texts. An unknown code such as -1 or 42 gives an empty string,
// not a generic text.
TEST(SmsRules, StatusTexts) {
    const struct {
        int code;
        QString text;
    } cases[] = {
        {0, QStringLiteral("发送返回状态码：0,发送成功")},
        {7061, QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝")},
        {7001, QStringLiteral("发送返回状态码：7001,数据校验错误")},
        {-2, QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空")},
        {-1, QString()},
        {42, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sendStatusText(c.code), c.text) << c.code;
}

// prependSmsLog puts the new entry before whatever the file already holds. The till's earlier
// entry must come back byte for byte after the console entry is added.
TEST(SmsRules, LogEntryGoesInFrontOfTheTillsBytesUnchanged) {
    test::TempShop shop;
    const QString path = cloud::smsLogPath();
    const QDateTime time(QDate(2024, 3, 8), QTime(18, 5, 9));
    ASSERT_TRUE(
        cloud::prependSmsLog(path, cloud::tillSmsEntry(time.addDays(-1), QStringLiteral("小票"),
                                                       QStringLiteral("发送成功"), QStringLiteral("13800138000"))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads raw bytes rather than decoded text, so the final comparison checks the till's encoding
    // is left untouched.
    const QByteArray till = file.readAll();
    file.close();

    ASSERT_TRUE(cloud::prependSmsLog(
        path,
        consoleSmsEntry(time, QStringLiteral("shop'01"), QStringLiteral("周末八折"), sendStatusText(7061),
                        {QStringLiteral("13800138000"), QStringLiteral("13900139000")}, {QStringLiteral("12345")})));
    // The entry is GB18030 text. The time is written as yyyy-MM-dd,hh:mm:ss, accepted numbers and
    // invalid lines each get their own headed list, and the entry closes with a line of 36 dashes.
    const QByteArray expected = toGb18030(QStringLiteral("发送时间：2024-03-08,18:05:09\n"
                                                         "发送账号：shop'01\n"
                                                         "发送内容：周末八折\n"
                                                         "发送状态：发送返回状态码：7061,部分号码或全部号码群发被拒绝\n"
                                                         "发送成功号码：\n"
                                                         "13800138000\n"
                                                         "13900139000\n"
                                                         "发送失败号码：\n"
                                                         "12345\n"
                                                         "------------------------------------\n"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected + till);
    file.close();

    // Clearing leaves the log at zero bytes.
    ASSERT_TRUE(cloud::clearSmsLog(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

// Members are built in declaration order before the constructor body runs, so the gateway already
// exists when its address goes into the cloud ini. The one-second time-outs let a 1500 ms gateway
// delay count as no answer. The fixture logs in as shop01, and the destructor logs out.
class SmsBatches : public ::testing::Test {
protected:
    SmsBatches() {
        test::writeCloudIni({.sms = gateway.address(), .connectTimeout = 1, .timeout = 1});
        gateway.addAccount(QStringLiteral("shop01"), QStringLiteral("pw"), 100000);
        EXPECT_EQ(cloud::SkInit(gateway.address().toLatin1().constData(), "shop01", "pw", 0, "", 0, "", ""), 0);
    }
    ~SmsBatches() override { cloud::SkLogout(); }

    // A new send of `message` to `numbers` with its journal begun, sent to its end.
    SmsBatchResult sendInBatches(const QStringList& numbers, const QString& message, const std::atomic_bool& stop,
                                 const std::function<void(int, int)>& progress = {}) {
        // `send` is kept as a member so a test can later compare the journal's key and numbers
        // with the send it began.
        send = newSmsSend(QStringLiteral("shop01"), message, numbers, {});
        EXPECT_TRUE(journal.begin(send));
        return continueSmsSend(send, journal, false, stop, progress);
    }

    test::TempShop shop;
    fake::FakeSmsGateway gateway;
    std::atomic_bool cancel{false};
    SmsJournal journal{smsJournalPath()};
    SmsSend send;
};

// 250 numbers go out as batches of 100, 100 and 50, in input order. After each batch, progress
// reports the running count sent and the total.
TEST_F(SmsBatches, NumbersGoInBatchesInOrder) {
    const QStringList numbers = numbersFrom(13800000000, 250);
    std::vector<std::pair<int, int>> steps;
    const SmsBatchResult r = sendInBatches(numbers, QStringLiteral("新品到店"), cancel, [&](int sent, int all) {
        steps.push_back({sent, all});
    });
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.accepted, numbers);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_TRUE(r.unsent.isEmpty());
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{100, 250}, {200, 250}, {250, 250}}));
    const auto sent = gateway.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].mobiles, numbers.mid(0, 100));
    EXPECT_EQ(sent[1].mobiles, numbers.mid(100, 100));
    EXPECT_EQ(sent[2].mobiles, numbers.mid(200));
    EXPECT_EQ(sent[2].content, QStringLiteral("新品到店"));
}

// This test logs in as a second account holding a balance of 1500. The fake accepts the first 150
// of the 160 numbers, refuses the last 10, and answers 7061. The message is 59 × 好 plus an emoji;
// it counts as 60 characters and reaches the gateway unchanged.
TEST_F(SmsBatches, ANumberPastTheBalanceIsRefusedAndCharactersCountAsTheReaderSeesThem) {
    gateway.addAccount(QStringLiteral("poor"), QStringLiteral("pw"), 1500);
    ASSERT_EQ(cloud::SkInit(gateway.address().toLatin1().constData(), "poor", "pw", 0, "", 0, "", ""), 0);
    const QString message = QString(59, u'好') + QStringLiteral("😀");
    const QStringList numbers = numbersFrom(13800000000, 160);
    const SmsBatchResult r = sendInBatches(numbers, message, cancel);
    EXPECT_EQ(r.code, 7061);
    EXPECT_EQ(r.accepted, numbers.mid(0, 150));
    EXPECT_EQ(r.refused, numbers.mid(150));
    ASSERT_FALSE(gateway.sent().empty());
    EXPECT_EQ(characterCount(gateway.sent()[0].content), 60);
    EXPECT_EQ(gateway.sent()[0].content, message);
}

// Cancel is set from the progress call made after the second batch is answered. The stop flag is
// checked between batches, so exactly two batches go out and the other 4800 numbers come back
// unsent.
TEST_F(SmsBatches, CancelLetsTheBatchInFlightEndAndKeepsTheRest) {
    const QStringList numbers = numbersFrom(13800000000, 5000);
    const SmsBatchResult r = sendInBatches(numbers, QStringLiteral("x"), cancel, [&](int sent, int) {
        if (sent == 200)
            cancel = true;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.sent, 200);
    EXPECT_EQ(r.accepted, numbers.mid(0, 200));
    EXPECT_EQ(r.unsent, numbers.mid(200));
    EXPECT_EQ(gateway.sent().size(), 2u);
}

// Batch 2's answer arrives 1500 ms late, past the one-second time-out. The send ends with
// noAnswer, and the code stays the first batch's 0. Batch 2's 100 numbers are counted unsent along
// with the last 100, since their fate is unknown.
TEST_F(SmsBatches, AGatewayThatStopsAnsweringEndsTheSend) {
    const QStringList numbers = numbersFrom(13800000000, 300);
    const SmsBatchResult r = sendInBatches(numbers, QStringLiteral("x"), cancel, [&](int sent, int) {
        if (sent == 100)
            gateway.setDelay(1500); // past the time-out of one second
    });
    EXPECT_TRUE(r.noAnswer);
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(r.code, 0); // the first batch's
    EXPECT_EQ(r.sent, 100);
    EXPECT_EQ(r.accepted, numbers.mid(0, 100));
    EXPECT_EQ(r.unsent, numbers.mid(100));
    gateway.setDelay(0);
}

// A batch whose answer was lost went out all the same: asked again under the send's key it is
// answered from the first answer and nothing goes twice; the numbers in no batch go on after.
TEST_F(SmsBatches, ABatchAskedAgainByItsKeyDoesNotGoTwice) {
    const QStringList numbers = numbersFrom(13800000000, 300);
    const SmsBatchResult r = sendInBatches(numbers, QStringLiteral("x"), cancel, [&](int sent, int) {
        if (sent == 100)
            gateway.setDelay(1500); // the gateway takes batch 2 after the client gave up
    });
    ASSERT_TRUE(r.noAnswer);
    // The client has given up, but the fake still takes batch 2. Waiting for its second send makes
    // the lost answer real before the journal is read.
    ASSERT_TRUE(gateway.waitForSends(2));
    gateway.setDelay(0);

    std::optional<SmsSend> read = journal.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->key, send.key);
    EXPECT_EQ(read->numbers, numbers);
    // The journal records batch 2 as started but unanswered. remaining() holds only numbers in no
    // batch, so batch 2's numbers are not sent again from there.
    ASSERT_EQ(read->batches.size(), 2u);
    EXPECT_TRUE(read->batches[0].answered);
    EXPECT_FALSE(read->batches[1].answered);
    EXPECT_EQ(read->remaining(), numbers.mid(200));

    // Passing true asks batch 2 again under the send's key. The fake counts one repeat but sends
    // nothing new. Batch 2's 100 numbers now join the accepted list, while the last 100 stay
    // unsent.
    const SmsBatchResult asked = continueSmsSend(*read, journal, true, cancel);
    EXPECT_FALSE(asked.noAnswer);
    EXPECT_EQ(gateway.repeats(), 1);
    EXPECT_EQ(gateway.sent().size(), 2u);
    EXPECT_EQ(asked.accepted, numbers.mid(0, 200));
    EXPECT_EQ(asked.unsent, numbers.mid(200));

    // Passing false goes on with the 100 numbers in no batch. Afterwards every number is accepted,
    // and the fake has delivered each exactly once.
    const SmsBatchResult rest = continueSmsSend(*read, journal, false, cancel);
    EXPECT_EQ(rest.accepted, numbers);
    EXPECT_TRUE(rest.unsent.isEmpty());
    for (const auto& [number, times] : gateway.received(QStringLiteral("x")))
        EXPECT_EQ(times, 1) << number.toStdString();
    EXPECT_EQ(gateway.received(QStringLiteral("x")).size(), 300u);

    // The one entry goes to the log once, then the journal goes.
    ASSERT_TRUE(finishSmsSend(*read, journal, cloud::smsLogPath()));
    // finishSmsSend writes the send's log entry and then removes the journal.
    EXPECT_FALSE(QFile::exists(smsJournalPath()));
}

// The account, message and invalid lines hold tabs, commas, newlines and spaces, and they must
// still read back intact. Batch 1 is answered with 7061. Batch 2 is started, then followed by a
// partial answer line with no newline.
TEST_F(SmsBatches, TheJournalReadsBackWhatWasWholeAndOnlyThat) {
    SmsSend s =
        newSmsSend(QStringLiteral("shop'01 甲"), QStringLiteral("周末\t八折,\n欢迎"),
                   {QStringLiteral("13800000001"), QStringLiteral("13800000002"), QStringLiteral("13800000003")},
                   {QStringLiteral("12,3"), QStringLiteral(" 139")});
    ASSERT_TRUE(journal.begin(s));
    SmsJournalBatch b{1, s.numbers.mid(0, 2), false, 0, {}, {}};
    ASSERT_TRUE(journal.batchStarting(b));
    b.answered = true;
    b.code = 7061;
    b.accepted = {s.numbers[0]};
    b.refused = {s.numbers[1]};
    ASSERT_TRUE(journal.batchAnswered(b));
    // Batch 2 started; the program died while writing its answer.
    ASSERT_TRUE(journal.batchStarting({2, s.numbers.mid(2), false, 0, {}, {}}));
    {
        QFile file(smsJournalPath());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("answer\t2\t0\t1380");
    }
    // The cut-off answer line is ignored, so batch 2 reads back unanswered. smsSendResult
    // therefore takes its code, 7061, from the one answered batch.
    const std::optional<SmsSend> read = journal.read();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->key, s.key);
    EXPECT_EQ(read->time, s.time);
    EXPECT_EQ(read->account, s.account);
    EXPECT_EQ(read->message, s.message);
    EXPECT_EQ(read->invalid, s.invalid);
    ASSERT_EQ(read->batches.size(), 2u);
    EXPECT_EQ(read->batches[0].code, 7061);
    EXPECT_EQ(read->batches[0].accepted, QStringList{s.numbers[0]});
    EXPECT_EQ(read->batches[0].refused, QStringList{s.numbers[1]});
    EXPECT_FALSE(read->batches[1].answered);
    EXPECT_EQ(smsSendResult(*read).code, 7061);

    // A head cut short is no send at all.
    QFile head(smsJournalPath());
    // Overwrites the journal with only key, time and account lines. read() then returns nothing,
    // so no send is resumed from it.
    ASSERT_TRUE(head.open(QIODevice::WriteOnly));
    head.write("key\tabc\ntime\t2024-03-08T10:05:09.000Z\naccount\tx\n");
    head.close();
    EXPECT_FALSE(journal.read());
}

} // namespace
