/*
 * Builds the console's cloud requests. Each CloudCalls method joins the trimmed API or site base
 * with a fixed path and sends it through the transport it was given. It then reads members of the
 * JSON answer with memberText to decide success and pick out the result. cloudTransport() returns
 * the installed transport when one is set, and otherwise a shared HttpTransport that refuses at
 * once when cloud.ini is missing or the address lacks an http or https scheme. An empty or
 * malformed answer reads as no member, so the request fails rather than throws.
 */
#include "console/shell/cloudcalls.h"

#include "cloud/cloudconfig.h"
#include "cloud/http.h"
#include "db/textscramble.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace shop::console {

namespace {

// Returns an empty text for every request, which memberText reads as no member, so each CloudCalls
// request reports failure.
class OfflineTransport final : public CloudTransport {
public:
    QString HttpPost(const QString&, const QString&) override { return {}; }
    QString HttpGet(const QString&) override { return {}; }
};

// The HTTP client with the limits of cloud.ini. A shop without cloud.ini works offline: its
// requests fail at once, without touching the network, as do addresses without a scheme.
class HttpTransport final : public CloudTransport {
public:
    QString HttpPost(const QString& url, const QString& body) override {
        return reachable(url) ? cloud::HttpPost(url, body) : QString();
    }
    QString HttpGet(const QString& url) override { return reachable(url) ? cloud::HttpGet(url) : QString(); }

private:
    static bool reachable(const QString& url) {
        if (!QFileInfo::exists(cloud::CloudConfig::filePath()))
            return false;
        return url.startsWith(u"http://", Qt::CaseInsensitive) || url.startsWith(u"https://", Qt::CaseInsensitive);
    }
};

// Set by installCloudTransport and not owned. Null means the built-in HTTP client.
CloudTransport* installed = nullptr;

// The answer's member as text: a JSON true reads "true", a number its digits.
QString memberText(const QString& answer, const QString& member) {
    // Anything that is not a JSON object gives an empty text, including the empty answer of a
    // failed request. A missing member also gives an empty text, because it is Undefined and falls
    // to default.
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8());
    if (!document.isObject())
        return {};
    const QJsonValue value = document.object().value(member);
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole numbers print without a fraction: 1.0 gives "1", which is what CheckNetwork
        // compares with, while 1.5 stays "1.5".
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d);
    }
    case QJsonValue::String:
        return value.toString();
    default:
        return {};
    }
}

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

CloudTransport& offlineTransport() {
    static OfflineTransport transport;
    return transport;
}

CloudTransport& cloudTransport() {
    static HttpTransport http;
    // The pointer is read on each call, so an installed transport applies to CloudCalls built
    // afterwards. Those already built keep the reference they were given.
    return installed ? *installed : http;
}

void installCloudTransport(CloudTransport* transport) {
    installed = transport;
}

CloudCalls::CloudCalls(CloudTransport& transport, QString apiBase, QString siteBase)
    : transport_(transport), apiBase_(std::move(apiBase)), siteBase_(std::move(siteBase)) {
    // Trailing slashes are cut so that joining a path that starts with '/' gives exactly one
    // slash; a base ending in "//" loses both.
    while (apiBase_.endsWith(u'/'))
        apiBase_.chop(1);
    while (siteBase_.endsWith(u'/'))
        siteBase_.chop(1);
}

CloudCalls CloudCalls::forShop() {
    const cloud::CloudConfig config = cloud::CloudConfig::load();
    // The web site of the start page sits beside the API's addresses in cloud.ini.
    const IniFile ini(cloud::CloudConfig::filePath());
    const QString site =
        ini.readString(QStringLiteral("cloud"), QStringLiteral("site"), QStringLiteral("https://www.shop.invalid"));
    return CloudCalls(cloudTransport(), config.apiBase, site);
}

QString CloudCalls::shopIdPath() {
    // Kept scrambled, like the database password: the path never stands in the program file.
    static constexpr char16_t kStored[] = {0x75, 0x39, 0x35, 0x37, 0x37, 0x35, 0x34, 0x75, 0x29, 0x32, 0x35,
                                           0x2A, 0x75, 0x3B, 0x2A, 0x2A, 0x36, 0x23, 0x05, 0x33, 0x3E};
    return db::ShowStr(QString::fromUtf16(kStored, std::size(kStored)));
}

bool CloudCalls::CheckNetwork() {
    const QString answer = transport_.HttpGet(apiBase_ + QStringLiteral("/common/shop/check_network"));
    // Only a "success" that reads "1" counts, whether it is a JSON 1 or the string "1". A JSON
    // true reads "true" and so counts as offline.
    return memberText(answer, QStringLiteral("success")) == QLatin1String("1");
}

std::optional<QString> CloudCalls::RequestShopId() {
    const QString answer =
        transport_.HttpPost(apiBase_ + shopIdPath(), compact({{QStringLiteral("ver"), QStringLiteral("mem")}}));
    if (memberText(answer, QStringLiteral("success")) != QLatin1String("true"))
        return std::nullopt;
    const QString id = memberText(answer, QStringLiteral("id")).trimmed();
    // A success with no id, or with an id of only spaces, is treated as no answer.
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> CloudCalls::QueryNewVersion(const QString& versionstr) {
    const QString answer = transport_.HttpPost(apiBase_ + QStringLiteral("/ver/version/query_version_number"),
                                               compact({{QStringLiteral("product"), QString::fromUtf16(kProductName)},
                                                        {QStringLiteral("version"), versionstr}}));
    if (memberText(answer, QStringLiteral("success")) != QLatin1String("true"))
        return std::nullopt;
    // A success with no download_url member still returns a value, an empty text.
    return memberText(answer, QStringLiteral("download_url"));
}

QString CloudCalls::newsPage() {
    return transport_.HttpGet(siteBase_ + QStringLiteral("/whatsnew_mem.php"));
}

} // namespace shop::console
