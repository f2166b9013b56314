// The goods query window on a large shop, offscreen: Enter in the query field with a partial
// search that finds most of the goods, until the first screen of rows has been painted. Beside
// it, the raw statement with bare SQLite calls, prepared, bound and stepped through its first 50
// rows; and, for scale, the same statement read to its end, which is what showing every row
// before the first one costs.
//   goodsquery_bench --home DIR [--text TEXT] [benchmark options]
// DIR holds a generated shop (shopdb gen). TEXT defaults to "1", found in about 140,000 of
// 200,000 generated barcodes.
#include "benchtill.h"
#include "db/connection.h"
#include "db/sqlroutines.h"
#include "till/dialogs/goodsqueryform.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace shop;
using namespace shop::till;

namespace {

const QString kRawStatement = QStringLiteral("select * from goods where hide=0 and barcode like :t escape '\\'");

struct Shop : bench::BenchTill {
    QString home;
    QString text = QStringLiteral("1");
    std::unique_ptr<TgoodsqueryForm> query;
    std::unique_ptr<db::Connection> raw;
    qint64 found = 0;
};

Shop* shopUnderTest = nullptr;

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "goodsquery_bench: %s\n", qPrintable(why));
    std::exit(1);
}

void openWindows(Shop& s) {
    if (const QString why = s.openTill(s.home); !why.isEmpty())
        fail(why);
    // The query window as F3 opens it, kept up for every run.
    s.query = std::make_unique<TgoodsqueryForm>(*s.form);
    s.query->show();
    QApplication::setActiveWindow(s.query.get());
    if (!QTest::qWaitForWindowActive(s.query.get()))
        fail(QStringLiteral("the query window did not become active"));
    if (!s.query->mohuChk->isChecked())
        fail(QStringLiteral("the partial search is not ticked"));

    s.raw = db::openShopDatabase(s.home + QStringLiteral("/dat.db"));
    s.found = s.raw
                  ->scalar(QStringLiteral("select count(*) from goods where hide=0 and barcode like :t escape '\\'"),
                           {{QStringLiteral("t"), db::containsPattern(s.text)}})
                  .toLongLong();
    if (s.found < 1000)
        fail(QStringLiteral("the search finds %1 goods: run shopdb gen first").arg(s.found));
}

// Outside the timing: the search text back in the field, the number found not shown, nothing
// left for the event loop.
void retype(benchmark::State& state, Shop& s) {
    state.PauseTiming();
    s.query->queryEdit->setFocus();
    s.query->queryEdit->setText(s.text);
    s.query->tipLbl->clear();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// Enter in the query field until the first rows are painted in the grid (`paint`), or until the
// window's handler is done: the rows in the grid's model, the first row current, the count
// asked for.
void windowEnter(benchmark::State& state, bool paint) {
    Shop& s = *shopUnderTest;
    TgoodsqueryForm& q = *s.query;
    for (auto _ : state) {
        retype(state, s);
        QTest::keyClick(q.queryEdit, Qt::Key_Return);
        if (paint) {
            // The grid and the label paint what changed, as the event loop does next.
            q.goodsqeyGrid->viewport()->repaint();
            q.tipLbl->repaint();
        }
    }
    if (q.model().rowCount() != GoodsQueryModel::kFirstPage)
        state.SkipWithError("the first page was not read");
}

// The same, until the label shows the number found, counted on the side.
void WindowCounted(benchmark::State& state) {
    Shop& s = *shopUnderTest;
    TgoodsqueryForm& q = *s.query;
    const QString expected = QString::number(s.found) + QStringLiteral("项结果符合查询要求");
    for (auto _ : state) {
        retype(state, s);
        QTest::keyClick(q.queryEdit, Qt::Key_Return);
        while (q.tipLbl->text() != expected)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The raw statement prepared, bound, stepped through `rows` rows reading every column (all rows
// when `rows` is 0), and finalized.
void rawRows(sqlite3* db, const QByteArray& pattern, int rows) {
    const QByteArray sql = kRawStatement.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_bind_text(stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    int read = 0;
    while ((rows == 0 || read < rows) && sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
                break;
            default:
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, i));
            }
        }
        ++read;
    }
    sqlite3_finalize(stmt);
    if (read == 0)
        fail(QStringLiteral("the raw statement found nothing"));
}

void RawFirst50Rows(benchmark::State& state) {
    const QByteArray pattern = db::containsPattern(shopUnderTest->text).toUtf8();
    for (auto _ : state)
        rawRows(shopUnderTest->raw->handle(), pattern, 50);
}

void RawAllRows(benchmark::State& state) {
    const QByteArray pattern = db::containsPattern(shopUnderTest->text).toUtf8();
    for (auto _ : state)
        rawRows(shopUnderTest->raw->handle(), pattern, 0);
}

// Prints as the console does, and keeps the medians of every benchmark for the closing lines.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians; // microseconds
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Shop shop;
    std::vector<char*> rest;
    auto options = bench::takeOptions(argc, argv, {QStringLiteral("--home"), QStringLiteral("--text")}, rest);
    shop.home = options[QStringLiteral("--home")];
    if (options.count(QStringLiteral("--text")))
        shop.text = options[QStringLiteral("--text")];
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    if (shop.home.isEmpty())
        fail(QStringLiteral("usage: goodsquery_bench --home DIR [--text TEXT] [benchmark options]"));
    shopUnderTest = &shop;
    openWindows(shop);
    std::printf("partial search for \"%s\": %lld goods found\n", qPrintable(shop.text), shop.found);

    for (auto* bench : {benchmark::RegisterBenchmark("WindowFirstScreen", windowEnter, true),
                        benchmark::RegisterBenchmark("WindowRowsIn", windowEnter, false),
                        benchmark::RegisterBenchmark("RawFirst50Rows", RawFirst50Rows)})
        bench->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
    for (auto* bench : {benchmark::RegisterBenchmark("WindowCounted", WindowCounted),
                        benchmark::RegisterBenchmark("RawAllRows", RawAllRows)})
        bench->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3)->ReportAggregatesOnly(true);
    benchmark::Initialize(&restCount, rest.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& m = reporter.medians;
    if (m.count("WindowFirstScreen") && m.count("RawFirst50Rows"))
        std::printf("\nfirst screen in the window / raw statement's first 50 rows: %.2f (limit 1.5)\n",
                    m.at("WindowFirstScreen") / m.at("RawFirst50Rows"));
    if (m.count("WindowRowsIn") && m.count("RawFirst50Rows"))
        std::printf("rows in the window's grid, before painting / raw statement's first 50 rows: %.2f\n",
                    m.at("WindowRowsIn") / m.at("RawFirst50Rows"));
    if (m.count("WindowCounted") && m.count("RawAllRows"))
        std::printf("number found in the window / raw statement read to its end: %.2f\n",
                    m.at("WindowCounted") / m.at("RawAllRows"));
    shop.query.reset();
    shop.form.reset();
    return 0;
}
