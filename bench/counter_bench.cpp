// The till's counter duties on a large shop (a copy of a `shopdb gen` shop with a million
// orders), each against the same work done by hand:
//  - loading a 50-line receipt with what was returned of it (ReturnsLookup) against the same
//    indexed statements prepared once and stepped on the SQLite interface;
//  - the cash box refresh (CashBox) against its statements run the same way;
//  - holding and recalling a 50-line sale with 200 sales held (HeldStore) against writing,
//    syncing and renaming the same bytes by hand.
//   counter_bench --home SHOP_COPY [benchmark options]     (bench/counter.sh makes the copy)
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "till/cashbox/cashbox.h"
#include "till/held/heldbasket.h"
#include "till/held/heldlist.h"
#include "till/held/heldstore.h"
#include "till/numtext.h"
#include "till/returns/returnslookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <unistd.h>

using namespace shop;
using namespace shop::till;

namespace {

// Number of lines on the loaded receipt and on the held sale; addReceipt compares against it to
// decide whether the receipt is already in place, and LoadReceipt and both hold benchmarks check
// the row counts they get back against it.
constexpr int kLines = 50;
// fillHeld writes this many held sales before each hold benchmark, so every timed hold and recall
// works against a list that already has 200 entries.
constexpr int kHeld = 200;
const QString kReceipt = QStringLiteral("99123112000"); // outside the generated numbers

// Used only for setup errors: it prints the reason to stderr and ends the program with status 1.
[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "%s\n", why.toLocal8Bit().constData());
    std::exit(1);
}

// State that main fills before any benchmark is registered; the benchmark functions reach it
// through shopUnderTest.
struct Shop {
    QString home;
    // The till classes and the bare variants share this connection, and the bare ones take its raw
    // handle, so both sides read through the same SQLite connection.
    std::unique_ptr<db::Connection> db;
    // The date of the newest order other than the test receipt, taken from max(order_date) in
    // main; both cash box benchmarks read this day.
    QDate busiestDay;
    std::vector<BasketLine> lines; // the 50-line sale that is held
};
// main sets this only after every field of the Shop is filled, so benchmarks must not run before
// that.
Shop* shopUnderTest = nullptr;

// The receipt to load: 50 lines of the shop's goods, two earlier returns of some of them.
void addReceipt(Shop& shop) {
    db::Connection& c = *shop.db;
    // A receipt that already has exactly 50 detail rows is left alone, so running again on the
    // same copy does not insert it twice; returned lines are stored under other order ids and are
    // not counted here.
    if (c.scalar(QStringLiteral("select count(*) from order_detail where order_id=:o"),
                 {{QStringLiteral("o"), kReceipt}})
            .toInt() == kLines)
        return;
    // The head row, the lines and the returns are inserted in one transaction, committed after the
    // loop.
    db::Transaction t(c);
    c.exec(QStringLiteral("insert into orderlist(order_id,order_date,card_id,seller,sales_id,total_money,cash,"
                          "yinlian) values(:o,'2024-12-31 12:00:00','',:s,1,1000,1000,0)"),
           {{QStringLiteral("o"), kReceipt}, {QStringLiteral("s"), QStringLiteral("收银员")}});
    db::Query goods(c);
    // Takes 50 goods ordered by id, starting past the first thousand, so the receipt's lines point
    // at goods that exist in the shop.
    goods.setSql(QStringLiteral("select goods_id,barcode from goods order by goods_id limit 50 offset 1000"));
    goods.open();
    int i = 0;
    for (; !goods.eof(); goods.next(), ++i) {
        const db::Params line{{QStringLiteral("o"), kReceipt},
                              {QStringLiteral("g"), goods.value(0)},
                              {QStringLiteral("b"), goods.value(1)}};
        c.exec(QStringLiteral("insert into order_detail(order_id,goods_id,barcode,amount,subtotal) "
                              "values(:o,:g,:b,3,30)"),
               line);
        // Every fifth line (i = 0, 5, …, 45: ten lines) gets one returned unit under each of the
        // two return orders, each pointing back with src_order_id. That gives the receipt ten
        // lines with two returns each, at amount -1 and subtotal -10.
        if (i % 5 == 0)
            for (const char* returned : {"99123113000", "99123114000"})
                c.exec(QStringLiteral("insert into order_detail(order_id,goods_id,barcode,amount,subtotal,"
                                      "src_order_id) values(:r,:g,:b,-1,-10,:o)"),
                       {{QStringLiteral("r"), QString::fromLatin1(returned)},
                        {QStringLiteral("o"), kReceipt},
                        {QStringLiteral("g"), goods.value(0)},
                        {QStringLiteral("b"), goods.value(1)}});
    }
    t.commit();
}

// ---- loading a receipt ----

class BareReceipt {
public:
    // Prepares ReturnsLookup's own statement texts once, so the bare side runs the same SQL and
    // only the calling layer differs; a statement that fails to prepare ends the program.
    explicit BareReceipt(sqlite3* db) : db_(db) {
        const QStringList sql = ReturnsLookup::receiptStatements();
        for (const QString& s : sql) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db_, s.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
                fail(QString::fromUtf8(sqlite3_errmsg(db_)));
            stmts_.push_back(stmt);
        }
    }
    ~BareReceipt() {
        for (sqlite3_stmt* s : stmts_)
            sqlite3_finalize(s);
    }
    // The lines with the special price of each, the sold and returned sums, the head; every column read.
    double load(const QByteArray& receipt) {
        // Each load runs its four statements inside one explicit transaction.
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        double sum = 0;
        // The indices follow the order receiptStatements returns: 0 the lines, 1 the head, 2 the
        // sold sums and 3 the returned sums.
        sqlite3_stmt* lines = stmts_[0];
        // SQLITE_STATIC is valid because the caller's QByteArray outlives every step. Each
        // statement is rebound on every call, before its first step.
        sqlite3_bind_text(lines, 1, receipt.constData(), int(receipt.size()), SQLITE_STATIC);
        while (sqlite3_step(lines) == SQLITE_ROW) {
            // Adding each column's byte length and double value makes SQLite produce every value,
            // and returning the sum keeps the reads from being optimised away.
            for (int c = 0; c < sqlite3_column_count(lines); ++c)
                sum += sqlite3_column_bytes(lines, c) + sqlite3_column_double(lines, c);
        }
        sqlite3_reset(lines);
        for (const int i : {2, 3}) { // sold, returned
            sqlite3_bind_text(stmts_[size_t(i)], 1, receipt.constData(), int(receipt.size()), SQLITE_STATIC);
            while (sqlite3_step(stmts_[size_t(i)]) == SQLITE_ROW)
                sum += sqlite3_column_double(stmts_[size_t(i)], 1);
            sqlite3_reset(stmts_[size_t(i)]);
        }
        sqlite3_stmt* head = stmts_[1];
        sqlite3_bind_text(head, 1, receipt.constData(), int(receipt.size()), SQLITE_STATIC);
        // The head gives at most one row, and only its first four columns are read.
        if (sqlite3_step(head) == SQLITE_ROW)
            for (int c = 0; c < 4; ++c)
                sum += sqlite3_column_bytes(head, c) + sqlite3_column_double(head, c);
        sqlite3_reset(head);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        return sum;
    }

private:
    sqlite3* db_;
    std::vector<sqlite3_stmt*> stmts_;
};

void LoadReceipt(benchmark::State& state) {
    // The lookup is built outside the timed loop, so each iteration times loadReceipt alone.
    ReturnsLookup lookup(*shopUnderTest->db);
    for (auto _ : state) {
        const std::optional<LoadedReceipt> loaded = lookup.loadReceipt(kReceipt, {});
        // If the receipt is missing or does not have 50 rows, the run is marked as an error
        // instead of timing a wrong load.
        if (!loaded || loaded->rows.size() != size_t(kLines))
            state.SkipWithError("the receipt did not load");
        benchmark::DoNotOptimize(loaded);
    }
}
void BareLoadReceipt(benchmark::State& state) {
    BareReceipt bare(shopUnderTest->db->handle());
    // The receipt number is converted to UTF-8 once, outside the timed loop.
    const QByteArray receipt = kReceipt.toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(bare.load(receipt));
}

// ---- the cash box refresh ----

void CashBoxRefresh(benchmark::State& state) {
    // The CashBox is built once. Each iteration times a refresh of the chosen day and reads
    // balance() so that the result is used.
    CashBox box(*shopUnderTest->db);
    for (auto _ : state)
        benchmark::DoNotOptimize(box.refresh(shopUnderTest->busiestDay).balance());
}
void BareCashBoxRefresh(benchmark::State& state) {
    sqlite3* db = shopUnderTest->db->handle();
    std::vector<sqlite3_stmt*> stmts;
    QStringList sql = CashBox::refreshStatements();
    // The extra count sits at index 0, so it runs before the BEGIN issued at i == 1, and every
    // refresh statement runs inside that transaction.
    sql.prepend(QStringLiteral("select count(*) from cashbox where cash_date>=:from and cash_date<:to"));
    for (const QString& s : sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, s.toUtf8().constData(), -1, &stmt, nullptr);
        stmts.push_back(stmt);
    }
    // The day is bound as a half-open range: from is the day itself and to is the next day, both
    // in ISO text form.
    const QByteArray from = shopUnderTest->busiestDay.toString(Qt::ISODate).toUtf8();
    const QByteArray to = shopUnderTest->busiestDay.addDays(1).toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < stmts.size(); ++i) {
            if (i == 1)
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            // Every statement gets from and to at positions 1 and 2, so each one must take the day
            // range as its first two parameters.
            sqlite3_bind_text(stmts[i], 1, from.constData(), int(from.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmts[i], 2, to.constData(), int(to.size()), SQLITE_STATIC);
            while (sqlite3_step(stmts[i]) == SQLITE_ROW)
                sum += sqlite3_column_double(stmts[i], 0);
            sqlite3_reset(stmts[i]);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    for (sqlite3_stmt* s : stmts)
        sqlite3_finalize(s);
}

// ---- holding and recalling ----

QString heldFolder() {
    // The held folder sits under the shop copy, and main removes it once all benchmarks are done.
    return shopUnderTest->home + QStringLiteral("/held-bench/");
}

// 200 held sales in a folder of their own, as a shop would have them.
void fillHeld(const QString& folder) {
    // The folder is emptied first, so each benchmark starts with exactly 200 held sales, whatever
    // an earlier benchmark or run left behind.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    held::HeldStore store(folder);
    // Each sale is held at its own time, one second after the previous one.
    QDateTime at(QDate(2024, 1, 1), QTime(8, 0));
    held::HeldSale sale;
    sale.lines = shopUnderTest->lines;
    sale.sum = QStringLiteral("1000.00");
    sale.by = QStringLiteral("收银员");
    for (int i = 0; i < kHeld; ++i)
        if (!store.hold(sale, at.addSecs(i)).ok)
            fail(QStringLiteral("holding failed"));
}

void HoldAndRecall(benchmark::State& state) {
    const QString folder = heldFolder();
    fillHeld(folder);
    held::HeldStore store(folder);
    held::HeldSale sale;
    sale.lines = shopUnderTest->lines;
    sale.sum = QStringLiteral("1000.00");
    sale.by = QStringLiteral("收银员");
    // A fixed time later than all 200 filled sales. BareHoldAndRecall builds its serial from this
    // same time.
    const QDateTime at(QDate(2024, 6, 1), QTime(8, 0));
    for (auto _ : state) {
        const held::HoldResult held = store.hold(sale, at);
        // The recall uses the serial the hold just returned.
        const held::RecallResult back = store.recall(held.serial);
        // A failed hold or recall, or a recall with other than 50 lines, marks the run as an
        // error.
        if (!held.ok || !back.ok || back.lines.size() != size_t(kLines))
            state.SkipWithError("hold or recall failed");
    }
}

// Replaces `path` with `bytes` by hand: a file beside it, written, synced, renamed, the folder synced.
void replaceByHand(const QByteArray& path, const QByteArray& bytes, int folder) {
    // The bytes go to a .part file beside the target and are then renamed over it, so the path
    // names either the old or the new complete file; fsync on the folder afterwards makes the
    // rename durable.
    const QByteArray part = path + ".part";
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short or failed write ends the program.
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        fail(QStringLiteral("write failed"));
    ::fsync(fd);
    ::close(fd);
    ::rename(part.constData(), path.constData());
    ::fsync(folder);
}

QByteArray readByHand(const QByteArray& path) {
    QFile f(QFile::decodeName(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BareHoldAndRecall(benchmark::State& state) {
    const QString folder = heldFolder();
    fillHeld(folder);
    // The held list file that every hold and recall reads and rewrites.
    const QByteArray listPath = QFile::encodeName(folder + QStringLiteral("hlist.xml"));
    // The list as it stands with 200 entries. Each iteration writes it back at recall, so every
    // iteration starts from the same list.
    const QByteArray listBefore = readByHand(listPath);
    // The same bytes as the store writes: the basket file, the list with the new entry.
    const QString serial = held::HeldStore::serialAt(QDateTime(QDate(2024, 6, 1), QTime(8, 0)));
    const QByteArray basketPath = QFile::encodeName(folder + serial + QStringLiteral(".txt"));
    const QByteArray basket = held::basketFileBytes(serial, shopUnderTest->lines);
    held::HeldListFile list = held::parseHeldList(listBefore);
    held::HeldEntry entry;
    entry.no = serial;
    // This date text is written to match the fixed time the serial was made from.
    entry.date = QStringLiteral("2024-06-01 08:00");
    entry.sum = QStringLiteral("1000.00");
    entry.by = QStringLiteral("收银员");
    list.entries.push_back(entry);
    // The list bytes with the new entry, built once so the loop only does file work.
    const QByteArray listWith = held::heldListBytes(list);
    // The folder is opened once; its descriptor is synced after every rename and unlink.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    for (auto _ : state) {
        // Hold: read the list, write the basket file, then the list.
        benchmark::DoNotOptimize(readByHand(listPath));
        replaceByHand(basketPath, basket, dir);
        replaceByHand(listPath, listWith, dir);
        // Recall: read the list and the basket file, write the list back, delete the basket file.
        benchmark::DoNotOptimize(readByHand(listPath));
        benchmark::DoNotOptimize(readByHand(basketPath));
        // Writing the original list back stands for removing the recalled entry.
        replaceByHand(listPath, listBefore, dir);
        ::unlink(basketPath.constData());
        ::fsync(dir);
    }
    ::close(dir);
}

// Builds 50 lines of 13 sub-fields each. The caption is "69000000" plus the index padded to five
// digits, so i = 7 gives "6900000000007", and the same i gives money2(17.0) in the second field
// and money2(34.0) in the sixth.
std::vector<BasketLine> fiftyLines() {
    std::vector<BasketLine> lines;
    for (int i = 0; i < kLines; ++i) {
        BasketLine line;
        line.caption = QStringLiteral("69000000%1").arg(i, 5, 10, QLatin1Char('0'));
        line.subs = {QStringLiteral("商品%1").arg(i),
                     money2(10.0 + i),
                     QString(),
                     QStringLiteral("100"),
                     QStringLiteral("2"),
                     money2(2 * (10.0 + i)),
                     shortNumber(6.0 + i),
                     money3(2 * (6.0 + i)),
                     QStringLiteral("0"),
                     QStringLiteral("-1"),
                     QStringLiteral("10"),
                     QString::number(i + 1),
                     QStringLiteral("0")};
        lines.push_back(line);
    }
    return lines;
}

// Prints exactly as the console reporter does and also keeps the real time of each benchmark's
// median aggregate. GetAdjustedRealTime gives it in the benchmark's unit, microseconds here.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv) {
    Shop shop;
    // Collects argv[0] and every argument except --home and its value, so Qt and the benchmark
    // library only see their own options.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == u"--home" && i + 1 < argc)
            shop.home = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    // restCount is passed by reference to QCoreApplication and later to Initialize, both of which
    // may remove the arguments they consume.
    int restCount = int(rest.size());
    QCoreApplication app(restCount, rest.data());
    if (shop.home.isEmpty())
        fail(QStringLiteral("usage: counter_bench --home SHOP_COPY [benchmark options]"));
    setAppPath(shop.home);
    shop.db = db::openShopDatabase(datFilePath());
    // The test receipt is inserted before the day is chosen, so the day query below has to exclude
    // it by id.
    addReceipt(shop);
    shop.busiestDay =
        QDate::fromString(shop.db
                              ->scalar(QStringLiteral("select date(max(order_date)) from orderlist where order_id<>:o"),
                                       {{QStringLiteral("o"), kReceipt}})
                              .toString(),
                          Qt::ISODate);
    // Prints the chosen day and its order count, to show how much each cash box refresh reads.
    std::printf("cash box day %s: %d orders\n", qPrintable(shop.busiestDay.toString(Qt::ISODate)),
                shop.db
                    ->scalar(QStringLiteral("select count(*) from orderlist where order_date>=:f and order_date<:t"),
                             {{QStringLiteral("f"), shop.busiestDay.toString(Qt::ISODate)},
                              {QStringLiteral("t"), shop.busiestDay.addDays(1).toString(Qt::ISODate)}})
                    .toInt());
    shop.lines = fiftyLines();
    shopUnderTest = &shop;

    // All six benchmarks use microseconds, wall time and seven repetitions reporting only
    // aggregates, so the reporter receives one median for each.
    for (auto* bench : {benchmark::RegisterBenchmark("LoadReceipt", LoadReceipt),
                        benchmark::RegisterBenchmark("BareLoadReceipt", BareLoadReceipt),
                        benchmark::RegisterBenchmark("CashBoxRefresh", CashBoxRefresh),
                        benchmark::RegisterBenchmark("BareCashBoxRefresh", BareCashBoxRefresh),
                        benchmark::RegisterBenchmark("HoldAndRecall", HoldAndRecall),
                        benchmark::RegisterBenchmark("BareHoldAndRecall", BareHoldAndRecall)})
        bench->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);

    // Initialize runs after registration and reads options such as the filter from the remaining
    // arguments.
    benchmark::Initialize(&restCount, rest.data());
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each till benchmark is paired with its hand-written counterpart. For example, medians of 120
    // and 100 µs print a ratio of 1.20, shown beside the limit of 1.5.
    const std::pair<const char*, const char*> pairs[] = {{"LoadReceipt", "BareLoadReceipt"},
                                                         {"CashBoxRefresh", "BareCashBoxRefresh"},
                                                         {"HoldAndRecall", "BareHoldAndRecall"}};
    std::printf("\n%-16s %12s %12s %8s\n", "median real us", "ours", "by hand", "ratio");
    for (const auto& [ours, bare] : pairs) {
        const auto& m = reporter.medians;
        // A pair is skipped when either side has no median, for example when a filter left it out.
        if (m.count(ours) && m.count(bare))
            std::printf("%-16s %12.1f %12.1f %8.2f  (limit 1.5)\n", ours, m.at(ours), m.at(bare),
                        m.at(ours) / m.at(bare));
    }
    benchmark::Shutdown();
    QDir(heldFolder()).removeRecursively();
    return 0;
}
