#include "support/fakecloud.h"

#include <QFile>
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
            const auto it = answers_.find(req.path);
            found = it != answers_.end();
            if (found)
                answer = it->second;
        }
        if (found)
            res.set_content(answer, "application/json");
        else
            res.status = 404;
    };
    server_.Get(".*", handle);
    server_.Post(".*", handle);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

FakeCloud::~FakeCloud() {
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
    QFile ini(shopFolder + QStringLiteral("cloud.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[cloud]\napi=%1\nsite=%1/site\n").arg(base()).toUtf8());
}

LoopbackTransport::LoopbackTransport() {
    console::installCloudTransport(this);
}

LoopbackTransport::~LoopbackTransport() {
    console::installCloudTransport(nullptr);
}

namespace {
httplib::Client client(const QUrl& url) {
    httplib::Client c(url.host().toStdString(), url.port(80));
    c.set_connection_timeout(3);
    c.set_read_timeout(5);
    return c;
}
} // namespace

QString LoopbackTransport::HttpPost(const QString& url, const QString& body) {
    const QUrl u(url);
    auto result = client(u).Post(u.path().toStdString(), body.toStdString(), "");
    return result && result->status == 200 ? QString::fromStdString(result->body) : QString();
}

QString LoopbackTransport::HttpGet(const QString& url) {
    const QUrl u(url);
    auto result = client(u).Get(u.path().toStdString());
    return result && result->status == 200 ? QString::fromStdString(result->body) : QString();
}

} // namespace shop::test
