// The console's member grid on a large shop, on the real main window offscreen:
//   - all 19 columns of the member page over every member, with its footer, read and first
//     painted, against stepping through the same select with bare SQLCipher calls reading every
//     column;
//   - the loaded rows sorted by name (a click on the title), against std::sort of the same
//     names with the same collator;
//   - the resident memory of the console idle after the login and with that grid open.
//   grid_bench --home DIR [--runs N]
#include "benchconsole.h"
#include "console/grid/datagrid.h"
#include "console/grid/rowsorter.h"
#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "console/shell/loginform.h"
#include "console/shell/mainform.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

long rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// The time this thread spent working, in milliseconds: on a machine that other work shares, the
// wall clock measures the neighbours as much as the code.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The member page's grid: its columns and footer as the page declares them.
QList<GridColumn> memberColumns() {
    const QString money = QStringLiteral("￥#0.00");
    return {
        {QStringLiteral("card_id"), QStringLiteral("会员卡号"), 90},
        {QStringLiteral("name"), QStringLiteral("姓名"), 70},
        {QStringLiteral("tel"), QStringLiteral("电话"), 100, {}, false, false},
        {QStringLiteral("mtype"), QStringLiteral("卡级别"), 60},
        {QStringLiteral("discount"), QStringLiteral("折扣"), 40},
        {QStringLiteral("buy_times"), QStringLiteral("消费次数"), 60},
        {QStringLiteral("addup"), QStringLiteral("积分"), 60},
        {QStringLiteral("jfremain"), QStringLiteral("可用积分"), 60, {}, false, false},
        {QStringLiteral("totalrecharge"), QStringLiteral("累计充值"), 80, money, false, false},
        {QStringLiteral("balance"), QStringLiteral("卡余额"), 80, money, false, false},
        {QStringLiteral("birthday"), QStringLiteral("生日"), 60},
        {QStringLiteral("email"), QStringLiteral("邮箱"), 100, {}, false, false},
        {QStringLiteral("addr"), QStringLiteral("地址"), 120, {}, false, false},
        {QStringLiteral("fromdate"), QStringLiteral("办卡日期"), 80},
        {QStringLiteral("enddate"), QStringLiteral("有效期"), 80},
        {QStringLiteral("remark"), QStringLiteral("备注"), 80, {}, false, false},
        {QStringLiteral("status"), QStringLiteral("有效"), 40, {}, true},
        {QStringLiteral("cardtype"), QStringLiteral("计次卡"), 50, {}, true, false},
        {QStringLiteral("count"), QStringLiteral("可用次数"), 60, {}, false, false},
    };
}

QList<FooterItem> memberFooter() {
    return {{QStringLiteral("card_id"), FooterItem::Kind::Text, QStringLiteral("合计:")},
            {QStringLiteral("name"), FooterItem::Kind::Count, {}, QStringLiteral("会员数:#")},
            {QStringLiteral("buy_times"), FooterItem::Kind::Sum},
            {QStringLiteral("addup"), FooterItem::Kind::Sum}};
}

// Steps through `sql` reading every column as the engine gives it; returns a checksum so that
// nothing is left out.
qint64 bareRead(sqlite3* db, const char* sql, int* rows) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    qint64 sum = 0;
    *rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++*rows;
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(stmt, i);
                break;
            case SQLITE_FLOAT:
                sum += qint64(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_TEXT:
                sum += sqlite3_column_bytes(stmt, i) + sqlite3_column_text(stmt, i)[0];
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return sum;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = initAppPath(QApplication::arguments().mid(1));
    int runs = 5;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    // The console as the owner has it after the login, idle.
    bench::BenchConsole console;
    if (!console.open())
        return 1;
    TmainForm& form = *console.form;
    std::unique_ptr<TDM>& dm = console.dm;
    const long idleRss = rssKb();

    // Bare statements on a connection of their own.
    sqlite3* bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(datFilePath()).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = db::databasePassword();
    sqlite3_key(bare, key.constData(), int(key.size()));
    const char* select = "select rowid as shop_rowid_, * from member order by rowid";
    int bareRows = 0;
    bareRead(bare, select, &bareRows); // warms the page cache of the machine
    std::vector<double> bareMs, bareWall;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        bareRead(bare, select, &bareRows);
        bareMs.push_back(cpuMs() - cpu);
        bareWall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    sqlite3_close(bare);

    // The grid on a page of the main window: read, footer, first paint.
    auto* grid = new DataGrid(dm->memberTbl, memberColumns(), form.pages);
    grid->setFooter(memberFooter());
    form.pages->addWidget(grid);
    form.showPage(grid);
    std::vector<double> gridMs, gridWall;
    for (int r = 0; r < runs + 1; ++r) {
        dm->memberTbl.close();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const double cpu = cpuMs();
        dm->memberTbl.open();
        grid->view()->viewport()->repaint();
        if (r > 0) { // the first run warms up like the bare one
            gridMs.push_back(cpuMs() - cpu);
            gridWall.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const long gridRss = rssKb();

    // Sorting the loaded rows by name, against std::sort of the same names.
    const int nameColumn = grid->model().columnOf(QStringLiteral("name"));
    const int nameField = dm->memberTbl.fieldIndex(QStringLiteral("name"));
    std::vector<double> sortMs, stdMs;
    for (int r = 0; r < runs; ++r) {
        grid->model().sortBy(-1, Qt::AscendingOrder);
        double cpu = cpuMs();
        grid->model().sortBy(nameColumn, Qt::AscendingOrder);
        sortMs.push_back(cpuMs() - cpu);

        std::vector<QString> names;
        names.reserve(size_t(dm->memberTbl.rowCount()));
        for (int row = 0; row < dm->memberTbl.rowCount(); ++row)
            names.push_back(dm->memberTbl.value(row, nameField).toString());
        const QCollator collator = chineseCollator();
        cpu = cpuMs();
        std::sort(names.begin(), names.end(),
                  [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        stdMs.push_back(cpuMs() - cpu);
    }

    const double bareMedian = median(bareMs), gridMedian = median(gridMs);
    const double sortMedian = median(sortMs), stdMedian = median(stdMs);
    std::printf("members: %d rows, %d grid columns, footer \"%s\"\n", dm->memberTbl.rowCount(),
                int(grid->model().columnCount()), qPrintable(grid->footerTexts().join(u' ')));
    std::printf("read + first paint (CPU time): grid %.1f ms, bare SQLCipher %.1f ms, ratio %.2f\n", gridMedian,
                bareMedian, gridMedian / bareMedian);
    std::printf("  wall clock: grid %.1f ms, bare %.1f ms\n", median(gridWall), median(bareWall));
    std::printf("sort by name (CPU time): grid %.1f ms, std::sort with the collator %.1f ms, ratio %.2f\n", sortMedian,
                stdMedian, sortMedian / stdMedian);
    std::printf("resident memory: idle console %ld kB, with the member grid %ld kB (+%ld kB)\n", idleRss, gridRss,
                gridRss - idleRss);
    form.autoexit = true;
    return 0;
}
