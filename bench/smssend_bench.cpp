// A send of 10,000 numbers to the fake SMS gateway on loopback: the console's journalled send
// (the journal's head written and renamed, each batch's start synced before it goes out, its
// answer appended and synced, the key and batch number in every request) against plain libcurl
// posting the same 100 batch bodies on one kept connection with one fdatasync each.
//   smssend_bench --home DIR [--runs N] [--numbers N]
#include "cloud/sms.h"
#include "console/sms/smsbatch.h"
#include "console/sms/smsjournal.h"
#include "fakes/fakesmsgateway.h"
#include "platform/shopfolder.h"
#include "platform/textcodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

// libcurl write callback that drops the gateway's answer; returning every byte it was handed tells
// libcurl the data was taken, while a smaller count would end the transfer with a write error.
size_t discard(char*, size_t size, size_t n, void*) {
    return size * n;
}

// Takes the vector by value so sorting leaves the caller's list alone; for an even count it picks
// the upper of the two middle values, e.g. four runs give index 2.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The form body of one batch as the client writes it.
QByteArray batchBody(const QByteArray& session, const QString& key, int batch, const QStringList& numbers,
                     const QString& message) {
    // Every value is percent-encoded, and the numbers (joined by CRLF) and the message go through
    // GB18030 first, matching the charset named in the request header below.
    return "session=" + session.toPercentEncoding() + "&kind=101&key=" + key.toUtf8().toPercentEncoding() +
           "&batch=" + QByteArray::number(batch) +
           "&mobiles=" + toGb18030(numbers.join(QStringLiteral("\r\n"))).toPercentEncoding() +
           "&content=" + toGb18030(message).toPercentEncoding();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The list returned by initAppPath is what --runs and --numbers are searched in; a flag needs
    // a following value, and zero, negative or non-numeric values fall back to 1.
    QStringList args = initAppPath(QCoreApplication::arguments().mid(1));
    int runs = 5;
    int count = 10000;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());
    if (const qsizetype i = args.indexOf(QStringLiteral("--numbers")); i >= 0 && i + 1 < args.size())
        count = std::max(1, args[i + 1].toInt());

    fake::FakeSmsGateway gateway;
    gateway.addAccount(QStringLiteral("shop01"), QStringLiteral("pw"), 1000000000);
    {
        // The scope closes and flushes the file before SkInit runs.
        QFile ini(AppPath() + QStringLiteral("cloud.ini"));
        if (!ini.open(QIODevice::WriteOnly))
            return 1;
        ini.write(QStringLiteral("[cloud]\nsms=%1\nconnect_timeout=5\ntimeout=30\n").arg(gateway.address()).toUtf8());
    }
    if (cloud::SkInit(gateway.address().toLatin1().constData(), "shop01", "pw", 0, "", 0, "", "") != 0) {
        std::fprintf(stderr, "no login at the fake gateway\n");
        return 1;
    }
    QStringList numbers;
    // Consecutive, distinct numbers: with --numbers 3 they are 13800000000, 13800000001 and
    // 13800000002.
    for (int i = 0; i < count; ++i)
        numbers << QString::number(13800000000LL + i);
    const QString message = QStringLiteral("本周末全场八折，会员再享九五折。");

    std::vector<double> ours, plain, syncs;
    // A flag that stays false for the whole run, handed to continueSmsSend.
    const std::atomic_bool never{false};
    // One easy handle is reused for every batch of every run, so libcurl can keep the connection
    // open between requests.
    CURL* curl = curl_easy_init();
    // The strictest plain client: no wait for "100 Continue", no Nagle delay.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded; charset=GB18030");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TCP_NODELAY, 1L);
    const QByteArray url = QStringLiteral("http://%1/sk/send").arg(gateway.address()).toUtf8();
    for (int run = 0; run < runs; ++run) {
        {
            QElapsedTimer t;
            t.start();
            // The timing covers building the send and its journal as well as the send itself.
            SmsSend send = newSmsSend(QStringLiteral("shop01"), message, numbers, {});
            SmsJournal journal(smsJournalPath());
            journal.begin(send);
            const SmsBatchResult r = continueSmsSend(send, journal, false, never);
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            // A send the gateway only partly took aborts the benchmark instead of reporting its
            // time.
            if (r.accepted.size() != count) {
                std::fprintf(stderr, "the gateway took %lld of %d\n", qint64(r.accepted.size()), count);
                return 1;
            }
            journal.remove();
        }
        {
            // The same bodies, built beforehand; a journal line and one fdatasync per batch.
            const QString key = QStringLiteral("plain-%1").arg(run);
            std::vector<QByteArray> bodies;
            // Batch count is the ceiling of count over kSmsBatchSize; with a batch size of 100,
            // 10,000 numbers make batches 1 to 100, and mid gives a short last batch when count is
            // not a multiple.
            for (int b = 0; b * kSmsBatchSize < count; ++b)
                bodies.push_back(batchBody("s1", key, b + 1, numbers.mid(b * kSmsBatchSize, kSmsBatchSize), message));
            const QByteArray path = QFile::encodeName(AppPath() + QStringLiteral("plain.journal"));
            QElapsedTimer t;
            t.start();
            // O_TRUNC empties a journal left by an earlier run; O_APPEND makes each line land at
            // the end.
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
            qint64 syncNs = 0;
            for (size_t b = 0; b < bodies.size(); ++b) {
                const QByteArray line = "batch\t" + QByteArray::number(qint64(b + 1)) + '\n';
                // Only the write and fdatasync span is added to syncNs; it is read from the same
                // timer as the whole run.
                const qint64 at = t.nsecsElapsed();
                if (::write(fd, line.constData(), size_t(line.size())) != line.size() || ::fdatasync(fd) != 0)
                    return 1;
                syncNs += t.nsecsElapsed() - at;
                curl_easy_setopt(curl, CURLOPT_URL, url.constData());
                // CURLOPT_POSTFIELDS keeps a pointer to the body rather than a copy, so bodies
                // must stay alive until curl_easy_perform returns.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bodies[b].constData());
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(bodies[b].size()));
                curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
                if (curl_easy_perform(curl) != CURLE_OK)
                    return 1;
            }
            ::close(fd);
            // The plain time spans opening the journal, every line, sync and post, and closing it.
            plain.push_back(double(t.nsecsElapsed()) / 1e6);
            syncs.push_back(double(syncNs) / 1e6);
            ::unlink(path.constData());
        }
    }
    // The handle is cleaned up before the header list is freed, since the handle refers to the
    // list until then.
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    cloud::SkLogout();
    const double a = median(ours), b = median(plain);
    std::printf("%d numbers in batches of %d, median of %d runs\n", count, kSmsBatchSize, runs);
    std::printf("  journalled send (ours):            %8.1f ms\n", a);
    std::printf("  plain libcurl + one fdatasync each: %8.1f ms\n", b);
    std::printf("  of which fdatasync:                 %8.1f ms\n", median(syncs));
    // A ratio above 1 means the journalled send took longer than the plain client.
    std::printf("  ratio: %.2f (goal 1.30)\n", a / b);
    return 0;
}
