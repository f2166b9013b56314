#include "fakeserver.h"

namespace shop::fake {

QString certificateFolder() {
    return QStringLiteral(SHOP_FAKE_CERT_DIR);
}

QString caCertificate() {
    return certificateFolder() + QStringLiteral("/ca.pem");
}

FakeServer::FakeServer(bool tls, int port) : tls_(tls) {
    if (tls) {
        const QByteArray cert = (certificateFolder() + QStringLiteral("/server.pem")).toLocal8Bit();
        const QByteArray key = (certificateFolder() + QStringLiteral("/server.key")).toLocal8Bit();
        server_ = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    // A whole database file may come in one request body.
    server_->set_payload_max_length(size_t(1) << 30);
    if (port > 0)
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : 0;
    else
        port_ = server_->bind_to_any_port("127.0.0.1");
}

FakeServer::~FakeServer() {
    shutDown();
}

QString FakeServer::base() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

void FakeServer::serve() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket listens already (bound and listening before): a request made before the thread
    // accepts waits in the queue. Wait anyway until it runs, so that stop() finds it running.
    for (int waited = 0; !server_->is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FakeServer::shutDown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ending_.notify_all();
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

bool FakeServer::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return !ending_.wait_for(lock, duration, [this] { return stopping_; });
}

void dropAnswer(httplib::Response& response) {
    response.set_content_provider(1000, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
}

} // namespace shop::fake
