/*
 * Builds the month page: two read-only grids side by side, each over its own Dataset, both filled
 * by one background read on a StatsReader. On every show the period resets to the current calendar
 * month with all cashiers, and the cashier box is refilled. The start button reads again for the
 * chosen period and cashier, and the two report buttons hand the period to runReport. Every read
 * ends in showFigures, which loads both datasets and writes both footers from totals that the read
 * computed rather than from the rows.
 */
#include "console/stats/monthpage.h"

#include "console/grid/datagrid.h"
#include "console/grid/displayformat.h"
#include "console/shell/consoledm.h"
#include "console/stats/statsview.h"
#include "platform/clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace shop::console {

namespace {
// The show-time result: the cashier list and the month's figures, read together so one result
// fills the whole page.
struct MonthRead {
    QStringList cashiers;
    MonthFigures figures;
};
// One money format shared by the columns and footers of both grids.
const QString kMoney = QStringLiteral("￥0.00");
} // namespace

// The two grids have separate datasets, "monthQry" and "leibieQuery", on dm's connection. The
// reader gets only the database path.
MonthPage::MonthPage(TDM& dm, QWidget* parent)
    : QWidget(parent), dateRows_(dm.connection(), QStringLiteral("monthQry")),
      classRows_(dm.connection(), QStringLiteral("leibieQuery")), reader_(dm.connection().path(), this) {
    setObjectName(QStringLiteral("yuetongjiSheet"));
    yue_from = new QDateEdit(this);
    yue_to = new QDateEdit(this);
    for (QDateEdit* edit : {yue_from, yue_to}) {
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        edit->setCalendarPopup(true);
    }
    ysellerCbx = new QComboBox(this);
    ysellerCbx->setMinimumWidth(140);
    startBtn = new QPushButton(QStringLiteral("开始统计"), this);
    reportBtn = new QPushButton(QStringLiteral("详细月报表"), this);
    rankingBtn = new QPushButton(QStringLiteral("月销售排行报表"), this);

    dateBox = new QGroupBox(QStringLiteral("按日期统计"), this);
    // Columns bind by field name, and for these datasets the field names are the Chinese headings
    // themselves.
    yuetongjigrid = new DataGrid(dateRows_,
                                 {GridColumn{QStringLiteral("日期"), QStringLiteral("日期"), 160},
                                  GridColumn{QStringLiteral("销售额"), QStringLiteral("销售额"), 110, kMoney},
                                  GridColumn{QStringLiteral("毛利润"), QStringLiteral("毛利润"), 110, kMoney}},
                                 dateBox);
    classBox = new QGroupBox(QStringLiteral("按类别统计"), this);
    leibiegrid = new DataGrid(classRows_,
                              {GridColumn{QStringLiteral("类别"), QStringLiteral("类别"), 140},
                               GridColumn{QStringLiteral("销售数量"), QStringLiteral("销售数量"), 100},
                               GridColumn{QStringLiteral("销售额"), QStringLiteral("销售额"), 110, kMoney}},
                              classBox);
    for (DataGrid* grid : {yuetongjigrid, leibiegrid})
        grid->setReadOnly(true);
    (new QVBoxLayout(dateBox))->addWidget(yuetongjigrid);
    (new QVBoxLayout(classBox))->addWidget(leibiegrid);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("从："), this));
    bar->addWidget(yue_from);
    bar->addWidget(new QLabel(QStringLiteral("到："), this));
    bar->addWidget(yue_to);
    bar->addWidget(new QLabel(QStringLiteral("收银员："), this));
    bar->addWidget(ysellerCbx);
    bar->addWidget(startBtn);
    bar->addWidget(reportBtn);
    bar->addWidget(rankingBtn);
    bar->addStretch();
    auto* grids = new QHBoxLayout;
    grids->addWidget(dateBox);
    // classBox takes the stretch; dateBox's width is fixed in resizeEvent.
    grids->addWidget(classBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(grids, 1);

    connect(startBtn, &QPushButton::clicked, this, &MonthPage::yuetongjiBtnClick);
    connect(reportBtn, &QPushButton::clicked, this, &MonthPage::reportBtnClick);
    connect(rankingBtn, &QPushButton::clicked, this, &MonthPage::rankingBtnClick);
}

void MonthPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The dates take the left half.
    dateBox->setFixedWidth(std::max(200, event->size().width() / 2 - 12));
}

void MonthPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QDate today = Clock::today();
    // The period runs from the 1st of the current month to its last day. Adding a month and then
    // taking away a day handles month lengths: any day in February of a non-leap year gives the
    // 1st to the 28th.
    const QDate first(today.year(), today.month(), 1);
    yue_from->setDate(first);
    yue_to->setDate(first.addMonths(1).addDays(-1));
    // The dates are read back from the edits and captured as values, so the work function never
    // touches the widgets.
    const QDate from = yue_from->date(), to = yue_to->date();
    reader_.read<MonthRead>(
        [from, to](db::Connection& c) {
            MonthRead read;
            // Both queries run inside one read transaction, so the cashier box and the figures
            // agree.
            db::ReadTransaction snapshot(c);
            read.cashiers = SalesStatements::cashiers(c);
            // An empty cashier means all cashiers.
            read.figures = SalesStatements::month(c, from, to, {});
            return read;
        },
        [this](MonthRead read) {
            fillCashiers(*ysellerCbx, read.cashiers);
            showFigures(read.figures);
        });
}

void MonthPage::yuetongjiBtnClick() {
    const QDate from = yue_from->date(), to = yue_to->date();
    // The chosen cashier is taken when the button is pressed; a choice changed during the read
    // only applies to the next one.
    const QString cashier = chosenCashier(*ysellerCbx);
    reader_.read<MonthFigures>(
        [from, to, cashier](db::Connection& c) { return SalesStatements::month(c, from, to, cashier); },
        [this](MonthFigures figures) { showFigures(figures); });
}

void MonthPage::reportBtnClick() {
    // The detailed report uses the same period and cashier as the grids.
    runReport(reader_, this, {ShopReport::Month, yue_from->date(), yue_to->date(), chosenCashier(*ysellerCbx)});
}

void MonthPage::rankingBtnClick() {
    // The ranking always covers all cashiers, whatever the box shows.
    runReport(reader_, this, {ShopReport::Ranking, yue_from->date(), yue_to->date(), {}});
}

void MonthPage::showFigures(const MonthFigures& figures) {
    // Neither dataset gets extra fields passed to showRows.
    showRows(dateRows_, figures.byDate, {});
    showRows(classRows_, figures.byClass, {});
    // Every footer value is text formatted from the figures, and none is summed over the rows
    // shown. The date grid's takings and the category grid's takings come from separate totals,
    // takings and classTakings.
    yuetongjigrid->setFooter(
        {FooterItem{QStringLiteral("日期"), FooterItem::Kind::Text, QStringLiteral("合计:")},
         FooterItem{QStringLiteral("销售额"), FooterItem::Kind::Text, formatNumber(figures.takings, kMoney)},
         FooterItem{QStringLiteral("毛利润"), FooterItem::Kind::Text, formatNumber(figures.profit, kMoney)}});
    leibiegrid->setFooter(
        {FooterItem{QStringLiteral("类别"), FooterItem::Kind::Text, QStringLiteral("合计:")},
         FooterItem{QStringLiteral("销售数量"), FooterItem::Kind::Text,
                    formatNumber(figures.quantity, QStringLiteral("0.0"))},
         FooterItem{QStringLiteral("销售额"), FooterItem::Kind::Text, formatNumber(figures.classTakings, kMoney)}});
}

} // namespace shop::console
