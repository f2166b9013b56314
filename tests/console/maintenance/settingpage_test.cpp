/*
 * Exercises the settings page against the stored shop rows: shop texts with the extra receipt
 * file, options, the scrambled view password and the desktop autostart entry. The fixture builds
 * the page with autostart pointed at a temporary config folder. showAgain switches to another page
 * and back so the page rereads the database. type replaces a field's whole text, click hits a
 * check box on its box, and stored reads one value from the live connection, including values the
 * till reads through ShopRules.
 */
#include "console/maintenance/settingpage.h"
#include "console/shell/consoledm.h"
#include "db/textscramble.h"
#include "support/consolefixture.h"
#include "till/shoprules.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

class SettingsPage : public ::testing::Test {
protected:
    void SetUp() override {
        console.startAsAdmin();
        open();
    }

    void open() {
        page = new SettingPage(*console.dm,
                               AutoStart(config.path(), QStringLiteral("/opt/shop/tillbrook"), console.shop.folder()),
                               console.form->pages);
        console.form->addPage(page);
        console.form->showPage(page);
        console.seam.clear();
    }

    // Shows the page again, as when the owner comes back to it.
    void showAgain() {
        // Leaving for the browse sheet and coming back makes the page load the stored values
        // afresh.
        console.form->showPage(console.form->browersheet);
        console.form->showPage(page);
    }

    void type(QWidget* box, const QString& text) {
        box->setFocus();
        // Select all, then Backspace, so the typed text replaces the field's contents instead of
        // being added to them.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        test::typeText(box, text);
    }

    // A check box takes clicks on its box and words only: click its box.
    void click(QAbstractButton* button) {
        // Check boxes are clicked 6 px from the left at half height, on the box. Other buttons are
        // clicked at their centre.
        const QPoint at = qobject_cast<QCheckBox*>(button) ? QPoint(6, button->height() / 2) : button->rect().center();
        QTest::mouseClick(button, Qt::LeftButton, {}, at);
    }

    QVariant stored(const QString& sql) { return console.shop.db().scalar(sql); }

    QTemporaryDir config;
    test::ConsoleFixture console;
    SettingPage* page = nullptr;
};

} // namespace

TEST_F(SettingsPage, ShowsTheStoredShopAndOptionsAndSavesTheShopTextsAndTheExtraFile) {
    console.shop.db().exec(
        QStringLiteral("update shop_info set shop_name='老店',print_title='标题',welcome_str='欢迎'"));
    // needpsw -1 should show as checked, and viewpsw is stored scrambled through ShowStr. A NULL
    // zeromsg should show as unchecked.
    console.shop.db().exec(QStringLiteral("update setting set low_warning=3,add_rate=10,mindis=70,zeromsg=null,"
                                          "needpsw=-1,viewpsw=:p"),
                           {{QStringLiteral("p"), db::ShowStr(QStringLiteral("xyz"))}});
    showAgain();
    EXPECT_EQ(page->DBEdit1->text(), QStringLiteral("老店"));
    EXPECT_EQ(page->DBEdit4->text(), QStringLiteral("标题"));
    EXPECT_EQ(page->DBEdit5->text(), QStringLiteral("欢迎"));
    EXPECT_EQ(page->lowWarningEdit->text(), QStringLiteral("3"));
    EXPECT_EQ(page->DBEdit6->text(), QStringLiteral("10"));
    EXPECT_EQ(page->cxDBSpinEdit1->value(), 70);
    EXPECT_FALSE(page->zeromsgChk->isChecked()); // NULL shows unchecked
    EXPECT_TRUE(page->viewneedpswChk->isChecked());
    EXPECT_TRUE(page->ViewpswEdit->isVisible());
    EXPECT_EQ(page->ViewpswEdit->text(), QStringLiteral("xyz"));

    type(page->DBEdit1, QStringLiteral("悦然生活馆"));
    type(page->DBEdit5, QStringLiteral("谢谢惠顾，欢迎再来"));
    // The extra text is not a column: it is saved as UTF-8 to 小票自定义.txt in the shop folder.
    type(page->usertxt, QStringLiteral("地址：长街1号"));
    click(page->shopsaveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("保存成功，收银台需要下一次启动才能应用本次改动。")});
    // print_title keeps its stored value because it was not typed into.
    EXPECT_EQ(stored(QStringLiteral("select shop_name||'|'||print_title||'|'||welcome_str from shop_info")).toString(),
              QStringLiteral("悦然生活馆|标题|谢谢惠顾，欢迎再来"));
    QFile extra(console.shop.path(QStringLiteral("小票自定义.txt")));
    ASSERT_TRUE(extra.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(extra.readAll()), QStringLiteral("地址：长街1号"));
    // Characters past 32 are not taken.
    type(page->DBEdit4, QString(40, u'票'));
    EXPECT_EQ(page->DBEdit4->text(), QString(32, u'票'));
}

TEST_F(SettingsPage, AnEmptyShopNameSavesNothing) {
    type(page->DBEdit1, QString());
    type(page->usertxt, QStringLiteral("不应写入"));
    click(page->shopsaveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("店铺名称没有填写")});
    // With the name empty, the stored name stays and the extra file is never written.
    EXPECT_FALSE(stored(QStringLiteral("select shop_name from shop_info")).toString().isEmpty());
    EXPECT_FALSE(QFile::exists(console.shop.path(QStringLiteral("小票自定义.txt"))));
}

TEST_F(SettingsPage, OptionsSaveOnlyTheirColumnsAndTheTillReadsThem) {
    // Another window sets the after-sale backup while the page is open.
    console.shop.db().exec(QStringLiteral("update setting set backup_every=7"));
    // An emptied low-warning field is stored as NULL.
    type(page->lowWarningEdit, QString());
    // The non-digit is dropped as typed, so "2x5" becomes 25.
    type(page->DBEdit6, QStringLiteral("2x5"));
    EXPECT_EQ(page->DBEdit6->text(), QStringLiteral("25"));
    page->cxDBSpinEdit1->setFocus();
    QTest::keyClick(page->cxDBSpinEdit1, Qt::Key_Home);
    // The spin box is typed into through its inner line edit.
    type(page->cxDBSpinEdit1->findChild<QLineEdit*>(), QStringLiteral("80"));
    // Whatever state the box loaded in, these clicks leave it checked. A checked box is stored as
    // -1.
    if (page->zeromsgChk->isChecked())
        click(page->zeromsgChk);
    click(page->zeromsgChk);
    click(page->setSaveBtn);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(stored(QStringLiteral("select low_warning from setting")).isNull());
    const till::ShopRules rules = till::ShopRules::load(console.shop.db());
    EXPECT_EQ(rules.addRate, 25);
    EXPECT_EQ(rules.mindis, 80);
    EXPECT_TRUE(rules.zeromsg);
    EXPECT_EQ(rules.backupEvery, 7);
    EXPECT_EQ(stored(QStringLiteral("select zeromsg from setting")).toInt(), -1);
}

TEST_F(SettingsPage, TheViewPasswordIsStoredScrambledAndTheTillAcceptsOnlyIt) {
    // The box shows while the check box is checked.
    if (page->viewneedpswChk->isChecked())
        click(page->viewneedpswChk);
    EXPECT_FALSE(page->ViewpswEdit->isVisible());
    click(page->viewneedpswChk);
    EXPECT_TRUE(page->ViewpswEdit->isVisible());

    struct Case {
        const char16_t* typed;
        const char16_t* expected; // the password the till then holds
        bool refused;
    };
    // The cases run in order on the same stored value, so the empty and refused cases both keep
    // "Z" from the case before.
    const Case cases[] = {
        {u"abc", u"abc", false},
        {u"Z", u"Z", false},   // scrambles to a NUL character
        {u"", u"Z", false},    // an empty box keeps the stored one
        {u"密码", u"Z", true}, // the scramble cannot give it back
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        console.seam.clear();
        type(page->ViewpswEdit, typed);
        click(page->setSaveBtn);
        const QString expected = QString::fromUtf16(c.expected);
        if (c.refused) {
            EXPECT_EQ(console.seam.texts(),
                      QStringList{QStringLiteral("查看密码只能由英文字母、数字和符号组成，请重新输入。")});
        } else {
            EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("保存成功")}) << typed.toStdString();
        }
        const till::ShopRules rules = till::ShopRules::load(console.shop.db());
        EXPECT_TRUE(rules.needpsw);
        // Comparing sizes first catches a password cut short at the NUL that "Z" scrambles to.
        EXPECT_EQ(rules.viewpsw.size(), expected.size()) << typed.toStdString();
        EXPECT_EQ(db::ShowStr(expected), rules.viewpsw) << typed.toStdString();
        showAgain();
        EXPECT_EQ(page->ViewpswEdit->text(), expected) << typed.toStdString();
    }
    const till::ShopRules rules = till::ShopRules::load(console.shop.db());
    // A password one letter off does not match the stored one.
    EXPECT_NE(db::ShowStr(QStringLiteral("abd")), rules.viewpsw);
}

TEST_F(SettingsPage, TheTillsStartWithTheDesktopFollowsTheCheckBoxAtOnce) {
    // The entry is written inside the temporary config folder given to AutoStart.
    const QString entry = config.filePath(QStringLiteral("autostart/cash register.desktop"));
    if (page->runchk->isChecked())
        click(page->runchk);
    // These clicks leave the box checked, which creates the entry at once with no message.
    click(page->runchk);
    EXPECT_TRUE(console.seam.texts().isEmpty());
    ASSERT_TRUE(QFile::exists(entry));
    click(page->runchk);
    EXPECT_FALSE(QFile::exists(entry));
    // Removing an entry that is not there is no error.
    page->runchk->setChecked(true);
    click(page->runchk);
    EXPECT_TRUE(console.seam.texts().isEmpty());
    // An autostart folder that cannot be made: the message, and the box says what happened.
    ASSERT_TRUE(QDir(config.filePath(QStringLiteral("autostart"))).removeRecursively());
    // A plain file named autostart stands where the folder must go, so the folder cannot be made.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    click(page->runchk);
    EXPECT_EQ(console.seam.texts(), QStringList{QStringLiteral("无法设置自动启动项，请检查杀毒软件设置。")});
    // After the failure the check box turns back to unchecked.
    EXPECT_FALSE(page->runchk->isChecked());
}
