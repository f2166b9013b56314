// The statistics pages, printed reports and label sheets on a large shop, each against the
// plainest way to get the same result:
//   - the day, month (with the category grid), year and stock figures as the pages read them,
//     against the same statements prepared once and stepped through with bare SQLCipher calls on
//     the same file; beside them the statements written with date(order_date), as the old pages did;
//   - a 200-page report prepared and written as PDF, against drawing the same strings at the same
//     places straight on a QPdfWriter; the peak memory of preparing, previewing and printing it
//     against a 2-page run (each in a fresh process);
//   - 1,000 labels on sheets of the first layout, against zint's bars of the same codes drawn as
//     the same rectangles on a QPdfWriter.
// Prints the median of each and the ratio.
//   stats_bench --home DIR [--runs N] [--print-only]   DIR holds a generated shop (shopdb gen)
//   stats_bench --rss PAGES                 (the child run that measures memory)
#include "console/labels/labelsheet.h"
#include "console/stats/salesstatements.h"
#include "db/shopsetup.h"
#include "platform/shopfolder.h"
#include "report/preparedreport.h"
#include "report/reportpreview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <zint.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

// Prints the reason and exits with status 1; being noreturn it can stand where a value would
// otherwise have to be returned.
[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "stats_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// Each run is timed on its own and the middle of the sorted times is returned: seven runs give the
// fourth fastest, and an even count takes the upper middle value.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The ratio is measured time over baseline time, so values above 1 mean the measured path is
// slower.
void line(const char* what, double ms, double baseMs, const char* baseline) {
    std::printf("%-34s %9.2f ms   %-44s %9.2f ms   ratio %.2f\n", what, ms, baseline, baseMs, ms / baseMs);
    std::fflush(stdout);
}

// Statements prepared once, stepped with bare SQLite calls reading every column.
class Bare {
public:
    // Each statement is prepared once on the given handle; a statement that fails to prepare ends
    // the program with SQLite's message. Text after the first statement in a string is ignored.
    Bare(sqlite3* db, const QStringList& statements) {
        for (const QString& sql : statements) {
            sqlite3_stmt* stmt = nullptr;
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(db)));
            stmts_.push_back(stmt);
        }
    }
    ~Bare() {
        for (sqlite3_stmt* stmt : stmts_)
            sqlite3_finalize(stmt);
    }
    // Not copyable, since a copy would finalize the same statements twice.
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    // Binds every parameter whose name the statement uses, steps all rows and folds each column
    // into a sum; the sum only forces every column to be read, so callers can discard it.
    long run(const db::Params& params) {
        long sum = 0;
        for (sqlite3_stmt* stmt : stmts_) {
            for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
                // A key such as from is looked up as :from; a statement without that name gets
                // index 0 and is left unbound.
                const int index = sqlite3_bind_parameter_index(stmt, (u':' + it.key()).toUtf8().constData());
                if (index == 0)
                    continue;
                const QByteArray value = it.value().toString().toUtf8();
                // Every value is bound as text whatever its type; SQLITE_TRANSIENT makes SQLite
                // take its own copy, because value goes away at the end of the iteration.
                sqlite3_bind_text(stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                    sum += sqlite3_column_type(stmt, i) == SQLITE_FLOAT ? long(sqlite3_column_double(stmt, i))
                                                                        : sqlite3_column_bytes(stmt, i);
            // Reset lets the next run step the statement again from the start, and the bound
            // values stay in place.
            sqlite3_reset(stmt);
        }
        return sum;
    }

private:
    std::vector<sqlite3_stmt*> stmts_;
};

// The same statements with the period written as date(order_date), which no index serves.
QStringList dateForms(const QStringList& statements) {
    // The first replacement only matches the exact unqualified text. A qualified column such as
    // orderlist.order_date>=:from becomes orderlist.date(order_date)>=:from, which the second
    // replacement turns into date(orderlist.order_date)>=:from. Statements without that text pass
    // through unchanged.
    QStringList out;
    for (QString sql : statements) {
        sql.replace(QStringLiteral("order_date>=:from and order_date<:next"),
                    QStringLiteral("date(order_date)>=:from and date(order_date)<:next"));
        sql.replace(QStringLiteral("orderlist.date(order_date)"), QStringLiteral("date(orderlist.order_date)"));
        out.append(sql);
    }
    return out;
}

// One row per category of visible goods with g_type 1 and stock above zero. Goods with no category
// are grouped under the fixed label. total() gives 0.0 rather than null for empty sums, and the
// case keeps the margin from dividing by zero.
const QString kStockRows = QStringLiteral(
    "select ifnull(class_name,'未分类') as 类别,total(amount) as 库存数量,total(costprice*amount) as 进货价值,"
    "total(price*amount) as 预计销售,total(price*amount)-total(costprice*amount) as 预计毛利额,case when "
    "total(price*amount)=0 then 0 else (total(price*amount)-total(costprice*amount))/total(price*amount)*100 end "
    "as maolilv from goods where hide=0 and g_type=1 and amount>0 group by class_name order by class_name desc");
// The same totals and margin as the grouped query, over all the goods it counts.
const QString kStockSums = QStringLiteral(
    "select total(amount),total(costprice*amount),total(price*amount),total(price*amount)-total(costprice*amount),"
    "case when total(price*amount)=0 then 0 else (total(price*amount)-total(costprice*amount))/total(price*amount)*"
    "100 end from goods where hide=0 and g_type=1 and amount>0");

// Two connections to the same file: the page code runs on one and the bare statements are prepared
// on the other, so neither set of prepared statements shares a handle with the other.
void statistics(const QString& home, int runs) {
    auto connection = db::openShopDatabase(home + QStringLiteral("/dat.db"));
    auto bare = db::openShopDatabase(home + QStringLiteral("/dat.db"));
    // Picks the date with the most orders; a shop without orders yields no string, so the parsed
    // date is invalid and the run stops.
    const QDate day =
        QDate::fromString(connection
                              ->scalar(QStringLiteral(
                                  "select date(order_date) d from orderlist group by d order by count(*) desc limit 1"))
                              .toString(),
                          QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        fail(QStringLiteral("the shop has no orders: run shopdb gen first"));
    // The month runs from the 1st to the day before the 1st of the next month, e.g. a busiest day
    // in a 30-day month gives the 1st to the 30th.
    const QDate monthFrom(day.year(), day.month(), 1);
    const QDate monthTo = monthFrom.addMonths(1).addDays(-1);
    std::printf("busiest day %s\n", qPrintable(day.toString(Qt::ISODate)));

    using S = SalesStatements;
    const QStringList dayStatements = {S::dayOrdersSql(false), S::dayProfitSql(false)};
    const QStringList monthStatements = {S::monthByDateSql(false), S::monthByClassSql(false), S::monthSumsSql(false),
                                         S::monthClassSumsSql(false)};
    const QStringList yearStatements = {S::yearSumsSql(), QStringLiteral("select count(*) from member"),
                                        S::yearRechargeSql()};
    const db::Params dayParams = S::periodParams(day, day, {});
    const db::Params monthParams = S::periodParams(monthFrom, monthTo, {});
    // A half-open year: from is 1 January of the year and next is 1 January of the following year,
    // the same :from and :next pair the period statements compare against.
    const db::Params yearParams{{QStringLiteral("from"), QStringLiteral("%1-01-01").arg(day.year())},
                                {QStringLiteral("next"), QStringLiteral("%1-01-01").arg(day.year() + 1)}};
    struct Page {
        const char* name;
        std::function<void()> page;
        QStringList statements;
        db::Params params;
    };
    const Page pages[] = {
        {"day page", [&] { S::day(*connection, day, {}); }, dayStatements, dayParams},
        {"month page (with categories)", [&] { S::month(*connection, monthFrom, monthTo, {}); }, monthStatements,
         monthParams},
        {"year page", [&] { S::year(*connection, day.year()); }, yearStatements, yearParams},
        {"stock page", [&] { S::stock(*connection); }, {kStockRows, kStockSums}, {}},
    };
    // For each page, its own code is timed against its statements stepped bare. The stock page has
    // no parameters, so it gets no date() comparison.
    for (const Page& p : pages) {
        // Preparing happens here, outside the timed work, so only binding and stepping are
        // measured.
        Bare statements(bare->handle(), p.statements);
        const double page = medianMs(runs, p.page);
        const double raw = medianMs(runs, [&] { statements.run(p.params); });
        line(p.name, page, raw, "same statements, bare SQLCipher");
        if (p.params.isEmpty())
            continue;
        Bare dated(bare->handle(), dateForms(p.statements));
        // The date() forms run a third as many times, at least once.
        const double old = medianMs(std::max(1, runs / 3), [&] { dated.run(p.params); });
        line("  date() form, bare", old, raw, "same statements, bare SQLCipher");
    }
}

// A report of `pages` pages of orders: 40 lines a page with a header, a page footer and sums.
report::PreparedReport ordersReport(int pages) {
    report::TemplateError error;
    const auto layout = report::parseTemplate(R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="销售员报表">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <band kind="pageHeader" height="10">
    <text x="0" y="0" w="190" h="10" size="14" bold="true" align="center">销售记录 [#page]/[#pages]</text>
  </band>
  <band kind="masterData" height="6" dataset="Dataset1">
    <text x="0" y="0" w="40" h="6">[Dataset1."order_id"]</text>
    <text x="40" y="0" w="50" h="6">[Dataset1."order_date"]</text>
    <text x="90" y="0" w="40" h="6">[Dataset1."seller"]</text>
    <text x="130" y="0" w="60" h="6" align="right" format="%2.2m">[Dataset1."total_money"]</text>
  </band>
  <band kind="pageFooter" height="8">
    <text x="0" y="0" w="190" h="8" align="right" format="%2.2m">本页合计 [SUM(Dataset1."total_money")]</text>
  </band>
</report>
)",
                                              QStringLiteral("orders.rpt"), error);
    if (!layout)
        fail(error.message());
    report::ReportData data;
    report::ReportDataset orders{QStringLiteral("Dataset1"),
                                 {QStringLiteral("order_id"), QStringLiteral("order_date"), QStringLiteral("seller"),
                                  QStringLiteral("total_money")},
                                 {}};
    // After margins, header and footer, the template leaves 259 of the 297 mm page height, which
    // fits 43 rows of 6 mm. One row fewer than pages times 43 fills exactly `pages` pages, which
    // reports() checks for 200.
    const int rows = pages * 43 - 1;
    for (int i = 0; i < rows; ++i)
        orders.rows.push_back({QStringLiteral("R%1").arg(100000 + i), QStringLiteral("2015-03-04 18:05:%1").arg(i % 60),
                               i % 2 ? QStringLiteral("张三") : QStringLiteral("O'Brien"), 12.5 + i % 1000});
    data.add(orders);
    auto prepared = report::prepareReport(*layout, data, QStringLiteral("orders.rpt"), error);
    if (!prepared)
        fail(error.message());
    // Moves the prepared report out of the optional that prepareReport returned.
    return std::move(*prepared);
}

// The same strings at the same places, straight on a QPdfWriter.
void plainPdf(const report::PreparedReport& report, const QString& path) {
    // A4 with no margins at 300 dpi, so report millimetres map to dots by 300/25.4, about 11.81;
    // an item at x = 40 mm lands near dot 472.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    const double dots = 300 / 25.4;
    for (size_t i = 0; i < report.pages.size(); ++i) {
        // The writer already starts on its first page, so a new page is begun before every page
        // after the first.
        if (i > 0)
            writer.newPage();
        for (const report::PlacedItem& placed : report.pages[i].items) {
            const report::ReportItem& item = placed.item;
            QFont font(item.font);
            font.setPointSizeF(item.size);
            font.setBold(item.bold);
            painter.setFont(font);
            const QRectF r(item.rect.x() * dots, item.rect.y() * dots, item.rect.width() * dots,
                           item.rect.height() * dots);
            // Each item keeps its own horizontal alignment and is centred vertically in its
            // rectangle.
            painter.drawText(r, int(item.align) | Qt::AlignVCenter, item.text);
        }
    }
}

// The engine path prepares and writes the report in every timed run, while the plain path draws a
// sample prepared once beforehand, so preparation counts only against the engine.
void reports(int runs) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    const report::PreparedReport sample = ordersReport(200);
    if (sample.pages.size() != 200)
        fail(QStringLiteral("the sample report has %1 pages").arg(sample.pages.size()));
    const double engine = medianMs(runs, [&] { report::writePdf(ordersReport(200), pdf); });
    const double plain = medianMs(runs, [&] { plainPdf(sample, pdf); });
    line("200-page report to PDF", engine, plain, "same strings on a QPdfWriter");
}

// Peak memory of preparing, previewing (every page drawn) and printing a report of `pages`.
int rssChild(int pages) {
    // The preview sits in its own scope and is destroyed before memory is read. VmHWM is the
    // process's resident high-water mark, so the peak it reached still shows afterwards.
    QTemporaryDir dir;
    {
        report::ReportPreview preview(ordersReport(pages));
        preview.show();
        QPrintPreviewWidget* view = preview.findChild<QPrintPreviewWidget*>();
        // Waits up to two minutes for the preview to report all the pages; a missing preview
        // widget or a shorter count ends the run.
        if (!view || !QTest::qWaitFor([&] { return view->pageCount() == pages; }, 120000))
            fail(QStringLiteral("the preview did not draw its pages"));
        // The all-pages view makes the preview draw every page, not just the visible one.
        view->setViewMode(QPrintPreviewWidget::AllPagesView);
        QApplication::processEvents();
        report::writePdf(preview.report(), dir.filePath(QStringLiteral("r.pdf")));
    }
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    // Prints what follows VmHWM:, such as "123456 kB", and nothing else.
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            std::printf("%s\n", l.mid(6).trimmed().constData());
    return 0;
}

// Reruns this same program with --rss in a fresh process, waiting up to ten minutes. The first
// space-separated word of its output is the peak in kB, so "123456 kB" reads as 123456.
double childRssKb(int pages) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--rss"), QString::number(pages)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        fail(QStringLiteral("the memory run failed: ") + QString::fromUtf8(child.readAllStandardError()));
    return QString::fromUtf8(child.readAllStandardOutput()).split(u' ').value(0).toDouble();
}

void memory() {
    // The ratio shows how peak memory grows from a 2-page run to a 200-page one.
    const double small = childRssKb(2);
    const double large = childRssKb(200);
    std::printf("%-34s %9.0f kB   %-44s %9.0f kB   ratio %.2f\n", "peak RSS, 200 pages", large, "peak RSS, 2 pages",
                small, large / small);
}

// Lets unique_ptr free a zint symbol with ZBarcode_Delete.
struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// zint's bars of each code drawn as its rectangles in the cells of the first layout.
void plainLabels(const QStringList& codes, const QString& path) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const double dots = 300 / 25.4;
    // Cells are numbered modulo 44 on each sheet, four per row. Cell 5 is column 1, row 1: x = 9 +
    // 48 + 1 = 58 mm and y = 16.5 + 24 + 10.38 = 50.88 mm, then scaled to dots.
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0 && i % 44 == 0)
            writer.newPage();
        const int cell = i % 44;
        const double x = (9 + (cell % 4) * 48 + 1) * dots, y = (16.5 + (cell / 4) * 24 + 10.38) * dots;
        // A fresh symbol for each code, deleted at the end of the iteration.
        std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
        symbol->symbology = BARCODE_CODE128;
        symbol->show_hrt = 0;
        const QByteArray bytes = codes[i].toLatin1();
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        ZBarcode_Buffer_Vector(symbol.get(), 0);
        // Each bar is drawn at twice zint's x and width, offset from the cell origin, with a fixed
        // height of 100 dots.
        for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
            painter.drawRect(QRectF(x + r->x * 2, y, r->width * 2, 100));
    }
}

void labels(int runs) {
    QStringList codes;
    std::vector<LabelRow> rows;
    for (int i = 0; i < 1000; ++i) {
        // Codes are 69 followed by 10000000000 plus i steps of 7919, so all 1,000 are distinct: i
        // = 1 gives 6910000007919.
        codes.append(QStringLiteral("69%1").arg(10000000000LL + i * 7919LL));
        rows.push_back({codes.last(), QStringLiteral("商品%1").arg(i), 12.5 + i});
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    // The engine path prepares the sheets inside each timed run. Any refused code ends the run, so
    // the two PDFs carry the same codes.
    const double engine = medianMs(runs, [&] {
        const PreparedLabels prepared = prepareLabelSheets(rows, 1);
        if (!prepared.report || !prepared.report->refusedCodes.isEmpty())
            fail(QStringLiteral("the labels did not prepare"));
        report::writePdf(*prepared.report, pdf);
    });
    const double plain = medianMs(runs, [&] { plainLabels(codes, pdf); });
    line("1,000 labels to PDF", engine, plain, "zint + the same rectangles on a QPdfWriter");
}

} // namespace

// A --rss first argument takes the child path before any other option is read.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.value(1) == QStringLiteral("--rss"))
        return rssChild(args.value(2).toInt());
    const qsizetype home = args.indexOf(QStringLiteral("--home"));
    const qsizetype runsAt = args.indexOf(QStringLiteral("--runs"));
    // The --runs index must be above 0 because index 0 is the program itself; without the flag
    // seven runs are used.
    const int runs = runsAt > 0 ? std::max(1, args.value(runsAt + 1).toInt()) : 7;
    if (home < 0)
        fail(QStringLiteral("usage: stats_bench --home DIR [--runs N]"));
    setAppPath(args.value(home + 1));
    // --print-only skips the database statistics, but the reports, memory and labels still run.
    if (!args.contains(QStringLiteral("--print-only")))
        statistics(args.value(home + 1), runs);
    // The report and label comparisons use half the runs, at least one: seven runs give three.
    reports(std::max(1, runs / 2));
    memory();
    labels(std::max(1, runs / 2));
    return 0;
}
