/*
 * Builds the day page and fills it through background reads on its StatsReader. Showing the page
 * resets it to today and all cashiers and refills the cashier box; the start button reads again
 * for the chosen date and cashier; the report button hands the same choice to runReport. Every
 * read ends in showFigures, which loads the orders into rows_, the dataset behind the grid, and
 * writes the totals footer.
 */
#include "console/stats/daypage.h"

#include "console/grid/datagrid.h"
#include "console/grid/displayformat.h"
#include "console/shell/consoledm.h"
#include "console/stats/statsview.h"
#include "platform/clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

namespace {
// The show-time result: the cashier list and the day's figures, taken together so one read fills
// the whole page.
struct DayRead {
    QStringList cashiers;
    DayFigures figures;
};
} // namespace

// rows_ is the dataset "dayQry" on dm's connection. The reader is given only that connection's
// database path, and each read's work function gets its own db::Connection from it.
DayPage::DayPage(TDM& dm, QWidget* parent)
    : QWidget(parent), rows_(dm.connection(), QStringLiteral("dayQry")), reader_(dm.connection().path(), this) {
    setObjectName(QStringLiteral("ritongjisheet"));
    ritongjidate = new QDateEdit(this);
    ritongjidate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ritongjidate->setCalendarPopup(true);
    sellerCbx = new QComboBox(this);
    sellerCbx->setMinimumWidth(140);
    startBtn = new QPushButton(QStringLiteral("开始统计"), this);
    reportBtn = new QPushButton(QStringLiteral("生成详细日报表"), this);

    // Columns bind to rows_ by field name. The money columns carry their display formats; the
    // footer sums total_money, while maolirun's total comes from the figures instead.
    ritongjiGrid = new DataGrid(
        rows_,
        {GridColumn{QStringLiteral("order_id"), QStringLiteral("流水号"), 170},
         GridColumn{QStringLiteral("card_id"), QStringLiteral("会员卡"), 120},
         GridColumn{QStringLiteral("total_money"), QStringLiteral("销售额"), 110, QStringLiteral("￥#0.00")},
         GridColumn{QStringLiteral("maolirun"), QStringLiteral("毛利润"), 110, QStringLiteral("￥0.00")},
         GridColumn{QStringLiteral("seller"), QStringLiteral("收银员"), 100},
         GridColumn{QStringLiteral("Sales_name"), QStringLiteral("销售人员"), 100}},
        this);
    ritongjiGrid->setReadOnly(true);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("日期："), this));
    bar->addWidget(ritongjidate);
    bar->addWidget(new QLabel(QStringLiteral("收银员："), this));
    bar->addWidget(sellerCbx);
    bar->addWidget(startBtn);
    bar->addWidget(reportBtn);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(ritongjiGrid, 1);

    connect(startBtn, &QPushButton::clicked, this, &DayPage::ritongjBtnClick);
    connect(reportBtn, &QPushButton::clicked, this, &DayPage::reportBtnClick);
}

void DayPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Today, every cashier: the list is read again with the figures.
    ritongjidate->setDate(Clock::today());
    const QDate date = ritongjidate->date();
    // The first lambda uses only c and the captured date, away from the widgets. The second gets
    // its result and updates the page.
    reader_.read<DayRead>(
        [date](db::Connection& c) {
            DayRead read;
            // Both queries run inside one read transaction, so the cashier list and the figures
            // come from the same state of the database.
            db::ReadTransaction snapshot(c);
            read.cashiers = SalesStatements::cashiers(c);
            // An empty cashier means all cashiers.
            read.figures = SalesStatements::day(c, date, {});
            return read;
        },
        [this](DayRead read) {
            fillCashiers(*sellerCbx, read.cashiers);
            showFigures(read.figures);
        });
}

void DayPage::ritongjBtnClick() {
    // Date and cashier are copied out of the widgets before the read, so the work function never
    // touches a widget.
    const QDate date = ritongjidate->date();
    const QString cashier = chosenCashier(*sellerCbx);
    reader_.read<DayFigures>([date, cashier](db::Connection& c) { return SalesStatements::day(c, date, cashier); },
                             [this](DayFigures figures) { showFigures(figures); });
}

void DayPage::reportBtnClick() {
    const QDate date = ritongjidate->date();
    // The report covers the single chosen day as both start and end of the period, for the chosen
    // cashier.
    runReport(reader_, this, {ShopReport::Day, date, date, chosenCashier(*sellerCbx)});
}

void DayPage::showFigures(const DayFigures& figures) {
    // maolirun is handed to showRows along with the order rows.
    showRows(rows_, figures.orders, {QStringLiteral("maolirun")});
    // Only total_money is summed over the rows shown. The profit total is text formatted from
    // figures.profit, so it is not a sum of the maolirun column.
    ritongjiGrid->setFooter(
        {FooterItem{QStringLiteral("order_id"), FooterItem::Kind::Text, QStringLiteral("合计:")},
         FooterItem{QStringLiteral("total_money"), FooterItem::Kind::Sum, {}, QStringLiteral("￥#0.00")},
         FooterItem{QStringLiteral("maolirun"), FooterItem::Kind::Text,
                    formatNumber(figures.profit, QStringLiteral("￥0.00"))}});
}

} // namespace shop::console
