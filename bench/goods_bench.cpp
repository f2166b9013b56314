// The console's goods pages on a large shop, on the real main window offscreen, against the same
// statements stepped with bare SQLCipher calls reading every column:
//   - "商品浏览": every active good read into the grid and first painted;
//   - a category node and "低库存";
//   - the goods query, exact (indexed) and partial (a scan through LIKE).
//   goods_bench --home DIR [--runs N]
#include "console/goods/goodspage.h"
#include "console/goods/goodsquerypage.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace shop;
using namespace shop::console;

namespace {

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
    double page = 0;
    double bare = 0;
};

// Medians of `runs` timed runs of `page` (after one to warm up) and of the bare statement.
Figure measure(int runs, sqlite3* db, const QByteArray& sql, const std::function<void()>& page) {
    std::vector<double> pageMs, bareMs;
    int rows = 0;
    bareRead(db, sql.constData(), &rows);
    page();
    for (int r = 0; r < runs; ++r) {
        double cpu = cpuMs();
        bareRead(db, sql.constData(), &rows);
        bareMs.push_back(cpuMs() - cpu);
        cpu = cpuMs();
        page();
        pageMs.push_back(cpuMs() - cpu);
    }
    return {median(pageMs), median(bareMs)};
}

void report(const char* what, int rows, const Figure& f) {
    std::printf("%-28s %7d rows: page %8.1f ms, bare %8.1f ms, ratio %.2f (CPU time)\n", what, rows, f.page, f.bare,
                f.page / f.bare);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = initAppPath(QApplication::arguments().mid(1));
    int runs = 5;
    if (const qsizetype i = args.indexOf(QStringLiteral("--runs")); i >= 0 && i + 1 < args.size())
        runs = std::max(1, args[i + 1].toInt());

    ui::RecordingSeam seam;
    seam.modals.push_back([](QDialog& dialog) {
        auto& login = dynamic_cast<TloginForm&>(dialog);
        login.UserCbx->setCurrentIndex(0);
        login.Edit1->setText(QString::fromUtf16(db::kInitialAdminPassword));
        login.loginBtn->click();
        return dialog.result();
    });
    CloudCalls offline(offlineTransport(), QString(), QString());
    std::unique_ptr<TDM> dm = TDM::DataModuleCreate(offline);
    if (!dm) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(datFilePath()));
        return 1;
    }
    ConsoleSession session;
    TmainForm form(*dm, session, offline);
    if (!form.FormCreate()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    form.resize(1280, 800);
    form.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    sqlite3* bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(datFilePath()).constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray key = db::databasePassword();
    sqlite3_key(bare, key.constData(), int(key.size()));

    form.goodsBrowseClick();
    Goodsbrwsheet* page = form.Goodsbrwsheet_;
    QTableView* view = page->goods1dbGrid->view();
    auto paint = [&] { view->viewport()->repaint(); };

    const Figure all = measure(runs, bare, "select * from goods where g_type=1 and hide=0 order by goods_id", [&] {
        form.goodsBrowseClick();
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
            paint();
        });
        sqlite3_free(sql);
        report("category", dm->goods1tbl.rowCount(), f);
    }
    form.goodsBrowseClick();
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
        query->resultGrid->view()->viewport()->repaint();
    });
    sqlite3_free(exact);
    report("exact query (barcode)", 1, e);
    const QString part = code.mid(3, 6);
    query->searchEdit->setText(part);
    query->fuzzyChk->setChecked(true);
    char* like =
        sqlite3_mprintf("select * from goods where g_type=1 and barcode like '%%%q%%'", part.toUtf8().constData());
    const Figure p = measure(runs, bare, like, [&] {
        query->queryBtnClick();
        query->resultGrid->view()->viewport()->repaint();
    });
    sqlite3_free(like);
    report("partial query (barcode)", 0, p);

    sqlite3_close(bare);
    form.autoexit = true;
    return 0;
}
