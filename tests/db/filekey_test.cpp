/*
 * Tests for deriving the database file key. pbkdf2HmacSha1 is checked against fixed known-answer
 * vectors and against OpenSSL's PBKDF2, both with the shop's key format. keyForOpenFile is driven
 * through raw engine handles by the helpers openWithEngine and keyOf, so the key form is tried on
 * files made by TempShop without going through Connection. Other tests cover files with no salt
 * yet, a file replaced by another shop's copy, and that opening extra connections leaves the first
 * connection's file locks in place.
 */
#include "db/filekey.h"
#include "db/textscramble.h"
#include "platform/filelocks.h"
#include "support/shopfixture.h"

#include <QFile>

#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::db;

namespace {

// This is the reference derivation: OpenSSL writes length bytes into a zero-filled buffer of that
// size, which is returned whole.
QByteArray opensslPbkdf2(const QByteArray& password, const QByteArray& salt, int rounds, int length) {
    QByteArray out(length, '\0');
    PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), rounds, length,
                           reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// Opens `path` with the engine alone and `key` as given, and reads the schema: SQLITE_OK when
// the key fits the file.
int openWithEngine(const QString& path, const QByteArray& key) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Each step runs only while the last returned SQLITE_OK, and the handle is closed on every
    // path; the select makes the engine read and decrypt a page, which is where a wrong key shows.
    if (rc == SQLITE_OK)
        rc = sqlite3_key(db, key.constData(), int(key.size()));
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "select count(*) from goods", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

// The key for the file at `path` as a connection gets it: read through the engine's own handle.
QByteArray keyOf(const QString& path, const QByteArray& password) {
    sqlite3* db = nullptr;
    // A failed open can still leave a handle allocated, so it is closed before an empty key is
    // returned.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {};
    }
    // This gives the key as a connection would use it for the file behind db, derived from the
    // password.
    QByteArray key = keyForOpenFile(db, password);
    sqlite3_close(db);
    return key;
}

} // namespace

TEST(FileKey, DerivesThePublishedPbkdf2HmacSha1Keys) {
    // One known-answer case: the inputs and the expected key in hex.
    struct Case {
        QByteArray password;
        QByteArray salt;
        int rounds;
        int length;
        const char* hex; // RFC 6070
    };
    const Case cases[] = {
        {"password", "salt", 1, 20, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, 20, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, 20, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pbkdf2HmacSha1(c.password, c.salt, c.rounds, c.length).toHex(), QByteArray(c.hex))
            << c.password.constData() << " " << c.rounds;
}

TEST(FileKey, AgreesWithOpenSslOnTheShopFormatAndOnLongPasswords) {
    const QByteArray salt = QByteArray::fromHex("8f1e22a0c4d95b7e31f0aa0917c3e6d2");
    // Besides the shop password: 65 bytes, longer than HMAC-SHA1's 64-byte block, so the password
    // must be hashed before use; and 200 bytes of 0xff, which tests bytes above 0x7f.
    const QByteArray passwords[] = {databasePassword(), QByteArray(65, 'k'), QByteArray(200, '\xff')};
    for (const QByteArray& password : passwords)
        EXPECT_EQ(pbkdf2HmacSha1(password, salt, FileKeyFormat::kRounds, FileKeyFormat::kKeyBytes),
                  opensslPbkdf2(password, salt, FileKeyFormat::kRounds, FileKeyFormat::kKeyBytes))
            << password.size();
}

TEST(FileKey, TheRawKeyOfAShopFileOpensItAndOnlyWithTheRightPassword) {
    test::TempShop shop;
    const QString dat = shop.path(QStringLiteral("dat.db"));
    const QByteArray raw = keyOf(dat, databasePassword());
    // The raw key must be written as x'…' with two hex digits per key byte, so its size is 2 for
    // x', then 2·kKeyBytes, then 1 for the closing quote.
    ASSERT_TRUE(raw.startsWith("x'") && raw.endsWith('\'')) << raw.constData();
    EXPECT_EQ(raw.size(), 2 + FileKeyFormat::kKeyBytes * 2 + 1);
    // The raw key and the plain password must both open the file.
    EXPECT_EQ(openWithEngine(dat, raw), SQLITE_OK);
    EXPECT_EQ(openWithEngine(dat, databasePassword()), SQLITE_OK);
    // A key derived from a wrong password must give SQLITE_NOTADB; masking with 0xff drops the
    // extended-code bits, leaving the primary code.
    EXPECT_EQ(openWithEngine(dat, keyOf(dat, QByteArrayLiteral("wrong"))) & 0xff, SQLITE_NOTADB);

    // The whole file goes through the connection with the raw key: every page decrypts.
    shop.reopen();
    // integrity_check reads every page, so "ok" means the whole file decrypts with the
    // connection's key.
    EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST(FileKey, AFileWithoutASaltKeepsThePassword) {
    test::TempShop shop;
    const QByteArray password = databasePassword();
    QFile shortFile(shop.path(QStringLiteral("short.db")));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    // Six bytes are too few to hold a salt, so keyForOpenFile returns the password unchanged.
    shortFile.write("SQLite", 6);
    shortFile.close();
    EXPECT_EQ(keyOf(shortFile.fileName(), password), password);
    // An empty password gives an empty key, even for a file that has a salt.
    EXPECT_EQ(keyOf(shop.path(QStringLiteral("dat.db")), QByteArray()), QByteArray());
    // A file the engine creates has no salt yet.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(shop.path(QStringLiteral("new.db"))).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    // A file the engine has just created holds no bytes yet, so the password comes back as the
    // key.
    EXPECT_EQ(keyForOpenFile(db, password), password);
    sqlite3_close(db);
}

TEST(FileKey, AFileReplacedByAnotherShopOfItsOwnSaltStillOpens) {
    // Keys are remembered per salt: the file at the same name with another salt needs its own.
    test::TempShop first;
    test::TempShop second;
    // This row exists only in the first shop, so finding it after the copy proves the copied file
    // was read.
    first.db().exec(QStringLiteral("insert into mtype(mtype) values('来自第二家')"));
    const QString dat = second.path(QStringLiteral("dat.db"));
    const QByteArray before = keyOf(dat, databasePassword());
    // Both shops are closed before the file is replaced, so no open connection still holds dat.db.
    first.close();
    second.close();
    ASSERT_TRUE(QFile::remove(dat));
    ASSERT_TRUE(QFile::copy(first.path(QStringLiteral("dat.db")), dat));
    const QByteArray after = keyOf(dat, databasePassword());
    // The two shops carry different salts, so the same password must give a new key for the copied
    // file.
    EXPECT_NE(after, before);
    auto connection = Connection::open(dat, databasePassword());
    EXPECT_EQ(connection->scalar(QStringLiteral("select count(*) from mtype where mtype='来自第二家'")).toInt(), 1);
}

TEST(FileKey, OpeningASecondConnectionKeepsTheFirstOnesLockOnTheFile) {
    test::TempShop shop;
    // The file is put in WAL mode, and the select that follows makes the first connection take its
    // locks on the file.
    ASSERT_EQ(shop.db().scalar(QStringLiteral("PRAGMA journal_mode=WAL")).toString(), QStringLiteral("wal"));
    shop.db().scalar(QStringLiteral("select count(*) from goods"));
    const QString dat = shop.path(QStringLiteral("dat.db"));
    // Counts the locks on dat.db that belong to this process's pid.
    const auto ours = [&] {
        int held = 0;
        for (const FileLock& lock : fileLocks(dat))
            held += lock.pid == getpid();
        return held;
    };
    ASSERT_GT(ours(), 0);
    // Locks are counted per process, so a closing connection could drop ones the first connection
    // holds; after three open-use-close rounds, the count must still be above zero.
    for (int i = 0; i < 3; ++i) {
        auto second = Connection::open(dat, databasePassword());
        second->scalar(QStringLiteral("select count(*) from member"));
    }
    EXPECT_GT(ours(), 0);
}
