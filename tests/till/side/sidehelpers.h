// What the tests of the till's side windows share: a stand-in for the SMS gateway and the cloud
// API that records what was sent and answers as the test says, and the text of a printed PDF.
#pragma once

#include "till/outbound/cloudcalls.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

namespace shop::test {

class RecordingCloudCalls final : public till::CloudCalls {
public:
    bool sms = true;
    bool online = true;
    QString smsStatus = QStringLiteral("发送成功");
    // Telephones whose SMS fails, with this status.
    QStringList failingTels;
    QString failStatus = QStringLiteral("发送返回状态码：7001,数据校验错误");
    QString answer = QStringLiteral("{\"success\":\"true\"}");

    bool smsOn() override { return sms; }
    QString sendMsg(const QString& mobile, const QString& msg) override {
        std::lock_guard lock(mutex_);
        sent_.emplace_back(mobile, msg);
        return failingTels.contains(mobile) ? failStatus : smsStatus;
    }
    bool checkOnline() override { return online; }
    QString HttpPost(const QString& path, const QByteArray& body) override {
        std::lock_guard lock(mutex_);
        posts_.emplace_back(path, body);
        return answer;
    }

    std::vector<std::pair<QString, QString>> sent() {
        std::lock_guard lock(mutex_);
        return sent_;
    }
    std::vector<std::pair<QString, QByteArray>> posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<QString, QString>> sent_;
    std::vector<std::pair<QString, QByteArray>> posts_;
};

// The text of a PDF, read back with pdftotext. The CJK fonts give some characters the code of
// the look-alike Kangxi radical; compatibility normalisation reads them as the characters printed.
inline QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace shop::test
