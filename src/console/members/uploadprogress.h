// The window an upload to the cloud runs under: "正在上报：" + rows + "/" + all and "取消" (taken
// between batches). The upload runs on a worker thread; the window closes itself when it ends.
#pragma once

#include "cloud/tableupload.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QPushButton;
class QThread;

namespace shop::console {

class CloudTransport;

// Posts through the console's cloud transport (the HTTP client; offline without cloud.ini).
cloud::UploadPost transportPost(CloudTransport& transport);

class UploadProgress : public QDialog {
    Q_OBJECT
public:
    UploadProgress(const QString& title, QString databasePath, cloud::TableUpload upload, cloud::UploadPost post,
                   QWidget* parent = nullptr);
    ~UploadProgress() override;

    const cloud::UploadOutcome& outcome() const { return outcome_; }

    QLabel* progressText = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Escape and the close button cancel, as "取消" does

private:
    QString databasePath_;
    cloud::TableUpload upload_;
    cloud::UploadPost post_;
    cloud::UploadOutcome outcome_{cloud::UploadOutcome::Kind::Cancelled};
    std::shared_ptr<std::atomic_bool> cancel_ = std::make_shared<std::atomic_bool>(false);
    QThread* worker_ = nullptr;
};

// The message that ends an upload: `success` when every batch went, otherwise `failure` + why
// + how far it got, or the cancel's text.
QString uploadOutcomeText(const cloud::UploadOutcome& outcome, const QString& success, const QString& failure);

// Runs `upload` under its progress window and shows how it ended.
void runUploadWithProgress(QWidget* parent, const QString& title, const QString& databasePath,
                           cloud::TableUpload upload, cloud::UploadPost post, const QString& success,
                           const QString& failure);

} // namespace shop::console
