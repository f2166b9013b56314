/*
 * Supplies the receipt template the settings window edits, renders a preview of it against a fixed
 * sample sale, and saves the edited text. templateForEditing falls back to editorDefaultTemplate
 * when the folder has no template file. previewReceipt fills ReceiptValues from the context plus
 * fixed amounts and two lines built by sampleLine, then renders them through ReceiptTemplate as a
 * receipt would be. saveReceiptTemplate normalises line breaks and writes the file atomically.
 */
#include "till/settings/templateedit.h"

#include "platform/textcodec.h"
#include "till/numtext.h"
#include "till/receipt/receipttemplate.h"
#include "till/settle/orderrecorder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace shop::till {

namespace {

// Each sample line sells one unit, so the unit price and the amount hold the same money2 text of
// `price`.
BasketLine sampleLine(const QString& name, double price) {
    BasketLine line;
    line.set(Sub::Name, name);
    line.set(Sub::UnitPrice, money2(price));
    line.set(Sub::Quantity, QStringLiteral("1"));
    line.set(Sub::Amount, money2(price));
    line.set(Sub::Discount, QStringLiteral("100"));
    return line;
}

} // namespace

QString editorDefaultTemplate() {
    const QString dashes(32, u'-');
    const QStringList lines = {
        QString(10, u' ') + QStringLiteral("[小票标题]"),
        dashes,
        QStringLiteral("收银员:[syy]    单号:[dl]"),
        QStringLiteral("日期:[rq]       时间:[sj]"),
        dashes,
        QStringLiteral("商品名称     数量   单价    金额"),
        QStringLiteral("[spmc]") + QString(27, u' '),
        QString(3, u' '),
        QString(12, u' ') + QStringLiteral("[spsl]   [spdj]  [spje]"),
        dashes,
        QStringLiteral("应收:[ysje] 实收:[ssje]"),
        QStringLiteral("卡付:[kzf]"),
        QStringLiteral("银联:[yl]"),
        QStringLiteral("现金:[xj]"),
        QStringLiteral("找零:[zl]"),
        QStringLiteral("销售:[xsy]"),
        QStringLiteral("会员:[hykh]会员类型:[lx]"),
        QStringLiteral("本次积分:[bcjf]可兑积分:[kdjf]"),
        QStringLiteral(" "),
        QString(10, u' ') + QStringLiteral("[底部欢迎词]"),
        QStringLiteral("[附加文本]"),
    };
    return lines.join(u'\n');
}

QString templateForEditing(const QString& folder) {
    if (!QFileInfo::exists(QDir(folder).filePath(ReceiptTemplate::fileName())))
        return editorDefaultTemplate();
    return ReceiptTemplate::load(folder).text();
}

QString previewReceipt(const QString& templateText, const PreviewContext& context) {
    ReceiptValues v;
    v.title = context.title;
    v.welcome = context.welcome;
    v.cashier = context.cashier;
    // The sample lines add up to 15 + 10 = 25, which is the total and the payable; 30 in cash
    // leaves 5 in change.
    v.orderId = OrderRecorder::orderNumberAt(context.now);
    v.time = context.now;
    v.totalMoney = 25;
    v.payable = 25;
    v.cashGiven = 30;
    v.change = 5;
    v.cardText = QStringLiteral("0001");
    v.points = 25;
    v.memberPoints = 325; // 350 to redeem once the sale's 25 are added
    v.extraText = context.extraText;
    v.lines = {sampleLine(QStringLiteral("商品示例"), 15), sampleLine(QStringLiteral("商品示例2"), 10)};
    QString text = ReceiptTemplate(templateText).render(v, ReceiptLayout{false, 0});
    // The extra text ends in a line break of its own; the preview ends with the last line.
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

bool saveReceiptTemplate(const QString& folder, const QString& templateText) {
    QString text = templateText;
    // Line breaks from the edit field become single "\n" before the one final break is added, so
    // "a\r\nb" is saved as "a\nb\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text += u'\n'; // the file's last line ends like every other
    return writeFileAtomically(QDir(folder).filePath(ReceiptTemplate::fileName()), text.toUtf8());
}

} // namespace shop::till
