// The cloud backup against the fake cloud API and the fake object store on loopback: the
// backup's name, what each failure sends (nothing) and leaves behind (no local copy), that the
// stored object is the shop file and opens with the shop's key, and the background worker.
#include "cloud/cloudbackup.h"
#include "db/textscramble.h"
#include "fakes/fakecloudapi.h"
#include "fakes/fakeobjectstore.h"
#include "support/cloudini.h"
#include "support/shopfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace shop;
using namespace shop::cloud;
using fake::Answer;

namespace {

// The credentials request on the fake API; every backup that gets past the offline and shop-id
// checks sends it exactly once.
const QString kToken = QStringLiteral("/oss/sts/GetFederationToken");
const QString kBucket = QStringLiteral("shop-backup");

// The shop id is followed by the branch padded to three digits: 7 gives S01007.db and 1234 keeps
// all four digits. A null, empty or zero branch gives 000, and the text "12" counts as 12. A
// branch that is not a number, an empty id, an id with path characters or a leading dot, a
// non-ASCII id, or one of 65 characters gives no name.
TEST(BackupName, ShopIdAndThreeDigitBranch) {
    const struct {
        QString shopId;
        QVariant fendian;
        QString name;
    } cases[] = {
        {QStringLiteral("S01"), 7, QStringLiteral("S01007.db")},
        {QStringLiteral("S01"), 1234, QStringLiteral("S011234.db")},
        {QStringLiteral("S01"), 0, QStringLiteral("S01000.db")},
        {QStringLiteral("S01"), QVariant(), QStringLiteral("S01000.db")},
        {QStringLiteral("S01"), QString(), QStringLiteral("S01000.db")},
        {QStringLiteral("S01"), QStringLiteral("12"), QStringLiteral("S01012.db")},
        {QStringLiteral("S01"), QStringLiteral("x"), QString()},
        {QString(), 7, QString()},
        {QStringLiteral("../etc"), 0, QString()},
        {QStringLiteral("a/b"), 0, QString()},
        {QStringLiteral(".hidden"), 0, QString()},
        {QStringLiteral("店01"), 0, QString()},
        {QString(65, u'a'), 0, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backupName(c.shopId, c.fendian), c.name) << c.shopId.toStdString();
}

class CloudBackupTest : public ::testing::Test {
protected:
    CloudBackupTest() {
        // One-second time-outs keep the failing cases short.
        test::writeCloudIni({.api = api.base(), .storage = store.base(), .connectTimeout = 1, .timeout = 1});
        store.setCredentials(QStringLiteral("STS.test-key-id"), QStringLiteral("test-key-secret"),
                             QStringLiteral("test-security-token"));
        store.addBucket(kBucket);
        // Shop id S01 with branch 7 makes the object S01007.db; the 50 orders let a restored copy
        // be counted.
        shop.db().exec(QStringLiteral("update shop_info set shopid='S01', fendian=7"));
        for (int i = 0; i < 50; ++i)
            shop.db().exec(QStringLiteral("insert into orderlist(order_id,total_money) values(:id,1)"),
                           {{QStringLiteral("id"), QString::number(i)}});
    }
    // A new CloudBackup on every call, reading cloud.ini afresh; its error text is kept for
    // failure messages.
    CloudBackup::Result backUp(bool online = true) {
        CloudBackup backup(shop.path(QStringLiteral("dat.db")), shop.folder(), CloudConfig::load());
        const CloudBackup::Result result = backup.UploadDat(online);
        error = backup.error();
        return result;
    }
    // Only the shop's own files are in its folder: no local copy was left.
    void expectNoLocalCopy() {
        // Any file starting with the shop id counts as a leftover, since the backup's local copy
        // would take the backup's name.
        const QStringList left = QDir(shop.folder()).entryList({QStringLiteral("S01*")}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }

    test::TempShop shop;
    fake::FakeCloudApi api;
    fake::FakeObjectStore store;
    QString error;
};

TEST_F(CloudBackupTest, TheStoredObjectIsTheShopFileAndOpensWithItsKey) {
    ASSERT_EQ(backUp(), CloudBackup::Result::Done) << error.toStdString();
    // The credentials request carries nothing but the shop id.
    EXPECT_EQ(api.requests(kToken).at(0).body, QByteArray(R"({"shop_id":"S01"})"));
    // The object as it was stored, opened with the shop's key.
    const QString object = shop.path(QStringLiteral("restored.db"));
    QFile restored(object);
    ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
    // The stored bytes are written out unchanged and then opened with the shop's password; 50
    // orders and the shop id show the whole file arrived.
    ASSERT_GT(restored.write(store.object(kBucket, QStringLiteral("S01007.db"))), 0);
    restored.close();
    auto copy = db::Connection::open(object, db::databasePassword());
    EXPECT_EQ(copy->scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 50);
    EXPECT_EQ(copy->scalar(QStringLiteral("select shopid from shop_info")).toString(), QStringLiteral("S01"));
    expectNoLocalCopy();
    // The till's own connection stayed open and works.
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 50);
}

TEST_F(CloudBackupTest, EveryFailureSendsNothingAndLeavesNoCopy) {
    // Builds a successful credentials answer; each case below empties one of the three values.
    const auto credentials = [](const char* id, const char* secret, const char* token) {
        return Answer::json(QByteArray(R"({"success":"true","Credentials":{"AccessKeyId":")") + id +
                            R"(","AccessKeySecret":")" + secret + R"(","SecurityToken":")" + token + R"("}})");
    };
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool online;
        CloudBackup::Result result;
        bool asksForCredentials;
    } cases[] = {
        {"offline", [] {}, false, CloudBackup::Result::Offline, false},
        {"no shop id", [&] { shop.db().exec(QStringLiteral("update shop_info set shopid=''")); }, true,
         CloudBackup::Result::NoShopId, false},
        {"a shop id unfit for a file name",
         [&] { shop.db().exec(QStringLiteral("update shop_info set shopid='../../x'")); }, true,
         CloudBackup::Result::NoShopId, false},
        {"no security token", [&] { api.answerOnce(kToken, credentials("STS.test-key-id", "test-key-secret", "")); },
         true, CloudBackup::Result::NoCredentials, true},
        {"no key id", [&] { api.answerOnce(kToken, credentials("", "test-key-secret", "t")); }, true,
         CloudBackup::Result::NoCredentials, true},
        {"garbage", [&] { api.answerOnce(kToken, Answer::json("<html>")); }, true, CloudBackup::Result::NoCredentials,
         true},
        {"no answer", [&] { api.answerOnce(kToken, Answer::stall(3000)); }, true, CloudBackup::Result::NoCredentials,
         true},
        {"credentials the store does not know",
         [&] { api.answerOnce(kToken, credentials("STS.test-key-id", "another-secret", "test-security-token")); }, true,
         CloudBackup::Result::UploadFailed, true},
        {"a part refused",
         [&] {
             store.putObject(kBucket, QStringLiteral("S01007.db"), "yesterday");
             store.failPart(1);
         },
         true, CloudBackup::Result::UploadFailed, true},
    };
    // Each case starts with the API's request log cleared and ends by putting back shop id S01, so
    // the next case starts from a valid shop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.clear();
        c.arrange();
        EXPECT_EQ(backUp(c.online), c.result);
        // Offline and shop-id failures stop before asking for credentials; every other case asks
        // once.
        EXPECT_EQ(api.count(kToken), c.asksForCredentials ? 1 : 0);
        EXPECT_EQ(store.completed(), 0);
        EXPECT_EQ(store.openUploads(), 0);
        expectNoLocalCopy();
        shop.db().exec(QStringLiteral("update shop_info set shopid='S01'"));
    }
    // The object stored before "a part refused" is still there after every failure.
    EXPECT_EQ(store.object(kBucket, QStringLiteral("S01007.db")), QByteArray("yesterday"));
}

TEST_F(CloudBackupTest, ADamagedFileIsNotSentAndItsCopyIsGone) {
    // Pages in the middle of the file overwritten: the copy cannot be read.
    const QString path = shop.path(QStringLiteral("dat.db"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8192);
        // On a 12288-byte file this overwrites 512 bytes at offsets 1024, 5120 and 9216.
        for (qint64 at = 1024; at < file.size(); at += 4096) {
            file.seek(at);
            file.write(QByteArray(512, '\x5a'));
        }
    }
    EXPECT_EQ(backUp(), CloudBackup::Result::CopyFailed);
    EXPECT_EQ(store.partsReceived(), 0);
    EXPECT_TRUE(store.objectFile(kBucket, QStringLiteral("S01007.db")).isEmpty());
    expectNoLocalCopy();
}

// Polls every 20 ms and gives up once more than ms milliseconds have passed.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST_F(CloudBackupTest, TwoStartsAreTwoBackupsOneAfterTheOther) {
    // 300 ms per part keeps the first backup running while the second start comes in.
    store.setPartDelay(300);
    CloudBackupWorker worker(shop.path(QStringLiteral("dat.db")), shop.folder(), [] { return true; });
    worker.start();
    worker.start(); // while the first runs: it follows
    ASSERT_TRUE(waitUntil([&] { return worker.finishedCount() == 2 && !worker.isRunning(); }, 15000));
    EXPECT_EQ(store.completed(), 2);
    // Each backup asks for its own credentials.
    EXPECT_EQ(api.count(kToken), 2);
    worker.start();
    ASSERT_TRUE(waitUntil([&] { return worker.finishedCount() == 3 && !worker.isRunning(); }, 15000));
    EXPECT_EQ(store.completed(), 3);
    expectNoLocalCopy();
}

TEST_F(CloudBackupTest, TheEndOfTheProgramStopsABackupAndRemovesItsCopy) {
    // 20 s per part keeps the backup uploading when the worker is destroyed. The timer starts once
    // the store has been listed, plus 200 ms, so it measures only the destructor; under 2.5 s
    // means the destructor did not wait out the part.
    store.setPartDelay(20000);
    QElapsedTimer timer;
    {
        CloudBackupWorker worker(shop.path(QStringLiteral("dat.db")), shop.folder(), [] { return true; });
        worker.start();
        ASSERT_TRUE(waitUntil([&] { return store.listings() > 0; }, 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 2500);
    EXPECT_EQ(store.completed(), 0);
    expectNoLocalCopy();
}

} // namespace
