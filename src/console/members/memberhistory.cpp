/*
 * Shows one member's purchase lines in a read-only grid, with a footer that totals quantity and
 * price, under a header that names the card. The dialog owns a single Dataset. The constructor
 * sets that Dataset's statement so the grid has its columns. showMember then binds the real card
 * and opens it, so the grid has rows only after showMember has run.
 */
#include "console/members/memberhistory.h"

#include "console/grid/datagrid.h"
#include "db/messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace shop::console {

QString memberHistorySql() {
    return QStringLiteral(
        "SELECT order_detail.order_id as 流水号,goods.goods_no as 货号,goods.name as 商品名称,order_detail.amount as "
        "数量,order_detail.subtotal as 销售价,orderlist.order_date as 日期 FROM orderlist JOIN order_detail ON "
        "order_detail.order_id = orderlist.order_id LEFT JOIN goods ON order_detail.goods_id = goods.goods_id "
        "where orderlist.card_id=:card order by order_detail.detail_id");
}

TmemviewForm::TmemviewForm(db::Connection& connection, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("会员消费记录"));
    lines_ = std::make_unique<Dataset>(connection, QStringLiteral("memviewQuery"));
    // The card parameter is bound empty here; showMember replaces it with the card being shown.
    lines_->setQuery(memberHistorySql(), {{QStringLiteral("card"), QString()}});
    headerLbl = new QLabel(this);
    historyGrid =
        new DataGrid(*lines_,
                     {GridColumn{QStringLiteral("流水号"), QStringLiteral("流水号"), 110},
                      GridColumn{QStringLiteral("货号"), QStringLiteral("货号"), 100},
                      GridColumn{QStringLiteral("商品名称"), QStringLiteral("商品名称"), 160},
                      GridColumn{QStringLiteral("数量"), QStringLiteral("数量"), 60},
                      GridColumn{QStringLiteral("销售价"), QStringLiteral("销售价"), 80, QStringLiteral("￥#0.00")},
                      GridColumn{QStringLiteral("日期"), QStringLiteral("日期"), 150}},
                     this);
    historyGrid->setReadOnly(true);
    // The footer puts "合计:" under the receipt column and sums the quantity and sale-price columns;
    // the price total uses the same money format as its column.
    historyGrid->setFooter(
        {FooterItem{QStringLiteral("流水号"), FooterItem::Kind::Text, QStringLiteral("合计:")},
         FooterItem{QStringLiteral("数量"), FooterItem::Kind::Sum},
         FooterItem{QStringLiteral("销售价"), FooterItem::Kind::Sum, {}, QStringLiteral("￥#0.00")}});
    okBtn = new QPushButton(QStringLiteral("确定"), this);
    connect(okBtn, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(okBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(headerLbl);
    layout->addWidget(historyGrid, 1);
    layout->addLayout(bottom);
    resize(720, 460);
}

TmemviewForm::~TmemviewForm() = default;

void TmemviewForm::showMember(const QString& cardId, const QString& name, const QString& level, double addup) {
    headerLbl->setText(QStringLiteral("会员信息：[卡号") + cardId + QStringLiteral(" 姓名:") + name +
                       QStringLiteral(" 会员类型:") + level + QStringLiteral(" 积分：") +
                       QString::number(std::llround(addup)) + u']');
    try {
        lines_->setQuery(memberHistorySql(), {{QStringLiteral("card"), cardId}});
        lines_->open();
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
    }
}

} // namespace shop::console
