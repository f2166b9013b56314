// shopdb backup and restore: a nightly copy while the till sells, and a restore from the command
// line with every check of the console's, refusals leaving the live file as it was.
#include "db/backupfiles.h"
#include "db/schema.h"
#include "db/textscramble.h"
#include "platform/shopfolder.h"
#include "support/shopfixture.h"
#include "support/tabledigest.h"

#include "programs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop;

namespace {

// Runs the shopdb program with --home pointing at the test shop's folder, placed before the
// command's own arguments.
test::ProcessResult shopdb(const QStringList& args) {
    return test::runProgram(QStringLiteral(SHOPDB_EXE), QStringList{QStringLiteral("--home"), AppPath()} + args);
}

// Plain files only, sorted by name, so stray partial or temporary files would show up in the
// comparisons.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(BackupCommand, CopiesTheShopWhileTheTillHoldsItIntoOneFileAndRestoresIt) {
    test::TempShop shop(true);
    QTemporaryDir disk;
    // A folder name with a space and non-ASCII characters, and a target with a space, both
    // reaching the program unsplit.
    const QString folder = QDir(disk.path()).filePath(QStringLiteral("夜间 备份"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("店 1.sBAK"));
    // Digests of the shop as sold so far, compared later with the backup and with the restored
    // file.
    const auto sold = test::tableDigests(shop.db());

    {
        // The till is in the middle of reading.
        db::ReadTransaction reading(shop.db());
        shop.db().scalar(QStringLiteral("select count(*) from goods"));
        const test::ProcessResult backup = shopdb({QStringLiteral("backup"), target});
        EXPECT_EQ(backup.exitCode, 0) << backup.err.toStdString();
        EXPECT_EQ(backup.out.trimmed(), QStringLiteral("数据库备份成功：%1").arg(target));
    }
    // The backup leaves only its one target file behind.
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("店 1.sBAK")});
    {
        auto copy = db::Connection::open(target, db::databasePassword());
        // The copy uses the delete journal mode, so it is one file with no -wal companion.
        EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        EXPECT_EQ(test::tableDigests(*copy), sold);
    }
    // Opening and closing the copy created no extra files next to it.
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("店 1.sBAK")});

    // The shop goes on; the restore is refused while the till has the file open.
    shop.db().exec(QStringLiteral("insert into goods(barcode,name) values('N-1','新货')"));
    const auto now = test::tableDigests(shop.db());
    // While the shop's own connection is open the restore is refused with exit code 1, and the
    // live data is unchanged.
    const test::ProcessResult refused = shopdb({QStringLiteral("restore"), target});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.trimmed(), QStringLiteral("收银台正在使用数据库，请先关闭收银台再恢复。"));
    EXPECT_EQ(test::tableDigests(shop.db()), now);

    shop.close();
    const test::ProcessResult restored = shopdb({QStringLiteral("restore"), target});
    EXPECT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_TRUE(restored.out.startsWith(QStringLiteral("数据库恢复成功！"))) << restored.out.toStdString();
    shop.reopen();
    EXPECT_EQ(test::tableDigests(shop.db()), sold);
    // The safety copy holds what the restore replaced.
    const QStringList copies = filesIn(db::backupFolder()).filter(QStringLiteral(".sBAK"));
    ASSERT_EQ(copies.size(), 1);
    auto safety = db::Connection::open(db::backupFolder() + copies.first(), db::databasePassword());
    EXPECT_EQ(test::tableDigests(*safety), now);
}

TEST(BackupCommand, RefusalsSayWhyAndLeaveTheLiveFileAlone) {
    test::TempShop shop;
    const QString text = shop.path(QStringLiteral("说明.txt"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("这不是数据库\n");
    }
    const QString newer = shop.path(QStringLiteral("newer.sBAK"));
    // A valid copy whose user_version is one above kSchemaVersion, as a newer program would write
    // it.
    ASSERT_TRUE(db::copyDatabase(shop.db(), newer));
    db::Connection::open(newer, db::databasePassword())
        ->exec(QStringLiteral("PRAGMA user_version=%1").arg(db::kSchemaVersion + 1));
    shop.close();
    // The live file's bytes after closing, compared after each refusal.
    const QByteArray live = [] {
        QFile f(datFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QStringList before = filesIn(AppPath());
    struct Case {
        QStringList args;
        int exitCode;
        QString err;
    };
    // Each refusal exits with 1 and its exact message: not a database, a newer schema, the live
    // file itself, and a backup written over the live file's -wal.
    const Case cases[] = {
        {{QStringLiteral("restore"), text},
         1,
         QStringLiteral("所选文件不是有效的数据库备份（文件损坏或密码不符），数据库没有改动。")},
        {{QStringLiteral("restore"), newer},
         1,
         QStringLiteral("该备份来自更新版本的程序，请先升级程序。数据库没有改动。")},
        {{QStringLiteral("restore"), datFilePath()},
         1,
         QStringLiteral("所选文件不是有效的数据库备份（文件损坏或密码不符），数据库没有改动。")},
        {{QStringLiteral("backup"), datFilePath() + QStringLiteral("-wal")},
         1,
         QStringLiteral("复制备份数据库时发生错误：不能把备份写到正在使用的数据库文件上")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const test::ProcessResult result = shopdb(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err.trimmed(), c.err);
        // A refusal creates no file in the shop folder, not even a safety copy.
        EXPECT_EQ(filesIn(AppPath()), before);
        QFile f(datFilePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), live);
    }
    // Backup without a target path exits with 2, distinct from the 1 of a refusal.
    EXPECT_EQ(shopdb({QStringLiteral("backup")}).exitCode, 2);
    const test::ProcessResult unwritable =
        shopdb({QStringLiteral("backup"), shop.path(QStringLiteral("无此文件夹/a.sBAK"))});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.startsWith(QStringLiteral("复制备份数据库时发生错误：")))
        << unwritable.err.toStdString();
}
