// The shop's cloud.ini for tests: where the fakes listen, and short time-outs.
#pragma once

#include <QString>

namespace shop::test {

struct CloudIni {
    QString api;
    QString probe; // the API's own address when empty
    QString sms;
    QString storage;
    QString bucket = QStringLiteral("shop-backup");
    QString ca;
    int connectTimeout = 2;
    int timeout = 2;
    int storageStall = 2;
};

// Writes `ini` as AppPath() + "cloud.ini".
void writeCloudIni(const CloudIni& ini);

} // namespace shop::test
