// The object storage client: its signature against the worked example of the storage's public
// documentation, and against the fake store on loopback (which checks every signature) the
// bucket listing, a multipart upload put back together byte for byte, and an upload whose part
// fails: aborted, and the object stored before stays.
#include "cloud/objectstore.h"
#include "fakes/fakeobjectstore.h"
#include "support/shopfixture.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using namespace shop;
using namespace shop::cloud;

namespace {

// The fixture creates this bucket in the fake store, and every client() selects it; no other
// bucket exists there.
const QString kBucket = QStringLiteral("shop-backup");

TEST(StorageSignature, ReproducesTheDocumentedExample) {
    const QByteArray text =
        stringToSign("PUT", "ODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM=", "text/html",
                     httpDate(QDateTime(QDate(2005, 11, 17), QTime(18, 49, 58), QTimeZone::utc())),
                     {{"X-OSS-Meta-Author", "foo@bar.com"}, {"X-OSS-Magic", "abracadabra"}, {"Content-Length", "1"}},
                     canonicalResource(QStringLiteral("oss-example"), QStringLiteral("nelson")));
    // Only the x-oss- headers enter the text, lowercased and sorted by name, so magic comes before
    // meta and Content-Length is left out. The date takes its GMT form, and the canonical resource
    // ends the text.
    EXPECT_EQ(text, "PUT\nODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM=\ntext/html\nThu, 17 Nov 2005 18:49:58 GMT\n"
                    "x-oss-magic:abracadabra\nx-oss-meta-author:foo@bar.com\n/oss-example/nelson");
    // The signature covers this exact text, so any change to it, such as the order of the headers,
    // gives a different value.
    EXPECT_EQ(storageSignature("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV", text), "26NBxoKdsyly4EDv6inkoDft/yA=");
}

TEST(StorageSignature, SubResourcesAreSignedInOrderOfName) {
    // partNumber sorts before uploadId whatever order they are passed in. A sub-resource with an
    // empty value is written as its bare name, without '='. With no bucket and no key, the
    // resource is just '/'.
    EXPECT_EQ(canonicalResource(kBucket, QStringLiteral("S01000.db"), {{"uploadId", "U1"}, {"partNumber", "2"}}),
              "/shop-backup/S01000.db?partNumber=2&uploadId=U1");
    EXPECT_EQ(canonicalResource(kBucket, QStringLiteral("S01000.db"), {{"uploads", ""}}),
              "/shop-backup/S01000.db?uploads");
    EXPECT_EQ(canonicalResource({}, {}), "/");
}

class ObjectStoreTest : public ::testing::Test {
protected:
    ObjectStoreTest() {
        store.setCredentials(QStringLiteral("STS.id"), QStringLiteral("secret"), QStringLiteral("token"));
        store.addBucket(kBucket);
    }
    // Uses the credentials the fake knows unless others are passed, a 1 s connect limit and a 2 s
    // stall limit, with kBucket already selected.
    std::unique_ptr<ObjectStore> client(const StorageCredentials& credentials = {QStringLiteral("STS.id"),
                                                                                 QStringLiteral("secret"),
                                                                                 QStringLiteral("token")}) {
        HttpLimits limits;
        limits.connectSeconds = 1;
        limits.totalSeconds = 0;
        limits.stallSeconds = 2;
        auto s = std::make_unique<ObjectStore>(store.base(), credentials, limits);
        s->selectBucket(kBucket);
        return s;
    }
    // The seed is fixed, so the bytes are the same on every run. Each call overwrites the same
    // upload.bin, so a returned path holds only the latest content.
    QString fileOf(qint64 size) {
        const QString path = shop.path(QStringLiteral("upload.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(generator.generate());
        file.write(bytes);
        return path;
    }
    QByteArray bytesOf(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    test::TempShop shop;
    fake::FakeObjectStore store;
};

// Each wrong set differs from the right one in a single field. validate() must raise the fake's
// refusal count by exactly one for a wrong set and leave it unchanged for the right one. The
// upload must then succeed or fail just as validate did.
TEST_F(ObjectStoreTest, OnlyTheRightCredentialsAreLetIn) {
    const struct {
        const char* name;
        StorageCredentials credentials;
        bool valid;
    } cases[] = {
        {"right", {QStringLiteral("STS.id"), QStringLiteral("secret"), QStringLiteral("token")}, true},
        {"wrong secret", {QStringLiteral("STS.id"), QStringLiteral("secreT"), QStringLiteral("token")}, false},
        {"wrong key id", {QStringLiteral("STS.other"), QStringLiteral("secret"), QStringLiteral("token")}, false},
        {"wrong token", {QStringLiteral("STS.id"), QStringLiteral("secret"), QStringLiteral("old")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int refusedBefore = store.forbidden();
        auto s = client(c.credentials);
        EXPECT_EQ(s->validate(), c.valid);
        EXPECT_EQ(store.forbidden(), refusedBefore + (c.valid ? 0 : 1));
        EXPECT_EQ(s->uploadFile(fileOf(10), QStringLiteral("k.db")), c.valid);
    }
}

// The part count is the size divided by the part size, rounded up, with a minimum of one. An empty
// file still takes one part, 4097 bytes take 2, and 3*4096+5 take 4. The last case uses the
// default part size.
TEST_F(ObjectStoreTest, AMultipartUploadArrivesByteForByte) {
    const struct {
        qint64 size;
        qint64 partSize;
        int parts;
    } cases[] = {{0, 4096, 1},
                 {1, 4096, 1},
                 {4096, 4096, 1},
                 {4097, 4096, 2},
                 {3 * 4096 + 5, 4096, 4},
                 {ObjectStore::kPartSize + 1, ObjectStore::kPartSize, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const int before = store.partsReceived();
        const QString path = fileOf(c.size);
        auto s = client();
        ASSERT_TRUE(s->uploadFile(path, QStringLiteral("/S01000.db"), c.partSize)) << s->error().toStdString();
        EXPECT_EQ(store.partsReceived() - before, c.parts);
        EXPECT_EQ(store.object(kBucket, QStringLiteral("S01000.db")), bytesOf(path)) << "the leading / is dropped";
    }
    // Checked across all cases: no part exceeded the default part size, and no upload was left
    // open at the store.
    EXPECT_LE(store.largestPart(), ObjectStore::kPartSize);
    EXPECT_EQ(store.openUploads(), 0);
}

// 3*4096 bytes at 4096 per part make three parts, and the second one fails. The upload must be
// aborted once and never completed, so the object stored beforehand is not replaced.
TEST_F(ObjectStoreTest, AFailedPartAbortsTheUploadAndTheOldObjectStays) {
    store.putObject(kBucket, QStringLiteral("S01000.db"), "yesterday's copy");
    store.failPart(2);
    auto s = client();
    EXPECT_FALSE(s->uploadFile(fileOf(3 * 4096), QStringLiteral("S01000.db"), 4096));
    EXPECT_FALSE(s->error().isEmpty());
    EXPECT_EQ(store.aborted(), 1);
    EXPECT_EQ(store.openUploads(), 0);
    EXPECT_EQ(store.completed(), 0);
    EXPECT_EQ(store.object(kBucket, QStringLiteral("S01000.db")), QByteArray("yesterday's copy"));
}

TEST_F(ObjectStoreTest, AnUnknownBucketOrAMissingFileFails) {
    auto s = client();
    // Selecting a bucket on the same client affects the next upload; 'another' was never created
    // in the fake.
    s->selectBucket(QStringLiteral("another"));
    EXPECT_FALSE(s->uploadFile(fileOf(10), QStringLiteral("k.db")));
    s->selectBucket(kBucket);
    EXPECT_FALSE(s->uploadFile(shop.path(QStringLiteral("missing.db")), QStringLiteral("k.db")));
    // Neither failed upload may leave an object under the key.
    EXPECT_TRUE(store.object(kBucket, QStringLiteral("k.db")).isEmpty());
}

} // namespace
