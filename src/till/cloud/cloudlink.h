// What the till's main window keeps of the cloud link for the whole run: the cloud's addresses,
// the SMS service, the queue of notices sent after sales, the resend of unsent orders, the cloud
// backup, a WeChat charge that was paid for a sale not yet recorded, and the member's QR picture
// for the receipt being printed.
#pragma once

#include "cloud/cloudapi.h"
#include "cloud/cloudbackup.h"
#include "cloud/jobqueue.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace shop::till {

class TDM;

class CloudLink : public QObject {
    Q_OBJECT
public:
    explicit CloudLink(TDM& dm, QObject* parent = nullptr);
    // Ends the SMS session when it is on; ends the background work within the time-outs.
    ~CloudLink() override;

    const cloud::CloudConfig& config() const { return config_; }
    // The cloud API with the configured time-outs.
    cloud::CloudApi api() const { return cloud::CloudApi(config_); }
    // The start-up's network check (waits for it when it has not ended yet).
    bool online() const;

    // ---- SMS ----
    // Reads the shop's SMS account ("select * from dx") and logs in when it has a user. True: on.
    bool startSms();
    bool smsOn() const { return *smsOn_; }
    // The same, for calls that may outlive the link (they run on threads of their own).
    std::shared_ptr<const std::atomic<bool>> smsState() const { return smsOn_; }
    // Sends one SMS now and logs it; the status text.
    QString sendSms(const QString& mobile, const QString& message);
    // The same in the background, after the jobs before it.
    void sendSmsLater(const QString& mobile, const QString& message);

    // ---- Notices ----
    // Posts `fields` to `path` in the background, after the jobs before it; the answer is not read.
    void postLater(const QString& path, const cloud::Fields& fields);
    cloud::JobQueue& jobs();

    // ---- Orders ----
    // Offers every unsent order again, on a thread and a connection of its own, when online.
    void resendUnsent(const QString& shopId);
    cloud::JobQueue& resendQueue();

    // ---- Cloud backup ----
    cloud::CloudBackupWorker& backup();

    // ---- The sale on screen ----
    // A WeChat charge paid for the sale on screen, kept until the sale is recorded, so that the
    // customer is not charged twice when the recording failed and the cashier settles again.
    struct PaidCharge {
        qint64 cents = 0;
        QString orderId;
    };
    std::optional<PaidCharge> paidCharge;
    // The member's QR picture for this sale's receipt; empty: the shop's own picture.
    QString receiptQr;
    // The QR picture of the last receipt printed, for printing it again.
    QString lastReceiptQr;

signals:
    // On the window's thread.
    void resent(int accepted, int refused, bool unanswered);
    void backupFinished(int result);

private:
    TDM& dm_;
    cloud::CloudConfig config_;
    std::shared_ptr<std::atomic<bool>> smsOn_ = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<cloud::JobQueue> jobs_;
    std::unique_ptr<cloud::JobQueue> resend_;
    std::unique_ptr<cloud::CloudBackupWorker> backup_;
};

} // namespace shop::till
