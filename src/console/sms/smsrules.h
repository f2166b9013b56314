// The rules of the SMS window that need no window: which lines are mobile numbers, how the
// counters count, the status texts of a send and the entry it leaves in the shop's SMS log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace shop::console {

// The most characters a message holds before the counter goes below zero.
inline constexpr int kSmsMessageLength = 60;

// A mainland mobile number: 11 ASCII digits, "1" first, the second not 0, 1, 2, 6 or 9.
bool isValidMobile(const QString& line);

// The lines of the number box; a last empty line (the box ending in a line break) is not one.
QStringList numberLines(const QString& box);
// "共:" + lines + "个手机号".
QString numberCountText(const QString& box);
// Characters as the reader sees them: Unicode code points ("😀" is one).
int characterCount(const QString& text);
// "还可以输入" + (60 − characters) + "个字"; negative past 60.
QString remainingText(const QString& message);

// What goes out of a number box: the valid numbers once each in box order, the invalid lines
// (blank ones skipped) in box order.
struct SmsNumbers {
    QStringList valid;
    QStringList invalid;
};
SmsNumbers sortNumbers(const QString& box);

// The status text of a send's result; empty for a code without a text.
QString sendStatusText(int code);

// The log entry of one send: time, account, message, status, the numbers taken and refused one
// a line, and the line of 36 '-'.
QStringList consoleSmsEntry(const QDateTime& time, const QString& account, const QString& message,
                            const QString& status, const QStringList& accepted, const QStringList& refused);

} // namespace shop::console
