// The console's SMS window driven as the owner does, with real keys and clicks, against the fake
// gateway on loopback: the silent login on opening, "登录" and the account row, the balance, the
// member list and its ticks, the counters and checks, each send result, the log tab, the
// password window, and opening from the ribbon.
#include "cloud/sms.h"
#include "cloud/smslog.h"
#include "console/sms/memberlist.h"
#include "console/sms/msgform.h"
#include "console/sms/pswedit.h"
#include "console/sms/smsaccount.h"
#include "console/sms/smsjournal.h"
#include "fakes/fakesmsgateway.h"
#include "platform/clock.h"
#include "platform/recordingseam.h"
#include "platform/textcodec.h"
#include "support/cloudini.h"
#include "support/consolefixture.h"
#include "support/shopfixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// Listens on a free loopback port and returns its address. The server closes when probe goes out
// of scope, so nothing answers on that port.
QString deadAddress() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
}

class ConsoleSmsWindow : public ::testing::Test {
protected:
    ConsoleSmsWindow() {
        // Each test starts with one gateway account, cloud settings that send SMS calls to the
        // gateway with one-second time-outs, and a fixed clock so that the send time in the log is
        // known.
        gateway.addAccount(QStringLiteral("shop'01"), QStringLiteral("密码1"), 1234);
        servers(gateway.address());
        Clock::setFixed(QDateTime(QDate(2024, 3, 8), QTime(18, 5, 9)).toUTC());
    }
    ~ConsoleSmsWindow() override {
        // The form is destroyed first so that its calls end before the global SMS session is
        // logged out and the clock released. The next test then starts with neither.
        form.reset();
        cloud::SkLogout();
        Clock::setFixed({});
    }

    // The SMS server list is separated by ';' and tried in order, as the silent-login test shows.
    void servers(const QString& list) { test::writeCloudIni({.sms = list, .connectTimeout = 1, .timeout = 1}); }
    // Stores the account that the window uses for its silent login on opening.
    void account(const QString& user, const QString& pass) { storeSmsAccount(shop.db(), user, pass); }
    // Status -1 is the default, which the member list accepts; the member test shows that status 0
    // is left out.
    void addMember(const QString& card, const QString& tel, int status = -1, double addup = 0, double exchange = 0,
                   double balance = 0) {
        shop.db().exec(QStringLiteral("insert into member(card_id,name,tel,status,addup,exchange,balance) "
                                      "values(:c,:n,:t,:s,:a,:e,:b)"),
                       {{QStringLiteral("c"), card},
                        {QStringLiteral("n"), QStringLiteral("会员") + card},
                        {QStringLiteral("t"), tel},
                        {QStringLiteral("s"), status},
                        {QStringLiteral("a"), addup},
                        {QStringLiteral("e"), exchange},
                        {QStringLiteral("b"), balance}});
    }
    void open() {
        // The callback collects the addresses the window asks to open, so the register and pay
        // buttons can be checked without a browser.
        form = std::make_unique<TmsgForm>(shop.db(), QStringLiteral("https://site.test"),
                                          [this](const QString& a) { opened << a; });
        test::showModal(*form);
        settle();
    }
    // Lets the gateway calls end and their answers reach the window.
    void settle() {
        // Gateway calls run without blocking. Waiting until none are pending, for up to ten
        // seconds, and then processing events lets their answers update the labels before a test
        // reads them.
        QTRY_COMPARE_WITH_TIMEOUT(form->pendingCalls(), 0, 10000);
        QApplication::processEvents();
    }
    void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void login() {
        form->userEdit->clear();
        form->userEdit->setFocus();
        test::typeText(form->userEdit, QStringLiteral("shop'01"));
        form->passEdit->clear();
        form->passEdit->setFocus();
        test::typeText(form->passEdit, QStringLiteral("密码1"));
        click(form->loginBtn);
        // The last message shown is printed to explain a failed login.
        ASSERT_TRUE(form->loggedIn()) << seam.lastText().toStdString();
    }
    void typeInto(QPlainTextEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        for (const QChar c : text) {
            // A newline is sent as Return so that the box gets a real line break, as typed from
            // the keyboard.
            if (c == u'\n')
                QTest::keyClick(box, Qt::Key_Return);
            else
                test::typeText(box, QString(c));
        }
    }
    QString log() {
        QFile file(cloud::smsLogPath());
        // The log is written in GB18030; a missing file reads as empty.
        return file.open(QIODevice::ReadOnly) ? fromGb18030(file.readAll()) : QString();
    }

    test::TempShop shop;
    fake::FakeSmsGateway gateway;
    ui::RecordingSeam seam;
    std::unique_ptr<TmsgForm> form;
    QStringList opened;
};

TEST_F(ConsoleSmsWindow, OpeningLogsInSilentlyOnTheFirstAddressThatAnswers) {
    // Dead addresses sit before and after the gateway, so the login must get past the first and
    // stop at the second.
    servers(deadAddress() + u';' + gateway.address() + u';' + deadAddress());
    account(QStringLiteral("shop'01"), QStringLiteral("密码1"));
    open();
    EXPECT_TRUE(form->loggedIn());
    EXPECT_EQ(form->loginState->text(), QStringLiteral("登录状态：已登录"));
    EXPECT_EQ(form->accountState->text(), QStringLiteral("账号：shop'01"));
    EXPECT_EQ(form->balanceState->text(), QStringLiteral("剩余条数：123"));
    EXPECT_EQ(form->tabs->currentIndex(), 0);
    EXPECT_TRUE(seam.messages.isEmpty());
    // Closing logs out.
    form->reject();
    settle();
    EXPECT_EQ(gateway.logouts(), 1);
    EXPECT_EQ(form->loginState->text(), QStringLiteral("登录状态：未登录"));
}

TEST_F(ConsoleSmsWindow, AFailedLoginOnOpeningIsSilentAndTheButtonSaysWhy) {
    // A wrong stored password makes the silent login fail without a message; only the login button
    // reports the failure.
    account(QStringLiteral("shop'01"), QStringLiteral("wrong"));
    open();
    EXPECT_FALSE(form->loggedIn());
    EXPECT_EQ(form->loginState->text(), QStringLiteral("登录状态：未登录"));
    EXPECT_TRUE(seam.messages.isEmpty());
    click(form->loginBtn);
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("网络错误或是用户名、密码错误")});
    click(form->balanceBtn);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请先登录再查询余额"));
}

TEST_F(ConsoleSmsWindow, LoginMakesTheAccountRowAndLaterOnesUpdateIt) {
    open();
    // No account row exists until the first successful login.
    EXPECT_FALSE(readSmsAccount(shop.db()).exists);
    login();
    EXPECT_EQ(form->balanceState->text(), QStringLiteral("剩余条数：123"));
    SmsAccount stored = readSmsAccount(shop.db());
    EXPECT_EQ(stored.user, QStringLiteral("shop'01"));
    EXPECT_EQ(stored.pass, QStringLiteral("密码1"));

    gateway.addAccount(QStringLiteral("b'2"), QStringLiteral("x"), 10);
    form->userEdit->setFocus();
    form->userEdit->selectAll();
    // selectAll before typing makes the typed text replace the old text.
    test::typeText(form->userEdit, QStringLiteral("b'2"));
    form->passEdit->setFocus();
    form->passEdit->selectAll();
    test::typeText(form->passEdit, QStringLiteral("x"));
    click(form->loginBtn);
    stored = readSmsAccount(shop.db());
    EXPECT_EQ(stored.user, QStringLiteral("b'2"));
    EXPECT_EQ(stored.pass, QStringLiteral("x"));
    // The second login updates the single row rather than adding one.
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from dx")).toInt(), 1);
    EXPECT_EQ(form->balanceState->text(), QStringLiteral("剩余条数：1"));

    click(form->logoutBtn);
    EXPECT_EQ(form->loginState->text(), QStringLiteral("登录状态：未登录"));
    EXPECT_EQ(form->accountState->text(), QStringLiteral("账号："));
    EXPECT_EQ(form->balanceState->text(), QStringLiteral("剩余条数："));
}

TEST_F(ConsoleSmsWindow, MembersAreTickedCountedAndHandedToTheNumberBox) {
    addMember(QStringLiteral("001"), QStringLiteral("13800000001"), -1, 120.6, 20, 35.5);
    // Of the six members only 001, 005 and 006 are listed: 002 has twelve characters, 003 has
    // status 0, and 004 does not start with 1.
    addMember(QStringLiteral("002"), QStringLiteral("138000000021"));   // 12 characters
    addMember(QStringLiteral("003"), QStringLiteral("13800000003"), 0); // card not valid
    addMember(QStringLiteral("004"), QStringLiteral("23800000004"));
    addMember(QStringLiteral("005"), QStringLiteral("13800000005"));
    addMember(QStringLiteral("006"), QStringLiteral("13800000006"));
    open();
    ASSERT_EQ(form->memberModel->rowCount(), 3);
    const auto cell = [&](int row, int column) { return form->memberModel->index(row, column).data().toString(); };
    EXPECT_EQ(cell(0, 0), QStringLiteral("001"));
    // Column 3 is expected as the whole number 101 for addup 120.6 and exchange 20, and column 4
    // as the balance with two decimals.
    EXPECT_EQ(cell(0, 3), QStringLiteral("101"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("￥35.50"));
    EXPECT_EQ(form->memberCount->text(), QStringLiteral("共:0"));

    // Space on a row ticks it, as a click on its box does.
    QTableView* view = form->memberView;
    view->setFocus();
    view->setCurrentIndex(form->memberModel->index(2, 0));
    // Rows 2 and 0 are ticked in that order, yet the numbers still come out in list order.
    QTest::keyClick(view->viewport(), Qt::Key_Space);
    view->setCurrentIndex(form->memberModel->index(0, 0));
    QTest::keyClick(view->viewport(), Qt::Key_Space);
    EXPECT_EQ(form->memberCount->text(), QStringLiteral("共:2"));
    click(form->memberSendBtn);
    EXPECT_EQ(form->tabs->currentIndex(), 1);
    EXPECT_EQ(form->numbersBox->toPlainText(), QStringLiteral("13800000001\n13800000006"));
    EXPECT_EQ(form->numbersCount->text(), QStringLiteral("共:2个手机号"));
    EXPECT_TRUE(gateway.sent().empty());

    form->tabs->setCurrentIndex(0);
    // The all box ticks all three rows and a second click clears them. Sending with none ticked
    // empties the number box.
    click(form->allBox);
    EXPECT_EQ(form->memberCount->text(), QStringLiteral("共:3"));
    click(form->allBox);
    EXPECT_EQ(form->memberCount->text(), QStringLiteral("共:0"));
    click(form->memberSendBtn);
    EXPECT_EQ(form->numbersBox->toPlainText(), QString());
}

TEST_F(ConsoleSmsWindow, TheNumberCheckStopsAtTheFirstBadLineAndSelectsIt) {
    open();
    form->tabs->setCurrentIndex(1);
    click(form->checkNumbersBtn);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请输入手机号"));
    // Three lines are counted; the trailing newline adds none.
    typeInto(form->numbersBox, QStringLiteral("13800138000\n1380013800a\n12800138000\n"));
    EXPECT_EQ(form->numbersCount->text(), QStringLiteral("共:3个手机号"));
    // Focus is moved away first so the test can see the check give it back to the number box, with
    // the bad line selected.
    form->checkContentBtn->setFocus();
    click(form->checkNumbersBtn);
    // The check stops at the first bad line, so 12800138000 on the following line is not reported.
    EXPECT_EQ(seam.lastText(), QStringLiteral("发现非法手机号:1380013800a"));
    EXPECT_EQ(form->numbersBox->textCursor().selectedText(), QStringLiteral("1380013800a"));
    EXPECT_TRUE(form->numbersBox->hasFocus());
    typeInto(form->numbersBox, QStringLiteral("13800138000\n15912345678"));
    click(form->checkNumbersBtn);
    EXPECT_EQ(seam.lastText(), QStringLiteral("检查完成，所有手机号合法"));

    // Sixty-one characters leave -1, so the limit is 60, and the counter goes below zero rather
    // than blocking input.
    typeInto(form->messageBox, QString(61, u'a'));
    EXPECT_EQ(form->remaining->text(), QStringLiteral("还可以输入-1个字"));
}

TEST_F(ConsoleSmsWindow, TheContentCheckAndARefusalSendNothing) {
    open();
    form->tabs->setCurrentIndex(1);
    click(form->checkContentBtn);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请填写短信内容"));
    EXPECT_TRUE(form->messageBox->hasFocus());
    typeInto(form->messageBox, QStringLiteral("周末八折"));
    // Checking the content needs a gateway session, as sending does.
    click(form->checkContentBtn); // logged out
    EXPECT_EQ(seam.lastText(), QStringLiteral("账号未建立连接"));
    click(form->sendBtn);
    EXPECT_EQ(seam.lastText(), QStringLiteral("请先登录，然后再发短信"));
    login();
    click(form->checkContentBtn);
    EXPECT_EQ(form->contentHint->text(), QStringLiteral("短信内容合法"));

    typeInto(form->numbersBox, QStringLiteral("13800138000"));
    typeInto(form->messageBox, QStringLiteral("违禁品"));
    seam.clear();
    click(form->sendBtn);
    // The gateway refuses the content with code 5 and the word it objected to. Nothing is sent and
    // no log file is made.
    EXPECT_EQ(seam.texts(), QStringList{QStringLiteral("5:违禁")});
    EXPECT_TRUE(gateway.sent().empty());
    EXPECT_FALSE(QFile::exists(cloud::smsLogPath()));
}

TEST_F(ConsoleSmsWindow, ASendShowsItsResultLogsItAndReadsTheBalanceAgain) {
    open();
    login();
    form->tabs->setCurrentIndex(1);
    // The list holds a short number, a blank line and a duplicate. Only the two valid, distinct
    // numbers go out, the short one is refused, and the balance falls from 123 to 121, one for
    // each number sent.
    typeInto(form->numbersBox, QStringLiteral("13800138000\n12345\n\n13900139000\n13800138000\n"));
    typeInto(form->messageBox, QStringLiteral("周末八折"));
    click(form->sendBtn);
    ASSERT_EQ(gateway.sent().size(), 1u);
    EXPECT_EQ(gateway.sent()[0].mobiles, (QStringList{QStringLiteral("13800138000"), QStringLiteral("13900139000")}));
    EXPECT_TRUE(form->resultPanel->isVisible());
    EXPECT_EQ(form->acceptedBox->toPlainText(), QStringLiteral("13800138000\n13900139000"));
    EXPECT_EQ(form->refusedBox->toPlainText(), QStringLiteral("12345"));
    EXPECT_EQ(form->sendState->text(), QStringLiteral("发送返回状态码：0,发送成功"));
    EXPECT_EQ(form->balanceState->text(), QStringLiteral("剩余条数：121"));
    // The log entry uses the fixed clock's time and ends with a line of 36 dashes.
    EXPECT_EQ(log(), QStringLiteral("发送时间：2024-03-08,18:05:09\n发送账号：shop'01\n发送内容：周末八折\n"
                                    "发送状态：发送返回状态码：0,发送成功\n发送成功号码：\n13800138000\n13900139000\n"
                                    "发送失败号码：\n12345\n------------------------------------\n"));
    click(form->backBtn);
    EXPECT_FALSE(form->resultPanel->isVisible());

    // The log tab reads the file and empties it.
    form->tabs->setCurrentIndex(2);
    click(form->refreshBtn);
    EXPECT_EQ(form->logBox->toPlainText(), log());
    click(form->clearBtn);
    EXPECT_TRUE(form->logBox->toPlainText().isEmpty());
    // Clearing leaves the file in place with a size of 0.
    EXPECT_EQ(QFileInfo(cloud::smsLogPath()).size(), 0);
}

TEST_F(ConsoleSmsWindow, EachResultCodeHasItsStatus) {
    const struct {
        std::vector<int> codes;
        QString status;
    } cases[] = {
        {{7061}, QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝")},
        {{7001}, QStringLiteral("发送返回状态码：7001,数据校验错误")},
        {{-2}, QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空")},
        {{42}, QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空")}, // another code leaves the panel
        {{0}, QStringLiteral("发送返回状态码：0,发送成功")},
    };
    open();
    login();
    form->tabs->setCurrentIndex(1);
    typeInto(form->messageBox, QStringLiteral("hi"));
    int entries = 0;
    // Each case starts on the send page with the result panel closed, so every send adds one log
    // entry, counted by its dash line.
    for (const auto& c : cases) {
        click(form->backBtn);
        typeInto(form->numbersBox, QStringLiteral("13800138000"));
        gateway.scriptSends(c.codes);
        click(form->sendBtn);
        // After code 42 the status still reads -2, left over from the case before.
        EXPECT_EQ(form->sendState->text(), c.status) << c.codes[0];
        EXPECT_EQ(log().count(QString(36, u'-')), ++entries);
        EXPECT_TRUE(log().startsWith(QStringLiteral("发送时间：")));
    }
    EXPECT_TRUE(log().contains(QStringLiteral("发送状态：\n"))); // code 42 has no text
    // Nothing valid: nothing goes out.
    const size_t before = gateway.sent().size();
    click(form->backBtn);
    typeInto(form->numbersBox, QStringLiteral("12345\n\n"));
    click(form->sendBtn);
    EXPECT_EQ(gateway.sent().size(), before);
    // With no valid number, the window sets the -2 status itself without calling the gateway.
    EXPECT_EQ(form->sendState->text(), QStringLiteral("发送返回状态码：-2,号码为空或发送内容为空"));
}

TEST_F(ConsoleSmsWindow, CancelAfterTheSecondBatchLeavesTheRestInTheBox) {
    gateway.addAccount(QStringLiteral("shop'01"), QStringLiteral("密码1"), 1000000);
    open();
    login();
    form->tabs->setCurrentIndex(1);
    QStringList numbers;
    // The 5,000 numbers go out in batches of 100, so the number sent is the batch count times 100.
    for (int i = 0; i < 5000; ++i)
        numbers << QString::number(13800000000LL + i);
    form->numbersBox->setPlainText(numbers.join(u'\n')); // 5,000 lines typed would take minutes
    typeInto(form->messageBox, QStringLiteral("x"));
    // A 200 ms delay on each batch leaves time to cancel after the second batch.
    gateway.setDelay(200);
    QTest::mouseClick(form->sendBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form->progress && form->progress->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(gateway.sent().size() >= 2, 10000);
    QTest::mouseClick(form->cancelBtn, Qt::LeftButton);
    settle();
    gateway.setDelay(0);
    // went lies between 200 and 5000, and the rest stay in the box in their original order.
    const int went = int(gateway.sent().size()) * 100;
    EXPECT_GE(went, 200);
    EXPECT_LT(went, 5000);
    EXPECT_EQ(seam.lastText(),
              QStringLiteral("已取消发送：已发送%1个号码，其余%2个号码留在号码框中。").arg(went).arg(5000 - went));
    EXPECT_EQ(form->numbersBox->toPlainText(), numbers.mid(went).join(u'\n'));
    EXPECT_EQ(form->acceptedBox->toPlainText(), numbers.mid(0, went).join(u'\n'));
    // A cancelled send still writes one log entry.
    EXPECT_EQ(log().count(QString(36, u'-')), 1);
}

// A send whose batch went without its answer coming back is paused with its journal kept. The
// next opening asks that batch again by its key (the gateway answers from its first answer and
// sends nothing) and then asks the owner: Yes sends the rest under the same key, No logs what
// went and leaves the rest in the box. Either way every number gets the text once at most and
// the log one entry.
TEST_F(ConsoleSmsWindow, APausedSendIsTakenUpAtTheNextOpening) {
    gateway.addAccount(QStringLiteral("shop'01"), QStringLiteral("密码1"), 1000000);
    account(QStringLiteral("shop'01"), QStringLiteral("密码1"));
    QStringList numbers;
    for (int i = 0; i < 300; ++i)
        numbers << QString::number(13800000000LL + i);
    for (const bool goOn : {true, false}) {
        SCOPED_TRACE(goOn);
        const QString message = goOn ? QStringLiteral("续发") : QStringLiteral("不续");
        seam.clear();
        open();
        ASSERT_TRUE(form->loggedIn());
        form->tabs->setCurrentIndex(1);
        // Three hundred valid numbers plus a short one that is refused.
        form->numbersBox->setPlainText(numbers.join(u'\n') + QStringLiteral("\n123"));
        typeInto(form->messageBox, message);
        gateway.stallSends(1500); // past the time-out of one second
        click(form->sendBtn);
        EXPECT_EQ(seam.lastText(), QStringLiteral("短信网关没有应答，群发已暂停，下次登录时可继续。"));
        EXPECT_TRUE(QFile::exists(smsJournalPath()));
        EXPECT_FALSE(log().contains(message));
        // The gateway's send count runs on across both passes. The first pass resumes with two
        // more batches, so the stalled batch in the second pass is the fourth.
        ASSERT_TRUE(gateway.waitForSends(goOn ? 1 : 4));
        gateway.stallSends(0);
        form->reject();
        settle();
        form.reset();

        seam.clear();
        // The queued answer replies to the resume question asked on opening.
        seam.answers = {goOn};
        const int repeats = gateway.repeats();
        open();
        EXPECT_EQ(gateway.repeats(), repeats + 1); // batch 1 asked again, not sent again
        EXPECT_EQ(seam.texts().value(0),
                  QStringLiteral("上次群发没有完成：已发送100个号码，还有200个号码未发送。是否继续发送？"));
        // The resumed send is finished once its progress window is gone and no call is pending.
        QTRY_VERIFY_WITH_TIMEOUT(form->progress == nullptr && form->pendingCalls() == 0, 10000);
        settle();
        const auto received = gateway.received(message);
        for (const auto& [number, times] : received)
            EXPECT_EQ(times, 1) << number.toStdString();
        // Yes sends all 300 numbers, once each. No leaves only the first batch of 100 received and
        // the rest in the box.
        EXPECT_EQ(received.size(), goOn ? 300u : 100u);
        EXPECT_EQ(log().count(QStringLiteral("发送内容：") + message), 1);
        EXPECT_TRUE(log().startsWith(QStringLiteral("发送时间：2024-03-08,18:05:09\n发送账号：shop'01\n发送内容：") +
                                     message + QStringLiteral("\n发送状态：发送返回状态码：0,发送成功\n")));
        // The refused short number is logged as failed in both cases.
        EXPECT_TRUE(log().contains(QStringLiteral("发送失败号码：\n123\n---")));
        EXPECT_FALSE(QFile::exists(smsJournalPath()));
        EXPECT_EQ(form->numbersBox->toPlainText(), goOn ? QString() : numbers.mid(100).join(u'\n'));
        form->reject();
        settle();
        form.reset();
    }
}

// Another account's send still in the journal is not overwritten by a new send: the owner is
// told whose it is and nothing goes out.
TEST_F(ConsoleSmsWindow, AnotherAccountsUnfinishedSendKeepsItsJournal) {
    SmsJournal journal(smsJournalPath());
    const SmsSend earlier =
        newSmsSend(QStringLiteral("other"), QStringLiteral("旧"), {QStringLiteral("13800000009")}, {});
    // The journal holds an unfinished send for the account other before the window opens.
    ASSERT_TRUE(journal.begin(earlier));
    account(QStringLiteral("shop'01"), QStringLiteral("密码1"));
    open();
    ASSERT_TRUE(form->loggedIn());
    EXPECT_TRUE(seam.messages.isEmpty()); // not this account's: no question
    form->tabs->setCurrentIndex(1);
    typeInto(form->numbersBox, QStringLiteral("13800138000"));
    typeInto(form->messageBox, QStringLiteral("新"));
    click(form->sendBtn);
    EXPECT_EQ(seam.lastText(), QStringLiteral("账号other上次群发没有完成，请先用该账号登录，继续或结束上次群发。"));
    EXPECT_TRUE(gateway.sent().empty());
    const std::optional<SmsSend> kept = journal.read();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->key, earlier.key);
    // The refused send leaves the send button enabled for another try.
    EXPECT_TRUE(form->sendBtn->isEnabled());
}

TEST_F(ConsoleSmsWindow, PasswordMistakesAreNamedInOrderAndTheNewOneIsStoredLoggedOut) {
    account(QStringLiteral("nobody"), QStringLiteral("old"));
    const struct {
        QString old, fresh, confirm, text;
    } mistakes[] = {
        {QStringLiteral("bad"), QStringLiteral("a"), QStringLiteral("b"),
         QStringLiteral("两次输入的密码不相同，请重新输入")},
        {QStringLiteral("bad"), QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("原密码不正确，请重新输入")},
        {QStringLiteral("old"), QString(), QString(), QStringLiteral("新密码不能为空，请重新输入")},
    };
    for (const auto& m : mistakes) {
        seam.clear();
        // The dialog is built with the current password old, and each mistake uses a fresh dialog.
        // The checks run in this order: the confirmation must match, then the old password, then
        // the new password must not be empty.
        TpsweditForm edit(QStringLiteral("old"));
        test::showModal(edit);
        edit.oldEdit->setFocus();
        test::typeText(edit.oldEdit, m.old);
        // Return moves focus from each box to the next.
        QTest::keyClick(edit.oldEdit, Qt::Key_Return);
        ASSERT_TRUE(edit.newEdit->hasFocus());
        test::typeText(edit.newEdit, m.fresh);
        QTest::keyClick(edit.newEdit, Qt::Key_Return);
        ASSERT_TRUE(edit.confirmEdit->hasFocus());
        test::typeText(edit.confirmEdit, m.confirm);
        QTest::mouseClick(edit.okBtn, Qt::LeftButton);
        EXPECT_EQ(seam.texts(), QStringList{m.text});
        EXPECT_TRUE(edit.isVisible());
        // A refused change keeps the dialog open and gives no new password.
        EXPECT_TRUE(edit.newPassword().isEmpty());
    }

    // The gateway has no account named nobody, so the window stays logged out and the new password
    // is only stored in the table.
    open();
    seam.modals.push_back([](QDialog& dialog) {
        auto& edit = dynamic_cast<TpsweditForm&>(dialog);
        test::showModal(edit);
        edit.oldEdit->setFocus();
        test::typeText(edit.oldEdit, QStringLiteral("old"));
        QTest::keyClick(edit.oldEdit, Qt::Key_Return);
        test::typeText(edit.newEdit, QStringLiteral("新的'1"));
        QTest::keyClick(edit.newEdit, Qt::Key_Return);
        test::typeText(edit.confirmEdit, QStringLiteral("新的'1"));
        QTest::mouseClick(edit.okBtn, Qt::LeftButton);
        return edit.result();
    });
    click(form->passwordBtn);
    EXPECT_EQ(seam.modalTitles, QStringList{QStringLiteral("修改密码")});
    EXPECT_EQ(readSmsAccount(shop.db()).pass, QStringLiteral("新的'1"));
    EXPECT_EQ(readSmsAccount(shop.db()).user, QStringLiteral("nobody"));
}

TEST_F(ConsoleSmsWindow, PasswordChangedWhileLoggedInReachesTheGatewayAndPagesOpen) {
    open();
    login();
    seam.modals.push_back([](QDialog& dialog) {
        auto& edit = dynamic_cast<TpsweditForm&>(dialog);
        test::showModal(edit);
        edit.oldEdit->setFocus();
        test::typeText(edit.oldEdit, QStringLiteral("密码1"));
        edit.newEdit->setFocus();
        test::typeText(edit.newEdit, QStringLiteral("p2"));
        edit.confirmEdit->setFocus();
        test::typeText(edit.confirmEdit, QStringLiteral("p2"));
        QTest::mouseClick(edit.okBtn, Qt::LeftButton);
        return edit.result();
    });
    click(form->passwordBtn);
    // The change reaches both the gateway and the stored row.
    EXPECT_EQ(gateway.password(QStringLiteral("shop'01")), QStringLiteral("p2"));
    EXPECT_EQ(readSmsAccount(shop.db()).pass, QStringLiteral("p2"));
    click(form->registerBtn);
    click(form->payBtn);
    // The register and pay buttons open paths under the site address given to the window.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://site.test/dx/reg.htm"),
                                   QStringLiteral("https://site.test/dx/pay.htm")}));
}

TEST_F(ConsoleSmsWindow, TheLogTabShowsNothingWithoutAFile) {
    open();
    form->tabs->setCurrentIndex(2);
    click(form->refreshBtn);
    EXPECT_TRUE(form->logBox->toPlainText().isEmpty());
    EXPECT_TRUE(seam.messages.isEmpty());
}

TEST(SmsRibbon, TheButtonOpensTheWindow) {
    test::ConsoleFixture console;
    console.startAsAdmin();
    // The handler returns whether the dialog title matched, and that closes the dialog.
    console.seam.modals.push_back([](QDialog& dialog) { return dialog.windowTitle() == QStringLiteral("短信群发"); });
    console.form->smsClick();
    EXPECT_EQ(console.seam.modalTitles, QStringList{QStringLiteral("短信群发")});
}

} // namespace
