/*
 * Turns a day's figures into the texts the window shows, then builds the printout lines, the SMS
 * and the cloud report body from those texts rather than from the numbers. That way all three say
 * exactly what is on screen. Amounts are shown as "￥" plus money2, and the cloud body reads them
 * back through db::MoneyValue and writes them in short form. orderedJson builds JSON by hand to
 * keep member order, and answerSucceeded reads the cloud's reply.
 */
#include "till/summary/summarytexts.h"

#include "db/moneytext.h"
#include "platform/printabletext.h"
#include "platform/textcodec.h"
#include "till/basket/rounding.h"
#include "till/numtext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace shop::till {

namespace {

// A row of 32 hyphens, used as the separator lines of the printout.
const QString kDashes(32, u'-');

// An amount as the display shows it, read back and written in its shortest form.
QString shortAmount(const QString& shown) {
    // Parsing the shown text means the report carries the amount as displayed, not the unrounded
    // double.
    return shortNumber(db::MoneyValue(shown));
}

} // namespace

QString allCashiersText() {
    return QStringLiteral("所有收银员");
}

QString yuanText(double value) {
    return QStringLiteral("￥") + money2(value);
}

QString gridMoneyText(double value) {
    // The test is on the cent count, so any value whose cents come out as 0 leaves the cell blank
    // instead of showing a zero amount.
    return toCents(value) == 0 ? QString() : yuanText(value);
}

DayTexts dayTexts(const DayFigures& f, const QString& cashierText) {
    DayTexts t;
    t.day = f.day;
    t.cashierText = cashierText;
    // The count is empty when there are no orders. The pieces and the amounts are always
    // formatted, zero included.
    t.count = f.orders.empty() ? QString() : QString::number(f.orders.size());
    t.goodsCount = shortNumber(f.pieces);
    t.money = yuanText(f.money);
    t.cash = yuanText(f.cash);
    t.kafu = yuanText(f.kafu);
    t.yinlian = yuanText(f.yinlian);
    t.weixin = yuanText(f.weixin);
    t.zhifb = yuanText(f.zhifb);
    return t;
}

QStringList dayReportLines(const DayTexts& shown, const QTime& now) {
    // The first line is ESC followed by '@', which the header names as the printer's initialise
    // command. The weixin and zhifb texts are not printed.
    QStringList lines{QString(QChar(0x1B)) + u'@',
                      QStringLiteral("            日小结"),
                      kDashes,
                      QStringLiteral("打印日期:") + shown.day.toString(QStringLiteral("yyyy-MM-dd")),
                      QStringLiteral("打印时间:") + now.toString(QStringLiteral("hh:mm:ss")),
                      QStringLiteral("收银员:") + printableText(shown.cashierText),
                      kDashes,
                      QStringLiteral("本日销售单数：") + shown.count,
                      QStringLiteral("销售商品数量：") + shown.goodsCount,
                      QStringLiteral("  本日销售额：") + shown.money,
                      QStringLiteral("    收来现金：") + shown.cash,
                      QStringLiteral("    银联支付：") + shown.yinlian,
                      QStringLiteral("  充值卡支付：") + shown.kafu};
    // After the figures come two blank lines, the signature prompt, then five more blank lines.
    lines << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral("签字：");
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral(" ");
    return lines;
}

QString daySmsText(const DayTexts& shown, const QTime& now) {
    // The day and the time close the text inside one pair of parentheses: the day format opens it
    // and the time format closes it.
    return QStringLiteral("日统计通知:累计销售单数:") + shown.count + QStringLiteral(",卖出商品数量:") +
           shown.goodsCount + QStringLiteral("销售额:") + shown.money +
           shown.day.toString(QStringLiteral("(MM月dd日")) + now.toString(QStringLiteral("hh:mm)"));
}

QByteArray orderedJson(const QList<std::pair<QString, QString>>& members) {
    // QJsonObject sorts its keys: the text is put together here, each part escaped by Qt.
    auto quoted = [](const QString& text) {
        // Serialising a one-element array gives ["..."], and mid(1, size-2) drops the brackets,
        // leaving Qt's quoted, escaped string. For example, a"b becomes ["a\"b"] and then "a\"b".
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    QByteArray out("{");
    for (const auto& [key, value] : members) {
        // out holds only "{" until the first member is added, so a comma goes before every member
        // but the first. An empty list gives {}.
        if (out.size() > 1)
            out += ',';
        out += quoted(key) + ':' + quoted(value);
    }
    return out + '}';
}

QByteArray dayReportBody(const DayTexts& shown, const QString& shopId, const QString& shopName, const QString& seller,
                         int returns) {
    // Every value is a string. number is empty when the day had no orders, since count is blank
    // then.
    return orderedJson({{QStringLiteral("shopid"), shopId},
                        {QStringLiteral("shopname"), shopName},
                        {QStringLiteral("sale"), shortAmount(shown.money)},
                        {QStringLiteral("number"), shown.count.trimmed()},
                        {QStringLiteral("amount"), shown.goodsCount.trimmed()},
                        {QStringLiteral("cash"), shortAmount(shown.cash)},
                        {QStringLiteral("bank"), shortAmount(shown.yinlian)},
                        {QStringLiteral("card"), shortAmount(shown.kafu)},
                        {QStringLiteral("seller"), seller},
                        {QStringLiteral("back"), QString::number(returns)}});
}

bool answerSucceeded(const QString& body) {
    // Any text that is not a JSON object fails, including the empty answer sent back when the till
    // is offline.
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (!document.isObject())
        return false;
    const QJsonValue success = document.object().value(QStringLiteral("success"));
    // Accepts a boolean true or the string "true". QJsonValue::toString gives an empty string for
    // other types or a missing key, so those count as failure.
    return success.isBool() ? success.toBool() : success.toString() == u"true";
}

} // namespace shop::till
