/*
 * Builds the eight analysis tabs from kTabs and runs their analyses off the GUI thread. Each tab
 * gets its controls (date range, barcode box, analyse button, toggle buttons) and either a chart
 * panel or the slow-seller grid. Showing a tab resets its defaults and runs it; a toggle press or
 * the analyse button runs it with the current choice. runTab packs the choice, barcode and dates
 * into a closure. run() gives that closure to InterruptibleWork under a per-tab generation number,
 * so only the newest result of a tab reaches showOutcome, which shows an error, a not-found
 * notice, the slow-seller rows or the chart.
 */
#include "console/services/analysispage.h"

#include "console/grid/datagrid.h"
#include "console/grid/dataset.h"
#include "console/services/chartpanel.h"
#include "console/services/figuresgrid.h"
#include "db/dberror.h"
#include "db/messages.h"
#include "platform/clock.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace shop::console {

namespace {

// One row per tab: its title, its toggle captions (empty for none), and whether it has a barcode
// box.
struct TabText {
    const char16_t* title;
    QList<const char16_t*> toggles;
    bool barcode;
};

// Rows must follow the order of the Tab enum, because buildTab and runTab index this array by tab.
// Caption order fixes the button ids 0, 1, … that runTab turns into periods.
const TabText kTabs[AnalysisPage::TabCount] = {
    {u"量化分析", {u"销售量分析", u"销售金额分析"}, false},
    {u"时间段分析", {}, false},
    {u"同比分析", {}, true},
    {u"日环比分析", {u"7天环比", u"30天环比"}, true},
    {u"周环比分析", {u"4周环比", u"12周环比"}, true},
    {u"月环比分析", {u"3个月环比", u"6个月环比", u"12个月环比"}, true},
    {u"滞销分析", {u"一月内", u"一季度内", u"半年内", u"本年内"}, false},
    {u"利润分析", {u"本周", u"本月", u"本年"}, false},
};

} // namespace

AnalysisPage::AnalysisPage(db::Connection& connection, QWidget* parent)
    : QWidget(parent), connection_(connection), work_(connection.path()),
      slowRows_(std::make_unique<Dataset>(connection, QStringLiteral("slowsellers"))) {
    backBtn = new QPushButton(QStringLiteral("<<返回"), this);
    PageControl2 = new QTabWidget(this);
    fromDate = new QDateEdit(this);
    toDate = new QDateEdit(this);
    for (QDateEdit* edit : {fromDate, toDate}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    analyseBtn = new QPushButton(QStringLiteral("分析"), this);
    // Tabs are added in enum order, so a widget index equals its Tab value, which currentChanged
    // hands to runDefault.
    for (int tab = 0; tab < TabCount; ++tab)
        PageControl2->addTab(buildTab(tab), QString::fromUtf16(kTabs[tab].title));
    // Switching tabs re-runs the new tab's default analysis.
    connect(PageControl2, &QTabWidget::currentChanged, this, &AnalysisPage::runDefault);

    auto* top = new QHBoxLayout;
    top->addWidget(backBtn);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl2);
}

AnalysisPage::~AnalysisPage() {
    // The threads end (interrupted) before the grids go.
    work_.cancel();
}

QWidget* AnalysisPage::buildTab(int tab) {
    auto* page = new QWidget;
    auto* controls = new QHBoxLayout;
    if (tab == Quantity) {
        controls->addWidget(new QLabel(QStringLiteral("从"), page));
        // The shared date edits sit only on the Quantity tab.
        controls->addWidget(fromDate);
        controls->addWidget(new QLabel(QStringLiteral("至"), page));
        controls->addWidget(toDate);
    }
    if (tab == SlowSellers)
        controls->addWidget(new QLabel(QStringLiteral("滞销时间："), page));
    if (kTabs[tab].barcode) {
        controls->addWidget(new QLabel(QStringLiteral("商品条码："), page));
        barcodeEdit[tab] = new QLineEdit(page);
        barcodeEdit[tab]->setMaximumWidth(180);
        controls->addWidget(barcodeEdit[tab]);
    }
    // The single analyse button belongs to the same-month tab; the other barcode tabs run through
    // their toggles.
    if (tab == SameMonth) {
        controls->addWidget(analyseBtn);
        connect(analyseBtn, &QPushButton::clicked, this, [this] { runTab(SameMonth); });
    }
    if (!kTabs[tab].toggles.isEmpty()) {
        toggles[tab] = new QButtonGroup(page);
        toggles[tab]->setExclusive(true);
        int id = 0;
        for (const char16_t* caption : kTabs[tab].toggles) {
            auto* button = new QPushButton(QString::fromUtf16(caption), page);
            button->setCheckable(true);
            // Ids count from 0 in caption order; runTab reads the checked id.
            toggles[tab]->addButton(button, id++);
            controls->addWidget(button);
        }
        // In an exclusive group one button stays down from here on, so checkedId is always a valid
        // index.
        toggles[tab]->button(0)->setChecked(true);
        // Every press runs, also of the button already down.
        connect(toggles[tab], &QButtonGroup::idClicked, this, [this, tab] { runTab(tab); });
    }
    controls->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(controls);
    if (tab == SlowSellers) {
        slowGrid = new DataGrid(*slowRows_,
                                {GridColumn{QStringLiteral("barcode"), QStringLiteral("商品条码"), 140},
                                 GridColumn{QStringLiteral("name"), QStringLiteral("商品名称"), 220},
                                 GridColumn{QStringLiteral("sold"), QStringLiteral("销售数量"), 90},
                                 GridColumn{QStringLiteral("amount"), QStringLiteral("库存数量"), 90}},
                                page);
        slowGrid->setReadOnly(true);
        slowGrid->showRowNumbers();
        // Opens the dataset with no rows, so the grid shows its columns before the first result;
        // this must follow the grid's creation because it refreshes the grid's footer.
        showSlowSellers({});
        slowGrid->setFooter({FooterItem{QStringLiteral("barcode"), FooterItem::Kind::Text, QStringLiteral("合计:")}});
        slowExportBtn = new QPushButton(QStringLiteral("导出表格"), page);
        connect(slowExportBtn, &QPushButton::clicked, this,
                [this] { slowGrid->exportWithDialog(QStringLiteral("滞销分析")); });
        layout->addWidget(slowGrid);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(slowExportBtn);
        layout->addLayout(buttons);
    } else {
        // Only the hours-of-day tab draws a line; every other chart tab draws bars.
        panels[tab] = new ChartPanel(connection_, tab == Hours ? ChartPanel::Kind::Line : ChartPanel::Kind::Bars, page);
        layout->addWidget(panels[tab]);
    }
    return page;
}

void AnalysisPage::showFirstTab() {
    // setCurrentIndex(0) on a tab already at 0 emits no currentChanged, so the default run is
    // called directly.
    if (PageControl2->currentIndex() == 0)
        runDefault(0);
    else
        PageControl2->setCurrentIndex(0);
}

void AnalysisPage::runDefault(int tab) {
    if (tab == Quantity) {
        const QDate today = Clock::today();
        // Quantity resets to the range from the first of the current month to today.
        fromDate->setDate(QDate(today.year(), today.month(), 1));
        toDate->setDate(today);
    }
    // Puts the first toggle back down, for example 7天环比 or 一月内.
    if (toggles[tab])
        toggles[tab]->button(0)->setChecked(true);
    runTab(tab);
}

void AnalysisPage::runTab(int tab) {
    // Tabs without toggles use choice 0.
    const int choice = toggles[tab] ? toggles[tab]->checkedId() : 0;
    // An empty code skips the existence check below.
    const QString code = barcodeEdit[tab] ? barcodeEdit[tab]->text().trimmed() : QString();
    // The day, week and month charts empty at once; the same-month chart keeps its bars until
    // the new ones come.
    if (tab == Days || tab == Weeks || tab == Months)
        panels[tab]->clear();
    // The dates are read on the GUI thread and copied into the closure, since the closure runs
    // elsewhere and must not touch widgets.
    const QDate from = fromDate->date();
    const QDate to = toDate->date();
    run(tab, [tab, choice, code, from, to](db::Connection& c, const QDate& today) {
        Outcome out;
        // An unknown barcode stops here with notFound and no analysis.
        if (!code.isEmpty() && !analysis::itemExists(c, code)) {
            out.notFound = true;
            return out;
        }
        switch (tab) {
        case Quantity:
            // Choice 1 (销售金额分析) ranks by amount.
            out.chart = analysis::quantityRanking(c, from, to, choice == 1);
            break;
        case Hours:
            out.chart = analysis::hoursOfDay(c, today);
            break;
        case SameMonth:
            out.chart = analysis::sameMonthLastYear(c, today, code);
            break;
        case Days:
            // Choice 1 means 30 days, otherwise 7.
            out.chart = analysis::dayComparison(c, today, choice == 1 ? 30 : 7, code);
            break;
        case Weeks:
            out.chart = analysis::weekComparison(c, today, choice == 1 ? 12 : 4, code);
            break;
        case Months:
            // Choice 0 means 3 months, 1 means 6 and 2 means 12.
            out.chart = analysis::monthComparison(c, today, choice == 2 ? 12 : choice == 1 ? 6 : 3, code);
            break;
        case SlowSellers: {
            // Indexed by choice: 30, 90 or 180 days back, or the first of January of this year.
            const QDate starts[] = {today.addDays(-30), today.addDays(-90), today.addDays(-180),
                                    QDate(today.year(), 1, 1)};
            out.slow = analysis::slowSellers(c, starts[choice], today);
            break;
        }
        case Profit: {
            // Indexed by choice: the week's start, the month's first day, or the year's first day.
            const QDate starts[] = {analysis::weekStart(today), QDate(today.year(), today.month(), 1),
                                    QDate(today.year(), 1, 1)};
            out.chart = analysis::profitRanking(c, starts[choice], today);
            break;
        }
        default:
            break;
        }
        return out;
    });
}

void AnalysisPage::run(int tab, Work work) {
    // Example: two presses give generations 1 and 2; when the first result comes after the second
    // press, 1 ≠ 2 and it is dropped.
    const int generation = ++generation_[tab];
    // Today is read once, at the press, and handed to the work.
    const QDate today = Clock::today();
    const auto shown = [this, tab, generation](const Outcome& outcome) {
        // A later press of the same tab wins.
        if (generation == generation_[tab])
            showOutcome(tab, outcome);
    };
    // The stop flag is not read by the work; stopping relies on InterruptibleWork.
    work_.run<Outcome>([today, work = std::move(work)](db::Connection& c,
                                                       const InterruptibleWork::StopFlag&) { return work(c, today); },
                       shown,
                       [shown](const QString& error) {
                           Outcome failed;
                           failed.error = error;
                           shown(failed);
                       });
}

void AnalysisPage::stop() {
    work_.cancel();
}

void AnalysisPage::showOutcome(int tab, const Outcome& outcome) {
    if (!outcome.error.isEmpty()) {
        // An error leaves the chart or grid as it was.
        ShowError(outcome.error, this);
    } else if (outcome.notFound) {
        ShowNotice(QStringLiteral("未找到该商品,请重新输入!"), this);
        // notFound is set only for a non-empty code, which only tabs with a barcode box can have,
        // so the edit exists here.
        barcodeEdit[tab]->clear();
    } else if (tab == SlowSellers) {
        showSlowSellers(outcome.slow);
    } else {
        panels[tab]->show(outcome.chart);
    }
    // Emitted for every result that passes the generation check, errors and not-found included.
    emit analysisShown(tab);
}

void AnalysisPage::showSlowSellers(const QList<SlowSeller>& rows) {
    QList<QVariantList> values;
    for (const SlowSeller& row : rows)
        values.append({row.barcode, row.name, row.sold, row.amount});
    // The rows become a statement with parameters; the dataset reruns it (close, setQuery, open)
    // so the grid reads them back without a table.
    const FiguresStatement statement = figuresStatement(
        {QStringLiteral("barcode"), QStringLiteral("name"), QStringLiteral("sold"), QStringLiteral("amount")}, values);
    slowRows_->close();
    slowRows_->setQuery(statement.sql, statement.params);
    slowRows_->open();
    // The footer is refreshed after reopening, so it counts the new rows.
    slowGrid->refreshFooter();
}

} // namespace shop::console
