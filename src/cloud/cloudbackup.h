// The cloud backup of the shop database: short-lived upload credentials from the cloud API, a
// copy of the open file made through SQLite's backup interface on a connection of its own (the
// till's connection stays open), the copy checked by opening it with the shop's key, uploaded to
// the object storage under the shop's backup name, and deleted again.
#pragma once

#include "cloud/cloudconfig.h"
#include "cloud/objectstore.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace shop::cloud {

// A text that may stand as a file name in the shop folder: letters, digits, '-', '_' and '.', not
// beginning with '.', at most 64 characters.
bool fitForFileName(const QString& text);

// The backup's name and object key: the shop id, the branch number with at least three digits
// ("007", "1234"; "000" when there is none) and ".db". Empty when the shop id is empty or unfit
// for a file name, or the branch is not a whole number.
QString backupName(const QString& shopId, const QVariant& fendian);

class CloudBackup {
public:
    enum class Result {
        Done,
        Offline,
        NoShopId,      // no shop id, or one unfit for a file name
        NoCredentials, // the cloud gave no complete credentials
        CopyFailed,    // the copy could not be made or does not open
        UploadFailed,  // the storage refused the credentials or the upload
        Stopped,       // the program is closing
    };

    // `databasePath`: the shop file, opened anew on the calling thread with the shop's key;
    // `folder`: where the local copy is made (the shop folder).
    CloudBackup(QString databasePath, QString folder, CloudConfig config, const std::atomic<bool>* stop = nullptr);

    // The whole backup (on the calling thread). The local copy is gone afterwards, whatever happened.
    Result UploadDat(bool online);
    const QString& error() const { return error_; }

    // The credentials for `shopId`; incomplete when not obtained.
    StorageCredentials GetAuth(const QString& shopId);

    // Pieces a benchmark times on their own.
    void setProgress(std::function<void(qint64, qint64)> progress) { progress_ = std::move(progress); }

private:
    Result fail(Result result, const QString& error);

    QString databasePath_;
    QString folder_;
    CloudConfig config_;
    const std::atomic<bool>* stop_;
    QString error_;
    std::function<void(qint64, qint64)> progress_;
};

// Backups in the background, one at a time: a backup asked for while one runs follows it. When
// the worker goes (the program ends), the running backup stops within the time-outs and its local
// copy is removed.
class CloudBackupWorker : public QObject {
    Q_OBJECT
public:
    // `online` is asked on the backup's thread (it may wait for the start-up's network check).
    CloudBackupWorker(QString databasePath, QString folder, std::function<bool()> online, QObject* parent = nullptr);
    ~CloudBackupWorker() override;

    void start();
    bool isRunning() const;
    int finishedCount() const;

signals:
    // On the backup's thread: connect with a queued connection. `result` is a CloudBackup::Result.
    void finished(int result, const QString& error);

private:
    void loop();

    QString databasePath_;
    QString folder_;
    std::function<bool()> online_;
    mutable std::mutex mutex_;
    bool running_ = false;
    bool again_ = false;
    int finished_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace shop::cloud
