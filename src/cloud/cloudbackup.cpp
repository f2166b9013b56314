/*
 * Runs one cloud backup and the background worker that repeats it. UploadDat reads the shop id and
 * branch over a read-only connection of its own, builds the object name, fetches credentials
 * through GetAuth, copies the database into the shop folder, reopens the copy to check it, and
 * uploads it. Every failure goes through fail, which reports Stopped once the shared stop flag is
 * set. CloudBackupWorker runs UploadDat on one thread of its own, with a mutex over running_,
 * again_ and finished_, so that a start during a run asks for one more round instead of a second
 * thread.
 */
#include "cloud/cloudbackup.h"

#include "cloud/cloudapi.h"
#include "db/databasecopy.h"
#include "db/textscramble.h"

#include <QFile>
#include <QRegularExpression>

#include <memory>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace shop::cloud {

namespace {

// Removes the local copy (and what SQLite may keep beside it) when the backup ends, however.
struct LocalCopy {
    QString path;
    ~LocalCopy() {
        // Removing a file that does not exist just returns false, so every suffix is tried without
        // checking first.
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        QFile::remove(db::DatabaseCopy::partialPath(path));
    }
};

// The copy opens with the shop's key and its goods and orders can be read.
bool copyOpens(const QString& path, QString* error) {
    try {
        // Opening with the shop's key and reading a row from each table makes a copy that cannot
        // be decrypted or read fail here, before anything is uploaded.
        auto copy = db::Connection::open(path, db::databasePassword());
        copy->scalar(QStringLiteral("Select * From MAIN.[goods] Limit 1"));
        copy->scalar(QStringLiteral("Select * From MAIN.[orderlist] Limit 1"));
        return true;
    } catch (const db::DbError& e) {
        *error = e.message();
        return false;
    }
}

} // namespace

bool fitForFileName(const QString& text) {
    // Anchored at both ends, so the whole text must match: "shop_01" fits, while ".hidden", "a/b"
    // and an empty text do not, since one first character is required.
    static const QRegularExpression fit(QStringLiteral("^[A-Za-z0-9_\\-][A-Za-z0-9_.\\-]{0,63}$"));
    return fit.match(text).hasMatch();
}

QString backupName(const QString& shopId, const QVariant& fendian) {
    if (shopId.isEmpty() || !fitForFileName(shopId))
        return {};
    // The branch stays "000" when fendian is null or only blanks.
    QString branch = QStringLiteral("000");
    const QString text = fendian.toString().trimmed();
    if (!fendian.isNull() && !text.isEmpty()) {
        bool whole = false;
        // Example: 7 gives "007", 1234 gives "1234", -5 gives "-005", and "7a" fails toLongLong,
        // so the name is empty.
        const qint64 n = text.toLongLong(&whole);
        if (!whole)
            return {};
        // The minus goes before the padding, so a negative branch still has three digits after it.
        branch = (n < 0 ? QStringLiteral("-") : QString()) + QString::number(qAbs(n)).rightJustified(3, u'0');
    }
    // Example: shop id "S1" with branch 7 gives "S1007.db".
    return shopId + branch + QStringLiteral(".db");
}

CloudBackup::CloudBackup(QString databasePath, QString folder, CloudConfig config, const std::atomic<bool>* stop)
    : databasePath_(std::move(databasePath)), folder_(std::move(folder)), config_(std::move(config)), stop_(stop) {}

CloudBackup::Result CloudBackup::fail(Result result, const QString& error) {
    error_ = error;
    // The error text is kept even when Stopped is reported. With a null stop_, the given result
    // always stands.
    return stop_ && stop_->load() ? Result::Stopped : result;
}

StorageCredentials CloudBackup::GetAuth(const QString& shopId) {
    CloudApi api(config_);
    // The stop flag is passed on, so a closing program ends the request instead of waiting out the
    // API time-outs.
    api.limits().stop = stop_;
    const CloudAnswer answer =
        api.post(QStringLiteral("/oss/sts/GetFederationToken"), {{QStringLiteral("shop_id"), shopId}});
    // Without a Credentials object, toObject gives an empty one and the three fields are read from
    // missing keys.
    const QJsonObject credentials = answer.object.value(QStringLiteral("Credentials")).toObject();
    return {valueText(credentials.value(QStringLiteral("AccessKeyId"))),
            valueText(credentials.value(QStringLiteral("AccessKeySecret"))),
            valueText(credentials.value(QStringLiteral("SecurityToken")))};
}

CloudBackup::Result CloudBackup::UploadDat(bool online) {
    // Cleared first so that error() only describes this call.
    error_.clear();
    if (!online)
        return Result::Offline;
    std::unique_ptr<db::Connection> own;
    QString shopId;
    QVariant fendian;
    try {
        // A connection of the backup's own: the till's stays open and serves the cashier.
        own = db::Connection::open(databasePath_, db::databasePassword());
        // query_only makes SQLite refuse any write through this connection.
        own->execScript(QStringLiteral("PRAGMA query_only=1"));
        db::Query info(*own);
        info.setSql(QStringLiteral("select * from shop_info"));
        info.open();
        shopId = info.value(QStringLiteral("shopid")).toString().trimmed();
        // The column is looked up first, so a shop_info without fendian leaves it null and the
        // branch becomes "000".
        if (info.columnIndex(QStringLiteral("fendian")) >= 0)
            fendian = info.value(QStringLiteral("fendian"));
    } catch (const db::DbError& e) {
        return fail(Result::CopyFailed, e.message());
    }
    const QString name = backupName(shopId, fendian);
    if (name.isEmpty())
        return fail(Result::NoShopId, QStringLiteral("shop id \"%1\", branch \"%2\"").arg(shopId, fendian.toString()));

    // Credentials come before the copy, so a shop the cloud will not serve never spends time
    // copying.
    const StorageCredentials credentials = GetAuth(shopId);
    if (!credentials.complete())
        return fail(Result::NoCredentials, QStringLiteral("no complete credentials"));

    // Declared before the copy so that, in reverse destruction order, the DatabaseCopy is gone
    // before LocalCopy removes the files on every return below.
    const LocalCopy local{folder_ + name};
    db::DatabaseCopy copy(*own, local.path);
    copy.setStopFlag(stop_);
    copy.setPagesPerStep(1024);
    copy.setPause([](const std::atomic<bool>&) { std::this_thread::yield(); });
    const db::DatabaseCopy::Result copied = copy.run();
    // The source connection closes once the copy is made, before the check and the upload.
    own.reset();
    if (copied != db::DatabaseCopy::Result::Done)
        return fail(Result::CopyFailed, copy.error());
    QString error;
    if (!copyOpens(local.path, &error))
        return fail(Result::CopyFailed, error);

    // Storage limits have no total time-out, only the stall time-out, since a whole database file
    // may take long to send.
    HttpLimits limits = HttpLimits::forStorage(config_);
    limits.stop = stop_;
    ObjectStore store(config_.storageBase, credentials, limits);
    store.selectBucket(config_.bucket);
    if (progress_)
        store.setProgress(progress_);
    // The upload is attempted only when validate succeeds; either failure reports through
    // store.error().
    if (!store.validate() || !store.uploadFile(local.path, name))
        return fail(Result::UploadFailed, store.error());
    return Result::Done;
}

CloudBackupWorker::CloudBackupWorker(QString databasePath, QString folder, std::function<bool()> online,
                                     QObject* parent)
    : QObject(parent), databasePath_(std::move(databasePath)), folder_(std::move(folder)), online_(std::move(online)) {}

CloudBackupWorker::~CloudBackupWorker() {
    // Set before the join, so the running backup sees it through the pointer its CloudBackup
    // holds.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void CloudBackupWorker::start() {
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            // Any number of starts during a run collapse into one extra round.
            again_ = true;
            return;
        }
        running_ = true;
    }
    // running_ was false, so the earlier thread has left loop's locked part; join waits for it,
    // since assigning to a joinable std::thread would call std::terminate.
    if (thread_.joinable())
        thread_.join(); // the last backup's thread has ended its loop
    thread_ = std::thread([this] { loop(); });
}

bool CloudBackupWorker::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int CloudBackupWorker::finishedCount() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void CloudBackupWorker::loop() {
    pthread_setname_np(pthread_self(), "cloud-backup");
    // The copy and the upload give way to the window.
    setpriority(PRIO_PROCESS, id_t(gettid()), 10);
    for (;;) {
        // The configuration is reloaded each round, so edits to cloud.ini apply to the next
        // backup.
        CloudBackup backup(databasePath_, folder_, CloudConfig::load(), &stop_);
        // Once stop_ is set, online_ is not asked and UploadDat returns Offline.
        const CloudBackup::Result result = backup.UploadDat(!stop_ && online_());
        // Emitted before the mutex is taken, so a direct slot calling isRunning or finishedCount
        // does not deadlock.
        emit finished(int(result), backup.error());
        std::lock_guard lock(mutex_);
        ++finished_;
        // A pending round is dropped when stopping; continue ends the lock_guard's scope, so the
        // mutex is free during the next backup.
        if (again_ && !stop_) {
            again_ = false;
            continue;
        }
        // Cleared under the lock that start() takes, so a later start launches a new thread.
        running_ = false;
        again_ = false;
        return;
    }
}

} // namespace shop::cloud
