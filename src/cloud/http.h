// The HTTP client that every call to the cloud API, the SMS gateway and the object storage goes
// through. Requests are blocking (the caller decides on which thread), bounded by time-outs, and
// end in one of a few outcomes, so that a caller tells a server that refused from one that never
// answered. Only http and https addresses are followed; certificates are verified.
#pragma once

#include "cloud/cloudconfig.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace shop::cloud {

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;
using SteadyTime = std::chrono::steady_clock::time_point;

// How long a request may take, and what else ends it.
struct HttpLimits {
    int connectSeconds = 3;
    // From the start of a request to the last byte of its answer; 0: no such limit.
    int totalSeconds = 15;
    // Give up once no byte has moved for this long (whole files); 0: no such limit.
    int stallSeconds = 0;
    // An end that several requests share: a request started later only gets what is left.
    std::optional<SteadyTime> deadline;
    // Certificates to trust instead of the system's (a PEM file); empty: the system's.
    QString caFile;
    // Set on another thread to end a request at once (the program is closing).
    const std::atomic<bool>* stop = nullptr;

    // The cloud API's and the SMS gateway's: connect and total time-outs of the configuration.
    static HttpLimits forApi(const CloudConfig& config);
    // The object storage's: the connect time-out and the stall time-out.
    static HttpLimits forStorage(const CloudConfig& config);
    // `seconds` from now as the shared deadline.
    HttpLimits& endingIn(int seconds);
};

struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    // Added to the request. A name with an empty value takes out a header the library would add.
    Headers headers;
    // The request's body, sent as it is.
    QByteArray body;
    // Instead of `body`: `length` bytes of the file `file` from `offset`, read as they are sent.
    QString file;
    qint64 offset = 0;
    qint64 length = 0;
    QByteArray agent = "Lornbeckapp";
    // When set, the answer's body is handed over here as it arrives instead of being kept in the
    // reply; returning false ends the request.
    std::function<bool(const char* data, size_t size)> sink;
};

struct HttpReply {
    enum class Outcome {
        Answered,   // an answer with a 2xx status
        Refused,    // an answer with another status
        NoAnswer,   // no connection, time-out, a dropped connection, a refused certificate
        Stopped,    // ended by the stop flag
        BadAddress, // not an http or https address
    };
    Outcome outcome = Outcome::NoAnswer;
    int status = 0;
    QByteArray body;
    Headers headers; // of the answer, names in lower case
    QString error;   // what went wrong, for logs and benchmarks

    bool ok() const { return outcome == Outcome::Answered; }
    // The server answered, whatever it said.
    bool answered() const { return outcome == Outcome::Answered || outcome == Outcome::Refused; }
    QByteArray header(const QByteArray& lowerCaseName) const;
};

// Requests to one server that keep their connection from one request to the next (the parts of
// an upload). Not shared between threads.
class HttpSession {
public:
    explicit HttpSession(HttpLimits limits);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpReply perform(const HttpRequest& request);
    HttpLimits& limits() { return limits_; }

private:
    HttpLimits limits_;
    void* handle_ = nullptr;
};

// One request on a connection of its own.
HttpReply httpRequest(const HttpRequest& request, const HttpLimits& limits);

// The client's calls as the shop's windows use them, with the limits of cloud.ini. HttpPost and
// HttpGet give the whole body of a 2xx answer as UTF-8 text, and an empty text on any failure.
QString HttpPost(const QString& url, const QString& body);
QString HttpGet(const QString& url);
// Fetches `url` into `fileName`: written beside it and renamed into place once whole, so a
// failed download leaves the old file as it was and nothing beside it. True when it was written.
bool DownloadFile(const QString& url, const QString& fileName);
bool DownloadFile(const QString& url, const QString& fileName, const HttpLimits& limits);

} // namespace shop::cloud
