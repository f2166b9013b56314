/*
 * Shows the stock summary: a read-only grid with one row per goods category from
 * SalesStatements::stock, and a footer of totals. Showing the page or pressing countBtn starts the
 * read through reader_. Its answer comes back to showFigures, which fills rows_, the dataset the
 * grid is bound to, and then writes the footer. lowStockBtn hands the low-stock report to
 * runReport through the same reader.
 */
#include "console/stats/stockpage.h"

#include "console/grid/datagrid.h"
#include "console/grid/displayformat.h"
#include "console/shell/consoledm.h"
#include "console/stats/salesstatements.h"
#include "console/stats/statsview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

namespace {
// Display pattern shared by the three money columns and their footer sums, so a cell and its total
// print the same way.
const QString kMoney = QStringLiteral("￥0.00");
} // namespace

StockPage::StockPage(TDM& dm, QWidget* parent)
    : QWidget(parent), rows_(dm.connection(), QStringLiteral("kucunQry")), reader_(dm.connection().path(), this) {
    setObjectName(QStringLiteral("kucunSheet"));
    countBtn = new QPushButton(QStringLiteral("统计库存"), this);
    lowStockBtn = new QPushButton(QStringLiteral("低库存报表"), this);
    kucunGrid = new DataGrid(
        rows_,
        {GridColumn{QStringLiteral("类别"), QStringLiteral("商品类别"), 140},
         GridColumn{QStringLiteral("库存数量"), QStringLiteral("库存数量"), 100},
         GridColumn{QStringLiteral("进货价值"), QStringLiteral("进货价值"), 120, kMoney},
         GridColumn{QStringLiteral("预计销售"), QStringLiteral("预计销售"), 120, kMoney},
         GridColumn{QStringLiteral("预计毛利额"), QStringLiteral("预计毛利额"), 120, kMoney},
         GridColumn{QStringLiteral("maolilv"), QStringLiteral("平均毛利率"), 110, QStringLiteral("0.00%")}},
        this);
    kucunGrid->setReadOnly(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(countBtn);
    bar->addWidget(lowStockBtn);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(kucunGrid, 1);
    connect(countBtn, &QPushButton::clicked, this, &StockPage::bsSkinButton4Click);
    connect(lowStockBtn, &QPushButton::clicked, this, &StockPage::lowStockBtnClick);
}

// Every showing of the page reads the figures again, so coming back to the page shows the stock as
// it is then.
void StockPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    bsSkinButton4Click();
}

void StockPage::bsSkinButton4Click() {
    reader_.read<StockFigures>([](db::Connection& c) { return SalesStatements::stock(c); },
                               [this](StockFigures figures) { showFigures(figures); });
}

void StockPage::lowStockBtnClick() {
    runReport(reader_, this, {ShopReport::LowStock, {}, {}, {}});
}

void StockPage::showFigures(const StockFigures& figures) {
    showRows(rows_, figures.byClass, {});
    // Footer items are keyed by the same field strings as the grid's columns, including "maolilv"
    // for the margin, which places each total under its column; the margin total gets its percent
    // sign appended rather than through a percent pattern.
    kucunGrid->setFooter(
        {FooterItem{QStringLiteral("类别"), FooterItem::Kind::Text, QStringLiteral("合计:")},
         FooterItem{QStringLiteral("库存数量"), FooterItem::Kind::Text,
                    formatNumber(figures.quantity, QStringLiteral("0.0"))},
         FooterItem{QStringLiteral("进货价值"), FooterItem::Kind::Text, formatNumber(figures.cost, kMoney)},
         FooterItem{QStringLiteral("预计销售"), FooterItem::Kind::Text, formatNumber(figures.retail, kMoney)},
         FooterItem{QStringLiteral("预计毛利额"), FooterItem::Kind::Text, formatNumber(figures.profit, kMoney)},
         FooterItem{QStringLiteral("maolilv"), FooterItem::Kind::Text,
                    formatNumber(figures.margin, QStringLiteral("#,##0.00")) + u'%'}});
}

} // namespace shop::console
