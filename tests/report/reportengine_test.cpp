/*
 * Tests the report engine from template to PDF. parseTemplate turns XML into a ReportTemplate or
 * fills a TemplateError with a line and an item. saveTemplate writes the template back out.
 * prepareReport lays the template over ReportData as pages of placed items, formatReportValue
 * renders each value, and writePdf prints the pages. The layout, save and PDF tests share orders()
 * and kOrders: three orders over two dates, four detail lines linked by order_id, and a callback
 * that answers variables. A 60 mm page with 5 mm margins leaves 50 mm of content, and the page
 * breaks below are worked out from that.
 */
#include "report/preparedreport.h"
#include "report/reportformat.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shop::report;

namespace {

// A parse failure is recorded with the error's message, and an empty template is returned so the
// caller can go on.
ReportTemplate parse(const QByteArray& xml) {
    TemplateError error;
    const auto t = parseTemplate(xml, QStringLiteral("t.xml"), error);
    EXPECT_TRUE(t.has_value()) << error.message().toStdString();
    return t.value_or(ReportTemplate{});
}

// The texts of one prepared page, top to bottom.
QStringList pageTexts(const PreparedReport& report, int page) {
    QStringList out;
    // The page index is not checked, so the caller must pass a page that exists.
    for (const PlacedItem& p : report.pages[size_t(page)].items)
        if (p.item.kind == ReportItem::Kind::Text)
            out.append(p.item.text);
    return out;
}

// The master rows are in date order, so the odate group changes once, between A2 and A3. A2 has no
// detail lines, so its detail sum is 0 and no detail band appears under it. The detail lines are
// interleaved (A1, A3, A1, A3), and the order_id link has to pick out each order's lines.
ReportData orders() {
    ReportData data;
    ReportDataset master{QStringLiteral("Dataset1"),
                         {QStringLiteral("order_id"), QStringLiteral("odate"), QStringLiteral("total_money")},
                         {}};
    master.rows = {{QStringLiteral("A1"), QStringLiteral("2015-03-01"), 10.5},
                   {QStringLiteral("A2"), QStringLiteral("2015-03-01"), 20.0},
                   {QStringLiteral("A3"), QStringLiteral("2015-03-02"), 1234.5}};
    ReportDataset lines{QStringLiteral("order_detail"), {QStringLiteral("order_id"), QStringLiteral("subtotal")}, {}};
    lines.rows = {{QStringLiteral("A1"), 4.0},
                  {QStringLiteral("A3"), 1000.0},
                  {QStringLiteral("A1"), 6.5},
                  {QStringLiteral("A3"), 234.5}};
    data.add(master);
    data.add(lines);
    // The template writes [RIQI] and [lineOrder], yet the report shows "日报 2015-03-01", so names
    // reach this callback in lower case. lineorder gives the current detail row's order_id. Any
    // other name gets an empty QVariant.
    data.variables = [](const QString& name, const ReportData::CurrentValue& current) -> QVariant {
        if (name == u"riqi")
            return QStringLiteral("2015-03-01");
        if (name == u"lineorder")
            return current(QStringLiteral("order_detail"), QStringLiteral("order_id"));
        return {};
    };
    return data;
}

// "[[x]" stands for a literal bracket and prints as "[x]". Inside the condition attribute, the
// quoted field name needs &quot;.
const QByteArray kOrders = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="统计日报表">
  <page width="100" height="60" left="5" top="5" right="5" bottom="5"/>
  <band kind="reportTitle" height="8"><text x="0" y="0" w="90" h="8">日报 [RIQI] [[x]</text></band>
  <band kind="pageHeader" height="5"><text x="0" y="0" w="90" h="5">页眉</text></band>
  <band kind="groupHeader" height="5" condition="[Dataset1.&quot;odate&quot;]"><text x="0" y="0" w="90" h="5">组 [Dataset1."odate"]</text></band>
  <band kind="masterData" height="5" dataset="Dataset1"><text x="0" y="0" w="90" h="5" format="%2.2m">[#row] [Dataset1."order_id"] [Dataset1."total_money"] 明细[SUM(order_detail."subtotal")]</text></band>
  <band kind="detailData" height="5" dataset="order_detail" master="Dataset1" link="order_id=order_id"><text x="0" y="0" w="90" h="5" format="0.0">  [order_detail."order_id"] [order_detail."subtotal"] [lineOrder]</text></band>
  <band kind="groupFooter" height="5"><text x="0" y="0" w="90" h="5" format="￥#0.00">组计 [SUM(Dataset1."total_money")] [COUNT(Dataset1)]</text></band>
  <band kind="reportSummary" height="5"><text x="0" y="0" w="90" h="5" format="%.2n">总计 [SUM(Dataset1."total_money")]</text></band>
  <band kind="pageFooter" height="5"><text x="0" y="0" w="90" h="5" format="%.2f">第[#page]页/共[#pages]页 本页[SUM(Dataset1."total_money")]</text></band>
</report>
)";

} // namespace

TEST(ReportTemplates, FaultsNameTheirLineAndItem) {
    const struct {
        const char* xml;
        int line;
        const char16_t* item;
    } cases[] = {
        {"<report name=\"r\">\n<page/>\n<bnd kind=\"masterData\"/>\n</report>", 3, u"bnd"},
        {"<report name=\"r\">\n<page size=\"A4\"/>\n</report>", 2, u"page.size"},
        {"<report name=\"r\">\n<band kind=\"middle\" height=\"5\"/>\n</report>", 2, u"band.kind=middle"},
        {"<report name=\"r\">\n<band kind=\"masterData\" height=\"5\" dataset=\"D\">\n<text "
         "x=\"a\"/>\n</band>\n</report>",
         3, u"text.x=a"},
        {"<report name=\"r\">\n<band kind=\"masterData\" height=\"5\" dataset=\"D\">\n<text "
         "x=\"1\">a<b/></text>\n</band>"
         "\n</report>",
         3, u"text"},
        {"<report name=\"r\">\n<band kind=\"detailData\" height=\"5\" dataset=\"D\"/>\n</report>", 2, u"band.link"},
        {"<report name=\"r\">\n<band kind=\"pageHeader\" height=\"5\">\n<text>x</text>\n</band>", 4, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        TemplateError error;
        EXPECT_FALSE(parseTemplate(QByteArray(c.xml), QStringLiteral("/x/bad.rpt"), error).has_value());
        EXPECT_EQ(error.line, c.line) << error.message().toStdString();
        EXPECT_EQ(error.item, QString::fromUtf16(c.item)) << error.message().toStdString();
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("bad.rpt 第%1行：").arg(c.line)));
    }
}

TEST(ReportTemplates, UnknownDatasetsAndFieldsFailBeforeAnythingIsLaidOut) {
    const struct {
        const char* text;
        const char16_t* item;
    } cases[] = {
        {"[Dataset9.\"order_id\"]", u"Dataset9.\"order_id\""},
        {"[SUM(Dataset1.\"nothing\")]", u"Dataset1.\"nothing\""},
        {"[COUNT(lines)]", u"lines"},
        {"[Dataset1.order_id]", u"[Dataset1.order_id]"},
        {"open [bracket", u"[bracket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QByteArray xml = "<report name=\"r\">\n<band kind=\"masterData\" height=\"5\" dataset=\"Dataset1\">\n"
                         "<text x=\"0\" y=\"0\" w=\"10\" h=\"5\">";
        // Escaping & and < keeps the test text as character data inside the XML.
        xml += QByteArray(c.text).replace('&', "&amp;").replace('<', "&lt;") + "</text>\n</band>\n</report>";
        TemplateError error;
        EXPECT_FALSE(prepareReport(parse(xml), orders(), QStringLiteral("r.rpt"), error).has_value());
        EXPECT_EQ(error.line, 3);
        EXPECT_EQ(error.item, QString::fromUtf16(c.item));
    }
}

// Saving a parse of the saved bytes gives the same bytes back. The condition stays escaped, and
// "[[x]" is written as it was parsed.
TEST(ReportTemplates, SaveWritesOneCanonicalForm) {
    const ReportTemplate first = parse(kOrders);
    const QByteArray saved = saveTemplate(first);
    EXPECT_EQ(saveTemplate(parse(saved)), saved);
    EXPECT_TRUE(saved.contains("condition=\"[Dataset1.&quot;odate&quot;]\""));
    EXPECT_TRUE(QString::fromUtf8(saved).contains(QStringLiteral("日报 [RIQI] [[x]")));
}

// Rounding happens before the sign is written, so -0.001 gives "￥0.00" and 999.999 gives
// "￥1,000.00". "%.2n" and "%2.2m" group thousands, and "m" puts ￥ in front. A null value prints as
// 0, text passes through unchanged, and an empty format prints the plain number.
TEST(ReportFormats, WriteNumbersAsTheTemplatesAsk) {
    const struct {
        QVariant value;
        const char16_t* format;
        const char16_t* text;
    } cases[] = {
        {12.345, u"￥#0.00", u"￥12.35"},
        {-0.001, u"￥#0.00", u"￥0.00"},
        {3.0, u"0.0", u"3.0"},
        {1234567.891, u"%.2f", u"1234567.89"},
        {1234567.891, u"%.2n", u"1,234,567.89"},
        {-1234.5, u"%2.2m", u"￥-1,234.50"},
        {999.999, u"%2.2m", u"￥1,000.00"},
        {QVariant(), u"%.2f", u"0.00"},
        {QStringLiteral("毛巾"), u"%.2f", u"毛巾"},
        {7, u"", u"7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatReportValue(c.value, QString::fromUtf16(c.format)), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.format).toStdString();
}

TEST(ReportLayout, BandsRepeatPerRowWithDetailsGroupsSumsAndPageBreaks) {
    TemplateError error;
    const auto report = prepareReport(parse(kOrders), orders(), QStringLiteral("r.rpt"), error);
    ASSERT_TRUE(report.has_value()) << error.message().toStdString();
    // 50 mm of content less 5 of page footer: the title, the header and seven bands on the first page.
    ASSERT_EQ(report->pages.size(), 2u);
    EXPECT_EQ(
        pageTexts(*report, 0),
        QStringList({QStringLiteral("日报 2015-03-01 [x]"), QStringLiteral("页眉"), QStringLiteral("组 2015-03-01"),
                     QStringLiteral("1 A1 ￥10.50 明细￥10.50"), QStringLiteral("  A1 4.0 A1"),
                     QStringLiteral("  A1 6.5 A1"), QStringLiteral("2 A2 ￥20.00 明细￥0.00"),
                     QStringLiteral("组计 ￥30.50 2"), QStringLiteral("第1页/共2页 本页30.50")}));
    // The header and the current group repeat; page sums start again.
    EXPECT_EQ(pageTexts(*report, 1),
              QStringList({QStringLiteral("页眉"), QStringLiteral("组 2015-03-02"),
                           QStringLiteral("3 A3 ￥1,234.50 明细￥1,234.50"), QStringLiteral("  A3 1000.0 A3"),
                           QStringLiteral("  A3 234.5 A3"), QStringLiteral("组计 ￥1234.50 1"),
                           QStringLiteral("总计 1,265.00"), QStringLiteral("第2页/共2页 本页1234.50")}));
    // Each band sits below the one before; nothing runs into the page footer.
    for (const PreparedPage& page : report->pages) {
        // The last item, the page footer, is left out of the order check.
        for (size_t i = 1; i + 1 < page.items.size(); ++i)
            EXPECT_GE(page.items[i].item.rect.top(), page.items[i - 1].item.rect.bottom() - 1e-6);
        // Coordinates include the 5 mm top margin, so bands end by 5 + 45 = 50 mm. Page 1 ends at
        // 48 mm. The 1e-6 allows for floating error.
        EXPECT_LE(page.items[page.items.size() - 2].item.rect.bottom(), 50 + 1e-6);
    }
}

// The printable width is 210 − 18 = 192 mm, which is 4 × 48. The height is 297 − 33 = 264 mm,
// which is 11 rows of 24 mm. That makes 44 labels a page, so C45 starts page 2. Labels fill across
// first: index 4 (C5) opens row two, and index 3 (C4) sits three columns over.
TEST(ReportLayout, LabelsFillAcrossThenDownAndBreakIntoPages) {
    ReportData data;
    ReportDataset labels{QStringLiteral("barcode"), {QStringLiteral("goods_No")}, {}};
    for (int i = 1; i <= 45; ++i)
        labels.rows.push_back({QStringLiteral("C%1").arg(i)});
    data.add(labels);
    const QByteArray xml = R"(<report name="labels">
  <page width="210" height="297" left="9" top="16.5" right="9" bottom="16.5"/>
  <band kind="masterData" height="24" dataset="barcode" columns="4" columnWidth="48" columnGap="0">
    <text x="0" y="0" w="48" h="24">[barcode."goods_No"]</text>
  </band>
</report>)";
    TemplateError error;
    const auto report = prepareReport(parse(xml), data, QStringLiteral("l.rpt"), error);
    ASSERT_TRUE(report.has_value());
    ASSERT_EQ(report->pages.size(), 2u);
    ASSERT_EQ(report->pages[0].items.size(), 44u);
    ASSERT_EQ(report->pages[1].items.size(), 1u);
    const QRectF fifth = report->pages[0].items[4].item.rect;
    EXPECT_EQ(report->pages[0].items[4].item.text, QStringLiteral("C5"));
    EXPECT_DOUBLE_EQ(fifth.left(), 9);
    EXPECT_DOUBLE_EQ(fifth.top(), 16.5 + 24);
    EXPECT_DOUBLE_EQ(report->pages[0].items[3].item.rect.left(), 9 + 3 * 48);
    EXPECT_EQ(report->pages[1].items[0].item.text, QStringLiteral("C45"));
}

// Sixty wide characters wrapped at 40 mm push the middle band past 15 mm. The short rows keep
// their 6 mm, and the third starts where the second ends.
TEST(ReportLayout, StretchedBandsGrowWithWrappedText) {
    ReportData data;
    ReportDataset notes{QStringLiteral("n"), {QStringLiteral("t")}, {}};
    notes.rows = {{QStringLiteral("短")}, {QString(60, QChar(u'长'))}, {QStringLiteral("短")}};
    data.add(notes);
    const QByteArray xml = R"(<report name="s">
  <band kind="masterData" height="6" stretch="true" dataset="n">
    <text x="0" y="0" w="40" h="6" wrap="true">[n."t"]</text>
  </band>
</report>)";
    TemplateError error;
    const auto report = prepareReport(parse(xml), data, QStringLiteral("s.rpt"), error);
    ASSERT_TRUE(report.has_value());
    const auto& items = report->pages[0].items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_DOUBLE_EQ(items[0].item.rect.height(), 6);
    EXPECT_GT(items[1].item.rect.height(), 15);
    EXPECT_DOUBLE_EQ(items[2].item.rect.top(), items[1].item.rect.bottom());
}

// writePdf returns an empty string on success and a message otherwise. No file with ".part"
// appended may be left behind. pdftotext marks each page end with a form feed, so two pages give
// two. simplified() collapses the layout's runs of blanks.
TEST(ReportPdf, KeepsTextAsTextAndLeavesNoPartialFile) {
    TemplateError error;
    const auto report = prepareReport(parse(kOrders), orders(), QStringLiteral("r.rpt"), error);
    ASSERT_TRUE(report.has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("日报.pdf"));
    ASSERT_EQ(writePdf(*report, path), QString());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char16_t* expected : {u"日报 2015-03-01", u"组计 ￥30.50 2", u"总计 1,265.00", u"第2页/共2页"})
        EXPECT_TRUE(out.simplified().contains(QString::fromUtf16(expected))) << out.toStdString();
    EXPECT_EQ(out.count(u'\f'), 2);

    // A folder that cannot be written: a message, and nothing left behind.
    const QString bad = dir.filePath(QStringLiteral("none/r.pdf"));
    EXPECT_FALSE(writePdf(*report, bad).isEmpty());
    EXPECT_FALSE(QFile::exists(bad));
}
