/*
 * Tests formatNumber and formatValue against display patterns, and spreadsheetFormat, which turns
 * a pattern into a spreadsheet number format.
 */
#include "console/grid/displayformat.h"

#include <gtest/gtest.h>

using namespace shop::console;

TEST(DisplayFormat, WritesNumbersTheWayTheColumnsDeclareThem) {
    struct Case {
        double value;
        const char16_t* format;
        const char16_t* text;
    };
    // Expected results: decimals round (999.999 becomes 1,000.00, gaining a separator). A minus
    // sign goes before the literal prefix, and -0.001 prints unsigned. '#' alone prints whole
    // numbers, 0 included. An empty pattern gives the shortest text, and quoted text is copied as
    // is.
    const Case cases[] = {
        {1234.5, u"￥#0.00", u"￥1234.50"},
        {0, u"￥#0.00", u"￥0.00"},
        {12.345, u"#0.00", u"12.35"},
        {-5, u"￥#0.00", u"-￥5.00"},
        {-0.001, u"0.00", u"0.00"},
        {100.5, u"0.0", u"100.5"},
        {7, u"0.0", u"7.0"},
        {1234567.891, u"#,##0.00", u"1,234,567.89"},
        {999.999, u"#,##0.00", u"1,000.00"},
        {100000, u"会员数:#", u"会员数:100000"},
        {0, u"会员数:#", u"会员数:0"},
        {2.5, u"#.##", u"2.5"},
        {12.5, u"", u"12.5"},
        {2502773430.20001, u"", u"2502773430.2"},
        {3, u"", u"3"},
        {42, u"\"共\"0\"件\"", u"共42件"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value, QString::fromUtf16(c.format)), QString::fromUtf16(c.text))
            << c.value << " " << QString::fromUtf16(c.format).toStdString();
}

TEST(DisplayFormat, ValuesOtherThanNumbers) {
    // A null value gives empty text, non-numeric text passes through unchanged, and numeric text
    // is formatted.
    EXPECT_EQ(formatValue(QVariant(), QStringLiteral("￥#0.00")), QString());
    EXPECT_EQ(formatValue(QStringLiteral("张三"), QStringLiteral("￥#0.00")), QStringLiteral("张三"));
    // A number stored as text still takes the format.
    EXPECT_EQ(formatValue(QStringLiteral("8"), QStringLiteral("￥#0.00")), QStringLiteral("￥8.00"));
    EXPECT_EQ(formatValue(qint64(95), QString()), QStringLiteral("95"));
}

TEST(DisplayFormat, SpreadsheetFormatsQuoteTheLiteralText) {
    // Literal prefixes are wrapped in double quotes; purely numeric patterns and the empty pattern
    // pass through unchanged.
    EXPECT_EQ(spreadsheetFormat(QStringLiteral("￥#0.00")), QStringLiteral("\"￥\"#0.00"));
    EXPECT_EQ(spreadsheetFormat(QStringLiteral("会员数:#")), QStringLiteral("\"会员数:\"#"));
    EXPECT_EQ(spreadsheetFormat(QStringLiteral("0.0")), QStringLiteral("0.0"));
    EXPECT_EQ(spreadsheetFormat(QString()), QString());
}
