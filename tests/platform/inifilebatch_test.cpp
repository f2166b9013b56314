// Several keys of a settings file written as one replacement of the file.
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop;

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(IniFileBatch, TheFileChangesOnceWhenTheBatchIsCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tillbrook.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[cash]\nDayin=0\n");
    }
    const QByteArray before = readAll(path);
    IniFile ini(path);
    ini.beginBatch();
    EXPECT_TRUE(ini.writeBool(QStringLiteral("cash"), QStringLiteral("dayin"), true));
    EXPECT_TRUE(ini.writeString(QStringLiteral("cash"), QStringLiteral("printer"), QStringLiteral("小票机")));
    EXPECT_TRUE(ini.writeInteger(QStringLiteral("cash"), QStringLiteral("com"), 2));
    // Nothing on disk yet, while the object reads what it was given.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(ini.readString(QStringLiteral("cash"), QStringLiteral("printer")), QStringLiteral("小票机"));
    ASSERT_TRUE(ini.commitBatch());
    EXPECT_EQ(readAll(path), QByteArray("[cash]\nDayin=1\nprinter=小票机\ncom=2\n"));
    // After the batch every write goes to disk again.
    EXPECT_TRUE(ini.writeInteger(QStringLiteral("cash"), QStringLiteral("com"), 3));
    EXPECT_TRUE(readAll(path).contains("com=3\n"));
}

TEST(IniFileBatch, ACommitThatCannotBeWrittenSaysSo) {
    QTemporaryDir dir;
    // A folder stands where the file would go.
    const QString path = dir.filePath(QStringLiteral("tillbrook.ini"));
    ASSERT_TRUE(QDir().mkdir(path));
    IniFile ini(path);
    ini.beginBatch();
    ini.writeBool(QStringLiteral("cash"), QStringLiteral("dayin"), true);
    EXPECT_FALSE(ini.commitBatch());
    EXPECT_TRUE(QFileInfo(path).isDir());
}
