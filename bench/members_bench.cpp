// The console's member records on a large shop, each against the same work done with bare
// SQLCipher calls on statements kept prepared (the strictest yardstick):
//   - "会员浏览": the longest pause of the window's event loop while the page reads every member
//     on its worker, against the pause of reading them on the window's thread, and the time
//     until the rows are shown against the bare read;
//   - the search by card, telephone and name on the large shop and on one of 1,000 members;
//   - the purchase history of the busiest member (the statement of the page and the one that
//     joins every line to its order, timed beside), and a recharge;
//   - 10,000 batch cards (prefix B, six characters) and the import of every member of the large
//     shop into an empty one.
// Times are the thread's CPU time (neighbours on a shared machine do not count), medians of the
// runs; the window's pause is wall time.
//   members_bench --home BIG --small SMALL --empty EMPTY [--runs N]
#include "console/grid/datagrid.h"
#include "console/grid/dataset.h"
#include "console/members/memberhistory.h"
#include "console/members/memberpage.h"
#include "console/members/memberrecords.h"
#include "console/members/recharge.h"
#include "console/shell/consoledm.h"
#include "db/membercsv.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

// Reads the CPU time of the calling thread only, so work on other threads, such as the member
// page's worker, is not counted. This is why pageFigures measures the window's pauses in wall
// time.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Sorts a copy and returns the upper middle element: five values give the third smallest, and four
// values give the third smallest too. Every caller passes at least one value, because runs is at
// least 1.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Median CPU milliseconds of `runs` runs of `work` (after one to warm up), `prepare` run
// untimed before each.
double timed(int runs, const std::function<void()>& work, const std::function<void()>& prepare = {}) {
    std::vector<double> ms;
    // r == 0 is the warm-up run and is not recorded. With runs = 5 the work runs six times, five
    // times are kept, and the median is the third of them.
    for (int r = 0; r <= runs; ++r) {
        if (prepare)
            prepare();
        const double t = cpuMs();
        work();
        if (r > 0)
            ms.push_back(cpuMs() - t);
    }
    return median(ms);
}

// The ratio is ours divided by the baseline, so a value above 1 means ours was slower.
void line(const char* what, double ours, const char* baseline, double base) {
    std::printf("%-44s %9.3f ms   %-34s %9.3f ms   ratio %.2f\n", what, ours, baseline, base, ours / base);
}

void fail(sqlite3* db) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    std::exit(1);
}

// Opens an existing file without creating it, keys it with databasePassword, and waits up to 5
// seconds while another connection holds a lock.
sqlite3* openBare(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(db);
    const QByteArray key = db::databasePassword();
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_busy_timeout(db, 5000);
    return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(db);
    return stmt;
}

void bindText(sqlite3_stmt* stmt, int i, const QByteArray& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at bind time, so temporaries such as the card
    // number built in batchFigures can be freed right after binding.
    sqlite3_bind_text(stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void run(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db);
}

// Steps a statement to its end reading every column; the rows.
int stepAll(sqlite3_stmt* stmt) {
    int rows = 0;
    // Volatile, so the column reads feed a store the compiler must keep and are not dropped as
    // unused.
    volatile qint64 sink = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                sink = sink + sqlite3_column_int64(stmt, i);
                break;
            case SQLITE_FLOAT:
                sink = sink + qint64(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_TEXT:
                // Adding the byte length and the first byte makes SQLite produce each text value
                // in full.
                sink = sink + sqlite3_column_bytes(stmt, i) + sqlite3_column_text(stmt, i)[0];
                break;
            default:
                break;
            }
        }
    }
    // sqlite3_reset leaves the bindings in place, so a statement bound once, like those in
    // historyFigures, can be stepped again on every run.
    sqlite3_reset(stmt);
    return rows;
}

// Returns the first column of the first row as UTF-8, or an empty QString when there is no row or
// the value is NULL. It is used only for untimed setup reads.
QString text(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = prepare(db, sql);
    QString out;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

// The member page over the large shop: the window's pauses while it reads.
void pageFigures(TDM& dm, sqlite3* bare, int runs) {
    std::vector<double> oldPause, newPause, shown, bareRead;
    // Prepared once and reused on every run; stepAll resets it after each read.
    sqlite3_stmt* all = prepare(bare, "select rowid as shop_rowid_, * from member order by rowid");
    ui::RecordingSeam seam;
    MemberPage page(dm, MemberPage::Hooks{[] { return true; }, [] {}, QStringLiteral("店长")});
    page.resize(1200, 700);
    page.show();
    // Run 0 does both reads and is then skipped by the continue, so it only warms up.
    for (int r = 0; r <= runs; ++r) {
        // The window's longest pause: the gap between turns of its event loop, ticking each ms.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0;
        QTimer tick;
        // Each tick records the gap since the previous one. With a 1 ms interval, a gap much
        // longer than that means the event loop did not turn.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
        tick.start(1);
        page.refreshRows();
        // Waits up to 5 ms at a time for events until the page reports no pending work, so the
        // ticks keep firing while the worker reads.
        while (page.pendingWork() > 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        page.memberGrid->repaint();
        // The gap since the last tick also covers the final repaint.
        longest = std::max(longest, clock.nsecsElapsed() - last);
        const double total = double(clock.nsecsElapsed()) / 1e6;
        tick.stop();
        // The same read on the window's thread, as the page did it before.
        QElapsedTimer before;
        before.start();
        // The same refresh on the window's thread keeps the event loop from turning at all, so its
        // whole elapsed time counts as the pause.
        dm.memberTbl.refresh();
        page.memberGrid->repaint();
        const double blocked = double(before.nsecsElapsed()) / 1e6;
        const double t = cpuMs();
        stepAll(all);
        const double raw = cpuMs() - t;
        if (r == 0)
            continue;
        newPause.push_back(double(longest) / 1e6);
        shown.push_back(total);
        oldPause.push_back(blocked);
        bareRead.push_back(raw);
    }
    std::printf("member page over %d members\n", dm.memberTbl.rowCount());
    line("longest window pause, read on the worker", median(newPause), "read on the window's thread", median(oldPause));
    line("会员浏览 to rows shown (wall)", median(shown), "bare read of every member (CPU)", median(bareRead));
    sqlite3_finalize(all);
}

struct Probe {
    QString card, tel, name;
};

// Takes the member at half the highest rowid, for example rowid 100000 when the highest is 200000,
// so the search values come from the middle of the table. Each field is read with its own
// statement.
Probe probe(sqlite3* db) {
    return {text(db, "select card_id from member where rowid=(select max(rowid)/2 from member)"),
            text(db, "select tel from member where rowid=(select max(rowid)/2 from member)"),
            text(db, "select name from member where rowid=(select max(rowid)/2 from member)")};
}

// The three statements of the search, kept prepared, in the page's order.
struct BareSearch {
    explicit BareSearch(sqlite3* db)
        : statements{prepare(db, "select rowid from member where card_id=?"),
                     prepare(db, "select rowid from member where tel=?"),
                     prepare(db, "select rowid from member where name=?")} {}
    ~BareSearch() {
        for (sqlite3_stmt* s : statements)
            sqlite3_finalize(s);
    }
    // Tries card, then telephone, then name, and stops at the first statement that returns rows,
    // giving their count. A text that matches only a telephone therefore steps two statements.
    // Each statement is reset so it can be bound again.
    size_t find(const QByteArray& text) {
        std::vector<qint64> rows;
        for (sqlite3_stmt* s : statements) {
            bindText(s, 1, text);
            while (sqlite3_step(s) == SQLITE_ROW)
                rows.push_back(sqlite3_column_int64(s, 0));
            sqlite3_reset(s);
            if (!rows.empty())
                break;
        }
        return rows.size();
    }
    sqlite3_stmt* statements[3];
};

void searchFigures(db::Connection& big, sqlite3* bareBig, db::Connection& small, sqlite3* bareSmall, int runs) {
    // Each timed run does 2000 searches and the median is divided by 2000, which gives
    // milliseconds per search.
    constexpr int kSearches = 2000;
    // p comes from the large shop and q from the small one, each taken from the middle row of its
    // own table.
    const Probe p = probe(bareBig), q = probe(bareSmall);
    BareSearch raw(bareBig);
    const struct {
        const char* what;
        QString large, little;
    } cases[] = {
        {"search by card", p.card, q.card}, {"search by telephone", p.tel, q.tel}, {"search by name", p.name, q.name}};
    for (const auto& c : cases) {
        // The UTF-8 bytes are built once outside the timed loop, so the bare side does not pay for
        // the conversion.
        const QByteArray bytes = c.large.toUtf8();
        const double ours = timed(runs,
                                  [&] {
                                      for (int i = 0; i < kSearches; ++i)
                                          searchMembers(big, c.large);
                                  }) /
                            kSearches;
        const double few = timed(runs,
                                 [&] {
                                     for (int i = 0; i < kSearches; ++i)
                                         searchMembers(small, c.little);
                                 }) /
                           kSearches;
        const double bare = timed(runs,
                                  [&] {
                                      for (int i = 0; i < kSearches; ++i)
                                          raw.find(bytes);
                                  }) /
                            kSearches;
        // One more untimed search supplies the count of members found.
        std::printf("%s (found %zu)\n", c.what, searchMembers(big, c.large).size());
        line("  on the large shop", ours, "the same on 1,000 members", few);
        line("  on the large shop", ours, "bare prepared selects", bare);
    }
}

void historyFigures(db::Connection& big, sqlite3* bare, int runs) {
    // Picks the card with the most orders among those with a non-empty card_id. LIMIT 1 keeps only
    // one of them if several tie.
    const QString card = text(bare, "select card_id from orderlist where card_id<>'' group by card_id "
                                    "order by count(*) desc limit 1");
    Dataset lines(big, QStringLiteral("memviewQuery"));
    lines.setQuery(memberHistorySql(), {{QStringLiteral("card"), card}});
    // The page's own statement with its :card parameter changed to ?, so the bare side runs the
    // same SQL text.
    sqlite3_stmt* same =
        prepare(bare, memberHistorySql().replace(QStringLiteral(":card"), QStringLiteral("?")).toUtf8().constData());
    sqlite3_stmt* everyLine =
        prepare(bare, "SELECT order_detail.order_id as 流水号,goods_no as 货号,name as 商品名称,order_detail.amount "
                      "as 数量,order_detail.subtotal as 销售价,order_date as 日期 FROM (order_detail left JOIN "
                      "orderlist ON order_detail.order_id = orderlist.order_id) left JOIN goods ON "
                      "order_detail.goods_id = goods.goods_id where card_id=?");
    const QByteArray bytes = card.toUtf8();
    // Bound once here; stepAll resets without clearing the bindings, so every run reads the same
    // card.
    bindText(same, 1, bytes);
    bindText(everyLine, 1, bytes);
    const double ours = timed(runs, [&] { lines.open(); });
    const double raw = timed(runs, [&] { stepAll(same); });
    // The joined read is timed over at most three runs, each after a warm-up.
    const double scan = timed(std::min(runs, 3), [&] { stepAll(everyLine); });
    std::printf("purchase history of %s (%d lines)\n", qPrintable(card), lines.rowCount());
    line("  the window's read", ours, "bare prepared statement", raw);
    line("  joining every line to its order", scan, "bare prepared statement", raw);
    sqlite3_finalize(same);
    sqlite3_finalize(everyLine);
}

void rechargeFigures(db::Connection& big, sqlite3* bare, int runs) {
    // 200 recharges per timed run, divided back into milliseconds for one recharge.
    constexpr int kRecharges = 200;
    const QString card = probe(bare).card;
    const QDate today = QDate::currentDate();
    const double ours = timed(runs,
                              [&] {
                                  for (int i = 0; i < kRecharges; ++i)
                                      rechargeCard(big, card, 10000, QStringLiteral("店长"), today, {});
                              }) /
                        kRecharges;
    sqlite3_stmt* look = prepare(bare, "SELECT card_id,name,totalrecharge,balance FROM member where card_id=?");
    sqlite3_stmt* update = prepare(bare, "update member SET totalrecharge=?,balance=? where card_id=?");
    sqlite3_stmt* history = prepare(bare, "insert into recharge_his(card_id,recharge,seller,recharge_date,remark)"
                                          "values(?,?,?,?,?)");
    const QByteArray id = card.toUtf8(), seller = QByteArrayLiteral("店长"),
                     day = today.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    // On the bare side each recharge is one immediate transaction holding a lookup, an update that
    // raises both totals by one, a history row and a second lookup, followed by the commit.
    const double raw = timed(runs,
                             [&] {
                                 for (int i = 0; i < kRecharges; ++i) {
                                     run(bare, "begin immediate");
                                     bindText(look, 1, id);
                                     sqlite3_step(look);
                                     // The values come from the row the step just produced. The
                                     // reset afterwards lets the next lookup start again.
                                     const double total = sqlite3_column_double(look, 2) + 1,
                                                  balance = sqlite3_column_double(look, 3) + 1;
                                     sqlite3_reset(look);
                                     sqlite3_bind_double(update, 1, total);
                                     sqlite3_bind_double(update, 2, balance);
                                     bindText(update, 3, id);
                                     sqlite3_step(update);
                                     sqlite3_reset(update);
                                     bindText(history, 1, id);
                                     sqlite3_bind_double(history, 2, 1);
                                     bindText(history, 3, seller);
                                     bindText(history, 4, day);
                                     sqlite3_bind_text(history, 5, "", 0, SQLITE_STATIC);
                                     sqlite3_step(history);
                                     sqlite3_reset(history);
                                     bindText(look, 1, id);
                                     sqlite3_step(look);
                                     sqlite3_reset(look);
                                     run(bare, "commit");
                                 }
                             }) /
                       kRecharges;
    std::printf("recharge of %s\n", qPrintable(card));
    line("  one recharge", ours, "bare prepared statements", raw);
    sqlite3_finalize(look);
    sqlite3_finalize(update);
    sqlite3_finalize(history);
}

void batchFigures(db::Connection& big, sqlite3* bare, int runs) {
    // top is the highest rowid before any batch is inserted, and drop deletes every member added
    // after it.
    const qint64 top = text(bare, "select max(rowid) from member").toLongLong();
    const QByteArray drop = QStringLiteral("delete from member where rowid>%1").arg(top).toUtf8();
    NewCard card;
    card.enddate = QDate(2030, 12, 31);
    const QDate today = QDate::currentDate();
    BatchOutcome outcome;
    // The prepare step runs drop before every run, warm-up included, so each run inserts the same
    // 10,000 card numbers into the original table.
    const double ours = timed(
        runs, [&] { outcome = insertBatch(big, QStringLiteral("B"), 1, 10000, 6, card, today); },
        [&] { run(bare, drop.constData()); });
    // Only the outcome of the last run is checked.
    if (outcome.result != BatchOutcome::Result::Stored) {
        std::fprintf(stderr, "batch not stored: %s %s\n", qPrintable(outcome.cardId), qPrintable(outcome.error));
        std::exit(1);
    }
    sqlite3_stmt* insert = prepare(
        bare, "insert into member(card_id,name,tel,birthday,lunar,addr,email,remark,mtype,discount,fromdate,enddate,"
              "status,cardtype) values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QByteArray from = today.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8(),
                     end = card.enddate.toString(QStringLiteral("yyyy-MM-dd 00:00:00")).toUtf8();
    const double raw = timed(
        runs,
        [&] {
            run(bare, "begin immediate");
            for (int n = 1; n <= 10000; ++n) {
                bindText(insert, 1, batchCardNumber(QStringLiteral("B"), n, 6).toUtf8());
                // Columns 2 to 9 are bound empty, then column 5 is bound again as integer 0; the
                // later bind replaces the earlier one.
                for (int i = 2; i <= 9; ++i)
                    sqlite3_bind_text(insert, i, "", 0, SQLITE_STATIC);
                sqlite3_bind_int(insert, 5, 0);
                sqlite3_bind_int(insert, 10, 100);
                bindText(insert, 11, from);
                bindText(insert, 12, end);
                sqlite3_bind_int(insert, 13, -1);
                sqlite3_bind_int(insert, 14, 0);
                if (sqlite3_step(insert) != SQLITE_DONE)
                    fail(bare);
                sqlite3_reset(insert);
            }
            run(bare, "commit");
        },
        [&] { run(bare, drop.constData()); });
    // Removes the last bare batch, so the large shop ends with only its original members.
    run(bare, drop.constData());
    sqlite3_finalize(insert);
    line("10,000 batch cards (B, six characters)", ours, "bare prepared inserts, one transaction", raw);
}

void importFigures(db::Connection& big, const QString& emptyPath, int runs) {
    // The CSV is exported once, untimed, and every run imports the same bytes.
    const QByteArray csv = db::exportMembers(big);
    auto empty = db::openShopDatabase(emptyPath);
    sqlite3* bare = openBare(emptyPath);
    db::MemberImport result;
    // Each run, warm-up included, starts from an empty member table in the empty shop.
    const double ours = timed(
        runs, [&] { result = db::importMembers(*empty, csv); }, [&] { run(bare, "delete from member"); });
    if (!result.ok) {
        std::fprintf(stderr, "import refused: %s\n", qPrintable(result.problems.mid(0, 5).join(u'\n')));
        std::exit(1);
    }
    // The same rows, read beforehand, through one prepared insert of every column.
    db::Query all(big);
    // select * gives the column names that the insert list is built from, in the same order as the
    // values.
    all.setSql(QStringLiteral("select * from member order by rowid"));
    all.open();
    const int columns = all.columnCount();
    QStringList names, marks;
    for (int i = 0; i < columns; ++i) {
        names.append(all.columnName(i));
        marks.append(QStringLiteral("?"));
    }
    std::vector<std::vector<QByteArray>> rows;
    std::vector<std::vector<bool>> nulls;
    for (; !all.eof(); all.next()) {
        rows.emplace_back();
        nulls.emplace_back();
        for (int i = 0; i < columns; ++i) {
            const QVariant v = all.value(i);
            // Every value is kept as UTF-8 text with a null flag, so the bare side binds only text
            // or NULL.
            rows.back().push_back(v.toString().toUtf8());
            nulls.back().push_back(v.isNull());
        }
    }
    all.close();
    // One ? for each column named by select *.
    sqlite3_stmt* insert = prepare(bare, QStringLiteral("insert into member(%1) values(%2)")
                                             .arg(names.join(u','), marks.join(u','))
                                             .toUtf8()
                                             .constData());
    const double raw = timed(
        runs,
        [&] {
            run(bare, "begin immediate");
            for (size_t r = 0; r < rows.size(); ++r) {
                for (int i = 0; i < columns; ++i) {
                    if (nulls[r][size_t(i)])
                        sqlite3_bind_null(insert, i + 1);
                    else
                        bindText(insert, i + 1, rows[r][size_t(i)]);
                }
                if (sqlite3_step(insert) != SQLITE_DONE)
                    fail(bare);
                sqlite3_reset(insert);
            }
            run(bare, "commit");
        },
        [&] { run(bare, "delete from member"); });
    sqlite3_finalize(insert);
    sqlite3_close(bare);
    std::printf("import of %d members (%lld bytes of CSV)\n", result.imported, qint64(csv.size()));
    line("  shopdb import members / 导入", ours, "bare prepared inserts, one transaction", raw);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    auto option = [&](const char* name) {
        const qsizetype i = args.indexOf(QString::fromUtf8(name));
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : QString();
    };
    // --runs defaults to 5 and is raised to 1 when smaller; the import uses at most three runs.
    const int runs = std::max(1, option("--runs").isEmpty() ? 5 : option("--runs").toInt());
    const QString smallPath = QDir(option("--small")).filePath(QStringLiteral("dat.db")),
                  emptyPath = QDir(option("--empty")).filePath(QStringLiteral("dat.db"));
    initAppPath(args);

    // The large shop is the file datFilePath returns once initAppPath has been given the
    // arguments.
    auto big = db::openShopDatabase(datFilePath());
    auto small = db::openShopDatabase(smallPath);
    sqlite3* bareBig = openBare(datFilePath());
    sqlite3* bareSmall = openBare(smallPath);
    {
        // The data module gets its own connection, and the block closes it and the member page
        // before the other figures are taken.
        TDM dm(db::openShopDatabase(datFilePath()), nullptr);
        pageFigures(dm, bareBig, runs);
    }
    searchFigures(*big, bareBig, *small, bareSmall, runs);
    historyFigures(*big, bareBig, runs);
    rechargeFigures(*big, bareBig, runs);
    batchFigures(*big, bareBig, runs);
    importFigures(*big, emptyPath, std::min(runs, 3));
    sqlite3_close(bareBig);
    sqlite3_close(bareSmall);
    return 0;
}
