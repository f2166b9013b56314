/*
 * Fills a receipt template with the values of one sale and returns the text to print. render works
 * through the template in a fixed order: first the item block, copied once per basket line by
 * renderItems, then the tagged values of the sale and the member, then the empty feed lines, and
 * the title last. Each value has its control characters removed and its '[' shielded while tags
 * are being replaced, and the shield comes off only in the finished text. load reads the shop's
 * template file or falls back to builtIn, and loadExtraText reads the text that fills the
 * extra-text tag.
 */
#include "till/receipt/receipttemplate.h"

#include "platform/printabletext.h"
#include "platform/textcodec.h"
#include "till/numtext.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace shop::till {

namespace {

// Values put into the text have their '[' swapped for a private character until the whole
// receipt is filled, so that an item or cashier name can never be read as a placeholder.
constexpr char16_t kShieldedBracket = u'\uE000';

QString shield(QString value) {
    value.replace(u'[', kShieldedBracket);
    return value;
}

// A value of the sale, the shop or a file as it enters the receipt: without control characters
// of its own (only the template's reach the printer), and shielded.
QString entered(const QString& value) {
    return shield(printableText(value));
}

// The extra text keeps the line breaks between its lines; each line is cleaned on its own.
QString enteredLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = entered(line);
    return lines.join(u'\n');
}

// Reverses shield once every tag has been replaced, so a '[' typed into a value appears again in
// the finished text.
QString unshield(QString text) {
    text.replace(kShieldedBracket, u'[');
    return text;
}

// Replaces every match of `pattern` by `value`, taken literally.
QString replaceAll(const QString& text, const QRegularExpression& pattern, const QString& value) {
    // Builds the result piece by piece rather than with QString::replace on the pattern, because
    // there the replacement can refer to captured groups; this way a value holding "\1" prints
    // exactly as typed.
    QString out;
    qsizetype from = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += value;
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString replaceAll(const QString& text, const QString& placeholder, const QString& value) {
    // The tag is escaped so that its brackets match themselves rather than forming a character
    // class.
    return replaceAll(text, QRegularExpression(QRegularExpression::escape(placeholder)), value);
}

// Blanks and line breaks at both ends; other white space (a full-width blank) stays.
QString trimBlanksAndBreaks(const QString& text) {
    // e.g. "\n  总计 \t\n" gives "总计".
    auto isCut = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isCut(text.at(begin)))
        ++begin;
    while (end > begin && isCut(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString wholePart(double value) {
    // Cuts toward zero, so 12.9 points print as "12" and -3.7 as "-3".
    return QString::number(qint64(std::trunc(value)));
}

QString centred(const QString& text, int columns) {
    // Only leading blanks are added and an odd remainder is dropped. A text wider than the columns
    // gets none. Example: a 5-character title in 32 columns gets (32 - 5) / 2 = 13 blanks.
    const int blanks = std::max(0, (columns - characterCount(text)) / 2);
    return QString(blanks, u' ') + text;
}

// The copies of the item block, still shielded.
QString renderItems(const QString& block, const std::vector<BasketLine>& lines) {
    // Matches the name tag together with the blanks after it, so the padded name can take the
    // place of both.
    static const QRegularExpression nameAndBlanks(QStringLiteral("\\[spmc\\][ \\t]*"));
    const qsizetype firstBreak = block.indexOf(u'\n');
    const qsizetype quantityAt = block.indexOf(QStringLiteral("spsl"));
    // The name gets a fixed column only when the quantity tag is on the same line as the name. In
    // the built-in template the name has a line of its own and goes in unpadded.
    const bool nameBesideQuantity = quantityAt >= 0 && (firstBreak < 0 || quantityAt < firstBreak);
    // The name column reaches from "[spmc]" to "[spsl]".
    int nameWidth = 0;
    if (nameBesideQuantity) {
        const qsizetype nameAt = block.indexOf(QStringLiteral("[spmc]"));
        const qsizetype quantityTag = block.indexOf(QStringLiteral("[spsl]"));
        // e.g. "[spmc]   [spsl]" gives a width of 9: six for the tag and three for the blanks. A
        // longer name is not cut; it pushes the rest of the line to the right.
        if (nameAt >= 0 && quantityTag > nameAt)
            nameWidth = characterCount(block.mid(nameAt, quantityTag - nameAt));
    }

    QString out;
    for (const BasketLine& line : lines) {
        QString copy = block;
        const QString name = entered(line.sub(Sub::Name));
        if (nameBesideQuantity) {
            const QRegularExpressionMatch m = nameAndBlanks.match(copy);
            if (m.hasMatch())
                copy.replace(m.capturedStart(), m.capturedLength(), padRight(name, nameWidth));
        } else {
            copy = replaceAll(copy, QStringLiteral("[spmc]"), name);
        }
        const QString amountText = line.sub(Sub::Amount).trimmed();
        // An amount that rounds to 0.00 marks a free item, which prints as "*赠" in the amount
        // column. An amount that is not a number prints as it stands.
        const bool free = isNumber(amountText) && money2(readNumber(amountText)) == QStringLiteral("0.00");
        // Quantity, unit price and amount are right-aligned in 3, 7 and 7 columns, so quantity "2"
        // becomes "  2". Longer values keep their length.
        copy = replaceAll(copy, QStringLiteral("[spsl]"), padLeft(entered(line.sub(Sub::Quantity)), 3));
        copy = replaceAll(copy, QStringLiteral("[spdj]"), padLeft(entered(line.sub(Sub::UnitPrice)), 7));
        copy = replaceAll(copy, QStringLiteral("[spje]"),
                          padLeft(free ? QStringLiteral("*赠") : entered(line.sub(Sub::Amount)), 7));
        out += copy;
    }
    // Each copy ends in the line break that render adds after the block. The trim removes the last
    // copy's break before the template's own text continues, and also removes any blanks in front
    // of the first copy.
    return trimBlanksAndBreaks(out);
}

} // namespace

int characterCount(const QString& text) {
    int count = 0;
    // Counts UTF-16 units but skips the second half of each surrogate pair, so a character outside
    // the basic plane counts once: "好😀" is three units and counts 2.
    for (QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

QString padRight(const QString& value, int width) {
    // Never cuts: a value as wide as `width` or wider comes back unchanged.
    const int missing = width - characterCount(value);
    return missing > 0 ? value + QString(missing, u' ') : value;
}

// Works like padRight, with the blanks put in front.
QString padLeft(const QString& value, int width) {
    const int missing = width - characterCount(value);
    return missing > 0 ? QString(missing, u' ') + value : value;
}

ReceiptTemplate::ReceiptTemplate(QString text) : text_(std::move(text)) {}

QString ReceiptTemplate::fileName() {
    return QStringLiteral("打印模板.txt");
}

// The template used when the shop folder has no readable template file.
QString ReceiptTemplate::builtIn() {
    const QString dashes(32, u'-');
    const QStringList lines = {
        QStringLiteral("          [小票标题]"),
        dashes,
        QStringLiteral("收银员:[syy]    单号:[dl]"),
        QStringLiteral("日期:[rq]       时间:[sj]"),
        dashes,
        QStringLiteral("商品名称     数量   单价    金额"),
        QStringLiteral("[spmc]") + QString(26, u' '),
        QStringLiteral("  "),
        QString(13, u' ') + QStringLiteral("[spsl]   [spdj]  [spje]"),
        dashes,
        QStringLiteral("应收:[ysje] 实收:[ssje]"),
        QStringLiteral("卡付:[kzf]"),
        QStringLiteral("现金:[xj]"),
        QStringLiteral("找零:[zl]"),
        QStringLiteral("销售:[xsy]"),
        QStringLiteral("会员:[hykh]会员类型:[lx]"),
        QStringLiteral("本次积分:[bcjf]可兑积分:[kdjf]"),
        QStringLiteral(" "),
        QStringLiteral("          [底部欢迎词]"),
        QStringLiteral("[附加文本]"),
    };
    return lines.join(u'\n');
}

ReceiptTemplate ReceiptTemplate::load(const QString& folder) {
    QString text;
    if (!readTextFile(QDir(folder).filePath(fileName()), text))
        return ReceiptTemplate(builtIn());
    // Windows line breaks become plain ones, so a template saved either way renders the same.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The line break that ends the file's last line is not an empty line of the receipt.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return ReceiptTemplate(text);
}

// Public entry to renderItems for a given block and lines. Unlike inside render, the shield comes
// off at once, since no other tags follow.
QString ReceiptTemplate::RenderItemLines(const QString& block, const std::vector<BasketLine>& lines) {
    return unshield(renderItems(block, lines));
}

QString ReceiptTemplate::render(const ReceiptValues& v, const ReceiptLayout& layout) const {
    QString text = text_;

    // Non-greedy and spanning lines: the block runs from the first [spmc] to the nearest [spje]
    // after it, whatever lines lie between. Only that first block is copied.
    static const QRegularExpression itemBlock(QStringLiteral("\\[spmc\\](.*?)\\[spje\\]"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch block = itemBlock.match(text);
    // The added line break ends each copy, so the copies for consecutive basket lines start on
    // lines of their own.
    if (block.hasMatch())
        text.replace(block.capturedStart(), block.capturedLength(), renderItems(block.captured(0) + u'\n', v.lines));

    // The cashier and date tags swallow the white space after them and are padded to a fixed width
    // instead. The next column then starts at a set place whatever the value's length: cashier "王"
    // becomes "王" followed by five blanks.
    static const QRegularExpression cashier(QStringLiteral("\\[syy\\]\\s*"));
    static const QRegularExpression date(QStringLiteral("\\[rq\\]\\s*"));
    text = replaceAll(text, cashier, padRight(entered(v.cashier), 6));
    text = replaceAll(text, QStringLiteral("[dl]"), entered(v.orderId));
    text = replaceAll(text, date, padRight(v.time.toString(QStringLiteral("yyyy-MM-dd")), 10));
    text = replaceAll(text, QStringLiteral("[sj]"), v.time.toString(QStringLiteral("HH:mm:ss")));
    text = replaceAll(text, QStringLiteral("[ysje]"), padRight(money2(v.totalMoney), 10));
    text = replaceAll(text, QStringLiteral("[ssje]"), padRight(money2(v.payable), 10));
    text = replaceAll(text, QStringLiteral("[kzf]"), padRight(money2(v.card), 10));
    text = replaceAll(text, QStringLiteral("[yl]"), padRight(money2(v.other), 10));
    text = replaceAll(text, QStringLiteral("[xj]"), padRight(money2(v.cashGiven), 10));
    text = replaceAll(text, QStringLiteral("[zl]"), padRight(money2(v.change), 10));
    text = replaceAll(text, QStringLiteral("[xsy]"), padRight(entered(v.salesName), 10));
    text = replaceAll(text, QStringLiteral("[hykh]"), padRight(entered(v.cardText), 8));
    text = replaceAll(text, QStringLiteral("[lx]"), padRight(entered(v.memberType), 8));
    text = replaceAll(text, QStringLiteral("[bcjf]"), padRight(wholePart(v.points), 5));
    // Usable points include the whole points of this sale: 120 held plus 15.8 earned gives 120 +
    // 15 = 135.
    text = replaceAll(text, QStringLiteral("[kdjf]"), padRight(shortNumber(v.memberPoints + std::trunc(v.points)), 7));
    // The balance less this sale's card payment, so a balance of 100 and a card payment of 30 give
    // 70.00.
    text = replaceAll(text, QStringLiteral("[kye]"), padRight(money2(v.balance - v.card), 5));
    text = replaceAll(text, QStringLiteral("[底部欢迎词]"), centred(entered(v.welcome), 32));
    text = replaceAll(text, QStringLiteral("[附加文本]"), enteredLines(v.extraText));

    // The layout's bianju adds that many empty lines at the end; a negative count adds none.
    text += QString(std::max(0, layout.bianju), u'\n');

    // The title tag swallows the white space before it, so the template's leading blanks give way
    // to the centring worked out here.
    static const QRegularExpression title(QStringLiteral("\\s*\\[小票标题\\]"));
    QString titleText;
    // With bigTitle the title is centred in 16 columns instead of 32 and sits on a line of its own
    // between printer control sequences. These are the template's own control characters, added
    // after every value was cleaned.
    if (layout.bigTitle) {
        const QChar fs(0x1C);
        titleText = QString(fs) + u'&' + u'\n' + fs + u'!' + QChar(0x0C) + u'\n' + centred(entered(v.title), 16) +
                    u'\n' + fs + u'!' + QChar(0x00);
    } else {
        titleText = centred(entered(v.title), 32);
    }
    text = replaceAll(text, title, titleText);
    return unshield(text);
}

QString loadExtraText(const QString& folder) {
    QString text;
    // A missing or empty file gives no extra text.
    if (!readTextFile(QDir(folder).filePath(QStringLiteral("小票自定义.txt")), text) || text.isEmpty())
        return {};
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // The file's final line break leaves an empty last piece, which is dropped; each kept line
    // then gets a break. So "a\nb\n" and "a\nb" both give "a\nb\n".
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString& line : lines)
        out += line + u'\n';
    return out;
}

} // namespace shop::till
