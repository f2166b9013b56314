/*
 * Keeps the shop's SMS log as a GB18030 text file beside the program and sends single messages
 * through the gateway session. Every change to the log takes a lock file named after the log path
 * plus ".lock" and then rewrites the file atomically. sendSms ties the two halves together: it
 * sends, turns the result code into a status text and prepends an entry.
 */
#include "cloud/smslog.h"

#include "cloud/sms.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"

#include <QFile>
#include <QLockFile>

namespace shop::cloud {

QString smsLogPath() {
    return AppPath() + QStringLiteral("dxinfo.txt");
}

namespace {

// The lock both programs take around a rewrite of the log.
bool lockLog(QLockFile& lock) {
    // A lock left by a program that died is taken over after this long.
    lock.setStaleLockTime(30000);
    // Waits at most ten seconds for the other program; on a time-out the caller writes nothing and
    // reports failure.
    return lock.tryLock(10000);
}

} // namespace

bool prependSmsLog(const QString& path, const QStringList& entry) {
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lockLog(lock))
        return false;
    QString old;
    // A log that exists but cannot be read stops the write, so its old entries are never replaced
    // by the new entry alone; a missing log starts empty.
    if (QFile::exists(path) && !readTextFile(path, old))
        return false;
    // The new entry's lines come first, each ended by a newline, followed by the old text
    // unchanged.
    const QString text = entry.join(u'\n') + u'\n' + old;
    return writeFileAtomically(path, toGb18030(text));
}

bool clearSmsLog(const QString& path) {
    QLockFile lock(path + QStringLiteral(".lock"));
    return lockLog(lock) && writeFileAtomically(path, QByteArray());
}

QStringList tillSmsEntry(const QDateTime& time, const QString& message, const QString& status, const QString& mobiles) {
    return {QStringLiteral("发送时间：") + time.toString(QStringLiteral("yyyy-MM-dd,HH:mm:ss")),
            QStringLiteral("发送内容：") + message,
            QStringLiteral("发送状态：") + status,
            QStringLiteral("发送成功号码："),
            mobiles,
            QString(36, u'-')};
}

QString smsStatusText(int code) {
    switch (code) {
    case 0:
        return QStringLiteral("发送成功");
    case 7061:
        return QStringLiteral("发送返回状态码：%1,部分号码或全部号码群发被拒绝").arg(code);
    case 7001:
        return QStringLiteral("发送返回状态码：%1,数据校验错误").arg(code);
    case -2:
        return QStringLiteral("发送返回状态码：%1,号码为空或发送内容为空").arg(code);
    default:
        return QStringLiteral("发送返回状态码：%1").arg(code);
    }
}

QString sendSms(const QString& mobiles, const QString& message, const QString& logPath) {
    const QByteArray numbers = toGb18030(mobiles);
    const QByteArray text = toGb18030(message);
    char accepted[100] = {};
    char refused[100] = {};
    int acceptedLength = sizeof accepted;
    int refusedLength = sizeof refused;
    // The numbers and the message are converted to GB18030 for the gateway. The logged entry keeps
    // the original texts and lists the numbers as given, not those the gateway accepted.
    const int code = SkMultiSend(101, "", "", numbers.constData(), text.constData(), accepted, refused, &acceptedLength,
                                 &refusedLength);
    const QString status = smsStatusText(code);
    // The entry is logged whatever the result, and a failure to write it does not change the
    // returned status.
    prependSmsLog(logPath, tillSmsEntry(Clock::now(), message, status, mobiles));
    return status;
}

} // namespace shop::cloud
