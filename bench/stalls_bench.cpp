// The console's window never waits: a probe in the window's event loop (a 1 ms timer) records the
// longest gap between two of its turns while each page of the real main window is driven on a
// large shop — opened, searched, sorted, switched, imported into, exported from, and a month
// report previewed. A gap is what the owner feels as a frozen window; the goal is under 50 ms.
//   stalls_bench --home DIR [--csv MEMBERS.csv]
#include "benchconsole.h"
#include "console/goods/goodspage.h"
#include "console/goods/goodsquerypage.h"
#include "console/goods/pricepage.h"
#include "console/grid/datagrid.h"
#include "console/members/memberpage.h"
#include "console/stats/daypage.h"
#include "console/stats/monthpage.h"
#include "console/stats/stockpage.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace shop;
using namespace shop::console;

namespace {

// The longest gap between turns of the event loop while `act` runs and until `done` holds.
struct Probe {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;

    void tick() {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }

    void run(const char* what, const std::function<void()>& act, const std::function<bool()>& done) {
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        clock.start();
        last = 0;
        longest = 0;
        timer.start();
        QApplication::processEvents();
        tick();
        act();
        tick();
        QElapsedTimer limit;
        limit.start();
        while (!done() && limit.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        tick();
        const double gap = double(longest) / 1e6;
        std::printf("%-46s longest gap %8.1f ms  (%.0f ms in all)%s\n", what, gap, double(clock.nsecsElapsed()) / 1e6,
                    gap < 50 ? "" : "   over 50 ms");
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = initAppPath(QApplication::arguments().mid(1));
    QString csv;
    if (const qsizetype i = args.indexOf(QStringLiteral("--csv")); i >= 0 && i + 1 < args.size())
        csv = args[i + 1];

    bench::BenchConsole console;
    if (!console.open(1366, 768))
        return 1;
    TmainForm& form = *console.form;
    ui::RecordingSeam& seam = console.seam;
    // Every message box is answered at once, Yes to every question: only the window's work counts.
    seam.answers.clear();

    Probe probe;
    probe.run("会员浏览: open (every member)", [&] { form.memberBrowseClick(); },
              [&] { return form.memberSheet && form.memberSheet->pendingWork() == 0; });
    MemberPage* members = form.memberSheet;
    members->memqryEdit->setText(QStringLiteral("王"));
    probe.run("会员浏览: search by name", [&] { members->searchBtn->click(); },
              [&] { return members->pendingWork() == 0; });
    members->memqryEdit->clear();
    members->searchBtn->click();
    probe.run("会员浏览: sort by name (a title click)",
              [&] { members->memberGrid->view()->horizontalHeader()->sectionClicked(2); }, [] { return true; });
    probe.run("会员浏览: 刷新", [&] { members->refreshBtn->click(); }, [&] { return members->pendingWork() == 0; });
    QTemporaryDir out;
    seam.files = {out.filePath(QStringLiteral("会员.csv"))};
    probe.run("会员浏览: 导出 (every member)", [&] { members->exportBtn->click(); },
              [&] { return members->pendingWork() == 0; });
    if (!csv.isEmpty()) {
        seam.files = {csv};
        probe.run("会员浏览: 导入", [&] { members->importBtn->click(); }, [&] { return members->pendingWork() == 0; });
    }

    probe.run("商品浏览: open (所有商品)", [&] { form.goodsBrowseClick(); },
              [&] { return form.Goodsbrwsheet_ && form.Goodsbrwsheet_->pendingReads() == 0; });
    probe.run("商品查询: open", [&] { form.goodsQueryClick(); }, [] { return true; });
    goodsquerysheet* query = form.goodsquerysheet_;
    query->searchEdit->setText(QStringLiteral("1"));
    query->fuzzyChk->setChecked(true);
    probe.run("商品查询: 模糊查询 \"1\"", [&] { query->queryBtn->click(); }, [&] { return query->pendingWork() == 0; });
    probe.run("时段价格: open and list every period", [&] { form.priceClick(); },
              [&] { return form.pricesheet_ && form.pricesheet_->pendingWork() == 0; });

    probe.run("日统计: open and 开始统计", [&] { form.dayStatsClick(); },
              [&] { return form.ritongjisheet && form.ritongjisheet->pendingReads() == 0; });
    probe.run("月统计: open (this month)", [&] { form.monthStatsClick(); },
              [&] { return form.yuetongjiSheet && form.yuetongjiSheet->pendingReads() == 0; });
    bool previewed = false;
    seam.modals.push_back([&](QDialog&) {
        previewed = true;
        return int(QDialog::Rejected);
    });
    probe.run("月统计: 详细月报表 preview", [&] { form.yuetongjiSheet->reportBtn->click(); },
              [&] { return previewed && form.yuetongjiSheet->pendingReads() == 0; });
    probe.run("库存统计: open and 统计库存", [&] { form.stockStatsClick(); },
              [&] { return form.kucunSheet && form.kucunSheet->pendingReads() == 0; });
    probe.run("page switch back to 会员浏览", [&] { form.memberBrowseClick(); }, [] { return true; });
    return 0;
}
