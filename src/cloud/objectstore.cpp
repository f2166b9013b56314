/*
 * Signs requests to the object storage and drives a multipart upload. target() builds both the URL
 * and the canonical resource for a key and its sub-resources. signedRequest() adds the Date,
 * security token and optional Content-Type headers, signs them with stringToSign() and
 * storageSignature(), and hands the request to the HTTP session. uploadFile() starts an upload,
 * sends each part and completes it, aborting on failure; fail() records the reason in error_ for
 * the caller.
 */
#include "cloud/objectstore.h"

#include "platform/clock.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>

namespace shop::cloud {

namespace {

// Takes the text of the first element of that name, which must hold no child tags; an absent
// element gives an empty array, which uploadFile() treats as a failed start.
QByteArray xmlValue(const QByteArray& xml, const char* element) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(element)));
    return re.match(QString::fromUtf8(xml)).captured(1).toUtf8();
}

// A host that parses as an IPv4 or IPv6 literal cannot carry the bucket as a sub-domain, so
// target() puts the bucket in the path instead.
bool isIpAddress(const QString& host) {
    const QByteArray h = host.toLatin1();
    unsigned char address[16];
    return inet_pton(AF_INET, h.constData(), address) == 1 || inet_pton(AF_INET6, h.constData(), address) == 1;
}

} // namespace

QByteArray stringToSign(const QByteArray& verb, const QByteArray& contentMd5, const QByteArray& contentType,
                        const QByteArray& date, const Headers& headers, const QByteArray& resource) {
    std::vector<std::pair<QByteArray, QByteArray>> oss;
    for (const auto& [name, value] : headers) {
        const QByteArray lower = name.toLower().trimmed();
        // Names are lowered and trimmed before the prefix test, so "X-OSS-Security-Token" is
        // signed as "x-oss-security-token"; all other headers stay out of the signed text.
        if (lower.startsWith("x-oss-"))
            oss.emplace_back(lower, value.trimmed());
    }
    std::sort(oss.begin(), oss.end());
    QByteArray text = verb + '\n' + contentMd5 + '\n' + contentType + '\n' + date + '\n';
    for (const auto& [name, value] : oss)
        text += name + ':' + value + '\n';
    return text + resource;
}

QByteArray storageSignature(const QByteArray& secret, const QByteArray& text) {
    return QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha1).toBase64();
}

QByteArray canonicalResource(const QString& bucket, const QString& key,
                             const std::vector<std::pair<QByteArray, QByteArray>>& subResources) {
    QByteArray resource = bucket.isEmpty() ? QByteArray("/") : '/' + bucket.toUtf8() + '/' + key.toUtf8();
    auto sorted = subResources;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        // For example, {uploadId=abc, partNumber=2} sorts to "?partNumber=2&uploadId=abc", and
        // {uploads, empty} gives "?uploads" with no '='.
        resource += i == 0 ? '?' : '&';
        resource += sorted[i].first;
        if (!sorted[i].second.isEmpty())
            resource += '=' + sorted[i].second;
    }
    return resource;
}

QByteArray httpDate(const QDateTime& utc) {
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

ObjectStore::ObjectStore(QString endpoint, StorageCredentials credentials, HttpLimits limits)
    : endpoint_(std::move(endpoint)), credentials_(std::move(credentials)), session_(std::move(limits)) {}

ObjectStore::Target ObjectStore::target(const QString& key,
                                        const std::vector<std::pair<QByteArray, QByteArray>>& subResources) const {
    QUrl url(endpoint_);
    const bool pathStyle = isIpAddress(url.host());
    QString path = QStringLiteral("/");
    if (!bucket_.isEmpty()) {
        if (pathStyle)
            path += bucket_ + u'/';
        else
            url.setHost(bucket_ + u'.' + url.host());
        // The key is added only when a bucket is selected, so validate(), with the bucket cleared,
        // addresses the service root "/".
        path += key;
    }
    url.setPath(path);
    QByteArray query;
    for (const auto& [name, value] : subResources) {
        query += query.isEmpty() ? "" : "&";
        query += name;
        if (!value.isEmpty())
            query += '=' + value.toPercentEncoding();
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return {url.toString(QUrl::FullyEncoded), canonicalResource(bucket_, key, subResources)};
}

HttpReply ObjectStore::signedRequest(HttpRequest request, const QByteArray& resource, const QByteArray& contentType) {
    // The date is taken once and used both in the Date header and in the signed text, which the
    // signature needs to agree.
    const QByteArray date = httpDate(Clock::nowUtc());
    request.headers.emplace_back("Date", date);
    request.headers.emplace_back("x-oss-security-token", credentials_.securityToken.toUtf8());
    if (!contentType.isEmpty())
        request.headers.emplace_back("Content-Type", contentType);
    // Content-MD5 is signed as empty because no such header is sent. The signature covers the
    // headers added just above, so Authorization has to be added last.
    const QByteArray text = stringToSign(request.method, {}, contentType, date, request.headers, resource);
    request.headers.emplace_back("Authorization", "OSS " + credentials_.accessKeyId.toUtf8() + ':' +
                                                      storageSignature(credentials_.accessKeySecret.toUtf8(), text));
    return session_.perform(request);
}

bool ObjectStore::fail(const QString& what, const HttpReply& reply) {
    error_ = what + QStringLiteral(": ") + reply.error;
    return false;
}

bool ObjectStore::validate() {
    // The bucket is cleared only while target() runs, so the listing goes to the service root; it
    // is then restored, so the selected bucket outlives validate().
    const QString bucket = std::exchange(bucket_, QString());
    const Target service = target({}, {});
    bucket_ = bucket;
    HttpRequest request;
    request.url = service.url;
    const HttpReply reply = signedRequest(request, service.resource);
    if (reply.status != 200)
        return fail(QStringLiteral("listing the buckets"), reply);
    return true;
}

void ObjectStore::abortUpload(const QString& key, const QByteArray& uploadId) {
    const Target t = target(key, {{"uploadId", uploadId}});
    HttpRequest request;
    request.method = "DELETE";
    request.url = t.url;
    signedRequest(request, t.resource);
}

bool ObjectStore::uploadFile(const QString& path, const QString& key, qint64 partSize) {
    error_.clear();
    const QString name = key.startsWith(u'/') ? key.mid(1) : key;
    const qint64 size = QFileInfo(path).size();
    // A missing file or a part size of zero or less ends the call here, before any request is
    // made.
    if (!QFileInfo(path).isFile() || partSize <= 0) {
        error_ = QStringLiteral("no file %1").arg(path);
        return false;
    }

    const Target start = target(name, {{"uploads", {}}});
    HttpRequest initiate;
    initiate.method = "POST";
    initiate.url = start.url;
    const HttpReply started = signedRequest(initiate, start.resource);
    // The id is read even from a failing reply. Either an error status or a missing id ends the
    // call, and no abort is sent, as there is no id to name.
    const QByteArray uploadId = xmlValue(started.body, "UploadId");
    if (started.status != 200 || uploadId.isEmpty())
        return fail(QStringLiteral("starting the upload"), started);

    QByteArray parts = "<CompleteMultipartUpload>";
    // Ceiling division with at least one part. A 12,000,000-byte file in 5,242,880-byte parts
    // gives 3 parts: 5,242,880, 5,242,880 and 1,514,240 bytes. An empty file still gets one part
    // of length 0.
    const qint64 count = std::max<qint64>(1, (size + partSize - 1) / partSize);
    for (qint64 number = 1; number <= count; ++number) {
        const QByteArray n = QByteArray::number(number);
        const Target t = target(name, {{"partNumber", n}, {"uploadId", uploadId}});
        HttpRequest part;
        part.method = "PUT";
        part.url = t.url;
        part.file = path;
        part.offset = (number - 1) * partSize;
        part.length = std::min(partSize, size - part.offset);
        const HttpReply sent = signedRequest(part, t.resource);
        const QByteArray etag = sent.header("etag");
        // A part counts as stored only with status 200 and an ETag, which the completion must list
        // under that part number.
        if (sent.status != 200 || etag.isEmpty()) {
            fail(QStringLiteral("part %1").arg(number), sent);
            // fail() runs first, so error_ keeps the part's reason; the abort's own reply is not
            // looked at.
            abortUpload(name, uploadId);
            return false;
        }
        parts += "<Part><PartNumber>" + n + "</PartNumber><ETag>" + etag + "</ETag></Part>";
        if (progress_)
            progress_(part.offset + part.length, size);
    }
    parts += "</CompleteMultipartUpload>";

    const Target end = target(name, {{"uploadId", uploadId}});
    HttpRequest complete;
    complete.method = "POST";
    complete.url = end.url;
    complete.body = parts;
    // This is the only signed request with a body type, so application/xml enters both the
    // Content-Type header and the signed text.
    const HttpReply completed = signedRequest(complete, end.resource, "application/xml");
    if (completed.status != 200) {
        fail(QStringLiteral("completing the upload"), completed);
        abortUpload(name, uploadId);
        return false;
    }
    return true;
}

} // namespace shop::cloud
