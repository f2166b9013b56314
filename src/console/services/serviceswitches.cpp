/*
 * Reads and writes the rows of `services` that hold the shop's service switches, and builds the
 * address of the WeChat-binding page that a new row stores.
 */
#include "console/services/serviceswitches.h"

namespace shop::console {

std::array<bool, kServiceSwitches.size()> readServiceSwitches(db::Connection& connection) {
    std::array<bool, kServiceSwitches.size()> on{};
    db::Query query(connection);
    query.setSql(QStringLiteral("select isuse from services where sername=:name"));
    for (std::size_t i = 0; i < kServiceSwitches.size(); ++i) {
        query.bind(QStringLiteral("name"), QString::fromUtf16(kServiceSwitches[i].name));
        query.open();
        // On only when a row exists and its isuse, read as text, is "-1"; anything else, or no
        // row, counts as off.
        on[i] = !query.eof() && query.value(0).toString() == QLatin1String("-1");
        query.close();
    }
    return on;
}

void storeServiceSwitch(db::Connection& connection, const QString& name, bool on, const QString& bindingPage) {
    // The existence check and the write run in one transaction; without commit(), neither stays.
    db::Transaction transaction(connection);
    const db::Params byName{{QStringLiteral("name"), name}};
    db::Params params = byName;
    params.insert(QStringLiteral("isuse"), on ? -1 : 0);
    if (connection.scalar(QStringLiteral("select 1 from services where sername=:name"), byName).isValid()) {
        connection.exec(QStringLiteral("update services set isuse=:isuse where sername=:name"), params);
    } else {
        params.insert(QStringLiteral("url"), bindingPage);
        connection.exec(QStringLiteral("insert into services(sername,isuse,url) values(:name,:isuse,:url)"), params);
    }
    transaction.commit();
}

QString bindingPageAddress(const QString& siteBase) {
    QString base = siteBase;
    // Every trailing slash goes, so a base ending in "//" still yields a single "/" before the
    // page.
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/info/wx_bind.html");
}

} // namespace shop::console
