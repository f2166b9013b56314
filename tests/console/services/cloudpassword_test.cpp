// The cloud password as the owner sets it in the value-added services window, against the fake
// cloud API on loopback: exact request bodies, refusals, garbage, a stalled answer, no shop id.
#include "console/services/cloudpassword.h"
#include "console/services/zengzhiform.h"
#include "fakes/fakecloudapi.h"
#include "support/cloudini.h"
#include "support/consolefixture.h"
#include "support/fakecloud.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

using namespace Qt::Literals::StringLiterals;

// Posts a password through the real window to the fake cloud API and records how long the window
// stayed busy after "确定".
class CloudPassword : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the console's cloud settings at the fake API's address.
        test::writeCloudIni(test::CloudIni{api.base()});
        // No new version to offer while the window is up.
        api.answer(u"/ver/version/query_version_number"_s, fake::Answer::failure());
        // The shop id that must appear as "shopid" in every request body.
        console.shop.db().exec(u"update shop_info set shopid=:id"_s, {{u"id"_s, u"S1001"_s}});
    }

    // Opens the window, shows the panel, types both fields and presses "确定".
    void submit(const QString& first, const QString& second, const std::function<void(Tzengzhifrm&)>& after = {}) {
        // The console starts once; later submits in a loop reuse it.
        if (!console.form)
            console.startAsAdmin();
        // Clears earlier messages so texts() holds only what this submit produced.
        console.seam.clear();
        // Runs while the services window is modal: it shows the panel, types both fields, presses
        // OK, waits for the send, then hands the open window to `after`.
        console.seam.modals.push_back([&](QDialog& dialog) {
            auto& form = dynamic_cast<Tzengzhifrm&>(dialog);
            test::showModal(form);
            QTest::mouseClick(form.pswBtn, Qt::LeftButton);
            test::typeText(form.pswEdit1, first);
            // Focus moves to the second field before typing, as a user would tab there.
            form.pswEdit2->setFocus();
            test::typeText(form.pswEdit2, second);
            QTest::mouseClick(form.pswOkBtn, Qt::LeftButton);
            // Timed from the OK click; the loop waits at most 1500 × 10 ms for the window to
            // become idle.
            elapsed.start();
            for (int i = 0; i < 1500 && !form.idle(); ++i)
                QTest::qWait(10);
            waitedMs = elapsed.elapsed();
            // Runs before the window closes, so the panel and fields can still be inspected.
            if (after)
                after(form);
            return 0;
        });
        // The button lives on the ribbon's last tab, so that tab is selected first.
        console.form->ribbon->setCurrentIndex(console.form->ribbon->count() - 1);
        QTest::mouseClick(console.form->ribbon->button(u"增值服务"_s), Qt::LeftButton);
    }

    // Only requests to the password path; the version query is not counted.
    std::vector<fake::Request> posts() const { return api.requests(passwordPath()); }

    // Declared first, so it is built before the console and destroyed after it.
    fake::FakeCloudApi api;
    test::LoopbackTransport transport;
    test::ConsoleFixture console;
    QElapsedTimer elapsed;
    qint64 waitedMs = 0;
};

TEST_F(CloudPassword, SendsTheDigestInTheExactBodyAndHidesThePanelOnSuccess) {
    struct Case {
        QString text;
        QString digest;
    };
    // Each text with the digest passwordDigest must give, written as 32 uppercase hex digits.
    const Case cases[] = {
        {u""_s, u"D41D8CD98F00B204E9800998ECF8427E"_s},
        {u"abc"_s, u"900150983CD24FB0D6963F7D28E17F72"_s},
        {u"密码"_s, u"A8105204604A0B11E916F3879AAE3B0B"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The digest is checked on its own before the round trip through the window.
        EXPECT_EQ(passwordDigest(c.text), c.digest);
        // Clearing drops earlier answers and requests, so the version answer is set again and
        // posts() counts only this case.
        api.clear();
        api.answer(passwordPath(), fake::Answer::json(R"({"success":"true"})"));
        api.answer(u"/ver/version/query_version_number"_s, fake::Answer::failure());
        submit(c.text, c.text, [](Tzengzhifrm& form) {
            // On success the panel folds away and both fields are emptied.
            EXPECT_FALSE(form.pswPanel->isVisible());
            EXPECT_TRUE(form.pswEdit1->text().isEmpty());
            EXPECT_TRUE(form.pswEdit2->text().isEmpty());
        });
        ASSERT_EQ(posts().size(), 1u);
        // Compared as text, so the key order and the string form of every value matter. The digest
        // goes in "pass", next to the fixed "psw" and "fendian" fields.
        EXPECT_EQ(QString::fromUtf8(posts()[0].body),
                  u"{\"shopid\":\"S1001\",\"psw\":\"mbrcs\",\"pass\":\"%1\",\"fendian\":\"0\"}"_s.arg(c.digest));
        EXPECT_EQ(console.seam.texts(), QStringList{u"密码修改成功！"_s});
    }
}

TEST_F(CloudPassword, FailuresSayWhyAndKeepThePanel) {
    struct Case {
        const char* what;
        fake::Answer answer;
        QString message;
    };
    // Only an explicit refusal gets its own message. Garbage, an empty body, an HTTP 500 even with
    // a success body, and a stalled answer all read as "cannot connect".
    const Case cases[] = {
        {"refused", fake::Answer::failure(), u"云服务没有接受新密码，密码没有修改。"_s},
        {"garbage", fake::Answer::json("<html>busy</html>"), u"无法连接云服务，密码没有修改。"_s},
        {"empty", fake::Answer::json(""), u"无法连接云服务，密码没有修改。"_s},
        {"server error", fake::Answer::json(R"({"success":"true"})", 500), u"无法连接云服务，密码没有修改。"_s},
        {"stall", fake::Answer::stall(8000), u"无法连接云服务，密码没有修改。"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        api.clear();
        api.answer(passwordPath(), c.answer);
        api.answer(u"/ver/version/query_version_number"_s, fake::Answer::failure());
        submit(u"pw1"_s, u"pw1"_s, [](Tzengzhifrm& form) {
            // After a failure the panel keeps the typed text and OK stays enabled for another try.
            EXPECT_TRUE(form.pswPanel->isVisible());
            EXPECT_EQ(form.pswEdit1->text(), u"pw1"_s);
            EXPECT_TRUE(form.pswOkBtn->isEnabled());
        });
        // Each failure sent exactly one request; nothing is retried.
        EXPECT_EQ(posts().size(), 1u);
        EXPECT_EQ(console.seam.texts(), QStringList{c.message});
        // The stalled answer comes after 8000 ms, so staying under 7000 ms shows the window gave
        // up on its own.
        EXPECT_LT(waitedMs, 7000);
    }
}

TEST_F(CloudPassword, NothingIsSentForDifferentTextsOrWithoutAShopId) {
    // Different texts only warn; no request is made.
    submit(u"abc"_s, u"abd"_s);
    EXPECT_EQ(console.seam.texts(), QStringList{u"密码不一致，请重新输入"_s});
    ASSERT_EQ(console.seam.messages.size(), 1);
    EXPECT_EQ(console.seam.messages[0].kind, ui::MessageKind::Warning);
    // With the shop id cleared in memory, the check happens before any request.
    console.dm->ShopId.clear();
    console.seam.clear();
    // Replaces the handler queue so only the handler below drives the reopened window.
    console.seam.modals.clear();
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<Tzengzhifrm&>(dialog);
        test::showModal(form);
        QTest::mouseClick(form.pswBtn, Qt::LeftButton);
        test::typeText(form.pswEdit1, u"Secret-7731"_s);
        form.pswEdit2->setFocus();
        test::typeText(form.pswEdit2, u"Secret-7731"_s);
        QTest::mouseClick(form.pswOkBtn, Qt::LeftButton);
        return 0;
    });
    // The console is still running from the first submit, so the ribbon is clicked directly.
    QTest::mouseClick(console.form->ribbon->button(u"增值服务"_s), Qt::LeftButton);
    EXPECT_EQ(console.seam.texts(), QStringList{u"店铺ID为空，无法设置云服务密码。"_s});
    EXPECT_TRUE(posts().empty());
    // The typed text went into no file of the shop.
    QDirIterator files(console.shop.folder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Every file under the shop folder, at any depth, is read in full and searched for the
        // typed text.
        EXPECT_FALSE(file.readAll().contains("Secret-7731")) << file.fileName().toStdString();
    }
}

} // namespace
