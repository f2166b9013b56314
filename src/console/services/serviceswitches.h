// The shop's cloud and WeChat service switches: rows of table `services` that the till reads
// to decide what it does (WeChat payment, sale and member notices, the day's report, cloud
// backup). Switching writes the row at once; it calls nobody.
#pragma once

#include "db/connection.h"

#include <QString>

#include <array>

namespace shop::console {

struct ServiceSwitch {
    const char16_t* caption; // the check box on the page
    const char16_t* name;    // `sername`
};

inline constexpr std::array<ServiceSwitch, 5> kServiceSwitches{{
    {u"开通日结算微信通知", u"微信日结"},
    {u"开通收款成交微信通知", u"微信订单"},
    {u"开通会员消费微信通知", u"微信会员"},
    {u"开通微信支付功能", u"微信支付"},
    {u"开通云备份功能", u"云备份"},
}};

// Which switches are on: a row whose `isuse` is -1 (a missing row or any other value is off).
std::array<bool, kServiceSwitches.size()> readServiceSwitches(db::Connection& connection);

// Stores one switch in one transaction: updates the row, or creates it with `bindingPage` as its
// address. Throws DbError (with the engine's message) when the file cannot be written.
void storeServiceSwitch(db::Connection& connection, const QString& name, bool on, const QString& bindingPage);

// The address of the WeChat-binding page on the shop's web site (`siteBase` from cloud.ini).
QString bindingPageAddress(const QString& siteBase);

} // namespace shop::console
