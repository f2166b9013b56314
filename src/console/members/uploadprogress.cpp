/*
 * Runs a table upload on a worker thread behind a small modal window that shows sent/all and
 * offers cancel. The window starts the thread the first time it is shown, and closes itself with
 * Accepted or Rejected once the thread finishes, keeping the outcome for the caller. Cancelling
 * only sets a shared atomic flag handed to runTableUpload; the destructor also sets it and then
 * waits for the thread. runUploadWithProgress ties these together and shows uploadOutcomeText as a
 * notice or an error.
 */
#include "console/members/uploadprogress.h"

#include "console/shell/cloudcalls.h"
#include "db/messages.h"
#include "platform/uiseam.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

namespace shop::console {

cloud::UploadPost transportPost(CloudTransport& transport) {
    // The transport is captured by reference, so it must outlive every use of the returned post;
    // the body bytes are read as UTF-8.
    return [&transport](const QString& url, const QByteArray& body) {
        return transport.HttpPost(url, QString::fromUtf8(body));
    };
}

UploadProgress::UploadProgress(const QString& title, QString databasePath, cloud::TableUpload upload,
                               cloud::UploadPost post, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      databasePath_(std::move(databasePath)), upload_(std::move(upload)), post_(std::move(post)) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    progressText = new QLabel(QStringLiteral("正在上报：0/0"), this);
    progressText->setMinimumWidth(260);
    layout->addWidget(progressText);
    cancelBtn = new QPushButton(QStringLiteral("取消"), this);
    cancelBtn->setAutoDefault(false);
    layout->addWidget(cancelBtn, 0, Qt::AlignRight);
    // The button goes to the overridden reject, which does not close the window.
    connect(cancelBtn, &QPushButton::clicked, this, &UploadProgress::reject);
}

UploadProgress::~UploadProgress() {
    // The flag lets a still-running upload stop at its next check instead of running to the end.
    // Waiting keeps this, databasePath_, upload_ and post_ alive for the thread's lambda.
    cancel_->store(true);
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void UploadProgress::reject() {
    // QDialog::reject is not called, so the window stays open until the worker ends and the
    // finished handler closes it; the disabled button shows that the cancel was taken.
    cancel_->store(true);
    cancelBtn->setEnabled(false);
}

void UploadProgress::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A later show, for example after a hide, must not start a second upload.
    if (worker_)
        return;
    // The label may be gone before a queued progress update runs; the QPointer turns into null
    // then, and the check below skips it.
    QPointer<QLabel> label = progressText;
    // The thread writes the outcome before finished is emitted, and the handler reads it
    // afterwards, so each side owns it in turn.
    auto outcome = std::make_shared<cloud::UploadOutcome>();
    worker_ = QThread::create([this, label, outcome, cancel = cancel_] {
        *outcome = cloud::runTableUpload(databasePath_, upload_, post_, *cancel, [label](qint64 sent, qint64 all) {
            // The progress callback runs on the worker; queuing with the label as context moves
            // setText onto the label's thread.
            QMetaObject::invokeMethod(
                label,
                [label, sent, all] {
                    if (label)
                        label->setText(QStringLiteral("正在上报：%1/%2").arg(sent).arg(all));
                },
                Qt::QueuedConnection);
        });
    });
    // Runs in the window's thread after the worker has ended. Done gives Accepted and every other
    // kind gives Rejected, which ends the modal run.
    connect(worker_, &QThread::finished, this, [this, outcome] {
        outcome_ = *outcome;
        done(outcome_.kind == cloud::UploadOutcome::Kind::Done ? Accepted : Rejected);
    });
    worker_->start();
}

QString uploadOutcomeText(const cloud::UploadOutcome& outcome, const QString& success, const QString& failure) {
    using Kind = cloud::UploadOutcome::Kind;
    // Example: sent 120, all 300 gives "，已上报120条，共300条。".
    const QString counts = QStringLiteral("，已上报%1条，共%2条。").arg(outcome.sent).arg(outcome.all);
    switch (outcome.kind) {
    case Kind::Done:
        return success;
    case Kind::NoConnection:
        return failure + QStringLiteral("无法连接云端") + counts;
    case Kind::Refused:
        return failure + QStringLiteral("云端未接受") + counts;
    case Kind::Cancelled:
        // A cancel uses its own text and ignores `failure`.
        return QStringLiteral("已取消上报，已上报%1条，共%2条。").arg(outcome.sent).arg(outcome.all);
    case Kind::ReadFailed:
        // A read failure reports the error text without counts.
        return failure + outcome.error;
    }
    // Reached only for a kind outside the listed cases.
    return {};
}

void runUploadWithProgress(QWidget* parent, const QString& title, const QString& databasePath,
                           cloud::TableUpload upload, cloud::UploadPost post, const QString& success,
                           const QString& failure) {
    // The window lives on the stack; its destructor waits for the thread after the outcome has
    // been read.
    UploadProgress window(title, databasePath, std::move(upload), std::move(post), parent);
    ui::execModal(window);
    const QString text = uploadOutcomeText(window.outcome(), success, failure);
    // Done and Cancelled are shown as notices; NoConnection, Refused and ReadFailed are shown as
    // errors.
    switch (window.outcome().kind) {
    case cloud::UploadOutcome::Kind::Done:
    case cloud::UploadOutcome::Kind::Cancelled:
        ShowNotice(text, parent);
        break;
    default:
        ShowError(text, parent);
    }
}

} // namespace shop::console
