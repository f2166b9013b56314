/*
 * An in-process HTTP server on a free loopback port whose single handler logs each request and
 * answers it from an upload store or from a table of fixed answers; also a transport that the
 * console's cloud calls use to reach it. The handler runs on the server's thread while the test
 * calls answer, keepRows, rows and requests from its own thread, so the log and all maps share one
 * mutex. For a path that has both, the upload store answers, not the fixed answer. The destructor
 * stops the server before joining its thread.
 */
#include "support/fakecloud.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace shop::test {

FakeCloud::FakeCloud() {
    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        std::string answer;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            // The query, when there is one, as it was sent.
            const std::string target = req.target.find('?') != std::string::npos ? req.target : req.path;
            requests_.append(QString::fromStdString(req.method + " " + target +
                                                    (req.body.empty() ? std::string() : " " + req.body)));
            // The upload store is checked first, so a path given both keepRows and answer gets the
            // store's reply.
            if (auto kept = keep(req.path, req.body)) {
                found = true;
                answer = *kept;
            } else if (const auto it = answers_.find(req.path); it != answers_.end()) {
                found = true;
                answer = it->second;
            }
        }
        // The response is built outside the lock from the copied answer.
        if (found)
            res.set_content(answer, "application/json");
        else
            res.status = 404;
    };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    // The port is bound before the thread starts, so base() is already valid when the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks on this thread until server_.stop() is called.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

FakeCloud::~FakeCloud() {
    // stop() makes listen_after_bind return; without it the join would wait forever.
    server_.stop();
    thread_.join();
}

QString FakeCloud::base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void FakeCloud::answer(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(body);
}

QStringList FakeCloud::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeCloud::configure(const QString& shopFolder) const {
    // The name is appended without a separator, so shopFolder must end in '/'. If the open fails,
    // nothing is written and no error is given.
    QFile ini(shopFolder + QStringLiteral("cloud.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[cloud]\napi=%1\nsite=%1/site\n").arg(base()).toUtf8());
}

void FakeCloud::keepRows(const std::string& path, const QString& idKey) {
    std::lock_guard lock(mutex_);
    // This resets the count, the refusals and the kept rows, so refuseDocument must be called
    // after keepRows to have any effect.
    stores_[path] = RowStore{idKey, 0, {}, {}};
}

void FakeCloud::refuseDocument(const std::string& path, int n) {
    std::lock_guard lock(mutex_);
    // operator[] creates a store with an empty idKey when the path has none, which makes the path
    // an upload address; a later keepRows replaces that store and drops the refusal.
    stores_[path].refused.insert(n);
}

std::map<QString, QJsonObject> FakeCloud::rows(const std::string& path, const QString& shop) const {
    std::lock_guard lock(mutex_);
    const auto store = stores_.find(path);
    if (store == stores_.end())
        return {};
    const auto kept = store->second.shops.find(shop);
    return kept == store->second.shops.end() ? std::map<QString, QJsonObject>() : kept->second;
}

int FakeCloud::documents(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto store = stores_.find(path);
    return store == stores_.end() ? 0 : store->second.documents;
}

// The caller holds mutex_. Every document is counted, refused ones included, so n in
// refuseDocument counts all posts. For example, refuseDocument(p, 2) keeps the first document,
// answers the second with false, and keeps the third.
std::optional<std::string> FakeCloud::keep(const std::string& path, const std::string& body) {
    const auto found = stores_.find(path);
    if (found == stores_.end())
        return std::nullopt;
    RowStore& store = found->second;
    const int number = ++store.documents;
    // A body that is not a JSON object gives an empty object, so the shop is empty and the
    // document is refused.
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    const QString shop = document.value(QStringLiteral("shopid")).toString();
    const QJsonValue rows = document.value(QStringLiteral("rows"));
    if (store.refused.count(number) || shop.isEmpty() || !rows.isArray())
        return std::string(R"({"success":"false"})");
    auto& kept = store.shops[shop];
    for (const QJsonValue& row : rows.toArray())
        kept[row.toObject().value(store.idKey).toString()] = row.toObject();
    return std::string(R"({"success":"true"})");
}

LoopbackTransport::LoopbackTransport() {
    // The destructor uninstalls the transport, so this object must outlive every cloud call the
    // test makes.
    console::installCloudTransport(this);
}

LoopbackTransport::~LoopbackTransport() {
    console::installCloudTransport(nullptr);
}

namespace {
httplib::Client client(const QUrl& url) {
    // A URL with no port uses port 80. Connect and read time-outs are in seconds.
    httplib::Client c(url.host().toStdString(), url.port(80));
    c.set_connection_timeout(3);
    c.set_read_timeout(5);
    return c;
}
} // namespace

QString LoopbackTransport::HttpPost(const QString& url, const QString& body) {
    const QUrl u(url);
    // Only the URL's path is passed, so any query in the URL is not sent. A failed call or a
    // non-200 status gives an empty string.
    auto result = client(u).Post(u.path().toStdString(), body.toStdString(), "");
    return result && result->status == 200 ? QString::fromStdString(result->body) : QString();
}

QString LoopbackTransport::HttpGet(const QString& url) {
    const QUrl u(url);
    auto result = client(u).Get(u.path().toStdString());
    return result && result->status == 200 ? QString::fromStdString(result->body) : QString();
}

} // namespace shop::test
