/*
 * Builds the cloud settings from offline defaults, lets each key of section "cloud" in cloud.ini
 * override one, and pulls the time-outs into fixed ranges.
 */
#include "cloud/cloudconfig.h"

#include "platform/inifile.h"
#include "platform/shopfolder.h"

#include <algorithm>

namespace shop::cloud {

QString CloudConfig::filePath() {
    return AppPath() + QStringLiteral("cloud.ini");
}

CloudConfig CloudConfig::load() {
    // ".invalid" names never resolve (RFC 2606): the defaults keep a fresh shop offline.
    CloudConfig c{QStringLiteral("https://api.shop.invalid"), QStringLiteral("http://probe.shop.invalid/"),
                  QStringLiteral("sms.shop.invalid:9900"),    QStringLiteral("https://storage.shop.invalid"),
                  QStringLiteral("shop-database-backup"),     QString()};
    const IniFile ini(filePath());
    const QString s = QStringLiteral("cloud");
    c.apiBase = ini.readString(s, QStringLiteral("api"), c.apiBase);
    c.probeUrl = ini.readString(s, QStringLiteral("probe"), c.probeUrl);
    c.smsGateway = ini.readString(s, QStringLiteral("sms"), c.smsGateway);
    c.storageBase = ini.readString(s, QStringLiteral("storage"), c.storageBase);
    c.bucket = ini.readString(s, QStringLiteral("bucket"), c.bucket);
    c.caFile = ini.readString(s, QStringLiteral("ca"), c.caFile);
    // Values outside 1..600 are pulled to the nearer end, e.g. 0 becomes 1.
    c.connectTimeoutSeconds = std::clamp(ini.readInteger(s, QStringLiteral("connect_timeout"), 3), 1, 600);
    // The total never falls below the connect time-out: connect 20 with timeout 5 gives 20; 3600
    // stays above connect's maximum of 600, so the range is always valid.
    c.totalTimeoutSeconds =
        std::clamp(ini.readInteger(s, QStringLiteral("timeout"), 15), c.connectTimeoutSeconds, 3600);
    // Never 0, so storage requests always carry a stall limit.
    c.storageStallSeconds = std::clamp(ini.readInteger(s, QStringLiteral("storage_stall"), 30), 1, 3600);
    return c;
}

} // namespace shop::cloud
