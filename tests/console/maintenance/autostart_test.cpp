/*
 * Tests the autostart entry. execArgument quotes a single argument for an Exec line. AutoStart
 * writes an entry under a config folder that starts the till with --home and the shop folder. The
 * second test has desktop-file-validate check the entry and gio launch it. The launched program is
 * a script that records its arguments, so the desktop tools themselves judge the quoting.
 */
#include "console/maintenance/autostart.h"
#include "support/shopfixture.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// A stand-in for the till that writes its arguments, one a line, to `out`.
QString writeStub(const QString& folder, const QString& out) {
    const QString path = QDir(folder).filePath(QStringLiteral("tillbrook"));
    QFile stub(path);
    if (!stub.open(QIODevice::WriteOnly))
        return {};
    // printf '%s\n' "$@" writes each argument on its own line; the owner-execute bit lets gio
    // start the script. An empty path means the file could not be opened.
    stub.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.toUtf8() + "'\n");
    stub.close();
    stub.setPermissions(stub.permissions() | QFile::ExeOwner);
    return path;
}

} // namespace

TEST(AutoStartEntry, QuotesArgumentsAsDesktopEntriesRequire) {
    // Plain and non-ASCII paths stay bare, and '%' is doubled without quotes. A space, double
    // quote, '$' or backslash forces double quotes, with a backslash before each quote, '$' and
    // backslash.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"/opt/shop", u"/opt/shop"},  {u"/opt/my shop", u"\"/opt/my shop\""}, {u"/opt/a\"b", u"\"/opt/a\\\"b\""},
        {u"/opt/100%", u"/opt/100%%"}, {u"/opt/$HOME", u"\"/opt/\\$HOME\""},   {u"/opt/a\\b", u"\"/opt/a\\\\b\""},
        {u"/opt/店铺", u"/opt/店铺"},
    };
    for (const auto& [argument, expected] : cases)
        EXPECT_EQ(execArgument(QString::fromUtf16(argument)), QString::fromUtf16(expected))
            << QString::fromUtf16(argument).toStdString();
}

TEST(AutoStartEntry, TheDesktopValidatesTheEntryAndStartsTheTillWithItsExactArguments) {
    // Both tools must be installed; otherwise the test is skipped rather than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "desktop-file-validate or gio missing (scripts/install-deps)";
    // Folder names with a space, a quote, a percent sign and a dollar sign, and one mixing all of
    // them with non-ASCII text.
    const char16_t* folders[] = {u"my shop", u"a\"b", u"100%", u"$HOME", u"店铺 \"甲\" 50%$x"};
    for (const char16_t* name : folders) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QString::fromUtf16(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString out = dir.filePath(QStringLiteral("args.txt"));
        // The till in a plain folder: the desktop's launcher looks its program up before it
        // undoes the doubled '%'. The shop folder is the argument that varies.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
        const QString till = writeStub(dir.filePath(QStringLiteral("bin")), out);
        const AutoStart entry(dir.filePath(QStringLiteral("config")), till, folder);
        ASSERT_TRUE(entry.enable());
        const test::ProcessResult valid =
            test::runProgram(QStringLiteral("desktop-file-validate"), {entry.entryPath()});
        EXPECT_EQ(valid.exitCode, 0) << valid.out.toStdString() << valid.err.toStdString();
        const test::ProcessResult launched =
            test::runProgram(QStringLiteral("gio"), {QStringLiteral("launch"), entry.entryPath()});
        EXPECT_EQ(launched.exitCode, 0) << launched.err.toStdString() << entry.entryText().toStdString();
        QFile args(out);
        // gio can return before the script has written; this polls up to 100 × 50 ms, five
        // seconds, for a non-empty file.
        for (int i = 0; i < 100 && !(QFile::exists(out) && QFileInfo(out).size() > 0); ++i)
            QTest::qWait(50);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly)) << QString::fromUtf16(name).toStdString();
        // Exactly two arguments arrive, --home and the folder, byte for byte as created.
        EXPECT_EQ(QString::fromUtf8(args.readAll()), QStringLiteral("--home\n") + folder + u'\n');
        QFile text(entry.entryPath());
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        // The entry opens with fixed header lines, with Exec following Name.
        EXPECT_TRUE(text.readAll().startsWith("[Desktop Entry]\nType=Application\nName=cash register\nExec="));
    }
}
