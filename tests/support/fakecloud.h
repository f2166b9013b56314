// A cloud API on loopback for the console's tests (cpp-httplib, in-process), and a transport
// that reaches it the way the HTTP client does: POST of a body, GET of an address. Upload
// addresses keep the rows posted to them per shop, by their id, as the cloud does: a row sent
// again replaces the one kept.
#pragma once

#include "console/shell/cloudcalls.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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

    // Makes `path` an upload address: each document {"shopid":…, "rows":[…]} is answered
    // {"success":"true"} and its rows kept under its shop by the member `idKey`. A document
    // without a shop id, or that is not one, is refused ({"success":"false"}) and nothing kept.
    void keepRows(const std::string& path, const QString& idKey);
    // Refuses the `n`th document posted to `path` (1 the first since keepRows), keeping nothing of it.
    void refuseDocument(const std::string& path, int n);
    // The rows kept under `path` for `shop`, by id.
    std::map<QString, QJsonObject> rows(const std::string& path, const QString& shop) const;
    // Documents posted to `path` so far.
    int documents(const std::string& path) const;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    struct RowStore {
        QString idKey;
        int documents = 0;
        std::set<int> refused;
        std::map<QString, std::map<QString, QJsonObject>> shops;
    };
    std::map<std::string, RowStore> stores_;
    // The answer of an upload address, or nothing when `path` is none.
    std::optional<std::string> keep(const std::string& path, const std::string& body);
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
