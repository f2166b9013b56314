// The receipt printer's test: the exact bytes of "output.txt", and the plug-in that gets its path.
#include "console/maintenance/printplugin.h"
#include "console/maintenance/receipttest.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace shop;
using namespace shop::console;

namespace {

// An unreadable or missing file gives an empty array. A record that was never written therefore
// compares as empty.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(TestReceipt, IsTheTillsReceiptFileByteForByte) {
    const QDateTime now(QDate(2026, 5, 6), QTime(8, 9, 7));
    struct Case {
        QString user;
        QString cashierLine;
    };
    // The cashier name is padded with spaces to nine characters before the order number: "admin"
    // (5) gets 4 spaces and "收银员" (3) gets 6. A longer name is followed by the number directly.
    const Case cases[] = {
        {QStringLiteral("admin"), QStringLiteral("收银员:admin    单号:90101093012")},
        {QStringLiteral("收银员"), QStringLiteral("收银员:收银员      单号:90101093012")},
        // Longer than nine characters: written whole, never cut.
        {QStringLiteral("十二个字的收银员名字很长"), QStringLiteral("收银员:十二个字的收银员名字很长单号:90101093012")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        const QString text = QStringLiteral("              购物清单\r\n"
                                            "--------------------------------\r\n") +
                             c.cashierLine +
                             QStringLiteral("\r\n日期:2026-05-06    时间:08:09:07\r\n"
                                            "--------------------------------\r\n"
                                            "商品名称     数量   单价    金额\r\n"
                                            "测试打印\r\n"
                                            "               1   66.00   66.00\r\n"
                                            "测试打印2\r\n"
                                            "               2   10.00   20.00\r\n"
                                            "--------------------------------\r\n"
                                            "应收:86.00       实收:86.00\r\n"
                                            "现金100.00\r\n"
                                            "找零:14.00\r\n"
                                            "销售:\r\n"
                                            " \r\n");
        // The text is encoded as GB18030, followed by a fixed tail. The tail's length is given as
        // 7 because it holds a zero byte that would otherwise end the literal.
        const QByteArray expected = toGb18030(text) + QByteArray("\x1Bp\x00<\xFF\r\n", 7);
        EXPECT_EQ(testReceiptBytes(c.user, now), expected);
        // The receipt is sixteen lines.
        EXPECT_EQ(testReceiptLines(c.user, now).size(), 16);
    }

    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("output.txt"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // An older, larger output.txt must be replaced whole, with none of its 5000 bytes left over.
    old.write(QByteArray(5000, 'x'));
    old.close();
    ASSERT_TRUE(writeTestReceipt(folder.path(), QStringLiteral("admin"), now));
    EXPECT_EQ(readBytes(file), testReceiptBytes(QStringLiteral("admin"), now));
    // Only output.txt is left in the folder, with no temporary file beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("output.txt")});
}

TEST(PrintPlugin, IsLoadedByItsFullPathAndGetsTheFilesPath) {
    QTemporaryDir base;
    // A shop folder with a blank and Chinese characters in its name.
    const QString folder = QDir(base.path()).filePath(QStringLiteral("小票 测试"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString record = QDir(base.path()).filePath(QStringLiteral("record"));
    ASSERT_EQ(setenv("SHOP_PRINTC_RECORD", QFile::encodeName(record).constData(), 1), 0);
    const QString file = QDir(folder).filePath(QStringLiteral("output.txt"));
    ASSERT_TRUE(writeTestReceipt(folder, QStringLiteral("admin"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))));

    // No plug-in: nothing is called.
    EXPECT_EQ(PrintTestFile(folder, file), PluginPrint::NoPlugin);
    EXPECT_FALSE(QFile::exists(record));

    // A file of that name that is no library.
    QFile fake(printPluginPath(folder));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not a library");
    fake.close();
    QString error;
    EXPECT_EQ(PrintTestFile(folder, file, &error), PluginPrint::Unusable);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(record));

    ASSERT_TRUE(QFile::remove(printPluginPath(folder)));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PRINTC_TEST_PLUGIN), printPluginPath(folder)));
    EXPECT_EQ(PrintTestFile(folder, file), PluginPrint::Printed);
    const QByteArray units = readBytes(record);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(units.constData()), units.size() / 2), file);
    // The size the plug-in saw equals the final file size, so the receipt was fully written before
    // the plug-in was called.
    EXPECT_EQ(readBytes(record + QStringLiteral(".size")), QByteArray::number(QFile(file).size()));
    unsetenv("SHOP_PRINTC_RECORD");
}
