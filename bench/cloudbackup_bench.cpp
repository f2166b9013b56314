// Uploading a shop database to the object store: the fake store of the fake_cloud program (its
// own process, so that its memory is not ours) takes our client's multipart upload of dat.db and,
// as the yardstick, one plain libcurl PUT of the same bytes signed the same way. Reported: the
// throughput of both and their ratio, the peak memory our process grew by during the upload
// (against the part size), and the whole backup (credentials, the checked copy, the upload).
//   cloudbackup_bench --home SHOP --fake PATH/fake_cloud [--rounds N]
#include "cloud/cloudbackup.h"
#include "cloud/objectstore.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace shop;
using namespace shop::cloud;

namespace {

// The same fixed credentials sign the plain PUT and are handed to ObjectStore, so the fake store
// checks both uploads against one key id, secret and security token.
const StorageCredentials kCredentials{QStringLiteral("STS.test-key-id"), QStringLiteral("test-key-secret"),
                                      QStringLiteral("test-security-token")};
const QString kBucket = QStringLiteral("shop-backup");

// Peak resident memory in kB since the last reset.
long peakKb() {
    // Linux only: VmHWM is the peak resident set. A line such as "VmHWM:   123456 kB" loses its
    // six-character label, is trimmed and split on spaces, and its first field gives 123456. It
    // returns -1 when the file cannot be read or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
long residentKb() {
    // The same parsing as peakKb, but VmRSS is the resident set now, the baseline that the peak is
    // measured against.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
void resetPeak() {
    // Writing "5" to clear_refs sets the peak resident set back to the current one, so the next
    // VmHWM reflects only what follows.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// libcurl calls its read callback with size 1, so the item count that fread returns is a byte
// count. A return of 0 at end of file ends the request body.
size_t readFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<FILE*>(file));
}
// The store's reply body is dropped. Returning the full size tells libcurl that every byte was
// taken; anything less would abort the transfer with a write error.
size_t ignore(char*, size_t size, size_t count, void*) {
    return size * count;
}

// One PUT of the whole file, signed with the same signature, streamed from the file by libcurl.
bool plainPut(const QString& storage, const QString& path, const QString& key) {
    const QByteArray date = httpDate(QDateTime::currentDateTimeUtc());
    const QByteArray type = "application/octet-stream";
    const Headers oss = {{"x-oss-security-token", kCredentials.securityToken.toUtf8()}};
    // The string to sign has an empty content MD5 and is built from the same type, date and
    // security-token header that are sent below. Any difference between the signed and sent values
    // would fail the store's signature check.
    const QByteArray signature =
        storageSignature(kCredentials.accessKeySecret.toUtf8(),
                         stringToSign("PUT", {}, type, date, oss, canonicalResource(kBucket, key)));
    const QByteArray url = (storage + u'/' + kBucket + u'/' + key).toUtf8();
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return false;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    // An empty "Expect:" header stops libcurl from waiting for a 100-continue reply before it
    // sends the body.
    for (const QByteArray& h :
         {"Date: " + date, "Content-Type: " + type, "x-oss-security-token: " + kCredentials.securityToken.toUtf8(),
          "Authorization: OSS " + kCredentials.accessKeyId.toUtf8() + ':' + signature, QByteArray("Expect:")})
        headers = curl_slist_append(headers, h.constData());
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readFile);
    curl_easy_setopt(curl, CURLOPT_READDATA, file);
    // With the size known, libcurl sends a Content-Length header rather than a chunked body.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(QFileInfo(path).size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &ignore);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    std::fclose(file);
    // An HTTP error from the store still yields CURLE_OK, so the status must also be 200.
    return code == CURLE_OK && status == 200;
}

// For an even count this takes the upper middle: {4,1,3,2} sorts to {1,2,3,4} and gives 3. Rounds
// is at least 1, so the vector is never empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString home;
    QString fake;
    int rounds = 3;
    const QStringList args = app.arguments();
    // Arguments are read in name-value pairs. An unknown name is skipped together with its value,
    // and a final argument without a value is ignored.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--home")
            home = args[i + 1];
        else if (args[i] == u"--fake")
            fake = args[i + 1];
        else if (args[i] == u"--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }
    if (home.isEmpty() || fake.isEmpty()) {
        std::fprintf(stderr, "usage: cloudbackup_bench --home SHOP --fake PATH/fake_cloud [--rounds N]\n");
        return 2;
    }
    setAppPath(home);
    const QString database = AppPath() + QStringLiteral("dat.db");
    const double megabytes = double(QFileInfo(database).size()) / (1024.0 * 1024.0);

    // The fake services in a process of their own, their objects in a folder of their own.
    QTemporaryDir fakeHome;
    QTemporaryDir objects;
    QProcess services;
    services.start(fake,
                   {QStringLiteral("--home"), fakeHome.path(), QStringLiteral("--storage-folder"), objects.path()});
    // fake_cloud prints its endpoints on standard output. After the first output, a further wait
    // of up to 1 s lets both the "api " and "storage " lines arrive before they are parsed.
    if (!services.waitForReadyRead(10000)) {
        std::fprintf(stderr, "fake_cloud did not start\n");
        return 1;
    }
    services.waitForReadyRead(1000);
    CloudConfig config;
    for (const QByteArray& line : services.readAllStandardOutput().split('\n')) {
        if (line.startsWith("api "))
            config.apiBase = QString::fromUtf8(line.mid(4).trimmed());
        else if (line.startsWith("storage "))
            config.storageBase = QString::fromUtf8(line.mid(8).trimmed());
    }
    config.bucket = kBucket;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    std::vector<double> ours, plain, whole;
    long ourPeakKb = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        if (!plainPut(config.storageBase, database, QStringLiteral("plain.db"))) {
            std::fprintf(stderr, "the plain PUT failed\n");
            return 1;
        }
        // Throughput in MiB per second: for example, 200 MiB uploaded in 4 s gives 50.
        plain.push_back(megabytes / (double(timer.nsecsElapsed()) / 1e9));

        // The resident set is read before the peak is reset. The later peak minus this baseline is
        // the memory the upload added, and the report keeps the largest value across rounds.
        const long before = residentKb();
        resetPeak();
        timer.restart();
        // The store is built inside the timed span, so its setup and the bucket check in
        // validate() count toward our rate.
        ObjectStore store(config.storageBase, kCredentials, HttpLimits::forStorage(config));
        store.selectBucket(kBucket);
        if (!store.validate() || !store.uploadFile(database, QStringLiteral("ours.db"))) {
            std::fprintf(stderr, "our upload failed: %s\n", qPrintable(store.error()));
            return 1;
        }
        ours.push_back(megabytes / (double(timer.nsecsElapsed()) / 1e9));
        ourPeakKb = std::max(ourPeakKb, peakKb() - before);

        timer.restart();
        CloudBackup backup(database, AppPath(), config);
        const CloudBackup::Result result = backup.UploadDat(true);
        if (result != CloudBackup::Result::Done) {
            std::fprintf(stderr, "the backup failed: %s\n", qPrintable(backup.error()));
            return 1;
        }
        // Unlike the two rates, this entry is a duration in seconds, covering the whole backup.
        whole.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    services.terminate();
    services.waitForFinished(5000);

    const double ourRate = median(ours);
    const double plainRate = median(plain);
    std::printf("database             %.1f MB, %d rounds (medians)\n", megabytes, rounds);
    std::printf("plain libcurl PUT    %.1f MB/s\n", plainRate);
    // A ratio above 1 means our multipart upload beat the single plain PUT.
    std::printf("our multipart upload %.1f MB/s  (%.2fx the plain PUT)\n", ourRate, ourRate / plainRate);
    std::printf("peak memory growth   %.1f MB during our upload (part size %.1f MB)\n", double(ourPeakKb) / 1024.0,
                double(ObjectStore::kPartSize) / (1024.0 * 1024.0));
    std::printf("whole backup         %.2f s (credentials, checked copy, upload, copy removed)\n", median(whole));
    return 0;
}
