// The daily summary on a large shop: "查询" in the real summary window (offscreen) for the day
// with the most orders, against the same statements with bare SQLite calls on the same file;
// beside them the statements with the day written date(order_date)=…, which read every order;
// and the birthday reminder's statement.
//   daysummary_bench --home DIR [benchmark options]
// DIR holds a generated shop (shopdb gen).
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"
#include "till/birthdays/birthdaylist.h"
#include "till/mainform.h"
#include "till/startup/loginform.h"
#include "till/startup/tdm.h"
#include "till/summary/daysummary.h"
#include "till/summary/tongjiform.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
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

// Ends the program with status 1 after printing the reason; used for setup failures only.
[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "daysummary_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// Statements prepared once and run with bare SQLite calls: bind, step through every row reading
// every column, reset. Returns the rows read.
class BareStatements {
public:
    // Each statement is prepared once, with its byte length passed explicitly; any prepare error
    // ends the program.
    BareStatements(sqlite3* db, const QStringList& statements) {
        for (const QString& sql : statements) {
            sqlite3_stmt* stmt = nullptr;
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(db)));
            stmts_.push_back(stmt);
        }
    }
    ~BareStatements() {
        for (sqlite3_stmt* stmt : stmts_)
            sqlite3_finalize(stmt);
    }
    BareStatements(const BareStatements&) = delete;
    BareStatements& operator=(const BareStatements&) = delete;

    // Binds each entry of params by ":" plus its key and skips names the statement lacks (index
    // 0), so one Params map serves statements with different parameters. SQLITE_TRANSIENT makes
    // SQLite copy the value, because the QByteArray is destroyed at the end of each loop pass. The
    // return value is the total number of rows over all statements.
    int run(const db::Params& params) {
        int rows = 0;
        for (sqlite3_stmt* stmt : stmts_) {
            for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
                const int index = sqlite3_bind_parameter_index(stmt, (u':' + it.key()).toUtf8().constData());
                if (index == 0)
                    continue;
                const QByteArray value = it.value().toString().toUtf8();
                sqlite3_bind_text(stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT);
            }
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                ++rows;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    // Floats are read as doubles and every other type as text.
                    if (sqlite3_column_type(stmt, i) == SQLITE_FLOAT)
                        benchmark::DoNotOptimize(sqlite3_column_double(stmt, i));
                    else
                        benchmark::DoNotOptimize(sqlite3_column_text(stmt, i));
                }
            }
            sqlite3_reset(stmt);
        }
        return rows;
    }

private:
    std::vector<sqlite3_stmt*> stmts_;
};

// Filled by open and reached by the benchmark functions through the global bench pointer.
struct Bench {
    QString home;
    std::unique_ptr<ui::RecordingSeam> seam;
    std::unique_ptr<TDM> dm;
    TillSession session;
    std::unique_ptr<TmainForm> form;
    std::unique_ptr<TtongjiForm> summary;
    QDate busiest;
    int orders = 0;
    // A second connection to the same file, so the bare statements do not share the window's
    // connection.
    std::unique_ptr<db::Connection> bare;
    std::unique_ptr<BareStatements> range;
    std::unique_ptr<BareStatements> dateForm;
    std::unique_ptr<BareStatements> birthdays;
    BirthdayTexts today;
};

Bench* bench = nullptr;

void open(Bench& b) {
    setAppPath(b.home);
    b.seam = std::make_unique<ui::RecordingSeam>();
    b.dm = std::make_unique<TDM>(db::openShopDatabase(b.home + QStringLiteral("/dat.db")), false);
    // Queued answer for the login dialog that FormCreate shows: it types the initial cashier
    // password, clicks the login button and returns the dialog's result. The dynamic_cast to a
    // reference throws if that modal is some other dialog.
    b.seam->modals.push_back([](QDialog& dialog) {
        auto& login = dynamic_cast<TloginForm&>(dialog);
        login.Edit1->setText(QString::fromUtf16(db::kInitialCashierPassword));
        login.loginBtn->click();
        return dialog.result();
    });
    b.form = std::make_unique<TmainForm>(*b.dm, b.session);
    if (!b.form->FormCreate())
        fail(QStringLiteral("the cashier could not log in"));
    b.form->show();

    // The day with the most orders (read once, the slow way).
    db::Query q(b.dm->connection());
    // Groups every order by its date to find the day with the most orders. This runs once during
    // setup and is never timed.
    q.setSql(QStringLiteral("select date(order_date) as d,count(*) from orderlist group by d order by 2 desc limit 1"));
    q.open();
    b.busiest = QDate::fromString(q.value(0).toString(), Qt::ISODate);
    b.orders = q.value(1).toInt();
    q.close();
    // An invalid date or a zero count means the shop holds no orders.
    if (!b.busiest.isValid() || b.orders == 0)
        fail(QStringLiteral("the shop has no orders: run shopdb gen first"));

    b.summary = std::make_unique<TtongjiForm>(*b.form);
    b.summary->show();
    // WindowQuery presses Return on this date editor, so the window queries the chosen day.
    b.summary->ritongjidate->setDate(b.busiest);

    b.bare = db::openShopDatabase(b.home + QStringLiteral("/dat.db"));
    b.range = std::make_unique<BareStatements>(b.bare->handle(), DaySummaryQuery::statements(false));
    b.dateForm = std::make_unique<BareStatements>(b.bare->handle(), DaySummaryQuery::dateFormStatements(false));
    b.birthdays = std::make_unique<BareStatements>(b.bare->handle(), QStringList{birthdayStatement()});
    // Today's birthday texts are computed once and bound on every BareBirthdays run.
    b.today = birthdayTexts(Clock::today());
}

// Enter in the summary window: the four statements, the totals and both grids filled.
void WindowQuery(benchmark::State& state) {
    TtongjiForm& t = *bench->summary;
    // Each iteration is one Return keypress. The order count is checked only after the loop.
    for (auto _ : state)
        QTest::keyClick(t.ritongjidate, Qt::Key_Return);
    if (t.countEdit->text().toInt() != bench->orders)
        state.SkipWithError("the window does not show the day's orders");
}

void BareRange(benchmark::State& state) {
    const db::Params params = DaySummaryQuery::params(bench->busiest, QString());
    for (auto _ : state)
        benchmark::DoNotOptimize(bench->range->run(params));
}

void BareDateForm(benchmark::State& state) {
    db::Params params = DaySummaryQuery::params(bench->busiest, QString());
    // Drops the "next" entry, so no :next parameter is bound in the date-form statements.
    params.remove(QStringLiteral("next"));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench->dateForm->run(params));
}

void BareBirthdays(benchmark::State& state) {
    // The bare birthday statement is bound with today's solar and lunar texts.
    const db::Params params{{QStringLiteral("solar"), bench->today.solar},
                            {QStringLiteral("lunar"), bench->today.lunar}};
    for (auto _ : state)
        benchmark::DoNotOptimize(bench->birthdays->run(params));
}

// Keeps each benchmark's median real time by the name it was registered under, next to the usual
// console output.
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
    // Set before QApplication is built, so the windows run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Bench b;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == u"--home" && i + 1 < argc)
            b.home = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    if (b.home.isEmpty())
        fail(QStringLiteral("usage: daysummary_bench --home DIR [benchmark options]"));
    bench = &b;
    open(b);
    std::printf("day %s: %d orders\n", qPrintable(b.busiest.toString(Qt::ISODate)), b.orders);

    // These three use nine repetitions with wall time in microseconds, reporting only aggregates.
    for (auto* one : {benchmark::RegisterBenchmark("WindowQuery", WindowQuery),
                      benchmark::RegisterBenchmark("BareRange", BareRange),
                      benchmark::RegisterBenchmark("BareBirthdays", BareBirthdays)})
        one->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);
    // Fixed at three iterations in each of three repetitions instead of letting the library choose
    // how many, which bounds the time this form takes.
    benchmark::RegisterBenchmark("BareDateForm", BareDateForm)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Repetitions(3)
        ->Iterations(3)
        ->ReportAggregatesOnly(true);

    benchmark::Initialize(&restCount, rest.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& m = reporter.medians;
    std::printf("\n%-40s %12s\n", "median", "real us");
    // The std::map prints the medians in name order.
    for (const auto& [name, us] : m)
        std::printf("%-40s %12.1f\n", name.c_str(), us);
    // The ratio is printed only when both benchmarks ran, beside its limit of 2.
    if (m.count("WindowQuery") && m.count("BareRange"))
        std::printf("%-40s %12.2f  (limit 2)\n", "window / bare, date range", m.at("WindowQuery") / m.at("BareRange"));
    if (m.count("BareDateForm") && m.count("BareRange"))
        std::printf("%-40s %12.0f\n", "bare date() form / bare date range", m.at("BareDateForm") / m.at("BareRange"));
    benchmark::Shutdown();
    // The summary window is destroyed first because it was built on the main form.
    b.summary.reset();
    b.form.reset();
    return 0;
}
