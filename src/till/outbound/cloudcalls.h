// What the till's side windows send out of the shop: SMS through the gateway and posts to the
// cloud API. Every call but smsOn() may block for a network time-out: the windows make them off
// their own thread.
#pragma once

#include "cloud/cloudconfig.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace shop::till {

class CloudCalls {
public:
    virtual ~CloudCalls() = default;

    // SMS is on: the gateway session started with the till.
    virtual bool smsOn() = 0;
    // Sends `msg` to `mobile`; the gateway's status text, "发送成功" when the message went.
    virtual QString sendMsg(const QString& mobile, const QString& msg) = 0;
    // Whether the cloud answers now.
    virtual bool checkOnline() = 0;
    // Posts `body` (JSON text) to `path` of the cloud API ("/wx/msg/day"); the answer's body,
    // empty when the post failed.
    virtual QString HttpPost(const QString& path, const QByteArray& body) = 0;
};

// The till's own calls: SMS through the gateway session of the cloud link (`smsOn` tells whether
// it started), posts to the cloud API of `config`, online as the start-up's check found it.
std::shared_ptr<CloudCalls> tillCloudCalls(cloud::CloudConfig config, std::shared_ptr<const std::atomic<bool>> smsOn);

// The status text of an SMS that could not be sent because SMS is off.
QString smsOffText();

// Runs `work` on a thread of its own and then `done` with its result on `context`'s thread, unless
// `context` has gone by then. `work` must not touch widgets.
void runOffThread(QObject* context, std::function<QString()> work, std::function<void(const QString&)> done);

} // namespace shop::till
