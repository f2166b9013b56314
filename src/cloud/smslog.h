// Sending one SMS through the gateway session (cloud/sms.h) and the shop's SMS log "dxinfo.txt":
// a GB18030 text, newest entry first, which the till and the console both write. The log is
// rewritten beside itself and renamed into place, under a lock file that both programs take, so
// that two entries written at once are both kept and a crash never leaves half a log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace shop::cloud {

// AppPath() + "dxinfo.txt".
QString smsLogPath();

// Puts `entry` (its lines, the last being the line of 36 '-') in front of the log at `path`.
// False when the log could not be written (it is then as it was).
bool prependSmsLog(const QString& path, const QStringList& entry);
// Empties the log at `path` the same way (under the lock, renamed into place).
bool clearSmsLog(const QString& path);

// The till's entry: "发送时间：" + time "yyyy-MM-dd,HH:mm:ss", "发送内容：" + message,
// "发送状态：" + status, "发送成功号码：", the numbers as given, 36 '-'.
QStringList tillSmsEntry(const QDateTime& time, const QString& message, const QString& status, const QString& mobiles);

// The till's status text of a send's result: "发送成功", or "发送返回状态码：<code>…".
QString smsStatusText(int code);

// Sends `message` to `mobiles` in the open gateway session and logs it at `logPath` with the
// program's clock; the status text. The session must be open (the caller checks).
QString sendSms(const QString& mobiles, const QString& message, const QString& logPath);

} // namespace shop::cloud
