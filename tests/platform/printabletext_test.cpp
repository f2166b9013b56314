#include "platform/printabletext.h"

#include <gtest/gtest.h>

using namespace shop;

TEST(PrintableText, ControlCharactersGoAndATabBecomesABlank) {
    const QChar esc(0x1B);
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("矿泉水 550ml"), QStringLiteral("矿泉水 550ml")},
        {QString(), QString()},
        // The drawer pulse and the paper cut lose their ESC and NUL; what is left is plain text.
        {QStringLiteral("可乐") + esc + u'p' + QChar(0) + u'<' + QChar(0xFF), QStringLiteral("可乐p<") + QChar(0xFF)},
        {QStringLiteral("A") + esc + QStringLiteral("iB"), QStringLiteral("AiB")},
        {QStringLiteral("上行\r\n下行\n"), QStringLiteral("上行下行")},
        {QStringLiteral("雪碧\t大瓶\t\t2L"), QStringLiteral("雪碧 大瓶  2L")},
        {QStringLiteral("铃") + QChar(0x07) + QChar(0x0C) + QChar(0x1C) + QChar(0x1F) + QStringLiteral("声"),
         QStringLiteral("铃声")},
        {QStringLiteral("删") + QChar(0x7F) + QChar(0x80) + QChar(0x9B) + QChar(0x9F) + QStringLiteral("除"),
         QStringLiteral("删除")},
        // The first printable characters on either side of the control ranges stay.
        {QStringLiteral(" ~") + QChar(0xA0) + QChar(0xFF) + QStringLiteral("￥😀"),
         QStringLiteral(" ~") + QChar(0xA0) + QChar(0xFF) + QStringLiteral("￥😀")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableText(c.in), c.out) << c.in.toStdString();
}
