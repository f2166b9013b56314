// The member and stock upload of a large shop to a cloud on loopback that takes every document:
// the console's upload (its own connection, one read transaction, 1,000 rows a document, each
// posted through the console's HTTP transport) against the file opened with its key and the same
// select stepped in raw SQLCipher calls, plus plain libcurl posting the same documents built
// beforehand. Also the upload's peak
// memory above what the program held before it.
//   tableupload_bench --home DIR [--runs N]
#include "console/goods/uploadgoods.h"
#include "console/members/uploadmembers.h"
#include "console/members/uploadprogress.h"
#include "console/shell/cloudcalls.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <curl/curl.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

size_t discard(char*, size_t size, size_t n, void*) {
    return size * n;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// Steps every row of `sql`, reading each column as text, as the upload reads them.
qint64 rawSelect(sqlite3* db, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    qint64 sum = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int i = 0; i < columns; ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            sum += sqlite3_column_bytes(stmt, i) + (text ? text[0] : 0);
        }
    sqlite3_finalize(stmt);
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = initAppPath(QCoreApplication::arguments().mid(1));
    int runs = 3;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    // The cloud: takes every document; keeps them only while asked to (for the baseline's bodies).
    httplib::Server server;
    std::mutex mutex;
    bool keep = false;
    std::vector<std::string> kept;
    server.Post(".*", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            if (keep)
                kept.push_back(req.body);
        }
        res.set_content(R"({"success":"true"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    {
        QFile ini(AppPath() + QStringLiteral("cloud.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write(QStringLiteral("[cloud]\napi=%1\nconnect_timeout=5\ntimeout=60\n").arg(base).toUtf8());
    }
    const QString dat = AppPath() + QStringLiteral("dat.db");
    const QByteArray key = db::databasePassword();
    CURL* curl = curl_easy_init();
    // The strictest plain client: no wait for "100 Continue", no Nagle delay.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);

    const struct {
        const char* name;
        cloud::TableUpload upload;
    } tables[] = {
        {"members", memberUpload(base, QStringLiteral("S01"))},
        {"goods", goodsUpload(base, QStringLiteral("S01"), Clock::now().date())},
    };
    for (const auto& table : tables) {
        const cloud::UploadPost post = transportPost(cloudTransport());
        const std::atomic_bool never{false};
        // Once untimed, keeping the documents for the baseline.
        {
            std::lock_guard lock(mutex);
            keep = true;
            kept.clear();
        }
        const cloud::UploadOutcome first = cloud::runTableUpload(dat, table.upload, post, never);
        {
            std::lock_guard lock(mutex);
            keep = false;
        }
        if (first.kind != cloud::UploadOutcome::Kind::Done) {
            std::fprintf(stderr, "%s: upload did not end well\n", table.name);
            return 1;
        }
        // The read and the documents alone, posted nowhere.
        QElapsedTimer build;
        build.start();
        cloud::runTableUpload(
            dat, table.upload,
            [](const QString&, const QByteArray&) { return QStringLiteral(R"({"success":"true"})"); }, never);
        const double buildMs = double(build.nsecsElapsed()) / 1e6;
        std::vector<double> ours, plain;
        long peakKb = 0;
        for (int run = 0; run < runs; ++run) {
            {
                std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
                const long before = statusKb("VmRSS:");
                QElapsedTimer t;
                t.start();
                const cloud::UploadOutcome outcome = cloud::runTableUpload(dat, table.upload, post, never);
                ours.push_back(double(t.nsecsElapsed()) / 1e6);
                peakKb = std::max(peakKb, statusKb("VmHWM:") - before);
                if (outcome.kind != cloud::UploadOutcome::Kind::Done || outcome.sent != first.all)
                    return 1;
            }
            {
                QElapsedTimer t;
                t.start();
                // The file opened with the shop's key, as the upload opens its own connection.
                sqlite3* bare = nullptr;
                sqlite3_open_v2(QFile::encodeName(dat).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
                sqlite3_key(bare, key.constData(), int(key.size()));
                if (rawSelect(bare, table.upload.select) < 0)
                    return 1;
                sqlite3_close(bare);
                const QByteArray url = table.upload.url.toUtf8();
                for (const std::string& body : kept) {
                    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
                    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
                    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
                    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
                    if (curl_easy_perform(curl) != CURLE_OK)
                        return 1;
                }
                plain.push_back(double(t.nsecsElapsed()) / 1e6);
            }
        }
        qint64 bytes = 0;
        for (const std::string& body : kept)
            bytes += qint64(body.size());
        const double a = median(ours), b = median(plain);
        std::printf("%s: %lld rows in %zu documents (%.1f MB), median of %d runs\n", table.name, first.all, kept.size(),
                    double(bytes) / 1e6, runs);
        std::printf("  upload (ours):                          %8.1f ms\n", a);
        std::printf("  raw SQLCipher select + plain libcurl:   %8.1f ms\n", b);
        std::printf("  of which reading and writing the documents: %.1f ms\n", buildMs);
        std::printf("  ratio: %.2f (goal 1.30); peak memory above the start: %.1f MB\n", a / b, peakKb / 1024.0);
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    server.stop();
    serving.join();
    return 0;
}
