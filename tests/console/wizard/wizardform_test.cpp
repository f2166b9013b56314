// The first-run wizard as the owner goes through it after the first login: real keys on the
// focused control, the shop's file and the till's settings file checked after each way out.
#include "console/wizard/firstrunsetup.h"
#include "console/wizard/wizardform.h"
#include "platform/inifile.h"
#include "platform/textcodec.h"
#include "support/cloudini.h"
#include "support/consolefixture.h"
#include "support/fakecloud.h"
#include "till/tillsettings.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

using namespace Qt::Literals::StringLiterals;

// The exact window title the wizard must carry; the online test compares windowTitle() against it.
const QString kCaption = u"初次使用，请先进行简短的三步设置"_s;

// Every row of every table but `except`, and the layout, as one digest.
QByteArray shopDigest(db::Connection& c, const QString& except = {}) {
    // Builds one SHA-256 over the schema text of every sqlite_master entry (tables, indexes,
    // triggers) and then over every row of each table except `except`. Two digests are equal only
    // when both the layout and the data match.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    db::Query tables(c);
    // Ordering by name keeps the digest independent of the order in which objects were created.
    tables.setSql(u"select name, sql from sqlite_master order by name"_s);
    tables.open();
    QStringList names;
    for (const db::Row& row : tables.fetchAll()) {
        // Every entry's SQL is hashed, including the excluded table's, so a change to shop_info's
        // layout still changes a digest taken without its rows.
        hash.addData(row.value(1).toString().toUtf8());
        // Only tables contribute rows. Indexes, triggers and views add only their SQL text, so the
        // trigger made in the failed-write test counts as layout.
        if (row.value(1).toString().startsWith(u"CREATE TABLE"_s, Qt::CaseInsensitive) &&
            row.value(0).toString() != except)
            names.append(row.value(0).toString());
    }
    for (const QString& name : names) {
        db::Query rows(c);
        // The name is double-quoted so that table names with spaces or odd characters still form
        // valid SQL, and rowid order gives the same row sequence each time.
        rows.setSql(u"select * from \""_s + name + u"\" order by rowid"_s);
        rows.open();
        for (const db::Row& row : rows.fetchAll()) {
            for (int i = 0; i < row.size(); ++i)
                hash.addData((row.value(i).toString() + u'\x1f').toUtf8());
            hash.addData("\n");
        }
    }
    // Always 32 bytes, whatever the database size.
    return hash.result();
}

// Joins the five shop_info columns with '|' for one comparable string, for example
// "悦然|旧标题|欢迎再来||0" when the shop id is empty. In SQLite a NULL in any column makes the whole
// concatenation NULL, so the expected strings assume non-NULL columns.
QString shopInfoRow(db::Connection& c) {
    return c.scalar(u"select shop_name||'|'||print_title||'|'||welcome_str||'|'||shopid||'|'||fendian from shop_info"_s)
        .toString();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Keys go to whatever widget has focus, so each test also checks the wizard's focus order, as the
// owner's keyboard would. A failed ASSERT here ends only this helper; the failure is recorded and
// the test continues.
void press(int key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key(key));
}

// Like press(), types into the focused widget, so the text lands wherever the previous key left
// the focus.
void type(const QString& text) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    test::typeText(focus, text);
}

// Down `times` in the focused list.
void down(int times) {
    // Each Down moves the focused combo box one entry; from index -1 the first Down gives index 0.
    for (int i = 0; i < times; ++i)
        press(Qt::Key_Down);
}

// Builds a 41×41 checkerboard of 4-pixel squares as PNG bytes. Pixel (5,2) gives 5/4+2/4 = 1,
// which is odd, so it stays white; (0,0) is black. The unusual size lets the tests check that the
// decoded picture is this one.
QByteArray pngPicture() {
    QImage image(41, 41, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            if ((x / 4 + y / 4) % 2 == 0)
                image.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into the in-memory buffer, so no file is written.
    image.save(&buffer, "PNG");
    return bytes;
}

// Fixture holding one console, started again for each run of the wizard within a test.
class FirstRunWizard : public ::testing::Test {
protected:
    explicit FirstRunWizard() : console(false) {}

    // The empty shop name is what brings the wizard up in these tests. The old title and welcome
    // text let the tests see which fields the wizard rewrites and which it leaves alone.
    void SetUp() override {
        console.shop.db().exec(u"update shop_info set shop_name='', print_title='旧标题', welcome_str='欢迎再来'"_s);
        // Gives the till's settings file keys the wizard has no control for, so the tests can
        // check that guxian and com survive its write.
        ASSERT_TRUE(writeFileAtomically(tillSettingsPath(), "[cash]\nguxian=1\ncom=2\ndazheK=109\n"));
    }

    // Logs the administrator in; `drive` runs while the wizard is up (when it comes). True when
    // the wizard came.
    bool startConsole(const std::function<void(TwizardForm&)>& drive) {
        // A new start of the program: its data module reads the file again.
        console.form.reset();
        console.dm.reset();
        // A fresh login after the resets, so each call goes through start-up as a new run would.
        console.loginWith(u"8888"_s, u"admin"_s);
        bool shown = false;
        // The queued handler is given the dialog the console opens modally. It returns the result
        // that `drive` left on the wizard, or 0 (QDialog::Rejected) when the dialog is some other
        // kind.
        console.seam.modals.push_back([&](QDialog& dialog) {
            auto* wizard = dynamic_cast<TwizardForm*>(&dialog);
            EXPECT_NE(wizard, nullptr);
            if (!wizard)
                return 0;
            shown = true;
            // The dialog is shown before `drive` runs, so QApplication::focusWidget() can find its
            // controls.
            test::showModal(*wizard);
            drive(*wizard);
            // Whatever result the keys produced (Accepted from finishing, Rejected from Escape) is
            // what the console receives.
            return wizard->result();
        });
        EXPECT_TRUE(console.start());
        // When no dialog came, the handler is still queued; popping it stops it from answering a
        // dialog in a later start.
        if (!shown)
            console.seam.modals.pop_back();
        return shown;
    }

    // Page 1 and its "下一步", by keys.
    static void fillShopPage(TwizardForm& w, const QString& name, int typeDowns) {
        EXPECT_EQ(QApplication::focusWidget(), w.shopnameEdit);
        type(name);
        press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.shoptypeCBX);
        down(typeDowns);
        press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.step1Btn);
        press(Qt::Key_Return);
    }

    // An empty `title` leaves the box as filled in from the shop's data. `printerDowns` counts
    // from index 0, so count()-1 Downs land on the last entry.
    static void fillPrintPage(TwizardForm& w, const QString& title, int printerDowns) {
        EXPECT_EQ(QApplication::focusWidget(), w.printtitleEdit);
        if (!title.isEmpty()) {
            // The box shows the title the shop has; the new one replaces it.
            QTest::keyClick(w.printtitleEdit, Qt::Key_A, Qt::ControlModifier);
            type(title);
        }
        press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.printerCbx);
        down(printerDowns);
        press(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), w.step2Btn);
        press(Qt::Key_Return);
    }

    // Polls in 10 ms steps for at most 1000 tries, about 10 s, while the code page is still
    // loading. The EXPECT then fails if the page never finished.
    static void waitForCodePage(TwizardForm& w) {
        for (int i = 0; i < 1000 && w.loadingQrPage(); ++i)
            QTest::qWait(10);
        EXPECT_FALSE(w.loadingQrPage());
    }

    // Same bound as waitForCodePage, for the console form's own requests, such as the profile sent
    // after the wizard closes.
    void waitForConsoleRequests() {
        for (int i = 0; i < 1000 && console.form->pendingRequests() > 0; ++i)
            QTest::qWait(10);
        EXPECT_EQ(console.form->pendingRequests(), 0);
    }

    test::ConsoleFixture console;
};

// Happy path against a fake cloud that answers every request. The shop id contains an apostrophe
// to exercise URL encoding and JSON quoting.
TEST_F(FirstRunWizard, OwnerGoesThroughTheThreePagesOnline) {
    test::FakeCloud cloud;
    cloud.answer("/common/shop/check_network", R"({"success":"1"})");
    // The code page's HTML refers to the picture by a relative path containing the apostrophe;
    // that path is then served as the checkerboard PNG.
    cloud.answer("/getqrcode.php", R"(<html><body><p align="center"><img src="/qr/S'1001.png"></p></body></html>)");
    const QByteArray png = pngPicture();
    cloud.answer("/qr/S'1001.png", png.toStdString());
    cloud.answer("/wx/msg/shop_info", R"({"success":"true"})");
    test::LoopbackTransport transport;
    cloud.configure(console.shop.folder());
    // In SQL the doubled quote stores a single one, so the id is S'1001.
    console.shop.db().exec(u"update shop_info set shopid='S''1001'"_s);
    // Digest of everything except shop_info, so the end of the test can show the wizard touched no
    // other table.
    const QByteArray others = shopDigest(console.shop.db(), u"shop_info"_s);

    // The embedded double quotes must come out escaped in the posted JSON.
    const QString name = u"悦然 \"生活\" 馆"_s;
    const bool shown = startConsole([&](TwizardForm& w) {
        EXPECT_EQ(w.windowTitle(), kCaption);
        // No tab bar: the pages can be changed only by the wizard's buttons.
        EXPECT_TRUE(w.findChildren<QTabBar*>().isEmpty());
        EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet1);
        // The shop id is shown but cannot be edited.
        EXPECT_FALSE(w.shopidEdit->isEnabled());
        EXPECT_EQ(w.shopidEdit->text(), u"S'1001"_s);
        QStringList types;
        for (int i = 0; i < w.shoptypeCBX->count(); ++i)
            types.append(w.shoptypeCBX->itemText(i));
        EXPECT_EQ(types, (QStringList{u"美容美发"_s, u"健身会所"_s, u"洗浴足疗"_s, u"KTV"_s, u"保健按摩"_s,
                                      u"汽修装潢"_s, u"汽车租赁"_s, u"洗车"_s, u"旅行社"_s, u"儿童乐园"_s, u"文印店"_s,
                                      u"家电维修"_s, u"教育培训"_s, u"干洗店"_s, u"家政"_s, u"其他"_s}));
        // No shop type is chosen at the start.
        EXPECT_EQ(w.shoptypeCBX->currentIndex(), -1);

        // 8 Downs from index -1 select index 7, "洗车", which the posted industry_type later
        // carries.
        fillShopPage(w, name, 8);
        EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet2);
        // The name is already stored on leaving page 1, before the wizard is finished.
        EXPECT_EQ(console.shop.db().scalar(u"select shop_name from shop_info"_s).toString(), name);
        // The offscreen system has no printers: "尚未安装打印机" first, the till's PDF printer last.
        EXPECT_EQ(w.printerCbx->itemText(0), u"尚未安装打印机"_s);
        EXPECT_EQ(w.printerCbx->itemText(w.printerCbx->count() - 1), u"打印到PDF文件"_s);
        EXPECT_EQ(w.printerCbx->currentIndex(), 0);

        // count()-1 Downs from index 0 select the last entry, the PDF printer.
        fillPrintPage(w, u"欢迎光临'悦然'"_s, w.printerCbx->count() - 1);
        EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet3);
        EXPECT_EQ(QApplication::focusWidget(), w.step3Btn);
        waitForCodePage(w);
        // The apostrophe in the shop id travels percent-encoded as %27 in the query.
        EXPECT_EQ(w.qrAddress(), cloud.base() + u"/getqrcode.php?shopid=S%271001"_s);
        // The picture named in the page's <img> is fetched and registered as an image resource of
        // the browser's document under that relative URL.
        const QVariant picture =
            w.WebBrowser1->document()->resource(QTextDocument::ImageResource, QUrl(u"/qr/S'1001.png"_s));
        EXPECT_EQ(picture.value<QImage>().size(), QSize(41, 41));
        EXPECT_TRUE(w.WebBrowser1->toHtml().contains(u"S'1001.png"_s));
        // Focus is on step3Btn, so Return finishes the wizard with Accepted.
        press(Qt::Key_Return);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
    });
    ASSERT_TRUE(shown);
    // The profile POST goes out after the window closes; wait for it before checking requests.
    waitForConsoleRequests();

    // The title is replaced, while welcome_str and fendian keep their values.
    EXPECT_EQ(shopInfoRow(console.shop.db()), name + u"|欢迎光临'悦然'|欢迎再来|S'1001|0"_s);
    EXPECT_EQ(shopDigest(console.shop.db(), u"shop_info"_s), others);
    const till::TillSettings till = till::TillSettings::load(IniFile(tillSettingsPath()));
    // With a real printer chosen, dayin comes out false; the closing test shows it true when the
    // placeholder entry is left selected.
    EXPECT_FALSE(till.dayin);
    EXPECT_EQ(till.printer, u"打印到PDF文件"_s);
    // Keys the wizard has no control for keep their values from SetUp.
    EXPECT_TRUE(till.guxian);
    EXPECT_EQ(till.com, 2);

    const QStringList requests = cloud.requests();
    EXPECT_TRUE(requests.contains(u"GET /getqrcode.php?shopid=S%271001"_s)) << requests.join(u'\n').toStdString();
    // Either form of the picture path is accepted, raw or percent-encoded.
    EXPECT_TRUE(requests.contains(u"GET /qr/S'1001.png"_s) || requests.contains(u"GET /qr/S%271001.png"_s))
        << requests.join(u'\n').toStdString();
    // Exactly one profile POST. Its JSON carries the id, the escaped name, an empty tel, a fixed
    // industry and the type chosen on page 1.
    EXPECT_EQ(
        requests.filter(u"/wx/msg/shop_info"_s),
        QStringList{
            u"POST /wx/msg/shop_info "_s +
            uR"({"shopid":"S'1001","shopname":"悦然 \"生活\" 馆","tel":"","industry":"服务业","industry_type":"洗车"})"_s});

    // The name is set: the next start has no wizard.
    EXPECT_FALSE(startConsole([](TwizardForm&) {}));

    // After the shop's data was cleared the wizard comes again and keeps the till's printer.
    console.shop.db().exec(u"update shop_info set shop_name=''"_s);
    // A second run starts with the printer read back from the till's settings. 0 Downs keeps it,
    // and an empty title keeps the stored one.
    EXPECT_TRUE(startConsole([&](TwizardForm& w) {
        EXPECT_EQ(w.printerCbx->currentText(), u"打印到PDF文件"_s);
        fillShopPage(w, u"悦然二店"_s, 0);
        fillPrintPage(w, QString(), 0);
        // After the print page, focus is on step3Btn; Return finishes without waiting for the code
        // page.
        press(Qt::Key_Return);
    }));
    waitForConsoleRequests();
    EXPECT_FALSE(till::TillSettings::load(IniFile(tillSettingsPath())).dayin);
    // The title typed in the first run survives, since the second run left the box as it was.
    EXPECT_EQ(console.shop.db().scalar(u"select shop_name||'/'||print_title from shop_info"_s).toString(),
              u"悦然二店/欢迎光临'悦然'"_s);
}

// Escape on each of the three pages in turn. Whatever earlier pages stored stays stored, and
// nothing else changes.
TEST_F(FirstRunWizard, ClosingTheWindowKeepsWhatTheEarlierPagesStored) {
    db::Connection& c = console.shop.db();
    // `before` covers shop_info too and is compared only for the page-1 round, where nothing may
    // be written.
    const QByteArray before = shopDigest(c);
    const QByteArray others = shopDigest(c, u"shop_info"_s);
    const QByteArray settingsBefore = fileBytes(tillSettingsPath());
    for (int page = 1; page <= 3; ++page) {
        // Each round starts from the same shop_info and settings file, so the rounds don't feed
        // into each other.
        c.exec(u"update shop_info set shop_name='', print_title='旧标题'"_s);
        ASSERT_TRUE(writeFileAtomically(tillSettingsPath(), settingsBefore));
        ASSERT_TRUE(startConsole([&](TwizardForm& w) {
            if (page == 1) {
                // Text typed into the name box is stored only when "下一步" is pressed.
                type(u"半途"_s); // typed, never stored
            }
            if (page >= 2)
                fillShopPage(w, u"悦然"_s, 1);
            if (page >= 3)
                fillPrintPage(w, u"新标题"_s, 0);
            // Confirms that the keys actually reached page `page` before Escape.
            EXPECT_EQ(w.PageControl1->currentIndex(), page - 1);
            press(Qt::Key_Escape);
            EXPECT_EQ(w.result(), int(QDialog::Rejected));
        }));
        // Closing the window brings up no message of any kind.
        EXPECT_TRUE(console.seam.texts().isEmpty()) << console.seam.texts().join(u'|').toStdString();
        EXPECT_EQ(shopDigest(c, u"shop_info"_s), others) << page;
        // Page 1 stores nothing; leaving page 2 has stored the name; leaving page 3 has stored the
        // title too.
        const QString expected[] = {u"|旧标题|欢迎再来||0"_s, u"悦然|旧标题|欢迎再来||0"_s,
                                    u"悦然|新标题|欢迎再来||0"_s};
        EXPECT_EQ(shopInfoRow(c), expected[page - 1]) << page;
        if (page == 1) {
            EXPECT_EQ(shopDigest(c), before);
        }
        // The settings file changes only once the print page has been passed.
        if (page < 3) {
            EXPECT_EQ(fileBytes(tillSettingsPath()), settingsBefore) << page;
        } else {
            const till::TillSettings till = till::TillSettings::load(IniFile(tillSettingsPath()));
            // The print page was left with 0 Downs, on the first entry.
            EXPECT_TRUE(till.dayin); // "尚未安装打印机"
            EXPECT_TRUE(till.guxian);
        }
        // Offline nothing is asked for and nothing is sent.
        EXPECT_EQ(console.form->pendingRequests(), 0);
    }
    // Left at page 1 the name is still empty: the wizard comes again; so it does after going
    // through every page with the name left empty.
    c.exec(u"update shop_info set shop_name=''"_s);
    // An empty name still passes through every page and finishes with Accepted. The empty title
    // keeps "新标题" from the page-3 round, as the next check shows.
    EXPECT_TRUE(startConsole([](TwizardForm& w) {
        fillShopPage(w, QString(), 0);
        fillPrintPage(w, QString(), 0);
        press(Qt::Key_Return);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
    }));
    EXPECT_EQ(shopInfoRow(c), u"|新标题|欢迎再来||0"_s);
    // The name is still empty, so the wizard comes on the next start as well.
    EXPECT_TRUE(startConsole([](TwizardForm&) { press(Qt::Key_Escape); }));
}

// Refused input shows the exact message, keeps the typed text and the focus, and writes nothing.
TEST_F(FirstRunWizard, BadInputIsRefusedWithAMessageAndTheTextStaysInTheBox) {
    db::Connection& c = console.shop.db();
    const QByteArray before = shopDigest(c);
    const QByteArray settingsBefore = fileBytes(tillSettingsPath());
    // One refused input: the text typed and the exact message expected for it.
    struct Case {
        QString typed;
        QString message;
    };
    // An emoji in the name, and 33 characters against the limit of 32.
    const Case names[] = {
        {u"悦然😀"_s, u"店铺名称中的“😀”无法在小票和收银台上显示（不支持表情符号和生僻字），请删除后再试。"_s},
        {QString(33, u'店'), u"店铺名称最多32个字，现在有33个字，请删短一些。"_s},
    };
    ASSERT_TRUE(startConsole([&](TwizardForm& w) {
        for (const Case& k : names) {
            // Ctrl+A first, so each case replaces the previous case's text instead of being added
            // to it.
            QTest::keyClick(w.shopnameEdit, Qt::Key_A, Qt::ControlModifier);
            type(k.typed);
            // Clicked with the mouse here, unlike fillShopPage, which uses Return.
            QTest::mouseClick(w.step1Btn, Qt::LeftButton);
            EXPECT_EQ(console.seam.lastText(), k.message);
            EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet1);
            // The refused text stays in the box for the owner to correct.
            EXPECT_EQ(w.shopnameEdit->text(), k.typed);
            EXPECT_EQ(QApplication::focusWidget(), w.shopnameEdit);
            // A refusal writes nothing at all to the database.
            EXPECT_EQ(shopDigest(c), before);
        }
        // Selects the 33-character name so fillShopPage's typing replaces it.
        QTest::keyClick(w.shopnameEdit, Qt::Key_A, Qt::ControlModifier);
        fillShopPage(w, u"悦然"_s, 0);
        EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet2);
        // The title box is prefilled with the title stored in shop_info.
        EXPECT_EQ(w.printtitleEdit->text(), u"旧标题"_s);
        QTest::keyClick(w.printtitleEdit, Qt::Key_A, Qt::ControlModifier);
        type(u"小票🎉"_s);
        // The title gets the same emoji check as the name, with its own wording.
        QTest::mouseClick(w.step2Btn, Qt::LeftButton);
        EXPECT_EQ(console.seam.lastText(),
                  u"小票标题中的“🎉”无法在小票和收银台上显示（不支持表情符号和生僻字），请删除后再试。"_s);
        EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet2);
        EXPECT_EQ(w.printtitleEdit->text(), u"小票🎉"_s);
        press(Qt::Key_Escape);
    }));
    // The name passed page 1 and is stored; the refused title was not.
    EXPECT_EQ(shopInfoRow(c), u"悦然|旧标题|欢迎再来||0"_s);
    // Page 2 was never passed, so the settings file is byte for byte as before.
    EXPECT_EQ(fileBytes(tillSettingsPath()), settingsBefore);
}

TEST_F(FirstRunWizard, AFailedWriteSaysWhyAndStaysOnItsPage) {
    db::Connection& c = console.shop.db();
    // The trigger makes every update of shop_name fail with its own message, which the wizard must
    // pass on to the owner.
    c.exec(u"create trigger refuse before update of shop_name on shop_info "
           u"begin select raise(abort,'店铺资料被锁定'); end"_s);
    // Taken after creating the trigger, so the trigger's SQL is part of both digests.
    const QByteArray before = shopDigest(c);
    ASSERT_TRUE(startConsole([&](TwizardForm& w) {
        fillShopPage(w, u"悦然"_s, 0);
        // Exactly one Error message, starting with the wizard's text and carrying the database's
        // reason.
        ASSERT_EQ(console.seam.messages.size(), 1);
        EXPECT_EQ(console.seam.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(console.seam.messages[0].text.startsWith(u"店铺名称没有保存："_s));
        EXPECT_TRUE(console.seam.messages[0].text.contains(u"店铺资料被锁定"_s));
        // A failed save keeps the wizard on page 1 with the name still in the box.
        EXPECT_EQ(w.PageControl1->currentWidget(), w.TabSheet1);
        EXPECT_EQ(w.shopnameEdit->text(), u"悦然"_s);
        press(Qt::Key_Escape);
    }));
    EXPECT_EQ(shopDigest(c), before);
}

// Offline and without a shop id, the code page is still loaded and shown, but finishing sends no
// profile.
TEST_F(FirstRunWizard, WithoutAShopIdFinishingOnlyClosesTheWindow) {
    test::FakeCloud cloud;
    // "0" here, against "1" in the online test.
    cloud.answer("/common/shop/check_network", R"({"success":"0"})");
    // The code page may be a bare picture.
    cloud.answer("/getqrcode.php", pngPicture().toStdString());
    test::LoopbackTransport transport;
    cloud.configure(console.shop.folder());
    ASSERT_TRUE(startConsole([&](TwizardForm& w) {
        // 3 Downs from -1 select index 2.
        fillShopPage(w, u"悦然"_s, 3);
        fillPrintPage(w, u"悦然"_s, 0);
        waitForCodePage(w);
        // A bare picture is registered under the code page's own address.
        const QVariant picture = w.WebBrowser1->document()->resource(QTextDocument::ImageResource, QUrl(w.qrAddress()));
        EXPECT_EQ(picture.value<QImage>().size(), QSize(41, 41));
        press(Qt::Key_Return);
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
        // With no shop id there is no profile to send.
        EXPECT_FALSE(w.profileMessage().has_value());
    }));
    waitForConsoleRequests();
    EXPECT_TRUE(cloud.requests().filter(u"POST"_s).isEmpty()) << cloud.requests().join(u'\n').toStdString();
    // The code page was still asked for, with the empty id.
    EXPECT_TRUE(cloud.requests().contains(u"GET /getqrcode.php?shopid="_s))
        << cloud.requests().join(u'\n').toStdString();
}

// A server that accepts connections but never replies must not hold up the wizard beyond the 2 s
// time-outs, whether it is finished or closed.
TEST_F(FirstRunWizard, ACloudThatNeverAnswersHoldsNothingUp) {
    // A server that takes the connection and never answers.
    QTcpServer silent;
    // Listens on loopback only, on a free port that the cloud settings then point at.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    test::CloudIni ini;
    ini.api = u"http://127.0.0.1:%1"_s.arg(silent.serverPort());
    ini.connectTimeout = 2;
    ini.timeout = 2;
    test::writeCloudIni(ini);
    // The console's own start-up requests fail at once; the wizard's go through the HTTP client.
    struct Offline {
        // Installed for this test's scope only.
        Offline() { console::installCloudTransport(&console::offlineTransport()); }
        // The destructor removes it even when an assertion ends the test early.
        ~Offline() { console::installCloudTransport(nullptr); }
    } offline;
    // With a shop id set, finishing has a profile to send to the silent server.
    console.shop.db().exec(u"update shop_info set shopid='S1'"_s);

    // One round finishes after the code page gives up; the other closes with Escape while it is
    // still loading.
    for (const bool finish : {true, false}) {
        console.shop.db().exec(u"update shop_info set shop_name=''"_s);
        // Started only once page 3 is reached, so the measurement covers only the code page and
        // the closing.
        QElapsedTimer clock;
        qint64 loading = -1;
        ASSERT_TRUE(startConsole([&](TwizardForm& w) {
            fillShopPage(w, u"悦然"_s, 0);
            fillPrintPage(w, QString(), 0);
            clock.start();
            if (finish) {
                waitForCodePage(w);
                // With a 2 s time-out the wait should fall between 1.9 s and 4 s.
                loading = clock.elapsed();
                // The page that timed out leaves the browser empty.
                EXPECT_TRUE(w.WebBrowser1->toPlainText().trimmed().isEmpty());
                // Restarted so that the check after the wizard measures only the closing.
                clock.restart();
                press(Qt::Key_Return);
            } else {
                // Escape is pressed while the code page's request is still open.
                EXPECT_TRUE(w.loadingQrPage());
                press(Qt::Key_Escape);
            }
        }));
        // The window closes at once, also while the page is still coming: its request ends with it.
        EXPECT_LT(clock.elapsed(), 800) << finish;
        // The bounds bracket the 2 s time-out set in the cloud settings.
        if (finish) {
            EXPECT_GE(loading, 1900);
            EXPECT_LT(loading, 4000);
            // The profile goes out behind the window and gives up within the time-out.
            clock.restart();
            // The profile POST also meets the silent server and must give up within the time-out.
            waitForConsoleRequests();
            EXPECT_LT(clock.elapsed(), 4000);
        }
    }
}

} // namespace
