/*
 * Stands in for the cloud API over HTTP. Every GET and POST goes to handle, which records the
 * request, picks an answer and wakes threads waiting in waitFor. Answers come first from a path's
 * one-shot queue, then from its standing answer, then from built-in defaults, all under mutex_, so
 * a test can set answers and read requests while the server thread serves. The probe, the member
 * QR pictures and the shop's QR page are served apart. Orders posted to /common/order/add are kept
 * by order_id when their answer accepts them.
 */
#include "fakecloudapi.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QPainter>
#include <QUrl>

namespace shop::fake {

namespace {

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string bytes(const QByteArray& b) {
    return std::string(b.constData(), size_t(b.size()));
}

// A member's QR picture: 90 × 90 pixels, JPEG, a pattern that depends on the card.
QByteArray qrPicture(const QString& card) {
    // The card's hash chooses the black cells of a 9 × 9 grid of 10-pixel cells: cell (x,y) uses
    // bit (x·9+y) mod 31, so cell (3,4) reads bit 31 mod 31 = 0, the same bit as cell (0,0).
    QImage image(90, 90, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const uint seed = qHash(card);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            if ((seed >> ((x * 9 + y) % 31)) & 1U)
                painter.fillRect(x * 10, y * 10, 10, 10, Qt::black);
    painter.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return out;
}

} // namespace

QString memberQrPath(const QString& card) {
    // Percent-encoding keeps any card in one path segment; handle reverses it by dropping the
    // 7-character "/qrimg/" and the 4-character ".jpg".
    return QStringLiteral("/qrimg/") + QString::fromLatin1(QUrl::toPercentEncoding(card)) + QStringLiteral(".jpg");
}

QJsonObject Request::json() const {
    return QJsonDocument::fromJson(body).object();
}

// Walks the raw text, tracking nesting depth and whether a key may come next; a string counts as a
// name only at depth 1, after '{' or ',', and when a ':' follows it past any spaces.
QStringList Request::memberNames() const {
    // QJsonObject sorts its keys: the order is read from the text, each key being the string
    // before a colon at the object's top level.
    QStringList names;
    QJsonParseError error{};
    // A body that is not valid JSON, or whose top level is an array, gives no names.
    if (!QJsonDocument::fromJson(body, &error).isObject())
        return names;
    const QString s = QString::fromUtf8(body);
    int depth = 0;
    bool inString = false;
    QString current;
    bool expectingKey = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (inString) {
            if (c == u'\\') {
                current += s[++i];
            } else if (c == u'"') {
                inString = false;
                qsizetype j = i + 1;
                while (j < s.size() && s[j].isSpace())
                    ++j;
                if (depth == 1 && expectingKey && j < s.size() && s[j] == u':') {
                    names.append(current);
                    expectingKey = false;
                }
            } else {
                current += c;
            }
        } else if (c == u'"') {
            inString = true;
            current.clear();
        } else if (c == u'{' || c == u'[') {
            ++depth;
            expectingKey = depth == 1;
        } else if (c == u'}' || c == u']') {
            --depth;
        } else if (c == u',' && depth == 1) {
            expectingKey = true;
        }
    }
    return names;
}

QString Request::field(const QString& name) const {
    const QJsonValue value = json().value(name);
    // A missing or non-string field gives a marker text, so it is not taken for an empty string.
    return value.isString() ? value.toString() : QStringLiteral("<not a string>");
}

// Routes are registered and the standing answers set before serve() starts, so the first request
// already finds them.
FakeCloudApi::FakeCloudApi(bool tls, int port) : FakeServer(tls, port) {
    standing_[QStringLiteral("/common/shop/check_network")] = Answer::json(R"({"success":"1"})");
    setCredentials(QStringLiteral("STS.test-key-id"), QStringLiteral("test-key-secret"),
                   QStringLiteral("test-security-token"));
    const auto route = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server().Get(".*", route);
    server().Post(".*", route);
    serve();
}

FakeCloudApi::~FakeCloudApi() {
    shutDown();
}

// Replaces any standing answer for the path; queued one-shot answers still come first.
void FakeCloudApi::answer(const QString& path, const Answer& answer) {
    std::lock_guard lock(mutex_);
    standing_[path] = answer;
}

void FakeCloudApi::answerOnce(const QString& path, const Answer& answer) {
    std::lock_guard lock(mutex_);
    // One-shot answers for a path are used in the order they were added, one per request.
    once_[path].push_back(answer);
}

void FakeCloudApi::setCredentials(const QString& id, const QString& secret, const QString& token) {
    // The expiry is far in the future, so the credentials never run out during a test.
    QJsonObject credentials{{QStringLiteral("AccessKeyId"), id},
                            {QStringLiteral("AccessKeySecret"), secret},
                            {QStringLiteral("SecurityToken"), token},
                            {QStringLiteral("Expiration"), QStringLiteral("2099-01-01T00:00:00Z")}};
    QJsonObject body{{QStringLiteral("success"), true}, {QStringLiteral("Credentials"), credentials}};
    answer(QStringLiteral("/oss/sts/GetFederationToken"),
           Answer::json(QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

// The caller holds mutex_. The /wx/member/qrcode default carries an empty url, which handle then
// fills in; any other unknown path gets Answer::success().
Answer FakeCloudApi::nextAnswer(const QString& path) {
    auto queued = once_.find(path);
    if (queued != once_.end() && !queued->second.empty()) {
        Answer a = queued->second.front();
        queued->second.pop_front();
        return a;
    }
    auto standing = standing_.find(path);
    if (standing != standing_.end())
        return standing->second;
    if (path == u"/wx/member/qrcode")
        return Answer::json(QJsonDocument(QJsonObject{{QStringLiteral("success"), QStringLiteral("true")},
                                                      {QStringLiteral("url"), QString()}})
                                .toJson(QJsonDocument::Compact));
    return Answer::success();
}

void FakeCloudApi::handle(const httplib::Request& http, httplib::Response& response) {
    Request request{text(http.method), text(http.path), QByteArray::fromStdString(http.body),
                    QByteArray::fromStdString(http.get_header_value("Content-Type")),
                    QByteArray::fromStdString(http.get_header_value("User-Agent"))};
    // The probe's HEAD and the QR pictures are not cloud calls.
    if (request.path == u"/") {
        response.set_content("ok", "text/plain");
        return;
    }
    if (request.path.startsWith(QStringLiteral("/qrimg/"))) {
        const QString card = QUrl::fromPercentEncoding(request.path.mid(7).chopped(4).toLatin1());
        response.set_content(bytes(qrPicture(card)), "image/jpeg");
        return;
    }
    if (request.path == u"/getqrcode.php") {
        // The page with the code that links a shop to its WeChat notices: the shop's picture.
        {
            std::lock_guard lock(mutex_);
            // The QR page is recorded but answered without nextAnswer, so it ignores any answers
            // set for its path.
            requests_.push_back(request);
        }
        arrived_.notify_all();
        const QString shopId = QString::fromStdString(http.get_param_value("shopid"));
        const QString page = QStringLiteral("<html><body><p align=\"center\"><img src=\"%1\" width=\"180\" "
                                            "height=\"180\"></p></body></html>")
                                 .arg(memberQrPath(shopId).toHtmlEscaped());
        response.set_content(bytes(page.toUtf8()), "text/html; charset=utf-8");
        return;
    }
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
        answer = nextAnswer(request.path);
        // Any reply to this path whose url is empty, default or set by a test, is rewritten to
        // base() plus the card's /qrimg/ path.
        if (answer.kind == Answer::Kind::Reply && request.path == u"/wx/member/qrcode" &&
            answer.body.contains("\"url\":\"\"")) {
            // The default answer points at the member's own picture on this server.
            const QString url = base() + memberQrPath(request.json().value(QStringLiteral("card_id")).toString());
            answer.body = QJsonDocument(QJsonObject{{QStringLiteral("success"), QStringLiteral("true")},
                                                    {QStringLiteral("url"), url}})
                              .toJson(QJsonDocument::Compact);
        }
        if (request.path == u"/common/order/add") {
            const QJsonObject order = request.json();
            // Dropped or stalled answers count as accepted; a reply only with a 2xx status and
            // "true" in its body. A later accepted order with the same order_id replaces the
            // earlier one.
            const bool accepted =
                answer.kind != Answer::Kind::Reply || (answer.status / 100 == 2 && answer.body.contains("true"));
            if (accepted)
                orders_[order.value(QStringLiteral("order_id")).toString()] = order;
        }
    }
    // Woken after the lock scope ends, so waiters can take mutex_ at once.
    arrived_.notify_all();
    switch (answer.kind) {
    case Answer::Kind::Drop:
        dropAnswer(response);
        return;
    case Answer::Kind::Stall:
        // When pause returns false the handler leaves without filling in the response.
        if (!pause(std::chrono::milliseconds(answer.stallMs)))
            return;
        break;
    case Answer::Kind::Reply:
        break;
    }
    response.status = answer.status;
    response.set_content(bytes(answer.body), "application/json");
}

std::vector<Request> FakeCloudApi::requests(const QString& path) const {
    std::lock_guard lock(mutex_);
    std::vector<Request> found;
    // An empty path matches every recorded request.
    for (const Request& r : requests_)
        if (path.isEmpty() || r.path == path)
            found.push_back(r);
    return found;
}

int FakeCloudApi::count(const QString& path) const {
    return int(requests(path).size());
}

bool FakeCloudApi::waitFor(const QString& path, int n, int ms) const {
    std::unique_lock lock(mutex_);
    // Counts only requests to exactly this path; gives false if fewer than n have arrived within
    // ms.
    return arrived_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        return std::count_if(requests_.begin(), requests_.end(), [&](const Request& r) { return r.path == path; }) >= n;
    });
}

void FakeCloudApi::clear() {
    std::lock_guard lock(mutex_);
    // Clears recorded requests only; answers and kept orders stay.
    requests_.clear();
}

std::map<QString, QJsonObject> FakeCloudApi::orders() const {
    std::lock_guard lock(mutex_);
    return orders_;
}

} // namespace shop::fake
