#include "till/outbound/cloudcalls.h"

#include "till/startup/tdm.h"

#include <QObject>
#include <QThread>

namespace shop::till {

namespace {

class TillCloudCalls final : public CloudCalls {
public:
    // Call point of the SMS gateway client: on once its session has started.
    bool smsOn() override { return false; }

    // Call point of the SMS gateway client's send.
    QString sendMsg(const QString&, const QString&) override { return smsOffText(); }

    bool checkOnline() override { return TDM::CheckOnline(); }

    // Call point of the cloud API client's post.
    QString HttpPost(const QString&, const QByteArray&) override { return {}; }
};

} // namespace

std::shared_ptr<CloudCalls> tillCloudCalls() {
    return std::make_shared<TillCloudCalls>();
}

QString smsOffText() {
    return QStringLiteral("请先登录，然后再发短信");
}

void runOffThread(QObject* context, std::function<QString()> work, std::function<void(const QString&)> done) {
    auto result = std::make_shared<QString>();
    QThread* thread = QThread::create([work = std::move(work), result] { *result = work(); });
    QObject::connect(thread, &QThread::finished, context, [result, done = std::move(done)] { done(*result); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

} // namespace shop::till
