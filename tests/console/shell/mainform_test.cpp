/*
 * Drives the console main window after login: the ribbon's tabs, groups and buttons, the rights
 * guard on back-office entries, the first-run wizard, the caption with the shop id from the cloud,
 * the exit question, the about box and the update check. Clicks go through press, which selects a
 * button's ribbon tab before clicking it, the way a user must. Cloud calls go to a FakeCloud over
 * a loopback transport, configured for each shop folder, and its request log is read to see which
 * calls were made. Message boxes and modal dialogs are answered through the fixture's seam.
 */
#include "console/goods/goodsquerypage.h"
#include "console/maintenance/settingpage.h"
#include "console/shell/aboutform.h"
#include "console/shell/ribbon.h"
#include "console/shell/sellerpage.h"
#include "console/stats/salesstaffpage.h"
#include "console/stats/stockpage.h"
#include "db/shopsetup.h"
#include "support/consolefixture.h"
#include "support/fakecloud.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// Clicks a ribbon button the way the owner does: its tab first, then the button.
void press(TmainForm& form, const QString& text) {
    // button() gives null for an unknown label; the assertion prints the label and stops the
    // helper.
    QToolButton* button = form.ribbon->button(text);
    ASSERT_NE(button, nullptr) << text.toStdString();
    for (int i = 0; i < form.ribbon->count(); ++i) {
        // Only the tab whose page contains the button is clicked, so the button becomes visible
        // before it is pressed.
        if (form.ribbon->widget(i)->isAncestorOf(button)) {
            const QRect tab = form.ribbon->tabBar()->tabRect(i);
            QTest::mouseClick(form.ribbon->tabBar(), Qt::LeftButton, {}, tab.center());
        }
    }
    // A button on a hidden tab page would not get the click, so visibility is checked first.
    ASSERT_TRUE(button->isVisible()) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

// The check_network answer that marks the cloud as reachable; a success of "0" marks it offline
// instead.
const QString kOnlineAnswer = QStringLiteral(R"({"success":"1"})");

} // namespace

TEST(ConsoleMainWindow, RibbonHasEveryTabGroupAndButtonAndOpensOnMembersOverTheStartPage) {
    test::ConsoleFixture console;
    console.startAsAdmin();
    TmainForm& form = *console.form;
    struct Group {
        const char16_t* tab;
        const char16_t* group;
        QStringList buttons;
    };
    const Group expected[] = {
        {u"会员管理", u"会员", {QStringLiteral("会员浏览"), QStringLiteral("会员录入"), QStringLiteral("短信群发")}},
        {u"会员管理", u"积分", {QStringLiteral("积分设置")}},
        {u"消费项目",
         u"商品管理",
         {QStringLiteral("商品浏览"), QStringLiteral("商品查询"), QStringLiteral("商品录入"),
          QStringLiteral("时段价格")}},
        {u"消费项目", u"服务项目", {QStringLiteral("服务管理")}},
        {u"统计查询",
         u"统计",
         {QStringLiteral("日统计"), QStringLiteral("月统计"), QStringLiteral("年统计"), QStringLiteral("库存统计")}},
        {u"系统设置", u"设置", {QStringLiteral("选项设置")}},
        {u"系统设置", u"系统用户", {QStringLiteral("用户管理")}},
        {u"系统设置", u"销售员", {QStringLiteral("销售人员")}},
        {u"系统设置", u"条码", {QStringLiteral("条码打印")}},
        {u"系统设置", u"版权", {QStringLiteral("关于软件"), QStringLiteral("升级更新")}},
        {u"增值服务", u"增值服务", {QStringLiteral("增值服务")}},
    };
    QStringList tabs;
    for (int i = 0; i < form.ribbon->count(); ++i)
        tabs.append(form.ribbon->tabText(i));
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("会员管理"), QStringLiteral("消费项目"), QStringLiteral("统计查询"),
                                 QStringLiteral("系统设置"), QStringLiteral("增值服务")}));
    for (const Group& g : expected)
        EXPECT_EQ(form.ribbon->groupButtons(QString::fromUtf16(g.tab), QString::fromUtf16(g.group)), g.buttons)
            << QString::fromUtf16(g.group).toStdString();
    // The expected groups hold 3+1+4+1+4+1+1+1+1+2+1 = 20 buttons, so this count also catches a
    // button placed outside those groups.
    EXPECT_EQ(form.ribbon->buttons().size(), 20);
    EXPECT_EQ(form.ribbon->currentTab(), QStringLiteral("会员管理"));
    EXPECT_EQ(form.currentPage(), form.browersheet);
    // The pages are a stack without tabs; the start page is the shipped help page.
    EXPECT_TRUE(form.findChildren<QTabBar*>().size() == 1);
    EXPECT_TRUE(form.WebBrowser->toPlainText().contains(QStringLiteral("欢迎使用店铺会员管理系统")));
}

TEST(ConsoleMainWindow, RightClickOnTheStartPageOpensNoMenu) {
    test::ConsoleFixture console;
    console.startAsAdmin();
    QWidget* viewport = console.form->WebBrowser->viewport();
    // Should a menu open after all, it must not block the test.
    QTimer::singleShot(500, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    // Both a real right click and a synthetic context-menu event are sent, and qWait gives any
    // menu time to appear before the check.
    QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(30, 30));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(30, 30), viewport->mapToGlobal(QPoint(30, 30)));
    QApplication::sendEvent(viewport, &menuEvent);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(console.form->findChildren<QMenu*>().size() <= 1); // the application menu only
}

TEST(ConsoleMainWindow, EveryFullRightsEntryRefusesAPartialUserAndTheOthersStayOpen) {
    test::ConsoleFixture console;
    console.addUser(QStringLiteral("店长"), QStringLiteral("1"), 1);
    // loginWith queues the login answer for the level-1 user, so start() logs in with partial
    // rights.
    console.loginWith(QStringLiteral("1"), QStringLiteral("店长"));
    ASSERT_TRUE(console.start());
    TmainForm& form = *console.form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Each of the eight guarded labels is pressed in turn. The seam is cleared first so that each
    // press is judged only by its own messages, and the page must stay on the start page.
    const char16_t* guarded[] = {u"用户管理", u"选项设置", u"日统计",   u"月统计",
                                 u"年统计",   u"库存统计", u"积分设置", u"商品查询"};
    for (const char16_t* text : guarded) {
        console.seam.clear();
        press(form, QString::fromUtf16(text));
        EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("您没有权限！")})
            << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(form.currentPage(), form.browersheet);
    }
    // Pages open to everyone do not ask for rights.
    console.seam.clear();
    press(form, QStringLiteral("销售人员"));
    EXPECT_TRUE(console.seam.texts().isEmpty());
    EXPECT_EQ(form.currentPage(), form.SalesSheet);
}

TEST(ConsoleMainWindow, FullRightsOpenTheUserPageAndPassTheGuardOfTheOtherEntries) {
    test::ConsoleFixture console;
    console.startAsAdmin();
    press(*console.form, QStringLiteral("用户管理"));
    EXPECT_TRUE(console.seam.texts().isEmpty());
    EXPECT_EQ(console.form->currentPage(), console.form->sellerSheet);
    press(*console.form, QStringLiteral("选项设置"));
    EXPECT_TRUE(console.seam.texts().isEmpty());
    EXPECT_EQ(console.form->currentPage(), console.form->settingSheet);
    // The other guarded entries reach their pages.
    press(*console.form, QStringLiteral("库存统计"));
    EXPECT_TRUE(console.seam.texts().isEmpty());
    EXPECT_EQ(console.form->currentPage(), console.form->kucunSheet);
    console.seam.clear();
    press(*console.form, QStringLiteral("商品查询"));
    EXPECT_TRUE(console.seam.texts().isEmpty());
    EXPECT_EQ(console.form->currentPage(), static_cast<QWidget*>(console.form->goodsquerysheet_));
}

TEST(ConsoleMainWindow, FirstRunWizardFollowsTheLoginOnlyForAShopWithoutItsOwnName) {
    // An empty shop name and the default name both count as not yet named. Only a shop's own name
    // skips the wizard.
    const std::pair<const char16_t*, bool> cases[] = {{u"", true}, {u"店铺会员管理系统", true}, {u"悦然生活馆", false}};
    for (const auto& [name, wizard] : cases) {
        test::ConsoleFixture console;
        console.shop.db().exec(QStringLiteral("update shop_info set shop_name=:n"),
                               {{QStringLiteral("n"), QString::fromUtf16(name)}});
        bool loggedInFirst = false;
        console.loginWith(QString::fromUtf16(db::kInitialAdminPassword));
        // This handler is queued after the login answer, so it gets the modal that follows the
        // login and records whether the session was already logged in when that modal opened.
        // Returning 0 closes it.
        console.seam.modals.push_back([&](QDialog&) {
            loggedInFirst = console.session.LoggedIn;
            return 0;
        });
        ASSERT_TRUE(console.start());
        const bool shown = console.seam.modalTitles.contains(QStringLiteral("初次使用，请先进行简短的三步设置"));
        EXPECT_EQ(shown, wizard) << QString::fromUtf16(name).toStdString() << " "
                                 << console.seam.modalTitles.join(u'|').toStdString();
        if (wizard) {
            EXPECT_TRUE(loggedInFirst);
        }
    }
}

TEST(ConsoleMainWindow, OfflineCaptionHasAnEmptyIdAndNoIdIsAskedFor) {
    test::FakeCloud cloud;
    // A success of "0" makes the cloud offline, so only the network check is made and no shop id
    // is asked for.
    cloud.answer("/common/shop/check_network", R"({"success":"0"})");
    test::LoopbackTransport transport;
    test::ConsoleFixture console;
    cloud.configure(console.shop.folder());
    console.startAsAdmin();
    EXPECT_FALSE(console.dm->NetOnline);
    EXPECT_EQ(console.form->windowTitle(), QStringLiteral("Corvana会员管理系统1.0  [ 店铺ID： ]"));
    EXPECT_EQ(cloud.requests(), QStringList{QStringLiteral("GET /common/shop/check_network")});
    // An executable without a version gives nothing between the title and the id.
    EXPECT_EQ(mainCaption(QString(), QString()), QStringLiteral("Corvana会员管理系统  [ 店铺ID： ]"));
}

TEST(ConsoleMainWindow, OnlineTheIdTheCloudGivesIsStoredAndShown) {
    test::FakeCloud cloud;
    cloud.answer("/common/shop/check_network", kOnlineAnswer.toStdString());
    // The id holds a quote, which checks that it is stored in the database and shown in the
    // caption unchanged.
    cloud.answer(CloudCalls::shopIdPath().toStdString(), R"({"success":true,"id":"S'1001"})");
    test::LoopbackTransport transport;
    test::ConsoleFixture console;
    cloud.configure(console.shop.folder());
    console.startAsAdmin();
    EXPECT_TRUE(console.dm->NetOnline);
    QTRY_COMPARE(console.form->windowTitle(), QStringLiteral("Corvana会员管理系统1.0  [ 店铺ID：S'1001 ]"));
    EXPECT_EQ(console.shop.db().scalar(QStringLiteral("select shopid from shop_info")).toString(),
              QStringLiteral("S'1001"));
    EXPECT_TRUE(cloud.requests().contains(QStringLiteral("POST ") + CloudCalls::shopIdPath() +
                                          QStringLiteral(R"( {"ver":"mem"})")));

    // A shop that has its id asks for none.
    test::ConsoleFixture again;
    again.shop.db().exec(QStringLiteral("update shop_info set shopid='S7'"));
    cloud.configure(again.shop.folder());
    // The cloud keeps one request log across both fixtures, so only the requests made after this
    // fixture starts are compared.
    const qsizetype before = cloud.requests().size();
    again.startAsAdmin();
    // Waiting until no requests are pending makes sure that any id request would already be in the
    // log.
    QTRY_COMPARE(again.form->pendingRequests(), 0);
    EXPECT_EQ(again.form->windowTitle(), QStringLiteral("Corvana会员管理系统1.0  [ 店铺ID：S7 ]"));
    const QStringList asked = cloud.requests().mid(before);
    EXPECT_TRUE(asked.filter(CloudCalls::shopIdPath()).isEmpty()) << asked.join(u'\n').toStdString();
    // Online, the start page is the web site's news.
    EXPECT_TRUE(asked.contains(QStringLiteral("GET /site/whatsnew_mem.php")));
}

TEST(ConsoleMainWindow, AFailedOrMalformedIdAnswerLeavesTheIdEmpty) {
    // The three answers are a failure flag, text that is not JSON, and a success without an id.
    // Each must leave both the caption and the stored id empty.
    for (const char* answer : {R"({"success":"false","id":"X"})", "not json", R"({"success":"true"})"}) {
        test::FakeCloud cloud;
        cloud.answer("/common/shop/check_network", kOnlineAnswer.toStdString());
        cloud.answer(CloudCalls::shopIdPath().toStdString(), answer);
        test::LoopbackTransport transport;
        test::ConsoleFixture console;
        cloud.configure(console.shop.folder());
        console.startAsAdmin();
        QTRY_COMPARE(console.form->pendingRequests(), 0);
        EXPECT_EQ(console.form->windowTitle(), QStringLiteral("Corvana会员管理系统1.0  [ 店铺ID： ]")) << answer;
        EXPECT_TRUE(console.shop.db().scalar(QStringLiteral("select shopid from shop_info")).toString().isEmpty());
    }
}

TEST(ConsoleMainWindow, NoToTheExitQuestionKeepsTheProgramAndYesCloses) {
    test::ConsoleFixture console;
    console.startAsAdmin();
    TmainForm& form = *console.form;
    // The queued false answers the exit question with No, so close() is refused and the window
    // stays open.
    console.seam.answers = {false};
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("是否退出会员管理系统？")});

    // The application menu's "退出" asks the same.
    console.seam.clear();
    console.seam.answers = {true};
    // The first action of the application menu is the exit entry.
    form.ribbon->appMenu->actions().first()->trigger();
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("是否退出会员管理系统？")});
    EXPECT_FALSE(form.isVisible());
}

TEST(ConsoleMainWindow, AboutShowsTheVersionAndTheShopId) {
    test::ConsoleFixture console;
    console.shop.db().exec(QStringLiteral("update shop_info set shopid='S42'"));
    console.startAsAdmin();
    QString version, shopId, description;
    // The handler reads the about dialog's fields while it is shown and returns 1 to close it.
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& about = dynamic_cast<TaboutForm&>(dialog);
        version = about.versionLbl->text();
        shopId = about.shopIdEdit->text();
        description = about.descriptionLbl->text();
        EXPECT_TRUE(about.shopIdEdit->isReadOnly());
        return 1;
    });
    press(*console.form, QStringLiteral("关于软件"));
    EXPECT_EQ(console.seam.modalTitles, QStringList{QStringLiteral("关于软件")});
    EXPECT_EQ(version, QStringLiteral("版本：1.0"));
    EXPECT_EQ(shopId, QStringLiteral("S42"));
    EXPECT_TRUE(description.startsWith(QStringLiteral("本系统适用于美容、餐饮、服装")));
}

TEST(ConsoleMainWindow, UpdateOfflineSaysUpToDate) {
    test::ConsoleFixture console;
    console.startAsAdmin();
    // No cloud is configured here, so the update check finds nothing newer.
    press(*console.form, QStringLiteral("升级更新"));
    QTRY_COMPARE(console.seam.texts(), QStringList{QStringLiteral("已经是最新版本")});
    EXPECT_TRUE(console.form->isVisible());
}

TEST(ConsoleMainWindow, AnAvailableUpdateHandsTheAddressToTheUpdaterAndClosesWithoutTheExitQuestion) {
    test::FakeCloud cloud;
    cloud.answer("/common/shop/check_network", kOnlineAnswer.toStdString());
    cloud.answer("/ver/version/query_version_number",
                 R"({"success":"true","download_url":"https://example.invalid/ledgerwick-1.1.tar.gz"})");
    test::LoopbackTransport transport;
    for (const bool byButton : {true, false}) {
        test::ConsoleFixture console;
        console.shop.db().exec(QStringLiteral("update shop_info set shopid='S1'"));
        cloud.configure(console.shop.folder());
        console.startAsAdmin();
        QStringList launched;
        // launchUpdater is replaced so that the address is recorded instead of anything being
        // started.
        console.form->launchUpdater = [&](const QString& url) { launched.append(url); };
        if (byButton) {
            press(*console.form, QStringLiteral("升级更新"));
        } else {
            // The check three seconds after start asks first.
            ASSERT_TRUE(console.form->Timer3->isActive());
            EXPECT_TRUE(console.form->Timer3->isSingleShot());
            EXPECT_EQ(console.form->Timer3->interval(), 3000);
            console.seam.answers = {true};
            // Timer3Timer is called directly rather than waiting three seconds; the queued yes
            // answers the update question it asks.
            console.form->Timer3Timer();
        }
        QTRY_COMPARE(launched, QStringList{QStringLiteral("https://example.invalid/ledgerwick-1.1.tar.gz")});
        // An update closes the window without the exit question. Only the timed check asks before
        // updating; the button goes straight on.
        EXPECT_FALSE(console.form->isVisible());
        EXPECT_FALSE(console.seam.texts().contains(QStringLiteral("是否退出会员管理系统？")));
        EXPECT_EQ(console.seam.texts().contains(QStringLiteral("发现官方最新版本,是否马上更新？")), !byButton);
        EXPECT_TRUE(cloud.requests().contains(
            QStringLiteral(R"(POST /ver/version/query_version_number {"product":"会员版","version":"1.0"})")));
    }
}
