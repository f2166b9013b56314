// The business analyses and the shop check-up of the value-added services window on a large
// shop: each analysis at its widest, from the press on the real page (offscreen) to its chart and
// figures shown, and the check-up without its pauses, from the press to the last panel filled;
// each against the very statements it ran (caught by the engine's trace, with their values
// written in) kept prepared and stepped with bare SQLCipher calls on one open connection.
// Beside them a few statements of the owner's manual's forms of the check-up.
//   analysis_bench --home DIR [--runs N]
#include "console/services/analysispage.h"
#include "console/services/chartpanel.h"
#include "console/services/checkuppage.h"
#include "console/services/shopcheckup.h"
#include "console/stats/salesanalysis.h"
#include "db/backupfiles.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The statements a piece of work runs on `connection`, their values written in.
std::vector<QByteArray> statementsOf(db::Connection& connection, const std::function<void()>& work) {
    std::vector<QByteArray> seen;
    sqlite3_trace_v2(
        connection.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void* text) -> int {
            // Lines of triggers come as comments; only the statements themselves count.
            if (static_cast<const char*>(text)[0] == '-' && static_cast<const char*>(text)[1] == '-')
                return 0;
            char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            static_cast<std::vector<QByteArray>*>(context)->push_back(QByteArray(expanded));
            sqlite3_free(expanded);
            return 0;
        },
        &seen);
    work();
    sqlite3_trace_v2(connection.handle(), 0, nullptr, nullptr);
    return seen;
}

// Bare SQLCipher: the statements prepared once, each run stepping every row and reading every
// column.
class Bare {
public:
    Bare(sqlite3* db, const std::vector<QByteArray>& sqls) : db_(db) {
        for (const QByteArray& sql : sqls) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
                std::fprintf(stderr, "%s\n%s\n", sqlite3_errmsg(db), sql.constData());
                std::exit(1);
            }
            stmts_.push_back(stmt);
        }
    }
    ~Bare() {
        for (sqlite3_stmt* stmt : stmts_)
            sqlite3_finalize(stmt);
    }
    double runMs() {
        QElapsedTimer clock;
        clock.start();
        for (sqlite3_stmt* stmt : stmts_) {
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int i = 0; i < columns; ++i)
                    if (sqlite3_column_type(stmt, i) == SQLITE_TEXT)
                        sink_ += sqlite3_column_bytes(stmt, i);
                    else
                        sink_ += qint64(sqlite3_column_double(stmt, i));
            sqlite3_reset(stmt);
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }

private:
    sqlite3* db_;
    std::vector<sqlite3_stmt*> stmts_;
    qint64 sink_ = 0;
};

double bareMs(sqlite3* db, const std::vector<QByteArray>& sqls, int runs) {
    Bare bare(db, sqls);
    bare.runMs(); // the pages in the cache, as for the window's runs after the first
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(bare.runMs());
    return median(times);
}

// Wall time from `press` until `shown` is true, the events handled meanwhile.
double pressMs(const std::function<void()>& press, const std::function<bool()>& shown) {
    QElapsedTimer clock;
    clock.start();
    press();
    while (!shown())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

void report(const char* name, double window, double bare, int statements) {
    std::printf("%-34s window %9.1f ms   bare %9.1f ms (%d statement%s)   ratio %5.2f\n", name, window, bare,
                statements, statements == 1 ? "" : "s", bare > 0 ? window / bare : 0.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = initAppPath(QApplication::arguments().mid(1));
    int runs = 3;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    auto connection = db::openShopDatabase(datFilePath());
    // The day of the last sale, so that every period is full of sales.
    const QDate today = QDate::fromString(
        connection->scalar(QStringLiteral("select date(max(order_date)) from orderlist")).toString(), Qt::ISODate);
    Clock::setFixed(QDateTime(today, QTime(20, 0)));
    // The item with the most lines, for the analyses of one item.
    const QString code =
        connection
            ->scalar(QStringLiteral("select barcode from goods where goods_id=(select goods_id from order_detail "
                                    "group by goods_id order by count(*) desc limit 1)"))
            .toString();
    std::printf("today %s, item %s, %d runs each (median)\n", qPrintable(today.toString(Qt::ISODate)), qPrintable(code),
                runs);

    sqlite3* bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(datFilePath()).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = db::databasePassword();
    sqlite3_key(bare, key.constData(), int(key.size()));

    // The check-up without its pauses.
    CheckupPage checkup(*connection);
    checkup.setPauses(false);
    checkup.resize(1280, 800);
    checkup.show();
    bool done = false;
    QObject::connect(&checkup, &CheckupPage::checkupDone, [&] { done = true; });
    std::vector<double> times;
    for (int i = 0; i <= runs; ++i) {
        done = false;
        const double ms = pressMs([&] { checkup.start(); }, [&] { return done && checkup.idle(); });
        if (i > 0)
            times.push_back(ms);
    }
    const CheckupPlace place{datFilePath(), db::backupFolder(), today};
    const std::vector<QByteArray> sqls = statementsOf(*connection, [&] {
        for (const CheckupStep& step : checkupSteps())
            step.run(*connection, place);
    });
    report("店铺体检 (no pauses)", median(times), bareMs(bare, sqls, runs), int(sqls.size()));

    AnalysisPage page(*connection);
    page.resize(1280, 800);
    page.show();
    int shownTab = -1;
    QObject::connect(&page, &AnalysisPage::analysisShown, [&](int tab) { shownTab = tab; });
    const auto waitShown = [&](int tab) {
        while (shownTab != tab || !page.idle())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    };
    page.showFirstTab(); // as "业绩分析" does
    waitShown(AnalysisPage::Quantity);

    struct Case {
        const char* name;
        int tab;
        int toggle; // -1: the tab's own button
        bool oneItem;
        std::function<void()> plain; // the same analysis called directly, for its statements
    };
    const QDate yearStart(today.year(), 1, 1);
    const std::vector<Case> cases{
        {"日环比 30天", AnalysisPage::Days, 1, false, [&] { analysis::dayComparison(*connection, today, 30, {}); }},
        {"日环比 30天 一件商品", AnalysisPage::Days, 1, true,
         [&] { analysis::dayComparison(*connection, today, 30, code); }},
        {"周环比 12周", AnalysisPage::Weeks, 1, false, [&] { analysis::weekComparison(*connection, today, 12, {}); }},
        {"周环比 12周 一件商品", AnalysisPage::Weeks, 1, true,
         [&] { analysis::weekComparison(*connection, today, 12, code); }},
        {"月环比 12个月", AnalysisPage::Months, 2, false,
         [&] { analysis::monthComparison(*connection, today, 12, {}); }},
        {"月环比 12个月 一件商品", AnalysisPage::Months, 2, true,
         [&] { analysis::monthComparison(*connection, today, 12, code); }},
        {"同比分析 12个月 一件商品", AnalysisPage::SameMonth, -1, true,
         [&] { analysis::sameMonthLastYear(*connection, today, code); }},
        {"利润分析 本年", AnalysisPage::Profit, 2, false,
         [&] { analysis::profitRanking(*connection, yearStart, today); }},
        {"滞销分析 本年内", AnalysisPage::SlowSellers, 3, false,
         [&] { analysis::slowSellers(*connection, yearStart, today); }},
        {"时间段分析 本年", AnalysisPage::Hours, -1, false, [&] { analysis::hoursOfDay(*connection, today); }},
        {"量化分析 销售金额 本年", AnalysisPage::Quantity, 1, false,
         [&] { analysis::quantityRanking(*connection, yearStart, today, true); }},
        {"同比分析 12个月", AnalysisPage::SameMonth, -1, false,
         [&] { analysis::sameMonthLastYear(*connection, today, {}); }},
    };
    for (const Case& c : cases) {
        if (page.PageControl2->currentIndex() != c.tab) {
            page.PageControl2->setCurrentIndex(c.tab);
            waitShown(c.tab);
        }
        if (page.barcodeEdit[c.tab])
            page.barcodeEdit[c.tab]->setText(c.oneItem ? code : QString());
        if (c.tab == AnalysisPage::Quantity) {
            page.fromDate->setDate(yearStart);
            page.toDate->setDate(today);
        }
        const auto press = [&] {
            shownTab = -1;
            if (c.toggle >= 0)
                page.toggles[c.tab]->button(c.toggle)->click();
            else if (c.tab == AnalysisPage::SameMonth)
                page.analyseBtn->click();
            else {
                // The hours tab runs when it is shown.
                page.PageControl2->blockSignals(true);
                page.PageControl2->setCurrentIndex(AnalysisPage::Quantity);
                page.PageControl2->blockSignals(false);
                page.PageControl2->setCurrentIndex(c.tab);
            }
        };
        std::vector<double> times;
        for (int i = 0; i <= runs; ++i) {
            const double ms = pressMs(press, [&] { return shownTab == c.tab && page.idle(); });
            if (i > 0) // the first run brings the pages into the cache
                times.push_back(ms);
        }
        const std::vector<QByteArray> sqls = statementsOf(*connection, c.plain);
        report(c.name, median(times), bareMs(bare, sqls, runs), int(sqls.size()));
    }

    // The manual's forms of the check-up's longest steps, bare, for comparison.
    struct Form {
        const char* name;
        std::vector<QByteArray> sqls;
    };
    const Form forms[] = {
        {"manual: days (group by date)",
         {"select date(order_date) as shijian from orderlist group by date(order_date)"}},
        {"manual: member spending <100, <1000",
         {"select t.card_id,t.name,sum(ifnull(t1.total_money,0)) as xiaofei from member t left join orderlist t1 on "
          "t.card_id=t1.card_id where t.card_id <> '' group by t.card_id,t.name having xiaofei < 100",
          "select t.card_id,t.name,sum(ifnull(t1.total_money,0)) as xiaofei from member t left join orderlist t1 on "
          "t.card_id=t1.card_id where t.card_id <> '' group by t.card_id,t.name having xiaofei < 1000"}},
    };
    for (const Form& form : forms)
        std::printf("%-34s bare %9.1f ms\n", form.name, bareMs(bare, form.sqls, 1));
    sqlite3_close(bare);
    return 0;
}
