/*
 * Tests restoring the shop database from a backup file, comparing live data, backup and safety
 * copy by a hash of every table's rows. The fixture makes a backup and then adds one goods row, so
 * the live digest and the backup digest always differ. restoreDatabase must refuse broken,
 * foreign, plain, shop-less or newer-layout files without changing any file in the shop folder. It
 * must answer InUse while a connection holds the live file, and once that closes it must swap in
 * the backup, keep the old data as a safety copy and bring an older layout up to date. The copy
 * helper must refuse the live file and its log files as targets, and must give a second safety
 * copy of the same moment its own name.
 */
#include "db/backupfiles.h"
#include "db/schema.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"
#include "support/shopfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

using namespace shop;

namespace {

// Every table's rows, in rowid order, as one hash.
QByteArray digest(db::Connection& c) {
    // The table name goes into the hash before its rows, so an empty table still counts and rows
    // cannot pass for another table's rows.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Names are sorted and joined with '|' in SQL, then split, so two files holding the same
    // tables give the same order.
    const QStringList tables = c.scalar(QStringLiteral("select group_concat(name,'|') from (select name from "
                                                       "sqlite_master where type='table' order by name)"))
                                   .toString()
                                   .split(u'|');
    for (const QString& table : tables) {
        QStringList quoted;
        // Each column is wrapped in quote() so NULL, numbers, text and blobs render differently,
        // and the parts are joined with ','.
        for (const QString& column : db::columnNames(c, table))
            quoted.append(QStringLiteral("quote(\"%1\")").arg(column));
        hash.addData(table.toUtf8());
        // Rows are taken in rowid order, so the same rows stored in a different order give a
        // different digest.
        hash.addData(c.scalar(QStringLiteral("select group_concat(%1,'|') from (select * from \"%2\" order by rowid)")
                                  .arg(quoted.join(QStringLiteral("||','||")), table))
                         .toString()
                         .toUtf8());
    }
    return hash.result();
}

// Names only, sorted recursively: equal lists show a refused restore left no safety copy or
// partial file, but they say nothing about file contents.
QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(it.next());
    out.sort();
    return out;
}

// ASSERT_TRUE here leaves only this helper on failure; the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as an empty array.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Restore : public ::testing::Test {
protected:
    // Order matters: the backup and goodDigest are taken before the insert of row R-1, and
    // liveDigest after it.
    void SetUp() override {
        QDir().mkpath(db::backupFolder());
        good = shop.path(QStringLiteral("good.sBAK"));
        ASSERT_TRUE(db::copyDatabase(shop.db(), good));
        goodDigest = digest(shop.db());
        // The shop sells on after the backup.
        shop.db().exec(QStringLiteral("insert into goods(barcode,name) values('R-1','新货')"));
        liveDigest = digest(shop.db());
    }

    // A fixed path in a subfolder of the shop, so tests can check whether a restore left a safety
    // copy there.
    QString safety() const { return shop.path(QStringLiteral("数据库备份/safety.sBAK")); }

    test::TempShop shop{true};
    QString good;
    QByteArray goodDigest;
    QByteArray liveDigest;
};

} // namespace

TEST_F(Restore, RefusesWhatIsNoBackupOfThisShopAndChangesNothing) {
    const QByteArray bytes = readBytes(good);
    // The cuts below need more than three 4096-byte pages: the "page boundary" cut at 2 × 4096 =
    // 8192 bytes ends on a page edge yet is still short.
    ASSERT_GT(bytes.size(), 3 * 4096);
    const QString other = shop.path(QStringLiteral("other.sBAK"));
    {
        // A well-formed shop, but under another key, so it cannot be read with the shop's
        // password.
        auto c = db::Connection::open(other, "another key", db::Connection::Mode::CreateIfMissing);
        db::createSchema(*c);
    }
    const QString plain = shop.path(QStringLiteral("plain.sBAK"));
    ASSERT_EQ(
        test::runProgram(QStringLiteral("sqlite3"), {plain, QStringLiteral("create table shop_info(a);")}).exitCode, 0);
    const QString newer = shop.path(QStringLiteral("newer.sBAK"));
    // A real backup whose user_version is one past kSchemaVersion, the only case that must give
    // Newer and not Invalid.
    ASSERT_TRUE(QFile::copy(good, newer));
    {
        auto c = db::Connection::open(newer, db::databasePassword());
        c->exec(QStringLiteral("PRAGMA user_version=%1").arg(db::kSchemaVersion + 1));
    }
    const QString noShop = shop.path(QStringLiteral("noshop.sBAK"));
    {
        // Opens with the right password but holds no shop tables.
        auto c = db::Connection::open(noShop, db::databasePassword(), db::Connection::Mode::CreateIfMissing);
        c->exec(QStringLiteral("create table t(a)"));
    }
    struct Case {
        const char* name;
        QString path;
        db::RestoreResult expected;
    };
    // Writes the first size bytes of the good backup under a new name and returns that path.
    const auto cut = [&](const char* name, qsizetype size) {
        const QString path = shop.path(QString::fromLatin1(name));
        writeBytes(path, bytes.left(size));
        return path;
    };
    const Case cases[] = {
        {"half", cut("half.sBAK", bytes.size() / 2 + 123), db::RestoreResult::Invalid},
        {"page boundary", cut("pages.sBAK", 2 * 4096), db::RestoreResult::Invalid},
        {"empty", cut("empty.sBAK", 0), db::RestoreResult::Invalid},
        {"text",
         [&] {
             const QString p = shop.path(QStringLiteral("text.sBAK"));
             writeBytes(p, "这不是数据库\n");
             return p;
         }(),
         db::RestoreResult::Invalid},
        {"other key", other, db::RestoreResult::Invalid},
        {"plain sqlite", plain, db::RestoreResult::Invalid},
        {"no shop tables", noShop, db::RestoreResult::Invalid},
        {"newer layout", newer, db::RestoreResult::Newer},
        {"the live file", datFilePath(), db::RestoreResult::Invalid},
        {"the live log", datFilePath() + QStringLiteral("-wal"), db::RestoreResult::Invalid},
        {"missing", shop.path(QStringLiteral("missing.sBAK")), db::RestoreResult::Invalid},
    };
    // With the shop closed, no refusal below can come from the file being in use.
    shop.close();
    const QStringList before = filesUnder(shop.folder());
    for (const Case& c : cases) {
        EXPECT_EQ(db::restoreDatabase(datFilePath(), c.path, safety()), c.expected) << c.name;
        // After every case the folder must list exactly the same files.
        EXPECT_EQ(filesUnder(shop.folder()), before) << c.name;
    }
    shop.reopen();
    // The live data is still the post-backup state, R-1 included.
    EXPECT_EQ(digest(shop.db()), liveDigest);
    EXPECT_EQ(db::restoreMessage(db::RestoreResult::Invalid),
              QStringLiteral("所选文件不是有效的数据库备份（文件损坏或密码不符），数据库没有改动。"));
}

TEST_F(Restore, WaitsForTheTillToLetGoAndThenReplacesTheDataKeepingASafetyCopy) {
    // The till has read and holds the file open.
    shop.db().scalar(QStringLiteral("select count(*) from goods"));
    QString error;
    // While the file is held the restore refuses, makes no safety copy and leaves the data as it
    // was.
    EXPECT_EQ(db::restoreDatabase(datFilePath(), good, safety(), &error), db::RestoreResult::InUse);
    EXPECT_FALSE(QFile::exists(safety()));
    EXPECT_EQ(digest(shop.db()), liveDigest);
    shop.close();
    EXPECT_EQ(db::restoreDatabase(datFilePath(), good, safety(), &error), db::RestoreResult::Done)
        << error.toStdString();
    shop.reopen();
    // After the restore the data equals the backup: R-1 is gone, the file passes quick_check and
    // stays in WAL mode.
    EXPECT_EQ(digest(shop.db()), goodDigest);
    EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    auto copy = db::Connection::open(safety(), db::databasePassword());
    // The safety copy holds the data from just before the restore, R-1 included.
    EXPECT_EQ(digest(*copy), liveDigest);
}

TEST_F(Restore, ABackupOfAnOlderLayoutIsBroughtUpToDate) {
    {
        auto c = db::Connection::open(good, db::databasePassword());
        // Rebuilds order_detail without src_order_id and sets user_version to 3, imitating a
        // backup made with an older layout.
        c->execScript(QStringLiteral(
            "DROP INDEX order_detail_src; CREATE TABLE od AS SELECT detail_id,order_id,goods_id,"
            "barcode,amount,subtotal FROM order_detail; DROP TABLE order_detail; "
            "ALTER TABLE od RENAME TO order_detail; CREATE INDEX order_detail_order ON order_detail(order_id); "
            "PRAGMA user_version=3"));
    }
    shop.close();
    QString error;
    ASSERT_EQ(db::restoreDatabase(datFilePath(), good, safety(), &error), db::RestoreResult::Done)
        << error.toStdString();
    shop.reopen();
    // The restore upgrades the schema, re-adds the column and keeps the backup's data, so R-1 is
    // absent.
    EXPECT_EQ(db::schemaVersion(shop.db()), db::kSchemaVersion);
    EXPECT_TRUE(db::columnNames(shop.db(), QStringLiteral("order_detail")).contains(QStringLiteral("src_order_id")));
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from goods where barcode='R-1'")).toInt(), 0);
}

TEST(BackupCopy, RefusesTheLiveFileAndItsLogAsTarget) {
    test::TempShop shop;
    // The database file and its -wal and -shm files must each be refused, with error text.
    for (const QString& target :
         {datFilePath(), datFilePath() + QStringLiteral("-wal"), datFilePath() + QStringLiteral("-shm")}) {
        QString error;
        EXPECT_FALSE(db::copyDatabase(shop.db(), target, &error)) << target.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // The failed attempts must leave the live file intact.
    EXPECT_EQ(shop.db().scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
}

TEST(BackupCopy, SafetyCopiesOfOneDayKeepEachOther) {
    test::TempShop shop;
    QDir().mkpath(db::backupFolder());
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 5, 7));
    const QString first = db::safetyBackupPath(now);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("2026-03-04.sBAK"));
    ASSERT_TRUE(db::copyDatabase(shop.db(), first));
    // Once the date-only name exists, the same moment gets its time appended: 09:05:07 becomes
    // "-090507".
    EXPECT_EQ(QFileInfo(db::safetyBackupPath(now)).fileName(), QStringLiteral("2026-03-04-090507.sBAK"));
}
