// The object storage on loopback: it checks each request's signature (version 1, security token
// and signed sub-resources included) against the credentials it knows and answers 403 otherwise,
// lists its buckets, takes multipart uploads (initiate, parts, complete, abort) and single PUTs,
// and keeps the objects as files in a folder of its own.
#pragma once

#include "fakeserver.h"

#include <QString>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <vector>

namespace shop::fake {

class FakeObjectStore : public FakeServer {
public:
    // `folder`: where the objects and parts go; a temporary folder when empty.
    explicit FakeObjectStore(const QString& folder = {}, int port = 0);
    ~FakeObjectStore() override;

    void setCredentials(const QString& id, const QString& secret, const QString& token);
    void addBucket(const QString& name);

    // The stored object's file; empty when there is none.
    QString objectFile(const QString& bucket, const QString& key) const;
    QByteArray object(const QString& bucket, const QString& key) const;
    // Puts an object as if uploaded before.
    void putObject(const QString& bucket, const QString& key, const QByteArray& bytes);

    // Part `number` of every upload is answered with 500.
    void failPart(int number);
    // Each part waits this long before it is taken.
    void setPartDelay(int ms);

    int forbidden() const;   // requests refused for their signature
    int listings() const;    // bucket listings answered
    int completed() const;   // multipart uploads completed
    int aborted() const;     // multipart uploads aborted
    int openUploads() const; // started, neither completed nor aborted
    int partsReceived() const;
    qint64 largestPart() const;

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    bool signedRight(const httplib::Request& request, const QString& bucket, const QString& key);

    QTemporaryDir temporary_;
    QString folder_;
    mutable std::mutex mutex_;
    QString keyId_;
    QString secret_;
    QString token_;
    std::set<QString> buckets_;
    std::map<QString, std::map<int, QByteArray>> uploads_; // upload id -> part number -> ETag
    int nextUpload_ = 1;
    std::set<int> failingParts_;
    int partDelayMs_ = 0;
    int forbidden_ = 0;
    int listings_ = 0;
    int completed_ = 0;
    int aborted_ = 0;
    int parts_ = 0;
    qint64 largestPart_ = 0;
};

} // namespace shop::fake
