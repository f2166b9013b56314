// The settings window on the real till, opened from "设置" and worked with the mouse and keys:
// what "确定" writes and the till then does, what "取消" leaves alone, the shortcut fields, the
// rounding options, the SMS panel, the pictures written at once, the hue and the display test.
#include "platform/inifile.h"
#include "platform/serialport.h"
#include "platform/shopfolder.h"
#include "settingswindow.h"
#include "till/receipt/receiptprinter.h"
#include "till/settings/backgroundwindow.h"
#include "till/tillstyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace shop;
using namespace shop::till;

namespace {

// Returns the marker text "<missing>" when the file cannot be opened, so a file that vanished
// never compares equal to a byte snapshot of a real file, while an empty file still reads as
// empty.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Reads the settings file from disk afresh, apart from what the running till holds in
// form().settings(), so a test can tell what was written from what was applied.
TillSettings savedSettings() {
    return TillSettings::load(IniFile(TillSettings::filePath()));
}

// A button or check box pressed from the keyboard: focused, then Space.
void click(QAbstractButton* button) {
    // ASSERT inside this void helper only leaves the helper, and the calling test still fails; a
    // hidden button is reported by its object name rather than pressed blind.
    ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
    // Focus first, so that the Space press goes to this button and not to whatever held the focus
    // before.
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

// A picture file of one colour in the shop folder.
QString picture(const QString& name, QColor colour) {
    // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function and this one
    // returns the path.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(AppPath()).filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

// The look turned back to the test program's own when the test ends.
struct HueGuard {
    // The sheet is captured when the guard is built, before the test changes the hue.
    QString sheet = qApp->styleSheet();
    ~HueGuard() {
        // Resetting the hue sets the application's style sheet, so the saved sheet is restored
        // after it and is the one left in force.
        applyTillHue(*qApp, 0);
        qApp->setStyleSheet(sheet);
    }
};

class SettingForm : public test::SettingsWindow {
protected:
    // Clears the display device after each test, so a pseudo-terminal one test opened is not still
    // held when the next test starts.
    void TearDown() override { setComDevice({}); }
};

} // namespace

TEST_F(SettingForm, OpensOnTheBasicPageShowingTheFileAndCancelWritesNothing) {
    startWith("dayin=1\nprinter=旧打印机\nmohu=1\nopt2=1\ndx=1\nmobile=13912345678\nmorethan=250\n"
              "dazhe=F9\ndazheK=120\nshowIco=0\n");
    // Byte snapshot, compared after "取消" and again after Escape to prove neither path touches the
    // file.
    const QByteArray before = fileBytes(TillSettings::filePath());
    // The lambda works the dialog while it is open; openSettings hands back the dialog's result
    // code.
    const int result = openSettings([&](TsettingForm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("设置"));
        EXPECT_EQ(w.PageControl->currentWidget(), w.basicPage);
        EXPECT_TRUE(w.basicBtn->isChecked());
        EXPECT_TRUE(w.mohuChk->isChecked());
        EXPECT_TRUE(w.opt2Chk->isChecked());
        EXPECT_FALSE(w.opt1Chk->isChecked());
        EXPECT_TRUE(w.smsPanel->isVisible());
        EXPECT_EQ(w.mobileEdit->text(), QStringLiteral("13912345678"));
        EXPECT_EQ(w.morethan->value(), 250);
        EXPECT_FALSE(w.showIcoChk->isChecked());
        EXPECT_FALSE(w.comCbx->isVisible()); // no display: no port to choose
        // Without a hue in the file the slider shows the look the till has: 0.
        EXPECT_EQ(w.colorBar->value(), 0);
        click(w.shortcutBtn);
        EXPECT_EQ(w.PageControl->currentWidget(), w.shortcutPage);
        EXPECT_EQ(w.dazheEdit->text(), QStringLiteral("F9"));
        // 120 is the dazheK from the file, shown with the label F9; jifen has no key in the file
        // and shows its default "+".
        EXPECT_EQ(w.dazheCode(), 120);
        EXPECT_EQ(w.jifenEdit->text(), QStringLiteral("+"));
        click(w.printBtn);
        EXPECT_EQ(w.PageControl->currentWidget(), w.printPage);
        EXPECT_TRUE(w.dayinChk->isChecked());
        // The saved printer is not installed now: nothing is chosen, and nothing changes it.
        EXPECT_EQ(w.printerCbx->currentIndex(), -1);
        EXPECT_EQ(w.printerCbx->placeholderText(), QStringLiteral("旧打印机（未安装）"));
        // The direct and PDF entries are offered even while the saved printer is not installed.
        EXPECT_GE(w.printerCbx->findText(directPrinterName()), 0);
        EXPECT_GE(w.printerCbx->findText(pdfPrinterName()), 0);
        // Changes, then "取消".
        click(w.dayinChk);
        w.printerCbx->setCurrentIndex(w.printerCbx->findText(pdfPrinterName()));
        click(w.cancelBtn);
    });
    // Rejected, file byte for byte the same, and the running till still has the old printer and
    // dayin.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(fileBytes(TillSettings::filePath()), before);
    EXPECT_EQ(form().settings().printer, QStringLiteral("旧打印机"));
    EXPECT_TRUE(form().settings().dayin);

    // Escape closes it as "取消" does.
    openSettings([&](TsettingForm& w) {
        click(w.mohuChk);
        // The mohu click above is dropped: Escape rejects just as "取消" does.
        press(w.mohuChk, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(fileBytes(TillSettings::filePath()), before);
    // Neither way out raises a message box; lastText is printed only to explain a failure.
    EXPECT_TRUE(till.seam.messages.isEmpty()) << till.seam.lastText().toStdString();
}

TEST_F(SettingForm, EveryKeyOkWritesRoundTripsIntoTheTill) {
    // The display port points at the pseudo-terminal, so the com choice and the display test have
    // a real device.
    startWith("comdev=" + pty.path().toUtf8() + '\n');
    // The color case moves the hue, so the guard puts the look back for later tests.
    HueGuard hue;
    struct Case {
        const char* key;
        std::function<void(TsettingForm&)> change;
        std::function<bool(const TillSettings&)> written;
    };
    // Every case changes one or more keys in the same open window. showIco starts on, so its click
    // writes false; PageUp moves the hue slider from 0 to 10; the shortcut codes run in step with
    // the keys, F9 120 and F12 123.
    const Case cases[] = {
        {"onlyhotkey", [](TsettingForm& w) { click(w.onlyhotkeyChk); }, [](auto& s) { return s.onlyhotkey; }},
        {"guxian, com",
         [](TsettingForm& w) {
             click(w.guxianChk);
             // The check expects com 2 after these two Down presses.
             press(w.comCbx, Qt::Key_Down);
             press(w.comCbx, Qt::Key_Down);
         },
         [](auto& s) { return s.guxian && s.com == 2; }},
        {"yinlian", [](TsettingForm& w) { click(w.yinlianChk); }, [](auto& s) { return s.yinlian; }},
        {"mohu", [](TsettingForm& w) { click(w.mohuChk); }, [](auto& s) { return s.mohu; }},
        {"opt3", [](TsettingForm& w) { click(w.opt3Chk); }, [](auto& s) { return s.opt3 && !s.opt1 && !s.opt2; }},
        {"dx, mobile, morethan",
         [](TsettingForm& w) {
             click(w.dxChk);
             w.mobileEdit->setFocus();
             QTest::keyClicks(w.mobileEdit, QStringLiteral("13800138000"));
             w.morethan->setFocus();
             // Selecting first makes the typed 500 replace the shown value instead of being added
             // to it.
             w.morethan->selectAll();
             QTest::keyClicks(w.morethan, QStringLiteral("500"));
         },
         [](auto& s) { return s.dx && s.mobile == QStringLiteral("13800138000") && s.morethan == 500; }},
        {"payRemind", [](TsettingForm& w) { click(w.payRemindChk); }, [](auto& s) { return s.payRemind; }},
        {"showIco", [](TsettingForm& w) { click(w.showIcoChk); }, [](auto& s) { return !s.showIco; }},
        {"maxform", [](TsettingForm& w) { click(w.maxformChk); }, [](auto& s) { return s.maxform; }},
        {"beijing", [](TsettingForm& w) { click(w.beijingChk); }, [](auto& s) { return s.beijing; }},
        {"color", [](TsettingForm& w) { press(w.colorBar, Qt::Key_PageUp); }, [](auto& s) { return s.color == 10; }},
        {"dazhe",
         [](TsettingForm& w) {
             click(w.shortcutBtn);
             // Pressing a key in a shortcut field records its label and code at once; no text is
             // typed.
             press(w.dazheEdit, Qt::Key_F9);
         },
         [](auto& s) { return s.dazhe == QStringLiteral("F9") && s.dazheK == 120; }},
        {"jifen", [](TsettingForm& w) { press(w.jifenEdit, Qt::Key_Slash, Qt::KeypadModifier); },
         [](auto& s) { return s.jifen == QStringLiteral("/") && s.jifenK == 111; }},
        {"shuliang", [](TsettingForm& w) { press(w.shuliangEdit, Qt::Key_F12); },
         [](auto& s) { return s.shuliang == QStringLiteral("F12") && s.shuliangK == 123; }},
        {"dayin",
         [](TsettingForm& w) {
             // The print page is brought up first, since click refuses a check box that is not
             // visible.
             click(w.printBtn);
             click(w.dayinChk);
         },
         [](auto& s) { return s.dayin; }},
        {"bigtitle", [](TsettingForm& w) { click(w.bigtitleChk); }, [](auto& s) { return s.bigtitle; }},
        {"printer", [](TsettingForm& w) { w.printerCbx->setCurrentIndex(w.printerCbx->findText(pdfPrinterName())); },
         [](auto& s) { return s.printer == pdfPrinterName(); }},
    };
    // All changes go in one visit, then a single "确定" writes them together.
    const int result = openSettings([&](TsettingForm& w) {
        for (const Case& c : cases)
            c.change(w);
        click(w.okBtn);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(till.seam.messages.isEmpty()) << till.seam.lastText().toStdString();
    const TillSettings saved = savedSettings();
    for (const Case& c : cases) {
        // Each key is checked both in the file read back and in the settings the running till now
        // uses.
        EXPECT_TRUE(c.written(saved)) << c.key << " in the file";
        EXPECT_TRUE(c.written(form().settings())) << c.key << " in the running till";
    }
    // What the till applies at once after "确定": hints, hue, background, full screen, the display.
    EXPECT_EQ(form().DiscountBtn->toolTip(), QStringLiteral("快捷方式 F9"));
    EXPECT_EQ(form().cardNoEdit->toolTip(), QStringLiteral("快捷方式 /"));
    EXPECT_EQ(tillHueInEffect(), 10);
    ASSERT_NE(form().backgroundWindow(), nullptr);
    EXPECT_TRUE(form().isFullScreen());
    // The display was opened on the chosen device, the pseudo-terminal.
    EXPECT_EQ(comOpenDevice(), pty.path());
    // The new keys work from the next key on: F12 on a line changes its quantity.
    test::addGoods(db(), {.barcode = QStringLiteral("Q1"), .name = QStringLiteral("数量测试"), .price = 3});
    scan(QStringLiteral("Q1"));
    form().selectRow(0);
    till.seam.clear();
    // The next dialog is answered with its own current result, so it closes at once and only its
    // title is checked.
    till.seam.modals.push_back([](QDialog& d) { return d.result(); });
    // F12 on the barcode field must now open the quantity dialog, proving the new key is live.
    QTest::keyClick(form().barcodeinputEdit, Qt::Key_F12);
    EXPECT_EQ(till.seam.modalTitles.value(0), QStringLiteral("商品数量"));
}

TEST_F(SettingForm, OtherKeysCommentsAndSpellingsStay) {
    // Hand-written lines, keys the window does not own and the spelling Dayin with a capital D
    // must all survive a save.
    startWith("; written by hand\nWidth=800\nHeight=600\nPrintC=1\nDayin=0\nPAPER=1\nlogo=/srv/logo.png\n"
              "\n[other]\nkey=value\n");
    const int result = openSettings([&](TsettingForm& w) {
        click(w.printBtn);
        click(w.dayinChk);
        click(w.okBtn);
    });
    ASSERT_EQ(result, QDialog::Accepted);
    const QString text = QString::fromUtf8(fileBytes(TillSettings::filePath()));
    // Dayin flips to 1 in its own spelling, and dazheK=109 is added although the file did not have
    // it.
    for (const char* line : {"; written by hand\n", "Width=800\n", "Height=600\n", "PrintC=1\n", "Dayin=1\n",
                             "PAPER=1\n", "logo=/srv/logo.png\n", "[other]\nkey=value\n", "dazheK=109\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << " in\n" << text.toStdString();
    // No second, lower-case dayin key is added beside Dayin.
    EXPECT_FALSE(text.contains(QStringLiteral("dayin=")));
    // Exactly one [cash] header: the save adds no second section.
    EXPECT_EQ(text.count(QStringLiteral("[cash]")), 1);
}

TEST_F(SettingForm, EqualShortcutLabelsAreRefusedAndTheWindowStays) {
    startWith("");
    const QByteArray before = fileBytes(TillSettings::filePath());
    openSettings([&](TsettingForm& w) {
        click(w.shortcutBtn);
        // Both fields take F6 at once; the clash is only caught when "确定" is pressed.
        press(w.dazheEdit, Qt::Key_F6);
        press(w.shuliangEdit, Qt::Key_F6);
        EXPECT_EQ(w.dazheEdit->text(), QStringLiteral("F6"));
        EXPECT_EQ(w.shuliangEdit->text(), QStringLiteral("F6"));
        click(w.okBtn);
        // Refused with the clash message, the window open and the file not touched.
        EXPECT_EQ(till.seam.lastText(), QStringLiteral("快捷键冲突，请修改设置"));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(fileBytes(TillSettings::filePath()), before);
        // Another key for the quantity, and the window saves.
        press(w.shuliangEdit, Qt::Key_F10);
        click(w.okBtn);
        EXPECT_FALSE(w.isVisible());
    });
    // F6 is stored as 117 and F10 as 121.
    EXPECT_EQ(savedSettings().dazheK, 117);
    EXPECT_EQ(savedSettings().shuliangK, 121);
}

TEST_F(SettingForm, ShortcutFieldsTakeOnlyKeysTheSaleDoesNotType) {
    startWith("");
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // A label marks a key the field takes with the given code, e.g. keypad "*" as 106 and "="
        // as 187.
        const char* label; // nullptr: refused with a message, the field as it was
        int code;
    };
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "F5", 116},          {Qt::Key_F11, Qt::NoModifier, "F11", 122},
        {Qt::Key_Asterisk, Qt::KeypadModifier, "*", 106}, {Qt::Key_Minus, Qt::KeypadModifier, "-", 109},
        {Qt::Key_Equal, Qt::NoModifier, "=", 187},        {Qt::Key_7, Qt::NoModifier, nullptr, 0},
        {Qt::Key_7, Qt::KeypadModifier, nullptr, 0},      {Qt::Key_A, Qt::NoModifier, nullptr, 0},
        {Qt::Key_Period, Qt::NoModifier, nullptr, 0},     {Qt::Key_Period, Qt::KeypadModifier, nullptr, 0},
        {Qt::Key_Space, Qt::NoModifier, nullptr, 0},      {Qt::Key_Return, Qt::NoModifier, nullptr, 0},
        {Qt::Key_Backspace, Qt::NoModifier, nullptr, 0},  {Qt::Key_Home, Qt::NoModifier, nullptr, 0},
        {Qt::Key_F2, Qt::NoModifier, nullptr, 0},         {Qt::Key_F9, Qt::ControlModifier, nullptr, 0},
    };
    openSettings([&](TsettingForm& w) {
        click(w.shortcutBtn);
        for (const Case& c : cases) {
            // Cleared per key, so the size check below counts only this key's message.
            till.seam.clear();
            const QString before = w.jifenEdit->text();
            const int codeBefore = w.jifenCode();
            press(w.jifenEdit, c.key, c.modifiers);
            // Refused keys include digits from either keyboard, letters, the period, Space,
            // Return, Backspace, Home, F2 and Ctrl+F9, and each leaves text and code as they were.
            if (c.label) {
                EXPECT_EQ(w.jifenEdit->text(), QString::fromUtf8(c.label)) << c.label;
                EXPECT_EQ(w.jifenCode(), c.code) << c.label;
                EXPECT_TRUE(till.seam.messages.isEmpty()) << c.label;
            } else {
                EXPECT_EQ(w.jifenEdit->text(), before) << "key " << c.key;
                EXPECT_EQ(w.jifenCode(), codeBefore) << "key " << c.key;
                ASSERT_EQ(till.seam.messages.size(), 1) << "key " << c.key;
                EXPECT_TRUE(till.seam.lastText().startsWith(QStringLiteral("这个键不能作快捷键"))) << "key " << c.key;
            }
        }
        // Tab moves on; Escape closes the window.
        till.seam.clear();
        // Tab is not captured as a shortcut; it moves focus to the quantity field.
        press(w.jifenEdit, Qt::Key_Tab);
        EXPECT_EQ(focused(), w.shuliangEdit);
        press(w.shuliangEdit, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
        // Escape from a shortcut field rejects the window without any message.
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(till.seam.messages.isEmpty());
    });
}

TEST_F(SettingForm, OneRoundingOptionAtATime) {
    struct Case {
        const char* ini;
        std::vector<int> clicks; // 1, 2, 3: the options in their order
        bool opt1, opt2, opt3;
    };
    // Checking one option unchecks the others. Traced: {3, 1, 2} turns on 3, then 1 clears 3, then
    // 2 clears 1, leaving only opt2; {2, 2} turns 2 on and off again, leaving none.
    const std::vector<Case> cases = {
        {"", {1}, true, false, false},
        {"", {1, 3}, false, false, true},
        {"", {2, 2}, false, false, false},
        {"", {3, 1, 2}, false, true, false},
        // Unchecking leaves the others alone, even two that a hand-edited file had on together.
        {"opt1=1\nopt2=1\n", {1}, false, true, false},
        {"opt1=1\nopt2=1\n", {3}, false, false, true},
    };
    // Each case starts a fresh till from its own file, since the options read from the file
    // matter.
    for (const Case& c : cases) {
        startWith(c.ini);
        openSettings([&](TsettingForm& w) {
            QCheckBox* options[] = {w.opt1Chk, w.opt2Chk, w.opt3Chk};
            for (int option : c.clicks)
                click(options[option - 1]);
            EXPECT_EQ(w.opt1Chk->isChecked(), c.opt1);
            EXPECT_EQ(w.opt2Chk->isChecked(), c.opt2);
            EXPECT_EQ(w.opt3Chk->isChecked(), c.opt3);
            click(w.okBtn);
        });
        const TillSettings s = form().settings();
        EXPECT_EQ(std::tuple(s.opt1, s.opt2, s.opt3), std::tuple(c.opt1, c.opt2, c.opt3)) << c.ini << c.clicks.size();
        // The form is dropped so the next startWith builds a new one.
        till.form.reset();
    }
}

TEST_F(SettingForm, TheSmsPanelShowsWithItsSwitchAndTheMobileTakesElevenDigits) {
    startWith("");
    openSettings([&](TsettingForm& w) {
        EXPECT_FALSE(w.smsPanel->isVisible());
        click(w.dxChk);
        EXPECT_TRUE(w.smsPanel->isVisible());
        w.mobileEdit->setFocus();
        // Only digits are kept and at most eleven: the digits typed are 1380013800012345, and the
        // first eleven, 13800138000, stay.
        QTest::keyClicks(w.mobileEdit, QStringLiteral("138a-0013.8000 12345"));
        EXPECT_EQ(w.mobileEdit->text(), QStringLiteral("13800138000"));
        QTest::keyClick(w.mobileEdit, Qt::Key_Backspace);
        // Eleven is a maximum, not a requirement: ten digits are accepted and saved.
        EXPECT_EQ(w.mobileEdit->text(), QStringLiteral("1380013800"));
        w.morethan->setFocus();
        w.morethan->selectAll();
        QTest::keyClicks(w.morethan, QStringLiteral("99999"));
        // 99999 typed is held to at most 10000.
        EXPECT_LE(w.morethan->value(), 10000);
        // Turning SMS off hides the panel, but the number typed is still saved with dx false.
        click(w.dxChk);
        EXPECT_FALSE(w.smsPanel->isVisible());
        click(w.okBtn);
    });
    EXPECT_EQ(savedSettings().mobile, QStringLiteral("1380013800"));
    EXPECT_FALSE(savedSettings().dx);
}

TEST_F(SettingForm, WithoutASettingsFileTheWindowShowsTheDefaults) {
    startWith("");
    // The window must cope with no file at all, not only an empty one.
    ASSERT_TRUE(QFile::remove(TillSettings::filePath()));
    openSettings([&](TsettingForm& w) {
        EXPECT_FALSE(w.guxianChk->isChecked());
        EXPECT_FALSE(w.comCbx->isVisible());
        EXPECT_TRUE(w.showIcoChk->isChecked());
        EXPECT_EQ(w.colorBar->value(), 0);
        click(w.printBtn);
        EXPECT_FALSE(w.dayinChk->isChecked()); // printing on
        EXPECT_EQ(w.printerCbx->currentIndex(), -1);
        // No saved printer shows the system default as placeholder with nothing chosen.
        EXPECT_EQ(w.printerCbx->placeholderText(), QStringLiteral("系统默认打印机"));
        click(w.cancelBtn);
    });
    // Cancel does not create the file; the loads below fall back to the defaults.
    EXPECT_FALSE(QFile::exists(TillSettings::filePath()));
    const TillSettings s = savedSettings();
    EXPECT_FALSE(s.dayin);
    EXPECT_FALSE(s.guxian);
    EXPECT_EQ(s.printer, QString());
    EXPECT_EQ(s.color, 0);
}

TEST_F(SettingForm, PicturesAndClearWriteAtOnceAndStayAfterCancel) {
    startWith("");
    const QString logo = picture(QStringLiteral("logo.png"), Qt::red);
    const QString qr = picture(QStringLiteral("qr.bmp"), Qt::black);
    const QString bg = picture(QStringLiteral("tile.jpg"), Qt::green);
    openSettings([&](TsettingForm& w) {
        click(w.printBtn);
        EXPECT_EQ(w.logoImg->icon().isNull(), true);
        // Each queued path is what the next file chooser returns; clicking the picture writes it
        // to the file and the running till at once, before "确定".
        till.seam.files.push_back(logo);
        click(w.logoImg);
        EXPECT_EQ(savedSettings().logo, logo);
        EXPECT_EQ(form().settings().logo, logo);
        EXPECT_FALSE(w.logoImg->icon().isNull());
        till.seam.files.push_back(qr);
        click(w.qrcodeImg);
        EXPECT_EQ(savedSettings().qrcode, qr);
        // Clear also writes at once, and the icon is emptied.
        click(w.logoClearBtn);
        EXPECT_EQ(savedSettings().logo, QString());
        EXPECT_EQ(form().settings().logo, QString());
        EXPECT_TRUE(w.logoImg->icon().isNull());
        // A chooser closed without a file changes nothing.
        click(w.qrcodeImg);
        EXPECT_EQ(savedSettings().qrcode, qr);
        click(w.basicBtn);
        till.seam.files.push_back(bg);
        click(w.bgBtn);
        EXPECT_EQ(savedSettings().pic, bg);
        // Cancel undoes none of the picture changes written above.
        click(w.cancelBtn);
    });
    EXPECT_EQ(savedSettings().qrcode, qr);
    EXPECT_EQ(savedSettings().pic, bg);
    const QString text = QString::fromUtf8(fileBytes(TillSettings::filePath()));
    // The QR code key is written with the spelling QRcode.
    EXPECT_TRUE(text.contains(QStringLiteral("\nQRcode=") + qr)) << text.toStdString();
}

TEST_F(SettingForm, TheSliderTurnsTheLookAtOnceAndOkKeepsIt) {
    startWith("color=40\n");
    HueGuard hue;
    EXPECT_EQ(tillHueInEffect(), 40);
    openSettings([&](TsettingForm& w) {
        EXPECT_EQ(w.colorBar->value(), 40);
        // One arrow step moves the hue by one: 40 becomes 42 after two presses.
        press(w.colorBar, Qt::Key_Right);
        press(w.colorBar, Qt::Key_Right);
        // Waited for, rather than read at once, because the new look may take effect later than
        // the key press.
        EXPECT_TRUE(waitFor([] { return tillHueInEffect() == 42; }));
        EXPECT_EQ(qApp->styleSheet(), tillStyleSheet(42));
        EXPECT_EQ(savedSettings().color, 40); // written with "确定" only
        click(w.okBtn);
    });
    EXPECT_EQ(savedSettings().color, 42);
    EXPECT_EQ(tillHueInEffect(), 42);
}

TEST_F(SettingForm, CheckingTheDisplayTestsThePortWithEightsHalfASecondLater) {
    startWith("comdev=" + pty.path().toUtf8() + '\n');
    openSettings([&](TsettingForm& w) {
        QElapsedTimer clock;
        clock.start();
        click(w.guxianChk);
        EXPECT_TRUE(w.comCbx->isVisible());
        // Nothing reaches the port in the first 300 ms after checking the box.
        EXPECT_TRUE(displayBytes(1, 300).isEmpty());
        const QByteArray eights = displayBytes(12, 1500);
        // The test bytes come at least 450 ms after the click.
        EXPECT_GE(clock.elapsed(), 450);
        EXPECT_EQ(eights.toHex(' '), QByteArray("1b 51 41 38 38 38 38 38 38 38 38 0d"));
        const termios t = pty.settings();
        // The port is set to 2400 baud with output processing off, so the bytes arrive unchanged.
        EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
        EXPECT_EQ(t.c_oflag & OPOST, tcflag_t(0));
        click(w.cancelBtn);
    });
    // Cancelled: the till has no display, the port is let go.
    EXPECT_TRUE(pty.released());
    EXPECT_TRUE(comOpenDevice().isEmpty());
}

TEST_F(SettingForm, FullScreenAndBackgroundFollowTheirSwitchesAtOnce) {
    startWith("");
    const QRect own = form().geometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    openSettings([&](TsettingForm& w) {
        click(w.maxformChk);
        EXPECT_TRUE(form().isFullScreen());
        // Full screen takes the whole primary screen; unchecking returns the form to the geometry
        // it had before.
        EXPECT_TRUE(waitFor([&] { return form().geometry() == screen; })) << test::rectText(form().geometry());
        click(w.maxformChk);
        EXPECT_FALSE(form().isFullScreen());
        EXPECT_TRUE(waitFor([&] { return form().geometry() == own; })) << test::rectText(form().geometry());
        click(w.beijingChk);
        BackgroundWindow* background = form().backgroundWindow();
        ASSERT_NE(background, nullptr);
        // Checking beijing makes a disabled, frameless background window over the whole screen,
        // kept below others, showing bg.bmp from the shop folder.
        EXPECT_EQ(background->geometry(), screen);
        EXPECT_FALSE(background->isEnabled());
        EXPECT_TRUE(background->windowFlags() & Qt::WindowStaysOnBottomHint);
        EXPECT_TRUE(background->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(background->picture(), QDir(AppPath()).filePath(QStringLiteral("bg.bmp")));
        click(w.beijingChk);
        // Unchecking removes the background window entirely.
        EXPECT_EQ(form().backgroundWindow(), nullptr);
        click(w.cancelBtn);
    });
}

TEST_F(SettingForm, ASettingsFileThatCannotBeWrittenIsToldAndTheWindowStays) {
    startWith("");
    openSettings([&](TsettingForm& w) {
        click(w.mohuChk);
        // Something that is not a file stands where the settings go.
        ASSERT_TRUE(QFile::remove(TillSettings::filePath()));
        // A folder where the settings file goes makes the write fail.
        ASSERT_TRUE(QDir().mkdir(TillSettings::filePath()));
        click(w.okBtn);
        ASSERT_EQ(till.seam.messages.size(), 1);
        EXPECT_EQ(till.seam.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(till.seam.lastText().contains(QStringLiteral("无法写入"))) << till.seam.lastText().toStdString();
        // After the error the window stays open with the change still checked, so nothing is lost.
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.mohuChk->isChecked());
        click(w.cancelBtn);
    });
    // Cancelled after the failure: the running till keeps mohu off.
    EXPECT_FALSE(form().settings().mohu);
    // The folder is removed so it does not stand in the way of later writes.
    QDir().rmdir(TillSettings::filePath());
}

TEST_F(SettingForm, AFullScreenTillClosedKeepsItsOwnPlaceInTheFile) {
    startWith("maxform=1\n");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(form().isFullScreen());
    EXPECT_TRUE(waitFor([&] { return form().geometry() == screen; })) << test::rectText(form().geometry());
    form().close(); // hidden behind the floating icon; the placement is written
    const TillSettings saved = savedSettings();
    // The size written is the form's normal size, not the screen size it had while full screen.
    EXPECT_NE(QSize(saved.width, saved.height), screen.size());
    EXPECT_EQ(saved.width, form().normalGeometry().width());
}
