// Where the cloud services live: the file "cloud.ini" in the shop folder. A shop without the
// file gets addresses that resolve nowhere, so a fresh shop works offline.
#pragma once

#include <QString>

namespace shop::cloud {

struct CloudConfig {
    QString apiBase;     // the cloud API, e.g. https://api.example.cn
    QString probeUrl;    // plain-HTTP address the till tries to reach to tell whether it is online
    QString smsGateway;  // the SMS gateway: "host:port" (several joined by ';'), or http(s) addresses
    QString storageBase; // object storage for the database backup, e.g. https://oss-cn-hangzhou.aliyuncs.com
    QString bucket;      // the bucket of the backups in the object storage
    QString caFile;      // certificates to trust instead of the system's (PEM file); empty: the system's
    int connectTimeoutSeconds = 3;
    int totalTimeoutSeconds = 15;
    // The object storage moves whole database files: instead of a time for the whole request, it
    // gives up when nothing has moved for this long.
    int storageStallSeconds = 30;

    // Reads AppPath() + "cloud.ini", section "cloud"; missing keys keep the offline defaults.
    static CloudConfig load();
    static QString filePath();
};

} // namespace shop::cloud
