/*
 * Implements the SMS rules that need no window: it checks and sorts the lines of the number box,
 * counts characters for the counters, turns a send's result code into its status text and builds
 * the log entry of a send. numberLines is the one splitter, and both numberCountText and
 * sortNumbers go through it, so the counter and the send see the same lines.
 */
#include "console/sms/smsrules.h"

#include <QSet>

namespace shop::console {

bool isValidMobile(const QString& line) {
    // Length and the leading '1' are checked first, which keeps line[1] in range. "13800138000"
    // passes; "12800138000" has 11 digits but fails on its second one.
    if (line.size() != 11 || line[0] != u'1')
        return false;
    for (const QChar c : line)
        if (c < u'0' || c > u'9')
            return false;
    return !QStringLiteral("01269").contains(line[1]);
}

QStringList numberLines(const QString& box) {
    // An empty box has no lines, not one empty line.
    if (box.isEmpty())
        return {};
    // Splitting on '\n' and then chopping one trailing '\r' reads both LF and CRLF text. Only the
    // last empty piece is dropped: "a\n\n" gives "a" and "", so the blank line still counts in
    // numberCountText.
    QStringList lines = box.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString numberCountText(const QString& box) {
    return QStringLiteral("共:%1个手机号").arg(numberLines(box).size());
}

int characterCount(const QString& text) {
    int n = 0;
    // A low surrogate is skipped only when a high surrogate comes right before it. "a😀" is three
    // UTF-16 units but two characters, and a lone surrogate counts as one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The second half of a pair is part of the character before it.
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++n;
    }
    return n;
}

QString remainingText(const QString& message) {
    // With 65 characters the text reads 还可以输入-5个字.
    return QStringLiteral("还可以输入%1个字").arg(kSmsMessageLength - characterCount(message));
}

SmsNumbers sortNumbers(const QString& box) {
    SmsNumbers out;
    QSet<QString> seen;
    for (const QString& line : numberLines(box)) {
        // Lines holding only whitespace are dropped from both lists.
        if (line.trimmed().isEmpty())
            continue;
        // Lines are not trimmed before the check, so " 13800138000" goes to invalid. Invalid lines
        // keep their duplicates; among valid numbers only the first of each is kept, in its place.
        if (!isValidMobile(line))
            out.invalid << line;
        else if (!seen.contains(line)) {
            seen.insert(line);
            out.valid << line;
        }
    }
    return out;
}

QString sendStatusText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("发送返回状态码：%1,发送成功").arg(code);
    case 7061:
        return QStringLiteral("发送返回状态码：%1,部分号码或全部号码群发被拒绝").arg(code);
    case 7001:
        return QStringLiteral("发送返回状态码：%1,数据校验错误").arg(code);
    case -2:
        return QStringLiteral("发送返回状态码：%1,号码为空或发送内容为空").arg(code);
    // Any other code, such as 7002, gives an empty status.
    default:
        return {};
    }
}

// Each number list becomes a single element joined by '\n', so an empty list leaves an empty line
// under its heading.
QStringList consoleSmsEntry(const QDateTime& time, const QString& account, const QString& message,
                            const QString& status, const QStringList& accepted, const QStringList& refused) {
    return {QStringLiteral("发送时间：") + time.toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss")),
            QStringLiteral("发送账号：") + account,
            QStringLiteral("发送内容：") + message,
            QStringLiteral("发送状态：") + status,
            QStringLiteral("发送成功号码："),
            accepted.join(u'\n'),
            QStringLiteral("发送失败号码："),
            refused.join(u'\n'),
            QString(36, u'-')};
}

} // namespace shop::console
