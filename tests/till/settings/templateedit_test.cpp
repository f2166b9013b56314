// The receipt template window: its default, the preview (the receipt the template prints for the
// sample sale) and saving, on the real till and in the plain functions.
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "settingswindow.h"
#include "till/receipt/receiptfile.h"
#include "till/receipt/receipttemplate.h"
#include "till/settings/mubanform.h"
#include "till/settings/templateedit.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace shop;
using namespace shop::till;

namespace {

// Preview inputs for a shop with this title and optional extra text, fixed at 2025-06-30 10:04:05.
// The receipt number therefore comes out as 50630100405: the year's last digit, then month, day,
// hour, minute and second.
PreviewContext sampleShop(const QString& title, const QString& extra = {}) {
    PreviewContext c;
    c.title = title;
    c.welcome = QStringLiteral("欢迎惠顾");
    c.cashier = QStringLiteral("小王");
    c.extraText = extra;
    c.now = QDateTime(QDate(2025, 6, 30), QTime(10, 4, 5));
    return c;
}

// Every line of `text` containing `part` anywhere, so a count of 2 means the part sits on two
// separate lines.
QStringList linesWith(const QString& text, const QString& part) {
    return text.split(u'\n').filter(part);
}

} // namespace

// Previews the editor's default with the sample sale. The title comes after 13 blanks, two goods
// follow, 25.00 is paid with 30.00 cash and 5.00 change, and the welcome is the last line.
TEST(TemplatePreview, TheDefaultShowsTwoGoodsLinesAndTheSampleSale) {
    const QString preview = previewReceipt(editorDefaultTemplate(), sampleShop(QStringLiteral("悦然生活馆")));
    const QStringList lines = preview.split(u'\n');
    EXPECT_EQ(lines.value(0), QString(13, u' ') + QStringLiteral("悦然生活馆"));
    EXPECT_EQ(linesWith(preview, QStringLiteral("商品示例")).size(), 2) << preview.toStdString();
    // Name lines, then quantity in 3, unit price and amount in 7, each copy as the template has it.
    EXPECT_EQ(linesWith(preview, QStringLiteral("   1     15.00    15.00")).size(), 1) << preview.toStdString();
    EXPECT_EQ(linesWith(preview, QStringLiteral("   1     10.00    10.00")).size(), 1) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("收银员:小王    单号:50630100405\n"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("日期:2025-06-30时间:10:04:05\n"))) << preview.toStdString();
    EXPECT_TRUE(preview.contains(QStringLiteral("应收:25.00      实收:25.00     \n")));
    EXPECT_TRUE(preview.contains(QStringLiteral("银联:0.00      \n")));
    // The cash amount is padded to ten columns, 30.00 and five blanks, and that padding is part of
    // the compared text.
    EXPECT_TRUE(preview.contains(QStringLiteral("现金:30.00     \n")));
    EXPECT_TRUE(preview.contains(QStringLiteral("找零:5.00      \n")));
    EXPECT_TRUE(preview.contains(QStringLiteral("会员:0001    会员类型:        \n")));
    EXPECT_TRUE(preview.contains(QStringLiteral("本次积分:25   可兑积分:350    \n")));
    // The welcome centred after the template's own ten blanks; no extra text, nothing after it.
    EXPECT_EQ(lines.last(), QString(10 + 14, u' ') + QStringLiteral("欢迎惠顾"));
}

// Checks previewReceipt on small templates. Each case names the rule it shows, and the expected
// text is compared whole, blanks included.
TEST(TemplatePreview, PlaceholdersTitlesAndTheExtraText) {
    const QString forty(40, u'店');
    struct Case {
        const char* name;
        QString templateText;
        PreviewContext context;
        QString expected;
    };
    const Case cases[] = {
        {"no [spje]: the goods placeholders stay", QStringLiteral("[spmc] [spsl] [spdj]\n[xj]"),
         sampleShop(QStringLiteral("店")), QStringLiteral("[spmc] [spsl] [spdj]\n30.00     ")},
        {"name and quantity on one line", QStringLiteral("[spmc] [spsl] [spdj] [spje]"),
         sampleShop(QStringLiteral("店")),
         QStringLiteral("商品示例     1   15.00   15.00\n商品示例2    1   10.00   10.00")},
        {"a title of 40 characters is not indented", QStringLiteral("   [小票标题]\n--"), sampleShop(forty),
         forty + QStringLiteral("\n--")},
        {"a title of 10 characters has 11 blanks", QStringLiteral("[小票标题]"),
         sampleShop(QStringLiteral("一二三四五六七八九十")),
         QString(11, u' ') + QStringLiteral("一二三四五六七八九十")},
        {"the extra text keeps its line breaks", QStringLiteral("[xj]\n[附加文本]"),
         sampleShop(QStringLiteral("店"), QStringLiteral("会员日每周三\n凭小票退换\n")),
         QStringLiteral("30.00     \n会员日每周三\n凭小票退换")},
        {"a placeholder inside a value is not filled", QStringLiteral("[syy]|[dl]"),
         [] {
             // The cashier's name looks like a placeholder. It stays literal, padded to six
             // columns, while the template's own [dl] becomes the receipt number, so filled-in
             // values are not filled again.
             PreviewContext c = sampleShop(QStringLiteral("店"));
             c.cashier = QStringLiteral("[dl]");
             return c;
         }(),
         QStringLiteral("[dl]  |50630100405")},
    };
    // The case name in the failure output tells which rule broke.
    for (const Case& c : cases)
        EXPECT_EQ(previewReceipt(c.templateText, c.context), c.expected) << c.name;
}

TEST(TemplatePreview, TheDefaultIsTheWindowsOwnTwentyOneLines) {
    const QStringList lines = editorDefaultTemplate().split(u'\n');
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[6], QStringLiteral("[spmc]") + QString(27, u' '));
    EXPECT_EQ(lines[7], QString(3, u' '));
    EXPECT_EQ(lines[8], QString(12, u' ') + QStringLiteral("[spsl]   [spdj]  [spje]"));
    EXPECT_EQ(lines[12], QStringLiteral("银联:[yl]"));
    // The receipt's own built-in template is another, of 20 lines.
    EXPECT_EQ(ReceiptTemplate::builtIn().split(u'\n').size(), 20);
}

namespace {

// Reaches the template window through the real till: the tool bar's settings window, then its
// print button, then its template button.
class TemplateWindow : public test::SettingsWindow {
protected:
    // The template file the till reads and saves, under its fixed name inside the shop folder.
    QString templateFile() const { return QDir(AppPath()).filePath(ReceiptTemplate::fileName()); }

    // "设置", "打印设置", "打印模板设置"; `drive` works the template window while it is up.
    void openEditor(const std::function<void(TmubanForm&)>& drive) {
        // This handler is queued from inside the settings window's drive, so it answers the next
        // modal to come up. It runs `drive`, closes the template window and returns its result.
        openSettings([&](TsettingForm& w) {
            till.seam.modals.push_back([&](QDialog& dialog) {
                auto* editor = dynamic_cast<TmubanForm*>(&dialog);
                EXPECT_NE(editor, nullptr) << dialog.windowTitle().toStdString();
                if (!editor)
                    return int(QDialog::Rejected);
                editor->show();
                QApplication::setActiveWindow(editor);
                EXPECT_TRUE(QTest::qWaitForWindowActive(editor));
                drive(*editor);
                editor->close();
                return editor->result();
            });
            // Space on the print button and then on the template button opens the template window.
            // The queued handler runs during that second press, so afterwards the queue must be
            // empty.
            press(w.printBtn, Qt::Key_Space);
            press(w.mubanBtn, Qt::Key_Space);
            EXPECT_TRUE(till.seam.modals.empty()) << "the template window did not open";
            // Cancel closes the settings window, so openSettings sees it gone and returns.
            press(w.cancelBtn, Qt::Key_Space);
        });
    }
    // Deletes the memo's line that holds `text`, with the keys a person would use.
    static void deleteLine(QPlainTextEdit* memo, const QString& text) {
        // The zero-based index of the line equal to `text`. If the line is missing, the test stops
        // instead of deleting the wrong line.
        const int line = int(memo->toPlainText().split(u'\n').indexOf(text));
        ASSERT_GE(line, 0) << text.toStdString();
        memo->setFocus();
        // Ctrl+Home goes to the very start, and one Down per line reaches the target. Home then
        // Shift+Down selects the whole line with its break, so Delete removes it without leaving
        // an empty line.
        QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < line; ++i)
            QTest::keyClick(memo, Qt::Key_Down);
        QTest::keyClick(memo, Qt::Key_Home);
        QTest::keyClick(memo, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(memo, Qt::Key_Delete);
    }
};

} // namespace

// The file is removed after the till starts, so the window falls back to editorDefaultTemplate.
// The preview fills the cashier from the till, which shows here as 收银员.
TEST_F(TemplateWindow, WithoutATemplateFileTheWindowStartsFromItsDefaultAndPreviewsTwoGoods) {
    startWith("");
    QFile::remove(templateFile());
    openEditor([&](TmubanForm& e) {
        EXPECT_EQ(e.windowTitle(), QStringLiteral("打印模板"));
        EXPECT_EQ(e.mubanMemo->toPlainText(), editorDefaultTemplate());
        EXPECT_TRUE(e.previewMemo->isReadOnly());
        EXPECT_EQ(e.noteLbl->text(), QStringLiteral("说明:不需要打印的项目可以删除，[]外的文字是固定打印文字，"
                                                    "可以根据需要更改为其他文字或其他语言。"));
        press(e.previewBtn, Qt::Key_Space);
        const QString preview = e.previewMemo->toPlainText();
        EXPECT_EQ(linesWith(preview, QStringLiteral("商品示例")).size(), 2) << preview.toStdString();
        EXPECT_TRUE(preview.contains(QStringLiteral("收银员:收银员"))) << preview.toStdString();
    });
    // Closing the window without saving writes no template file.
    EXPECT_FALSE(QFile::exists(templateFile())); // nothing saved, nothing written
}

// A template stored in GB18030 with a final line break opens as the same text, without that break.
TEST_F(TemplateWindow, AnOlderGb18030TemplateOpensAsText) {
    startWith("");
    const QString text = QStringLiteral("收银员:[syy]\n[spmc] [spsl] [spdj] [spje]\n找零:[zl]");
    ASSERT_TRUE(writeFileAtomically(templateFile(), toGb18030(text + u'\n')));
    openEditor([&](TmubanForm& e) { EXPECT_EQ(e.mubanMemo->toPlainText(), text); });
}

// Saving writes the memo's text in UTF-8 plus one line break and updates the till's template at
// once. The next receipt is printed from that template.
TEST_F(TemplateWindow, ALineDeletedAndSavedIsGoneFromTheNextReceipt) {
    startWith("");
    QString saved;
    openEditor([&](TmubanForm& e) {
        deleteLine(e.mubanMemo, QStringLiteral("销售:[xsy]"));
        saved = e.mubanMemo->toPlainText();
        EXPECT_FALSE(saved.contains(QStringLiteral("销售:")));
        press(e.saveBtn, Qt::Key_Space);
        EXPECT_EQ(till.seam.lastText(), QStringLiteral("打印模板已保存。"));
    });
    QFile file(templateFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved.toUtf8() + '\n');
    EXPECT_EQ(form().receiptTemplateText, saved);

    // The next sale's receipt.
    test::addGoods(db(), {.barcode = QStringLiteral("T25"), .name = QStringLiteral("测试商品"), .price = 25});
    // Scan, confirm, type 30 received, confirm, then PageDown on the focused widget: these keys
    // settle the 25.00 sale and write the receipt file.
    scan(QStringLiteral("T25"));
    QTest::keyClick(form().barcodeinputEdit, Qt::Key_Return);
    QTest::keyClicks(form().receivemoneyEdit, QStringLiteral("30"));
    QTest::keyClick(form().receivemoneyEdit, Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_PageDown);
    QStringList lines;
    ASSERT_TRUE(readReceiptLines(receiptFilePath(AppPath()), lines));
    const QString receipt = lines.join(u'\n');
    EXPECT_TRUE(receipt.contains(QStringLiteral("现金:30.00"))) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains(QStringLiteral("销售:"))) << receipt.toStdString();
}

// A directory standing at the template's path makes the save fail. One error message naming the
// failed write appears, the typed text stays in the memo, and the till keeps its earlier template.
TEST_F(TemplateWindow, AFailedSaveSaysSoAndKeepsTheMemoAndTheTillsTemplate) {
    startWith("");
    const QString before = form().receiptTemplateText;
    openEditor([&](TmubanForm& e) {
        // Something that is not a file stands where the template goes.
        ASSERT_TRUE(QFile::remove(templateFile()));
        ASSERT_TRUE(QDir().mkdir(templateFile()));
        deleteLine(e.mubanMemo, QStringLiteral("找零:[zl]"));
        const QString typed = e.mubanMemo->toPlainText();
        press(e.saveBtn, Qt::Key_Space);
        ASSERT_EQ(till.seam.messages.size(), 1);
        EXPECT_EQ(till.seam.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(till.seam.lastText().contains(QStringLiteral("无法写入"))) << till.seam.lastText().toStdString();
        EXPECT_EQ(e.mubanMemo->toPlainText(), typed);
    });
    EXPECT_EQ(form().receiptTemplateText, before);
}
