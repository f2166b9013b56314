// The console's requests to the cloud API, each in one place: the network check at start-up,
// the shop-id request, the version query and the start page's news. They go through a
// transport with the HTTP client's POST and GET; until a shop is set up for the cloud (cloud.ini
// in its folder) every request fails quietly at once and nothing waits.
#pragma once

#include <QString>

#include <optional>

namespace shop::console {

// How the requests reach the cloud: the HTTP client's POST of a body and GET of an address.
// Both return the whole answer, or an empty text when anything failed (time-outs included).
// Called from background threads: implementations keep no state between calls.
class CloudTransport {
public:
    virtual ~CloudTransport() = default;
    virtual QString HttpPost(const QString& url, const QString& body) = 0;
    virtual QString HttpGet(const QString& url) = 0;
};

// Answers every request with nothing, at once.
CloudTransport& offlineTransport();
// The transport the console uses: the HTTP client unless tests installed another; installing
// nullptr goes back to the HTTP client.
CloudTransport& cloudTransport();
void installCloudTransport(CloudTransport* transport);

// The product name the version query reports.
inline constexpr char16_t kProductName[] = u"会员版";

class CloudCalls {
public:
    // `apiBase`: the cloud API's base address; `siteBase`: the web site of the start page.
    CloudCalls(CloudTransport& transport, QString apiBase, QString siteBase);
    // The shop's addresses from its cloud.ini, through the installed transport.
    static CloudCalls forShop();

    // GET /common/shop/check_network: online when the answer's "success" reads "1".
    bool CheckNetwork();
    // POST {"ver":"mem"} to the shop-id address: the id when "success" reads "true".
    std::optional<QString> RequestShopId();
    // POST {"product":"会员版","version":…} to /ver/version/query_version_number: the download
    // address when "success" reads "true".
    std::optional<QString> QueryNewVersion(const QString& versionstr);
    // The news page of the web site; empty when it did not come.
    QString newsPage();

    static QString shopIdPath();
    const QString& apiBase() const { return apiBase_; }
    const QString& siteBase() const { return siteBase_; }

private:
    CloudTransport& transport_;
    QString apiBase_;
    QString siteBase_;
};

} // namespace shop::console
