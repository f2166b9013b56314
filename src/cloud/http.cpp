/*
 * Performs blocking HTTP requests through the run-time loaded libcurl. perform checks the address,
 * turns the limits into connect and total milliseconds, reuses or creates the session's handle,
 * and points every callback at a Transfer on its own stack. The callbacks fill the reply's headers
 * and body, or a sink, and feed the request body from memory or a file. Afterwards the stop flag,
 * the library's code and the status decide the outcome. The free functions wrap one request each
 * with the limits of cloud.ini, and DownloadFile writes to a ".part" file renamed into place.
 */
#include "cloud/http.h"

#include "cloud/curlapi.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace shop::cloud {

namespace {

using namespace std::chrono;

// An answer kept in memory is never larger than this; a server that sends more gets no hearing.
constexpr qint64 kMaxBodyInMemory = 64 * 1024 * 1024;

// What the library's callbacks work on during one request.
struct Transfer {
    const HttpRequest* request = nullptr;
    HttpReply* reply = nullptr;
    const std::atomic<bool>* stop = nullptr;
    QFile* file = nullptr;
    qint64 sent = 0;
    qint64 toSend = 0;
    bool tooLarge = false;
};

// Returning fewer bytes than given makes libcurl abort with a write error; a sink's false or the
// size cap both return 0.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (t->request->sink)
        return t->request->sink(data, bytes) ? bytes : 0;
    // Example: with the body 10 bytes short of 64 MiB, a 16-byte chunk sets tooLarge and aborts. A
    // sink bypasses the cap.
    if (t->reply->body.size() + qint64(bytes) > kMaxBodyInMemory) {
        t->tooLarge = true;
        return 0;
    }
    t->reply->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // libcurl calls this once per header line, status line and closing blank line included; a
    // blank line has no colon and is skipped.
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    // A new status line (after "100 Continue") starts the answer's headers again.
    if (line.startsWith("HTTP/"))
        t->reply->headers.clear();
    const qsizetype colon = line.indexOf(':');
    // colon > 0 skips lines that begin with ':'. Names are stored lower-cased, which header()
    // relies on.
    if (colon > 0)
        t->reply->headers.emplace_back(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    return bytes;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Capped at what is left of the body, so a return of 0 tells libcurl the body has ended.
    const qint64 wanted = std::min<qint64>(qint64(size * count), t->toSend - t->sent);
    if (wanted <= 0)
        return 0;
    qint64 got = 0;
    if (t->file) {
        got = t->file->read(buffer, wanted);
        if (got < 0)
            return CURL_READFUNC_ABORT;
    } else {
        got = wanted;
        // From memory, the copy starts at the bytes already sent.
        std::copy_n(t->request->body.constData() + t->sent, got, buffer);
    }
    t->sent += got;
    return size_t(got);
}

// The library goes back to the start of the body when it sends the request again on a new
// connection (a kept connection that the server had closed meanwhile).
int onSeek(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    // offset counts from the body's start: with request.offset 1000, a seek to 0 puts the file at
    // 1000.
    if (origin != SEEK_SET || offset < 0 || offset > t->toSend)
        return CURL_SEEKFUNC_CANTSEEK;
    if (t->file && !t->file->seek(t->request->offset + offset))
        return CURL_SEEKFUNC_FAIL;
    t->sent = offset;
    return CURL_SEEKFUNC_OK;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // A nonzero return makes libcurl abort the transfer. Since it is also called while idle, a
    // stop ends even a request waiting on a silent server.
    return t->stop && t->stop->load() ? 1 : 0;
}

struct HeaderList {
    const CurlApi* api;
    curl_slist* list = nullptr;
    // Frees the list when perform returns, after easy_perform is done with it.
    ~HeaderList() { api->slist_free_all(list); }
    void add(const QByteArray& line) { list = api->slist_append(list, line.constData()); }
};

bool hasHeader(const Headers& headers, const QByteArray& name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Milliseconds a limit of `seconds` leaves before `deadline`; 0 when there is no limit at all,
// below 0 when the deadline has passed.
long long millisecondsFor(int seconds, const std::optional<SteadyTime>& deadline) {
    // Examples: 15 s without deadline gives 15000; 15 s with 4 s left gives 4000; 0 with 4 s left
    // gives 4000; a past deadline gives -1. libcurl reads 0 as no limit.
    long long ms = seconds > 0 ? seconds * 1000LL : 0;
    if (deadline) {
        const long long left = duration_cast<milliseconds>(*deadline - steady_clock::now()).count();
        if (left <= 0)
            return -1;
        ms = ms > 0 ? std::min(ms, left) : left;
    }
    return ms;
}

} // namespace

HttpLimits HttpLimits::forApi(const CloudConfig& config) {
    HttpLimits limits;
    limits.connectSeconds = config.connectTimeoutSeconds;
    limits.totalSeconds = config.totalTimeoutSeconds;
    limits.caFile = config.caFile;
    return limits;
}

HttpLimits HttpLimits::forStorage(const CloudConfig& config) {
    HttpLimits limits;
    limits.connectSeconds = config.connectTimeoutSeconds;
    // 0 disables the overall time-out; the stall limit takes its place.
    limits.totalSeconds = 0;
    limits.stallSeconds = config.storageStallSeconds;
    limits.caFile = config.caFile;
    return limits;
}

HttpLimits& HttpLimits::endingIn(int seconds) {
    deadline = steady_clock::now() + std::chrono::seconds(seconds);
    return *this;
}

QByteArray HttpReply::header(const QByteArray& lowerCaseName) const {
    // Returns the first match; the name must be lower case, since stored names are.
    for (const auto& [name, value] : headers)
        if (name == lowerCaseName)
            return value;
    return {};
}

HttpSession::HttpSession(HttpLimits limits) : limits_(std::move(limits)) {}

HttpSession::~HttpSession() {
    // handle_ is only ever set after curlApi() gave a table, so it is not null here.
    if (handle_)
        curlApi()->easy_cleanup(static_cast<CURL*>(handle_));
}

HttpReply HttpSession::perform(const HttpRequest& request) {
    HttpReply reply;
    QUrl url(request.url, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // StrictMode rejects loosely formed addresses; this and the other early returns keep the
    // default NoAnswer outcome.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        reply.outcome = HttpReply::Outcome::BadAddress;
        reply.error = QStringLiteral("not an http or https address: %1").arg(request.url);
        return reply;
    }
    url.setScheme(scheme);
    // The fragment is cleared because it is never sent to the server.
    url.setFragment(QString());
    const long long totalMs = millisecondsFor(limits_.totalSeconds, limits_.deadline);
    const long long connectMs = millisecondsFor(limits_.connectSeconds, limits_.deadline);
    if (totalMs < 0 || connectMs < 0) {
        reply.error = QStringLiteral("no time left");
        return reply;
    }
    const CurlApi* api = curlApi();
    if (!api) {
        reply.error = QStringLiteral("the HTTP library (libcurl.so.4) cannot be loaded");
        return reply;
    }
    if (!handle_)
        handle_ = api->easy_init();
    else
        api->easy_reset(static_cast<CURL*>(handle_));
    CURL* curl = static_cast<CURL*>(handle_);
    if (!curl) {
        reply.error = QStringLiteral("the HTTP library has no handle to give");
        return reply;
    }

    Transfer transfer;
    transfer.request = &request;
    transfer.reply = &reply;
    transfer.stop = limits_.stop;
    std::unique_ptr<QFile> file;
    const bool fromFile = !request.file.isEmpty();
    if (fromFile) {
        file = std::make_unique<QFile>(request.file);
        // The file is positioned before sending; onSeek repositions it relative to the same
        // offset.
        if (!file->open(QIODevice::ReadOnly) || !file->seek(request.offset)) {
            reply.error = QStringLiteral("cannot read %1").arg(request.file);
            return reply;
        }
        transfer.file = file.get();
        transfer.toSend = request.length;
    } else {
        transfer.toSend = request.body.size();
    }

    const QByteArray address = url.toEncoded();
    const QByteArray caFile = QFile::encodeName(limits_.caFile);
    const auto set = [&](CURLoption option, auto value) { api->easy_setopt(curl, option, value); };
    set(CURLOPT_URL, address.constData());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_USERAGENT, request.agent.constData());
    set(CURLOPT_CONNECTTIMEOUT_MS, long(connectMs));
    set(CURLOPT_TIMEOUT_MS, long(totalMs));
    if (limits_.stallSeconds > 0) {
        set(CURLOPT_LOW_SPEED_LIMIT, 1L);
        set(CURLOPT_LOW_SPEED_TIME, long(limits_.stallSeconds));
    }
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        set(CURLOPT_CAINFO, caFile.constData());
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &onProgress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
    set(CURLOPT_READFUNCTION, &onRead);
    set(CURLOPT_READDATA, static_cast<void*>(&transfer));
    set(CURLOPT_SEEKFUNCTION, &onSeek);
    set(CURLOPT_SEEKDATA, static_cast<void*>(&transfer));

    HeaderList headers{api};
    const QByteArray method = request.method.toUpper();
    if (method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else if (method == "PUT") {
        set(CURLOPT_UPLOAD, 1L);
        set(CURLOPT_INFILESIZE_LARGE, curl_off_t(transfer.toSend));
    } else {
        // POST and the rest send their body the same way; only the word differs.
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(transfer.toSend));
        if (method != "POST")
            set(CURLOPT_CUSTOMREQUEST, method.constData());
        // The body goes as it is: no form content type unless the caller names one.
        if (!hasHeader(request.headers, "Content-Type"))
            headers.add("Content-Type:");
    }
    // The whole request at once, without waiting for the server's "100 Continue".
    headers.add("Expect:");
    for (const auto& [name, value] : request.headers)
        headers.add(value.isEmpty() ? name + ':' : name + ": " + value);
    set(CURLOPT_HTTPHEADER, headers.list);

    const CURLcode code = api->easy_perform(curl);
    // Checked before the code, so a stop overrides whatever error the abort produced.
    if (limits_.stop && limits_.stop->load()) {
        reply.outcome = HttpReply::Outcome::Stopped;
        reply.error = QStringLiteral("stopped");
        return reply;
    }
    if (code != CURLE_OK) {
        reply.outcome = HttpReply::Outcome::NoAnswer;
        reply.error =
            transfer.tooLarge ? QStringLiteral("the answer is too large") : QString::fromUtf8(api->easy_strerror(code));
        // A partial body from a failed transfer is not kept.
        reply.body.clear();
        return reply;
    }
    long status = 0;
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.status = int(status);
    // Example: 404 gives Refused with "HTTP status 404". No option to follow redirects is set, so
    // a 301 also comes back Refused.
    reply.outcome = status >= 200 && status < 300 ? HttpReply::Outcome::Answered : HttpReply::Outcome::Refused;
    if (reply.outcome == HttpReply::Outcome::Refused)
        reply.error = QStringLiteral("HTTP status %1").arg(status);
    return reply;
}

HttpReply httpRequest(const HttpRequest& request, const HttpLimits& limits) {
    // A fresh session, so the connection closes when it returns.
    HttpSession session(limits);
    return session.perform(request);
}

namespace {

QString bodyText(const HttpReply& reply) {
    // Any outcome other than Answered, including a 2xx-less refusal, gives an empty text.
    return reply.ok() ? QString::fromUtf8(reply.body) : QString();
}

} // namespace

QString HttpPost(const QString& url, const QString& body) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = body.toUtf8();
    // cloud.ini is read again on each call.
    return bodyText(httpRequest(request, HttpLimits::forApi(CloudConfig::load())));
}

QString HttpGet(const QString& url) {
    HttpRequest request;
    request.url = url;
    return bodyText(httpRequest(request, HttpLimits::forApi(CloudConfig::load())));
}

bool DownloadFile(const QString& url, const QString& fileName) {
    return DownloadFile(url, fileName, HttpLimits::forApi(CloudConfig::load()));
}

bool DownloadFile(const QString& url, const QString& fileName, const HttpLimits& limits) {
    const QString partial = fileName + QStringLiteral(".part");
    QFile out(partial);
    // Truncate drops whatever a previous failed download left in the ".part" file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    HttpRequest request;
    request.url = url;
    request.agent = "Internet Explorer 6.0";
    // A short write returns false, which aborts the request through onBody.
    request.sink = [&out](const char* data, size_t size) { return out.write(data, qint64(size)) == qint64(size); };
    const HttpReply reply = httpRequest(request, limits);
    // Flushing before close lets a write failure of buffered data count as a failed download.
    const bool written = reply.ok() && out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    // The file is closed first; on POSIX, rename replaces an existing file in one step.
    if (!written || std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace shop::cloud
