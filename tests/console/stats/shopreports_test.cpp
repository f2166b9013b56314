/*
 * Checks the shop's printed reports end to end. Each report is prepared from a small fixture
 * database, written to PDF and read back as text with the pdftotext tool, so titles, variables and
 * sums can be matched as plain strings. The ShopReports fixture fills one temporary shop with
 * goods, two sales people, a recharge and three orders placed around midnight of 1 March 2015.
 * Tests then run prepareShopReport, runReportCommand or the shopdb program against that shop and
 * search the text. Other tests press the console's report buttons and catch the preview dialog.
 * Tests whose result depends on today fix Clock first.
 */
#include "console/stats/daypage.h"
#include "console/stats/reportcommand.h"
#include "console/stats/salesstaffpage.h"
#include "console/stats/shopreports.h"
#include "platform/clock.h"
#include "report/reportpreview.h"
#include "report/reporttemplate.h"
#include "support/consolefixture.h"
#include "support/consolepages.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "support/statsdata.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "programs.h"

using namespace shop;
using namespace shop::console;

namespace {

// A PDF file's pages as text.
QString pdfFileText(const QString& path) {
    // Passing "-" as the output makes pdftotext write to standard output. simplified() folds the
    // layout's runs of spaces and line breaks into single spaces, so an expected string such as
    // "共2单 销售额合计：￥1,062.50" matches whatever gap the page put between its fields.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    // Waits at most 30 seconds. If the tool is missing or slow, an empty or partial text comes
    // back and the content checks fail instead of the test hanging.
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

// The report's pages as text, read back from its PDF.
QString pdfText(const report::PreparedReport& prepared) {
    // The temporary folder is removed when this function returns, so the PDF has to be read back
    // before then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.pdf"));
    // writePdf reports success with an empty string; any other text is the failure's message and
    // shows in the expectation.
    EXPECT_EQ(report::writePdf(prepared, path), QString());
    return pdfFileText(path);
}

// Gives the report tests one shared shop. liId holds the sales person whose record the sales
// record report is asked for.
class ShopReports : public ::testing::Test {
protected:
    void SetUp() override {
        db::Connection& db = shop.db();
        // The arguments after the category give price, cost and stock. Selling 2 + 1 towels from 6
        // leaves 3, and selling 21 sacks of rice from 30 leaves 9.
        const qint64 towel = test::addGoods(db, QStringLiteral("毛巾"), QStringLiteral("日化"), 12.5, 8, 6);
        const qint64 rice = test::addGoods(db, QStringLiteral("大米"), QStringLiteral("粮油"), 50, 40, 30);
        // Another item with the towel's barcode: the line still shows once.
        test::addGoods(db, QStringLiteral("毛巾"), QStringLiteral("日化"), 9, 8, 30);
        // Both towel rows get the same barcode, so a join from sold lines to goods by barcode
        // meets two matches. The day report is checked below to show the towel only once.
        db.exec(QStringLiteral("update goods set barcode='690001' where name='毛巾'"));
        // Sales take stock off: 3 towels and 9 sacks of rice are left.
        const qint64 li = test::addSalesPerson(db, QStringLiteral("李四"));
        // This sales person has no orders; a later test asks for their record.
        test::addSalesPerson(db, QStringLiteral("王五"));
        // The order fields are number, time, cashier, amount, cost and sales person. R1 falls one
        // second before 1 March, so the day report of 1 March leaves it out, while the month, year
        // and sales record reports keep it.
        test::addOrder(
            db, {QStringLiteral("R1"), QStringLiteral("2015-02-28 23:59:59"), QStringLiteral("张三"), 25, 16, li});
        // R2 starts exactly at midnight of 1 March and belongs to the cashier whose name holds a
        // single quote, so the cashier filter must pass that name as a value. R2 has no sales
        // person, so sales records never show it.
        test::addOrder(
            db, {QStringLiteral("R2"), QStringLiteral("2015-03-01 00:00:00"), QStringLiteral("O'Brien"), 1050, 840});
        test::addOrder(
            db, {QStringLiteral("R3"), QStringLiteral("2015-03-01 18:00:00"), QStringLiteral("张三"), 12.5, 8, li});
        test::addOrderLine(db, QStringLiteral("R1"), towel, 2, 25);
        test::addOrderLine(db, QStringLiteral("R2"), rice, 21, 1050);
        test::addOrderLine(db, QStringLiteral("R3"), towel, 1, 12.5);
        // This is the recharge that the month report shows as "会员充值：500.00".
        test::addRecharge(db, QStringLiteral("2015-03-01"), 500, 50);
        // Sold towel lines carry the shared barcode too, and the ranking report prints it beside
        // the name, as in "2 690001 毛巾".
        db.exec(QStringLiteral("update order_detail set barcode='690001' where goods_id=:id"),
                {{QStringLiteral("id"), towel}});
        liId = li;
    }

    // Uses EXPECT rather than ASSERT so the table loops keep going. On failure it prints the error
    // once and returns an empty string, so every expected text of that case also fails.
    QString prepared(const ReportRequest& request) {
        const PreparedShopReport r = prepareShopReport(shop.db(), request);
        EXPECT_TRUE(r.report.has_value()) << r.error.toStdString();
        return r.report ? pdfText(*r.report) : QString();
    }

    test::TempShop shop;
    qint64 liId = 0;
};

} // namespace

// Each shipped template in the resource folder must parse and then save back to exactly the bytes
// it was read from. The size check catches an empty or missing folder, which would otherwise pass
// with no iterations.
TEST(ShippedReports, EachTemplateLoadsAndSavesToItsOwnBytes) {
    const QStringList names = QDir(QStringLiteral(":/shipped")).entryList({QStringLiteral("*.rpt")});
    EXPECT_GE(names.size(), 6);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(QStringLiteral(":/shipped/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        report::TemplateError error;
        const auto layout = report::parseTemplate(bytes, name, error);
        ASSERT_TRUE(layout.has_value()) << error.message().toStdString();
        EXPECT_EQ(report::saveTemplate(*layout), bytes);
    }
}

// A period inside one month is named by that month alone. Any other period is named by its first
// and last month, even across a year boundary, as with December 2014 to December 2015.
TEST(ShippedReports, PeriodNamesItsMonths) {
    EXPECT_EQ(periodMonths({2015, 3, 1}, {2015, 3, 31}), QStringLiteral("2015年03月"));
    EXPECT_EQ(periodMonths({2015, 2, 15}, {2015, 3, 14}), QStringLiteral("2015年02月-2015年03月"));
    EXPECT_EQ(periodMonths({2014, 12, 1}, {2015, 12, 31}), QStringLiteral("2014年12月-2015年12月"));
}

// Each case gives a request, texts that must appear in its PDF and order numbers that must not
// appear. The absent order numbers prove that the period or the cashier filter left those orders
// out.
TEST_F(ShopReports, EachReportPrintsItsTitleVariablesAndSums) {
    // The year report reads only the year field, so its dates stay empty.
    ReportRequest year{ShopReport::Year, {}, {}, {}};
    year.year = 2015;
    ReportRequest record{ShopReport::SalesRecord, {2015, 2, 1}, {2015, 3, 31}, {}};
    record.salesId = liId;
    // On 1 March, R2 and R3 give 2 orders and 1,050 + 12.50 = 1,062.50; with the O'Brien cashier
    // only R2 is left. From 15 February to 14 March all three orders count: takings 1,087.50,
    // profit (25 − 16) + (1050 − 840) + (12.5 − 8) = 223.50, quantity 24. 李四's record sees only R1
    // and R3: 2 orders, 3 items, 37.50.
    const struct {
        ReportRequest request;
        QStringList expected;
        QStringList absent;
    } cases[] = {
        {{ShopReport::Day, {2015, 3, 1}, {2015, 3, 1}, {}},
         {QStringLiteral("统计日报表"), QStringLiteral("日期：2015-03-01"), QStringLiteral("大米"),
          QStringLiteral("金额 ￥1,050.00"), QStringLiteral("共2单 销售额合计：￥1,062.50"), QStringLiteral("李四"),
          QStringLiteral("折扣 100.0%")},
         {QStringLiteral("R1")}},
        {{ShopReport::Day, {2015, 3, 1}, {2015, 3, 1}, QStringLiteral("O'Brien")},
         {QStringLiteral("共1单 销售额合计：￥1,050.00")},
         {QStringLiteral("R3")}},
        {{ShopReport::Month, {2015, 2, 15}, {2015, 3, 14}, {}},
         {QStringLiteral("月统计报表"), QStringLiteral("2015年02月-2015年03月"), QStringLiteral("日期：2015-02-28"),
          QStringLiteral("当日 2单 销售额：￥1,062.50"), QStringLiteral("毛利润合计：￥223.50"),
          QStringLiteral("销售数量：24.00 会员充值：500.00")},
         {}},
        {{ShopReport::Ranking, {2015, 3, 1}, {2015, 3, 31}, {}},
         {QStringLiteral("月销售排行报表"), QStringLiteral("2015年03月"), QStringLiteral("1 大米"),
          QStringLiteral("2 690001 毛巾"), QStringLiteral("前100名销售额：￥1,062.50 全部销售额：￥1,062.50")},
         {}},
        {year,
         {QStringLiteral("年统计报表"), QStringLiteral("2015年"), QStringLiteral("02月 ￥25.00"),
          QStringLiteral("全年销售额：￥1,087.50"), QStringLiteral("销售数量：24.00")},
         {}},
        {{ShopReport::LowStock, {}, {}, {}},
         {QStringLiteral("低库存报表"), QStringLiteral("共1种商品需要补货"), QStringLiteral("毛巾")},
         {QStringLiteral("大米")}},
        {record,
         {QStringLiteral("销售员报表"), QStringLiteral("李四，2015年02月"), QStringLiteral("共2单 销售数量：3.0"),
          QStringLiteral("销售额合计：￥37.50")},
         {QStringLiteral("R2")}},
    };
    // The trace names the template file, so a failure points at the report that printed the text.
    for (const auto& c : cases) {
        SCOPED_TRACE(reportTemplateFile(c.request.kind).toStdString());
        const QString text = prepared(c.request);
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString& absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
    }
    // The towel line of the day shows once although two items share its barcode.
    const QString day = prepared({ShopReport::Day, {2015, 3, 1}, {2015, 3, 1}, {}});
    // The count runs over the whole page text, so a join that matched both towel goods rows would
    // print R3's line twice.
    EXPECT_EQ(day.count(QStringLiteral("毛巾")), 1);
}

// The towel has 3 left. An empty setting and a threshold of 3 both list it, which shows that stock
// equal to the threshold counts as low; thresholds of 2 and 0 leave it off.
TEST_F(ShopReports, LowStockThresholdComesFromTheSettings) {
    const struct {
        QVariant stored;
        bool towel; // stock 3
    } cases[] = {{QVariant(QString()), true}, {QVariant(3), true}, {QVariant(2), false}, {QVariant(0), false}};
    for (const auto& c : cases) {
        // Each case rewrites the setting before preparing, so no case inherits the previous case's
        // threshold.
        shop.db().exec(QStringLiteral("update setting set low_warning=:w"), {{QStringLiteral("w"), c.stored}});
        EXPECT_EQ(prepared({ShopReport::LowStock, {}, {}, {}}).contains(QStringLiteral("毛巾")), c.towel)
            << c.stored.toString().toStdString();
    }
}

// 王五 has no orders, yet the record still prints the name and the month, with zero orders, quantity
// and takings, instead of an empty page.
TEST_F(ShopReports, SalesRecordOfSomeoneWithoutOrdersNamesThemAndSumsNothing) {
    ReportRequest record{ShopReport::SalesRecord, {2015, 3, 1}, {2015, 3, 31}, {}};
    // The id is looked up by name because the fixture kept only 李四's id.
    record.salesId =
        shop.db().scalar(QStringLiteral("select sales_id from sales where sales_name='王五'")).toLongLong();
    const QString text = prepared(record);
    EXPECT_TRUE(text.contains(QStringLiteral("王五，2015年03月"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("共0单 销售数量：0.0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("销售额合计：￥0.00"))) << text.toStdString();
}

TEST_F(ShopReports, ABrokenTemplateInTheShopFolderIsNamedAndNothingIsShown) {
    // A template with the shipped name placed in the shop's folder is used instead of the shipped
    // one. This one refers to a field its dataset does not have.
    QFile file(shop.path(QStringLiteral("dayReport.rpt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<report name=\"x\">\n<band kind=\"masterData\" height=\"5\" dataset=\"Dataset1\">\n"
               "<text x=\"0\" y=\"0\" w=\"9\" h=\"5\">[Dataset1.\"nofield\"]</text>\n</band>\n</report>\n");
    file.close();
    // Preparing must fail with no report at all. The message must name the file, the template line
    // that holds the bad reference (the third, the text element) and the reference itself.
    const PreparedShopReport r = prepareShopReport(shop.db(), {ShopReport::Day, {2015, 3, 1}, {2015, 3, 1}, {}});
    EXPECT_FALSE(r.report.has_value());
    EXPECT_EQ(r.error, QStringLiteral("报表模板有误：dayReport.rpt 第3行：未知的数据集或字段（Dataset1.\"nofield\"）"));
}

// Fixes the clock at noon of 1 March so the day page opens on the day of order W1.
TEST(ReportButtons, DayReportOpensItsPreviewWithTheReportName) {
    test::ConsoleFixture console(false);
    Clock::setFixed(QDateTime(QDate(2015, 3, 1), QTime(12, 0)).toUTC());
    test::addOrder(console.shop.db(),
                   {QStringLiteral("W1"), QStringLiteral("2015-03-01 10:00:00"), QStringLiteral("张三"), 5, 1});
    console.startAsAdmin();
    test::pressRibbon(*console.form, QStringLiteral("日统计"));
    DayPage* page = console.form->ritongjisheet;
    ASSERT_TRUE(test::waitUntil([page] { return page->pendingReads() == 0; }));
    bool find = true;
    // The modal hook receives the dialog before it would block. It records whether a preview has a
    // find box and closes the dialog as rejected; if the dialog is not a preview, find stays true
    // and the check below fails.
    console.seam.modals.push_back([&find](QDialog& dialog) {
        auto* preview = qobject_cast<report::ReportPreview*>(&dialog);
        find = !preview || preview->findEdit;
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(page->reportBtn, Qt::LeftButton);
    // The dialog can open after the click returns, so the test waits until its title has been
    // recorded.
    ASSERT_TRUE(test::waitUntil([&] { return !console.seam.modalTitles.isEmpty(); }));
    EXPECT_EQ(console.seam.modalTitles, QStringList({QStringLiteral("统计日报表")}));
    // The day report's preview must have no find box.
    EXPECT_FALSE(find);
    // No message box may be raised on the way to the preview.
    EXPECT_TRUE(console.seam.messages.isEmpty());
    Clock::reset();
}

// Unlike the day report, the sales record preview offers a find box. Searching it for the order
// number must succeed on the report's only page.
TEST(ReportButtons, TheSalesRecordPreviewHasAFindBox) {
    test::ConsoleFixture console(false);
    Clock::setFixed(QDateTime(QDate(2015, 3, 1), QTime(12, 0)).toUTC());
    const qint64 li = test::addSalesPerson(console.shop.db(), QStringLiteral("李四"));
    test::addOrder(console.shop.db(),
                   {QStringLiteral("W1"), QStringLiteral("2015-03-01 10:00:00"), QStringLiteral("张三"), 5, 1, li});
    console.startAsAdmin();
    test::pressRibbon(*console.form, QStringLiteral("销售人员"));
    SalesStaffPage* page = console.form->SalesSheet;
    ASSERT_TRUE(test::waitUntil([page] { return page->pendingReads() == 0; }));
    // A person has to be selected in the grid before the record button has someone to report on.
    test::clickGridLine(*page->DBGridEh6, QStringLiteral("李四"));
    QString found;
    console.seam.modals.push_back([&found](QDialog& dialog) {
        auto* preview = qobject_cast<report::ReportPreview*>(&dialog);
        if (preview && preview->findEdit) {
            test::typeText(preview->findEdit, QStringLiteral("W1"));
            // Return starts the search, and the box still holds the searched text afterwards.
            QTest::keyClick(preview->findEdit, Qt::Key_Return);
            found = preview->findEdit->text();
        }
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(page->recordBtn, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !console.seam.modalTitles.isEmpty(); }));
    EXPECT_EQ(console.seam.modalTitles, QStringList({QStringLiteral("销售员报表")}));
    EXPECT_EQ(found, QStringLiteral("W1"));
    // Found on the one page: nothing to say.
    EXPECT_TRUE(console.seam.messages.isEmpty()) << console.seam.texts().join(u'\n').toStdString();
}

// ---- Reports from the command line ----

TEST_F(ShopReports, TheCommandWritesEachReportAsTheButtonsPrintIt) {
    // The cashier option is checked against the seller table, so O'Brien is added there; the
    // doubled quote is SQL's way of writing one quote.
    shop.db().exec(QStringLiteral("insert into seller(seller) values('O''Brien')"));
    // Without dates: the clock's day, month and year.
    Clock::setFixed(QDateTime(QDate(2015, 3, 1), QTime(12, 0)).toUTC());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("report.pdf"));
    // Report names match regardless of case, as "dayreport" shows. Without --from, --to or --year,
    // the fixed clock supplies the day, the month up to today or the year.
    const struct {
        QStringList args;
        QStringList expected;
        QStringList absent;
    } cases[] = {
        {{QStringLiteral("dayReport"), QStringLiteral("--from"), QStringLiteral("2015-03-01")},
         {QStringLiteral("统计日报表"), QStringLiteral("日期：2015-03-01"),
          QStringLiteral("共2单 销售额合计：￥1,062.50")},
         {QStringLiteral("R1")}},
        {{QStringLiteral("dayreport"), QStringLiteral("--cashier"), QStringLiteral("O'Brien")},
         {QStringLiteral("日期：2015-03-01"), QStringLiteral("共1单 销售额合计：￥1,050.00")},
         {QStringLiteral("R3")}},
        {{QStringLiteral("monthReport"), QStringLiteral("--from"), QStringLiteral("2015-02-15"), QStringLiteral("--to"),
          QStringLiteral("2015-03-14")},
         {QStringLiteral("月统计报表"), QStringLiteral("2015年02月-2015年03月"), QStringLiteral("毛利润合计：￥223.50"),
          QStringLiteral("会员充值：500.00")},
         {}},
        // This month up to today.
        {{QStringLiteral("topReport")},
         {QStringLiteral("月销售排行报表"), QStringLiteral("2015年03月"),
          QStringLiteral("前100名销售额：￥1,062.50 全部销售额：￥1,062.50")},
         {}},
        {{QStringLiteral("yearReport"), QStringLiteral("--year"), QStringLiteral("2015")},
         {QStringLiteral("年统计报表"), QStringLiteral("全年销售额：￥1,087.50")},
         {}},
        {{QStringLiteral("yearReport")}, {QStringLiteral("2015年"), QStringLiteral("全年销售额：￥1,087.50")}, {}},
        {{QStringLiteral("alarmReport")},
         {QStringLiteral("低库存报表"), QStringLiteral("毛巾")},
         {QStringLiteral("大米")}},
        {{QStringLiteral("saleReport"), QStringLiteral("--sales"), QStringLiteral("李四"), QStringLiteral("--from"),
          QStringLiteral("2015-02-01"), QStringLiteral("--to"), QStringLiteral("2015-03-31")},
         {QStringLiteral("销售员报表"), QStringLiteral("李四，2015年02月"), QStringLiteral("销售额合计：￥37.50")},
         {QStringLiteral("R2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // Removing the output first stops a PDF from an earlier case from satisfying this case's
        // checks.
        QFile::remove(out);
        // Every case here gets --out; the refusal test covers what happens without it.
        const CommandOutcome outcome = runReportCommand(c.args + QStringList{QStringLiteral("--out"), out});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.join(u'\n').toStdString();
        // The done message must begin with the path that was written.
        EXPECT_TRUE(outcome.done.startsWith(QStringLiteral("已写入 ") + out)) << outcome.done.toStdString();
        const QString text = pdfFileText(out);
        for (const QString& expected : c.expected)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString& absent : c.absent)
            EXPECT_FALSE(text.contains(absent)) << absent.toStdString();
    }
}

// Every bad call must exit with 1, report exactly one error and print no done message. The folder
// must still hold only kept.pdf afterwards, so nothing, not even a partial PDF, gets written.
TEST_F(ShopReports, TheCommandRefusesBadNamesDatesAndPeopleAndWritesNothing) {
    Clock::setFixed(QDateTime(QDate(2015, 3, 1), QTime(12, 0)).toUTC());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("r.pdf"));
    // kept.pdf exists before the loop. The last case targets it with a bad month, and its old
    // bytes must survive.
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    // Dates must be real calendar days written yyyy-MM-dd with two-digit month and day, with from
    // no later than to, and a single day for the day report. Options count only for the reports
    // that use them and may be given once. Cashier and sales names are looked up, so a quoted
    // string is refused as an unknown name.
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{QStringLiteral("weekReport"), QStringLiteral("--out"), out}, QStringLiteral("没有名为 weekReport 的报表")},
        {{QStringLiteral("--out"), out}, QStringLiteral("请给出一个报表名")},
        {{QStringLiteral("dayReport"), QStringLiteral("--from"), QStringLiteral("2015-02-30"), QStringLiteral("--out"),
          out},
         QStringLiteral("日期须写成 yyyy-MM-dd，如 2015-03-04：2015-02-30")},
        {{QStringLiteral("monthReport"), QStringLiteral("--from"), QStringLiteral("2015-3-1"), QStringLiteral("--out"),
          out},
         QStringLiteral("日期须写成 yyyy-MM-dd")},
        {{QStringLiteral("monthReport"), QStringLiteral("--from"), QStringLiteral("2015-03-02"), QStringLiteral("--to"),
          QStringLiteral("2015-03-01"), QStringLiteral("--out"), out},
         QStringLiteral("开始日期 2015-03-02 晚于结束日期 2015-03-01")},
        {{QStringLiteral("dayReport"), QStringLiteral("--from"), QStringLiteral("2015-03-01"), QStringLiteral("--to"),
          QStringLiteral("2015-03-02"), QStringLiteral("--out"), out},
         QStringLiteral("日报表只统计一天")},
        {{QStringLiteral("yearReport"), QStringLiteral("--year"), QStringLiteral("15"), QStringLiteral("--out"), out},
         QStringLiteral("年份须为四位数字")},
        {{QStringLiteral("yearReport"), QStringLiteral("--from"), QStringLiteral("2015-01-01"), QStringLiteral("--out"),
          out},
         QStringLiteral("yearReport 不用 --from")},
        {{QStringLiteral("topReport"), QStringLiteral("--cashier"), QStringLiteral("张三"), QStringLiteral("--out"),
          out},
         QStringLiteral("topReport 不用 --cashier")},
        {{QStringLiteral("dayReport"), QStringLiteral("--cashier"), QStringLiteral("x' or '1'='1"),
          QStringLiteral("--out"), out},
         QStringLiteral("没有名为 x' or '1'='1 的收银员")},
        {{QStringLiteral("saleReport"), QStringLiteral("--out"), out}, QStringLiteral("saleReport 需要 --sales")},
        {{QStringLiteral("saleReport"), QStringLiteral("--sales"), QStringLiteral("赵六"), QStringLiteral("--out"),
          out},
         QStringLiteral("没有代码为 赵六 的销售人员")},
        {{QStringLiteral("dayReport")}, QStringLiteral("请用 --out 给出要写的PDF文件")},
        {{QStringLiteral("dayReport"), QStringLiteral("--out"), dir.filePath(QStringLiteral("r.txt"))},
         QStringLiteral("输出文件须以 .pdf 结尾")},
        {{QStringLiteral("dayReport"), QStringLiteral("--out"), dir.filePath(QStringLiteral("no/r.pdf"))},
         QStringLiteral("文件夹不存在")},
        {{QStringLiteral("dayReport"), QStringLiteral("--color"), QStringLiteral("red"), QStringLiteral("--out"), out},
         QStringLiteral("不认识的选项 --color")},
        {{QStringLiteral("dayReport"), QStringLiteral("--from"), QStringLiteral("2015-03-01"), QStringLiteral("--from"),
          QStringLiteral("2015-03-02"), QStringLiteral("--out"), out},
         QStringLiteral("--from 只能给一次")},
        // A file already there keeps its bytes.
        {{QStringLiteral("dayReport"), QStringLiteral("--from"), QStringLiteral("2015-13-01"), QStringLiteral("--out"),
          kept},
         QStringLiteral("日期须写成")},
    };
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("yesterday's report");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        // No --out is added here, because some cases test its absence, its extension or its
        // folder.
        const CommandOutcome outcome = runReportCommand(c.args);
        EXPECT_EQ(outcome.exitCode, 1);
        ASSERT_EQ(outcome.errors.size(), 1);
        EXPECT_TRUE(outcome.errors.first().contains(c.message)) << outcome.errors.first().toStdString();
        EXPECT_EQ(outcome.done, QString());
        // After every case the temporary folder must hold only the file written before the loop.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.pdf")});
    }
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("yesterday's report"));
}

// Runs the built shopdb program as its own process, with --home pointing at the fixture's folder,
// so the same database is read through the command line.
TEST_F(ShopReports, ShopdbPrintsReportsAndLabelsAndAnswersRefusalsWithExitOne) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("day.pdf"));
    const QStringList home = {QStringLiteral("--home"), shop.folder()};
    test::ProcessResult r = test::runProgram(QStringLiteral(SHOPDB_EXE),
                                             home + QStringList{QStringLiteral("report"), QStringLiteral("dayReport"),
                                                                QStringLiteral("--from"), QStringLiteral("2015-03-01"),
                                                                QStringLiteral("--out"), out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已写入"))) << r.out.toStdString();
    EXPECT_TRUE(pdfFileText(out).contains(QStringLiteral("共2单 销售额合计：￥1,062.50")));

    // A barcode containing a dash must survive the label command's code:count form, where
    // ABC-123:2 asks for two labels.
    shop.db().exec(QStringLiteral("update goods set barcode='ABC-123' where name='大米'"));
    const QString labels = dir.filePath(QStringLiteral("labels.pdf"));
    r = test::runProgram(QStringLiteral(SHOPDB_EXE),
                         home + QStringList{QStringLiteral("labels"), QStringLiteral("--layout"), QStringLiteral("3"),
                                            QStringLiteral("--code"), QStringLiteral("ABC-123:2"),
                                            QStringLiteral("--out"), labels});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Two labels put the goods name into the PDF text twice.
    EXPECT_EQ(pdfFileText(labels).count(QStringLiteral("大米")), 2);

    const QString none = dir.filePath(QStringLiteral("none.pdf"));
    r = test::runProgram(
        QStringLiteral(SHOPDB_EXE),
        home + QStringList{QStringLiteral("report"), QStringLiteral("weekReport"), QStringLiteral("--out"), none});
    // A refusal ends the process with exit code 1, puts the message on standard error and writes
    // no file.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("没有名为 weekReport 的报表"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));
}
