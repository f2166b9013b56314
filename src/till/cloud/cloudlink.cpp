/*
 * Holds the cloud link's state for the till's whole run. The config is loaded once at construction
 * and SMS login state lives in a shared atomic flag. Two job queues and the backup worker are
 * created on first use. Each background job copies the CloudApi and points its limits at the stop
 * flag the queue passes in, so a stopping queue can cut a call short. The destructor ends the
 * backup, then the resend queue, then the job queue, before the SMS logout.
 */
#include "till/cloud/cloudlink.h"

#include "cloud/orderupload.h"
#include "cloud/sms.h"
#include "cloud/smslog.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"
#include "till/startup/tdm.h"

namespace shop::till {

// The config is read only here, so later changes to it are not seen by this link.
CloudLink::CloudLink(TDM& dm, QObject* parent) : QObject(parent), dm_(dm), config_(cloud::CloudConfig::load()) {}

CloudLink::~CloudLink() {
    // The queues and the backup end first (their work stops within the time-outs), then the session.
    backup_.reset();
    resend_.reset();
    jobs_.reset();
    // The flag is only set true by a successful SkInit in startSms, so logout follows only a real
    // login.
    if (*smsOn_)
        cloud::SkLogout();
}

bool CloudLink::online() const {
    return dm_.NetOnline();
}

bool CloudLink::startSms() {
    db::Query q(dm_.connection());
    q.setSql(QStringLiteral("select * from dx"));
    q.open();
    // No row in dx gives an empty user, and startSms returns false without touching the flag.
    const QString user = q.eof() ? QString() : q.value(QStringLiteral("user")).toString();
    const QString pass = q.eof() ? QString() : q.value(QStringLiteral("pass")).toString();
    q.close();
    if (user.isEmpty())
        return false;
    // The gateway list is passed as Latin-1 while user and password go as GB18030; SkInit
    // returning 0 counts as logged in.
    const QByteArray servers = config_.smsGateway.toLatin1();
    *smsOn_ = cloud::SkInit(servers.constData(), toGb18030(user).constData(), toGb18030(pass).constData(), 0, "", 0, "",
                            "") == 0;
    return *smsOn_;
}

QString CloudLink::sendSms(const QString& mobile, const QString& message) {
    return cloud::sendSms(mobile, message, cloud::smsLogPath());
}

void CloudLink::sendSmsLater(const QString& mobile, const QString& message) {
    // The log path is resolved on the calling thread when queued; a job still waiting when the
    // queue stops sends nothing.
    jobs().add([mobile, message, log = cloud::smsLogPath()](const std::atomic<bool>& stop) {
        if (!stop)
            cloud::sendSms(mobile, message, log);
    });
}

void CloudLink::postLater(const QString& path, const cloud::Fields& fields) {
    // The API is captured at queueing time; the inner copy gives this job its own stop pointer,
    // valid only while the job runs.
    jobs().add([api = api(), path, fields](const std::atomic<bool>& stop) {
        cloud::CloudApi call = api;
        call.limits().stop = &stop;
        call.post(path, fields);
    });
}

// Created on first use.
cloud::JobQueue& CloudLink::jobs() {
    if (!jobs_)
        jobs_ = std::make_unique<cloud::JobQueue>();
    return *jobs_;
}

cloud::JobQueue& CloudLink::resendQueue() {
    if (!resend_)
        resend_ = std::make_unique<cloud::JobQueue>();
    return *resend_;
}

void CloudLink::resendUnsent(const QString& shopId) {
    // Captures this for online() and the signal, which is why the destructor ends this queue
    // before the link is gone. Only the file path is taken, so the thread opens its own connection
    // instead of sharing dm_'s.
    resendQueue().add([this, api = api(), shopId, path = dm_.connection().path()](const std::atomic<bool>& stop) {
        if (stop || !online())
            return;
        cloud::CloudApi call = api;
        call.limits().stop = &stop;
        cloud::ResendResult result;
        try {
            // On a database error no signal is emitted.
            auto own = db::Connection::open(path, db::databasePassword());
            result = cloud::resendUnsentOrders(*own, call, shopId);
        } catch (const db::DbError&) {
            // The file is busy or gone: the next start tries again.
            return;
        }
        // Emitted on the queue's thread; auto connections made on the window's thread are
        // delivered there queued.
        emit resent(result.accepted, result.refused, result.unanswered);
    });
}

cloud::CloudBackupWorker& CloudLink::backup() {
    if (!backup_) {
        // The worker gets the database path, the program folder and a callback into this link's
        // online check.
        backup_ =
            std::make_unique<cloud::CloudBackupWorker>(dm_.connection().path(), AppPath(), [this] { return online(); });
        // Emitted on the backup's thread, handed to the window's.
        connect(
            backup_.get(), &cloud::CloudBackupWorker::finished, this,
            [this](int result, const QString&) { emit backupFinished(result); }, Qt::QueuedConnection);
    }
    return *backup_;
}

} // namespace shop::till
