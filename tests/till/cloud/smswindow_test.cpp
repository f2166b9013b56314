// The SMS service of the till and its window "发短信", and the cloud backup at each show of the
// window, on the real till driven by keys and clicks against the fakes on loopback.
#include "cloud/smslog.h"
#include "fakes/fakeobjectstore.h"
#include "platform/textcodec.h"
#include "till/cloud/cloudlink.h"
#include "till/cloud/cloudtill.h"
#include "till/cloud/msgform.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace shop;
using namespace shop::till;

namespace {

class SmsWindow : public test::CloudTill {
protected:
    // Clicks the SMS button; `keys` drive the window that opens.
    void openMsgForm(std::function<void(TmsgForm&)> keys) {
        whenWindowOpens<TmsgForm>(std::move(keys));
        QTest::mouseClick(form().dxBtn, Qt::LeftButton);
        EXPECT_EQ(till.seam.modalTitles.last(), QStringLiteral("发短信"));
    }
};

TEST_F(SmsWindow, TheServiceStartsWithTheShopsAccountAndEndsWithTheTill) {
    const struct {
        const char* name;
        const char* account; // the dx row; none when null
        bool on;
    } cases[] = {
        {"no account", nullptr, false},
        {"an empty user", "insert into dx(user,pass) values('','pw')", false},
        {"a wrong password", "insert into dx(user,pass) values('shop01','wrong')", false},
        {"the account", "insert into dx(user,pass) values('shop01','pw')", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("delete from dx"));
        if (c.account)
            db().exec(QString::fromLatin1(c.account));
        const int logouts = gateway.logouts();
        till.loginWith(QStringLiteral("888"));
        ASSERT_TRUE(till.start());
        EXPECT_EQ(form().dxBtn->toolTip(), c.on ? QStringLiteral("短信服务已启用") : QStringLiteral("短信功能未启动"));
        till.form.reset();
        EXPECT_EQ(gateway.logouts(), logouts + (c.on ? 1 : 0));
    }
}

TEST_F(SmsWindow, TheCashierTypesANumberAndAMessageAndSendsIt) {
    smsAccount();
    start();
    ASSERT_EQ(form().dxBtn->toolTip(), QStringLiteral("短信服务已启用"));
    gateway.scriptSends({0, 7061});
    openMsgForm([this](TmsgForm& w) {
        EXPECT_TRUE(w.fasongBtn->isEnabled());
        ASSERT_EQ(focused(), w.NoEdit);
        type(QStringLiteral("139a1234-5678"));
        EXPECT_EQ(w.NoEdit->text(), QStringLiteral("13912345678")) << "digits only";
        EXPECT_EQ(w.neirongMemo->toPlainText(), TmsgForm::hintText());
        press(Qt::Key_Return);
        ASSERT_EQ(focused(), w.neirongMemo);
        EXPECT_TRUE(w.neirongMemo->toPlainText().isEmpty()) << "entering the memo empties the hint";
        typeChinese(QStringLiteral("周末会员日， 全场九折"));
        EXPECT_EQ(w.Lbl->text(), QStringLiteral("已输入10个字符"));
        QTest::mouseClick(w.fasongBtn, Qt::LeftButton);
        EXPECT_EQ(w.Lbl->text(), QStringLiteral("发送成功"));
        EXPECT_TRUE(w.sMemo1->toPlainText().endsWith(QStringLiteral("-------\n周末会员日，全场九折")));
        EXPECT_TRUE(w.neirongMemo->toPlainText().isEmpty());
        // Refused: the message stays for another try, and leaving and entering the memo keeps it.
        w.neirongMemo->setFocus();
        typeChinese(QStringLiteral("第二条"));
        w.NoEdit->setFocus();
        w.neirongMemo->setFocus();
        EXPECT_EQ(w.neirongMemo->toPlainText(), QStringLiteral("第二条"));
        QTest::mouseClick(w.fasongBtn, Qt::LeftButton);
        EXPECT_EQ(w.Lbl->text(), QStringLiteral("发送返回状态码：7061,部分号码或全部号码群发被拒绝"));
        EXPECT_EQ(w.neirongMemo->toPlainText(), QStringLiteral("第二条"));
        QTest::mouseClick(w.closeBtn, Qt::LeftButton);
    });
    ASSERT_EQ(gateway.sent().size(), 2u);
    EXPECT_EQ(gateway.sent()[0].mobiles, QStringList{QStringLiteral("13912345678")});
    EXPECT_EQ(gateway.sent()[0].content, QStringLiteral("周末会员日，全场九折"));
    QString log;
    ASSERT_TRUE(readTextFile(cloud::smsLogPath(), log));
    EXPECT_TRUE(log.startsWith(QStringLiteral("发送时间：")));
    EXPECT_LT(log.indexOf(QStringLiteral("第二条")), log.indexOf(QStringLiteral("周末会员日")));
}

TEST_F(SmsWindow, WithTheServiceOffNothingIsSent) {
    start();
    openMsgForm([](TmsgForm& w) { EXPECT_FALSE(w.fasongBtn->isEnabled()); });
    EXPECT_TRUE(form().sendMsg(QStringLiteral("13912345678"), QStringLiteral("x")).isEmpty());
    EXPECT_EQ(till.seam.lastText(), QStringLiteral("请先登录，然后再发短信"));
    EXPECT_TRUE(gateway.sent().empty());
    EXPECT_FALSE(QFile::exists(cloud::smsLogPath()));
}

class BackupOnShow : public test::CloudTill {
protected:
    BackupOnShow() {
        test::writeCloudIni({.api = api.base(), .storage = store.base(), .connectTimeout = 1, .timeout = 2});
        store.setCredentials(QStringLiteral("STS.test-key-id"), QStringLiteral("test-key-secret"),
                             QStringLiteral("test-security-token"));
        store.addBucket(QStringLiteral("shop-backup"));
    }
    fake::FakeObjectStore store;
};

TEST_F(BackupOnShow, EachShowBacksUpInTheBackground) {
    switchOn({QStringLiteral("云备份")});
    goOnline();
    start();
    ASSERT_TRUE(waitUntil([&] { return form().status1->text() == QStringLiteral("云备份成功!"); }, 15000));
    EXPECT_EQ(store.completed(), 1);
    EXPECT_FALSE(store.object(QStringLiteral("shop-backup"), QStringLiteral("S01000.db")).isEmpty());
    // To the tray and back: another backup.
    form().hide();
    form().show();
    ASSERT_TRUE(waitUntil([&] { return store.completed() == 2 && !form().cloudLink().backup().isRunning(); }, 15000));
    EXPECT_TRUE(QDir(till.shop.folder()).entryList({QStringLiteral("S01*")}).isEmpty()) << "no local copy left";
}

TEST_F(BackupOnShow, NothingIsSentWithTheSwitchOffOrOffline) {
    for (const bool switchedOn : {false, true}) {
        SCOPED_TRACE(switchedOn);
        if (switchedOn)
            switchOn({QStringLiteral("云备份")}); // but offline
        else
            goOnline();
        till.loginWith(QStringLiteral("888"));
        ASSERT_TRUE(till.start());
        form().show();
        QTest::qWait(1500);
        EXPECT_EQ(api.count(QStringLiteral("/oss/sts/GetFederationToken")), 0);
        EXPECT_EQ(store.listings(), 0);
        till.form.reset();
        till.dm = std::make_unique<TDM>(db::openShopDatabase(till.shop.path(QStringLiteral("dat.db"))), false);
    }
}

} // namespace
