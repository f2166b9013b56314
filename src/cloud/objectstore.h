// A small client of the object storage that keeps the shop's database backups: requests signed
// with the storage's signature version 1 (HMAC-SHA1 over the request's verb, content headers,
// date, "x-oss-" headers and resource, with the security token of short-lived credentials), the
// bucket listing that proves the credentials, and multipart upload of a file in parts of
// 5,242,880 bytes, each part streamed from the file as it is sent.
#pragma once

#include "cloud/http.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace shop::cloud {

struct StorageCredentials {
    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;

    bool complete() const { return !accessKeyId.isEmpty() && !accessKeySecret.isEmpty() && !securityToken.isEmpty(); }
};

// What a request signs: the verb, Content-MD5, Content-Type and Date lines, then the "x-oss-"
// headers (names in lower case, in order of name, "name:value" a line), then the resource.
QByteArray stringToSign(const QByteArray& verb, const QByteArray& contentMd5, const QByteArray& contentType,
                        const QByteArray& date, const Headers& headers, const QByteArray& resource);
// base64(HMAC-SHA1(secret, text)).
QByteArray storageSignature(const QByteArray& secret, const QByteArray& text);
// "/bucket/key" (or "/" for the service), followed by the sub-resources that are signed
// ("?partNumber=1&uploadId=…", in order of name; "uploads" without a value).
QByteArray canonicalResource(const QString& bucket, const QString& key,
                             const std::vector<std::pair<QByteArray, QByteArray>>& subResources = {});
// An HTTP date of `utc`: "Thu, 17 Nov 2005 18:49:58 GMT".
QByteArray httpDate(const QDateTime& utc);

class ObjectStore {
public:
    static constexpr qint64 kPartSize = 5242880;

    // `endpoint` is the storage's address (https://oss-cn-hangzhou.aliyuncs.com). A bucket is
    // reached as a name before the endpoint's host; at an address given as an IP number it goes
    // in the path instead.
    ObjectStore(QString endpoint, StorageCredentials credentials, HttpLimits limits);

    void selectBucket(const QString& bucket) { bucket_ = bucket; }
    // Lists the buckets: the credentials work when the answer is 200.
    bool validate();
    // Uploads the file at `path` under `key` (a leading '/' is dropped) in parts of `partSize`
    // bytes. A part that fails ends the upload, which is then aborted: an object of that key
    // stored before stays as it was.
    bool uploadFile(const QString& path, const QString& key, qint64 partSize = kPartSize);

    // Why the last call failed.
    const QString& error() const { return error_; }
    // Called after each part with the bytes sent so far and the file's size.
    void setProgress(std::function<void(qint64 sent, qint64 total)> progress) { progress_ = std::move(progress); }

private:
    struct Target {
        QString url;
        QByteArray resource;
    };
    Target target(const QString& key, const std::vector<std::pair<QByteArray, QByteArray>>& subResources) const;
    HttpReply signedRequest(HttpRequest request, const QByteArray& resource, const QByteArray& contentType = {});
    bool fail(const QString& what, const HttpReply& reply);
    void abortUpload(const QString& key, const QByteArray& uploadId);

    QString endpoint_;
    StorageCredentials credentials_;
    HttpSession session_;
    QString bucket_;
    QString error_;
    std::function<void(qint64, qint64)> progress_;
};

} // namespace shop::cloud
