// A cloud API on loopback for the console's tests (cpp-httplib, in-process), and a transport
// that reaches it the way the HTTP client does: POST of a body, GET of an address.
#pragma once

#include "console/shell/cloudcalls.h"

#include <QString>
#include <QStringList>

#include <httplib.h>

#include <functional>
#include <mutex>
#include <thread>

namespace shop::test {

class FakeCloud {
public:
    FakeCloud();
    ~FakeCloud();

    // The base address to write into cloud.ini.
    QString base() const;
    // Answers to the paths; a path without an answer gets 404.
    void answer(const std::string& path, std::string body);
    // Requests as they came: "POST /path body" or "GET /path" ("GET /path?query" with a query).
    QStringList requests() const;
    // Writes cloud.ini of the shop folder so that its API and web site are this server.
    void configure(const QString& shopFolder) const;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    QStringList requests_;
};

// The HTTP client's calls over loopback, with time-outs like the client's.
class LoopbackTransport final : public console::CloudTransport {
public:
    LoopbackTransport();
    ~LoopbackTransport() override;
    QString HttpPost(const QString& url, const QString& body) override;
    QString HttpGet(const QString& url) override;
};

} // namespace shop::test
