// The console's goods pages on a large shop, on the real main window offscreen, against the same
// statements stepped with bare SQLCipher calls reading every column:
//   - "商品浏览": every active good read into the grid and first painted;
//   - a category node and "低库存";
//   - the goods query, exact (indexed) and partial (a scan through LIKE);
//   - deleting 1,000 selected goods, half of them sold;
//   - "时段价格" with 50,000 periods: the search listing them all, and their export to a workbook
//     against the same rows written with bare libxlsxwriter calls.
//   goods_bench --home DIR [--runs N]
#include "benchconsole.h"
#include "console/goods/goodspage.h"
#include "console/goods/goodsquerypage.h"
#include "console/goods/pricepage.h"
#include "console/goods/priceperiods.h"
#include "console/grid/datagrid.h"
#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "console/shell/loginform.h"
#include "console/shell/mainform.h"
#include "db/shopsetup.h"
#include "db/textscramble.h"
#include "platform/recordingseam.h"
#include "platform/shopfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

// The time this thread (or the whole program, the page's reading thread too) spent working, in
// milliseconds: on a machine that other work shares, the wall clock measures the neighbours as
// much as the code.
double cpuMs(clockid_t clock = CLOCK_THREAD_CPUTIME_ID) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Lets the goods page's reads end and their rows show.
void settle(const Goodsbrwsheet* page) {
    while (page && page->pendingReads() > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

// Until a search page has shown what its reader read.
template <class Page> void shown(const Page* page) {
    while (page->pendingWork() > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

struct Figure {
    double page = 0;   // the whole program: the reading thread and the window's
    double window = 0; // the window's thread alone
    double bare = 0;
};

// Medians of `runs` timed runs of `page` (after one to warm up) and of the bare statement.
Figure measure(int runs, sqlite3* db, const QByteArray& sql, const std::function<void()>& page) {
    std::vector<double> pageMs, windowMs, bareMs;
    int rows = 0;
    bareRead(db, sql.constData(), &rows);
    page();
    for (int r = 0; r < runs; ++r) {
        double cpu = cpuMs();
        bareRead(db, sql.constData(), &rows);
        bareMs.push_back(cpuMs() - cpu);
        cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const double window = cpuMs();
        page();
        windowMs.push_back(cpuMs() - window);
        pageMs.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu);
    }
    return {median(pageMs), median(windowMs), median(bareMs)};
}

void report(const char* what, int rows, const Figure& f) {
    std::printf("%-28s %7d rows: page %8.1f ms (window's thread %6.1f ms), bare %8.1f ms, ratio %.2f (CPU time)\n",
                what, rows, f.page, f.window, f.bare, f.page / f.bare);
}

std::vector<qint64> ids(sqlite3* db, const char* sql) {
    std::vector<qint64> out;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

// A bare connection to the shop's file, keyed.
sqlite3* openBare(int flags) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(datFilePath()).constData(), &db, flags, nullptr);
    const QByteArray key = db::databasePassword();
    sqlite3_key(db, key.constData(), int(key.size()));
    return db;
}

// Runs `script` on a bare connection of its own (the shop prepared for a figure).
void runBare(const char* script) {
    sqlite3* db = openBare(SQLITE_OPEN_READWRITE);
    sqlite3_exec(db, script, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Deleting 1,000 goods selected on "所有商品", half of them sold (hidden) and half never sold
// (removed with their time-window prices), against the same statements on bare SQLCipher in one
// transaction over another 1,000 of the same kinds. Once: the goods are gone afterwards.
void deleteThousand(TmainForm& form, ui::RecordingSeam& seam, sqlite3* reader) {
    // A generated shop has sold every good: 2,000 new ones, never sold, each with a time-window
    // price, for the half that is removed.
    runBare("begin immediate;"
            "with recursive n(i) as (select 1 union all select i+1 from n where i<2000) "
            "insert into goods(barcode,name,price,amount) select 'DEL'||i,'待删'||i,1,5 from n;"
            "insert into goods_price(goods_id,from_time,to_time) select goods_id,'08:00:00','09:00:00' from "
            "goods where barcode like 'DEL%';"
            "commit");
    const std::vector<qint64> sold =
        ids(reader, "select goods_id from goods g where g_type=1 and hide=0 and exists(select 1 from order_detail d "
                    "where d.goods_id=g.goods_id) order by goods_id limit 1000");
    const std::vector<qint64> unsold =
        ids(reader, "select goods_id from goods g where g_type=1 and hide=0 and not exists(select 1 from order_detail "
                    "d where d.goods_id=g.goods_id) order by goods_id limit 1000");
    const size_t half = std::min(sold.size(), unsold.size()) / 2;
    if (half == 0) {
        std::printf("delete: the shop has no unsold or no sold goods\n");
        return;
    }
    std::vector<qint64> bareIds(sold.begin(), sold.begin() + long(half)),
        pageIds(sold.begin() + long(half), sold.begin() + long(2 * half));
    bareIds.insert(bareIds.end(), unsold.begin(), unsold.begin() + long(half));
    pageIds.insert(pageIds.end(), unsold.begin() + long(half), unsold.begin() + long(2 * half));
    std::sort(pageIds.begin(), pageIds.end());

    sqlite3* db = openBare(SQLITE_OPEN_READWRITE);
    double cpu = cpuMs();
    sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
    sqlite3_stmt *check = nullptr, *hide = nullptr, *drop = nullptr, *dropPrices = nullptr;
    sqlite3_prepare_v2(db, "select 1 from order_detail where goods_id=? limit 1", -1, &check, nullptr);
    sqlite3_prepare_v2(db, "update goods set hide=-1 where goods_id=?", -1, &hide, nullptr);
    sqlite3_prepare_v2(db, "delete from goods where goods_id=?", -1, &drop, nullptr);
    sqlite3_prepare_v2(db, "delete from goods_price where goods_id=?", -1, &dropPrices, nullptr);
    auto run = [](sqlite3_stmt* stmt, qint64 id) {
        sqlite3_bind_int64(stmt, 1, id);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        return rc;
    };
    for (const qint64 id : bareIds) {
        if (run(check, id) == SQLITE_ROW) {
            run(hide, id);
        } else {
            run(drop, id);
            run(dropPrices, id);
        }
    }
    for (sqlite3_stmt* stmt : {check, hide, drop, dropPrices})
        sqlite3_finalize(stmt);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    const double bareMs = cpuMs() - cpu;
    sqlite3_close(db);

    form.goodsBrowseClick();
    Goodsbrwsheet* page = form.Goodsbrwsheet_;
    settle(page);
    DataGrid* grid = page->goods1dbGrid;
    const Dataset& data = grid->dataset();
    const int idField = data.fieldIndex(QStringLiteral("goods_id"));
    QItemSelection chosen;
    for (int row = 0; row < data.rowCount(); ++row)
        if (std::binary_search(pageIds.begin(), pageIds.end(), data.value(row, idField).toLongLong())) {
            const QModelIndex at = grid->model().index(grid->model().viewRow(row), 0);
            chosen.select(at, at);
        }
    grid->view()->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    seam.answers = {true};
    cpu = cpuMs();
    page->deleteGoods();
    const double pageMs = cpuMs() - cpu;
    settle(page);
    std::printf("%-28s %7zu rows: page %8.1f ms, bare %8.1f ms, ratio %.2f (CPU time; the grid's read after it "
                "not counted)\n",
                "delete (half sold)", pageIds.size(), pageMs, bareMs, pageMs / bareMs);
}

// The periods' rows written to a workbook with bare libxlsxwriter calls: a title row, codes and
// names and times as text, prices as numbers with the grid's money format.
void bareWorkbook(sqlite3* db, const char* sql, const QByteArray& file) {
    lxw_workbook* book = workbook_new(file.constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "\"￥\"#,##0.00");
    const char* titles[] = {"条码", "货号", "名称", "单价", "会员价", "开始时间", "截至时间"};
    for (lxw_col_t c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, c, titles[c], bold);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    auto column = [&](const char* name) {
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            if (std::strcmp(sqlite3_column_name(stmt, i), name) == 0)
                return i;
        return -1;
    };
    const int fields[] = {column("barcode"), column("goods_no"),  column("name"),   column("price"),
                          column("price2"),  column("from_time"), column("to_time")};
    lxw_row_t row = 1;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (lxw_col_t c = 0; c < 7; ++c) {
            if (c == 3 || c == 4) {
                worksheet_write_number(sheet, row, c, sqlite3_column_double(stmt, fields[c]), money);
            } else if (const unsigned char* text = sqlite3_column_text(stmt, fields[c])) {
                worksheet_write_string(sheet, row, c, reinterpret_cast<const char*>(text), nullptr);
            }
        }
        ++row;
    }
    sqlite3_finalize(stmt);
    workbook_close(book);
}

// "时段价格" with 50,000 periods (a generated shop has a few hundred: periods are added to goods
// without one): "查询" with an empty field lists them all; "导出报表" writes them to a workbook.
void pricePeriods(TmainForm& form, ui::RecordingSeam& seam, sqlite3* reader, int runs) {
    runBare("begin immediate;"
            "insert into goods_price(goods_id,price,price2,from_time,to_time) select goods_id,"
            "round(price*0.9,2),round(price*0.8,2),'09:00:00','11:30:00' from goods g where not exists("
            "select 1 from goods_price p where p.goods_id=g.goods_id) order by goods_id limit max(0,50000-("
            "select count(*) from goods_price));"
            "commit");
    form.priceClick();
    pricesheet* page = form.pricesheet_;
    page->searchEdit->clear();
    const QByteArray sql = periodSearch(QString(), false).first.toUtf8();
    const Figure search = measure(runs, reader, sql, [&] {
        page->queryBtnClick();
        shown(page);
        page->DBGridEh1->view()->viewport()->repaint();
    });
    report("price search (all periods)", page->DBGridEh1->dataset().rowCount(), search);

    QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("ours.xlsx"));
    const QByteArray bare = QFile::encodeName(folder.filePath(QStringLiteral("bare.xlsx")));
    std::vector<double> pageMs, bareMs;
    for (int r = 0; r <= runs; ++r) {
        double cpu = cpuMs();
        bareWorkbook(reader, sql.constData(), bare);
        const double b = cpuMs() - cpu;
        seam.files = {ours};
        seam.answers = {false}; // not opened afterwards
        cpu = cpuMs();
        page->exportPrices();
        const double p = cpuMs() - cpu;
        if (r > 0) { // the first run warms up
            bareMs.push_back(b);
            pageMs.push_back(p);
        }
    }
    // Our export is read from the grid's rows, already in memory: the bare run steps the
    // statement as well, so the search's bare read is added to ours to compare like with like.
    const double page2 = median(pageMs) + search.page;
    std::printf("%-28s %7d rows: page %8.1f ms (export %.1f + search %.1f), bare %8.1f ms, ratio %.2f (CPU time; "
                "%lld vs %lld bytes)\n",
                "price export (all periods)", page->DBGridEh1->dataset().rowCount(), page2, median(pageMs), search.page,
                median(bareMs), page2 / median(bareMs), QFileInfo(ours).size(),
                QFileInfo(QString::fromLocal8Bit(bare)).size());
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = initAppPath(QApplication::arguments().mid(1));
    int runs = 5;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    bench::BenchConsole console;
    if (!console.open())
        return 1;
    TmainForm& form = *console.form;
    std::unique_ptr<TDM>& dm = console.dm;
    ui::RecordingSeam& seam = console.seam;

    sqlite3* bare = openBare(SQLITE_OPEN_READONLY);

    form.goodsBrowseClick();
    Goodsbrwsheet* page = form.Goodsbrwsheet_;
    settle(page);
    QTableView* view = page->goods1dbGrid->view();
    auto paint = [&] { view->viewport()->repaint(); };

    const Figure all = measure(runs, bare, "select * from goods where g_type=1 and hide=0 order by goods_id", [&] {
        form.goodsBrowseClick();
        settle(page);
        paint();
    });
    report("所有商品", dm->goods1tbl.rowCount(), all);

    // The largest goods category.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(bare,
                       "select class_name from goods where g_type=1 and hide=0 and class_name<>'' group by class_name "
                       "order by count(*) desc limit 1",
                       -1, &stmt, nullptr);
    QString category;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        category = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    const auto nodes = page->ClassTree->findItems(category, Qt::MatchExactly | Qt::MatchRecursive);
    if (!nodes.isEmpty()) {
        char* sql = sqlite3_mprintf("select * from goods where g_type=1 and hide=0 and class_name=%Q order by goods_id",
                                    category.toUtf8().constData());
        const Figure f = measure(runs, bare, sql, [&] {
            {
                const QSignalBlocker quiet(page->ClassTree);
                page->ClassTree->setCurrentItem(page->ClassTree->topLevelItem(0));
            }
            page->ClassTree->setCurrentItem(nodes.front());
            settle(page);
            paint();
        });
        sqlite3_free(sql);
        report("category", dm->goods1tbl.rowCount(), f);
    }
    form.goodsBrowseClick();
    settle(page);
    const Figure low =
        measure(runs, bare,
                "select * from goods where g_type=1 and hide=0 and amount<=(select low_warning from setting) "
                "order by goods_id",
                [&] {
                    {
                        // Back to "所有库存" without reading: only the change to "低库存" is timed.
                        const QSignalBlocker quiet(page->stockFilter);
                        page->stockFilter->setCurrentIndex(0);
                    }
                    page->stockFilter->setCurrentIndex(1);
                    settle(page);
                    paint();
                });
    report("低库存", dm->goods1tbl.rowCount(), low);

    form.goodsQueryClick();
    goodsquerysheet* query = form.goodsquerysheet_;
    // A barcode in the middle of the catalogue, and part of a name.
    QString code;
    sqlite3_prepare_v2(bare, "select barcode from goods where g_type=1 limit 1 offset 100000", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW)
        code = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    query->searchEdit->setText(code);
    query->fuzzyChk->setChecked(false);
    char* exact = sqlite3_mprintf("select * from goods where g_type=1 and barcode=%Q", code.toUtf8().constData());
    const Figure e = measure(runs, bare, exact, [&] {
        query->queryBtnClick();
        shown(query);
        query->resultGrid->view()->viewport()->repaint();
    });
    report("exact query (barcode)", 1, e);
    // The same without the paint: what the grid costs beyond reading.
    const Figure unpainted = measure(runs, bare, exact, [&] {
        query->queryBtnClick();
        shown(query);
    });
    sqlite3_free(exact);
    report("exact query, not painted", 1, unpainted);
    const QString part = code.mid(3, 6);
    query->searchEdit->setText(part);
    query->fuzzyChk->setChecked(true);
    char* like =
        sqlite3_mprintf("select * from goods where g_type=1 and barcode like '%%%q%%'", part.toUtf8().constData());
    const Figure p = measure(runs, bare, like, [&] {
        query->queryBtnClick();
        shown(query);
        query->resultGrid->view()->viewport()->repaint();
    });
    sqlite3_free(like);
    report("partial query (barcode)", 0, p);

    deleteThousand(form, seam, bare);
    pricePeriods(form, seam, bare, runs);
    sqlite3_close(bare);
    form.autoexit = true;
    return 0;
}
