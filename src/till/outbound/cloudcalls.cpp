/*
 * Gives the till its own CloudCalls, plus a helper that runs blocking work off the GUI thread.
 * TillCloudCalls holds the cloud config and a shared flag saying whether SMS is on. It checks that
 * flag before every SMS and sends posts to the config's API base. runOffThread starts a one-shot
 * thread and hands its result to a callback on the context's thread.
 */
#include "till/outbound/cloudcalls.h"

#include "cloud/http.h"
#include "cloud/smslog.h"
#include "till/startup/tdm.h"

#include <QObject>
#include <QThread>

namespace shop::till {

namespace {

class TillCloudCalls final : public CloudCalls {
public:
    TillCloudCalls(cloud::CloudConfig config, std::shared_ptr<const std::atomic<bool>> smsOn)
        : config_(std::move(config)), smsOn_(std::move(smsOn)) {}

    // A missing flag counts as off. The atomic is read on every call, so a later change by its
    // owner is seen.
    bool smsOn() override { return smsOn_ && *smsOn_; }

    // Sent and logged in dxinfo.txt like every other SMS of the till.
    QString sendMsg(const QString& mobile, const QString& msg) override {
        if (!smsOn())
            return smsOffText();
        return cloud::sendSms(mobile, msg, cloud::smsLogPath());
    }

    bool checkOnline() override { return TDM::CheckOnline(); }

    QString HttpPost(const QString& path, const QByteArray& body) override {
        // With no API base configured, nothing is sent and the answer is empty, the same as a
        // failed post.
        if (config_.apiBase.isEmpty())
            return {};
        return cloud::HttpPost(config_.apiBase + path, QString::fromUtf8(body));
    }

private:
    cloud::CloudConfig config_;
    std::shared_ptr<const std::atomic<bool>> smsOn_;
};

} // namespace

std::shared_ptr<CloudCalls> tillCloudCalls(cloud::CloudConfig config, std::shared_ptr<const std::atomic<bool>> smsOn) {
    return std::make_shared<TillCloudCalls>(std::move(config), std::move(smsOn));
}

QString smsOffText() {
    return QStringLiteral("请先登录，然后再发短信");
}

void runOffThread(QObject* context, std::function<QString()> work, std::function<void(const QString&)> done) {
    // The result is shared by both lambdas: the worker writes it before finished is emitted, and
    // the slot reads it afterwards.
    auto result = std::make_shared<QString>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] { done(*result); });
    // The thread object deletes itself once it has finished, so no caller keeps it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace shop::till
