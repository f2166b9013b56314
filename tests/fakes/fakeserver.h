// The servers that stand in for the cloud services in tests, benchmarks and screenshots: each an
// HTTP server on loopback (cpp-httplib) on a port of its own, serving on a thread of its own.
#pragma once

#include <QByteArray>
#include <QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace shop::fake {

// The test certificates: a certificate authority and the loopback server's certificate signed by it.
QString certificateFolder();
QString caCertificate();

class FakeServer {
public:
    // `tls`: the server speaks https with the test certificate.
    explicit FakeServer(bool tls = false, int port = 0);
    virtual ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:port" (or https).
    QString base() const;

protected:
    httplib::Server& server() { return *server_; }
    // Starts serving; the routes are set before.
    void serve();
    // Ends serving: stalled answers end at once. Called by the derived class's destructor.
    void shutDown();
    // Waits up to `duration` unless the server is ending; false when it is.
    bool pause(std::chrono::milliseconds duration);

private:
    std::unique_ptr<httplib::Server> server_;
    bool tls_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ending_;
    bool stopping_ = false;
};

// Ends the answer after its headers: the client sees the connection dropped mid-answer.
void dropAnswer(httplib::Response& response);

} // namespace shop::fake
