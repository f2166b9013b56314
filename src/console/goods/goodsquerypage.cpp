/*
 * Builds the goods query page: a search line, a fuzzy check box and a read-only result grid over
 * the result_ dataset, whose rows the ViewReader fills away from the window. A query, started by
 * the button or by Enter, builds one statement per goods query step from the text and the check
 * box and hands them all to reader_.search, which refreshes the grid footer once the rows show.
 * Editing opens TgoodsEditForm for the current row's goods_id and, when it is accepted, runs the
 * query again so the grid shows the change.
 */
#include "console/goods/goodsquerypage.h"

#include "console/goods/formhelpers.h"
#include "console/goods/goodseditform.h"
#include "console/grid/datagrid.h"
#include "db/messages.h"
#include "platform/uiseam.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace shop::console {

// readingLabel is made here rather than in the body because reader_ is handed it while being
// constructed; it is declared before reader_, so it is already set by then.
goodsquerysheet::goodsquerysheet(db::Connection& connection, QWidget* parent)
    : QWidget(parent), readingLabel(new QLabel(QStringLiteral("正在读取…"), this)), catalog_(connection),
      result_(connection, QStringLiteral("goodsQuery")), reader_(result_, readingLabel, this) {
    setObjectName(QStringLiteral("goodsquerysheet"));
    searchEdit = new QLineEdit(this);
    searchEdit->setMaxLength(50);
    fuzzyChk = new QCheckBox(QStringLiteral("模糊查询"), this);
    queryBtn = new QPushButton(QStringLiteral("查询"), this);
    const QString price = QStringLiteral("￥#0.00");
    // Field names are Latin-1, titles UTF-8; an empty format shows the value as stored, and the
    // last argument is the column's check flag, set only for 特价 and 积分.
    auto col = [](const char* field, const char* title, int width, const QString& format = {}, bool check = false) {
        return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, format, check};
    };
    resultGrid = new DataGrid(result_,
                              {col("barcode", "条码", 120), col("goods_no", "货号", 80), col("name", "名称", 160),
                               col("guige", "规格", 70), col("class_name", "类别", 80), col("amount", "库存", 60),
                               col("unit", "单位", 50), col("sold", "已卖出", 60), col("price2", "会员价", 70, price),
                               col("price", "零售价", 70, price), col("costprice", "进价", 70, price),
                               col("ifdis", "特价", 40, {}, true), col("ifaddup", "积分", 40, {}, true),
                               col("in_date", "更新", 90), col("remark", "备注", 120)},
                              this);
    // Values change only through the edit window, which is followed by a fresh query.
    resultGrid->setReadOnly(true);
    resultGrid->showRowNumbers();
    resultGrid->setContextMenuHook([this](QMenu& menu, int) {
        QAction* edit = menu.addAction(QStringLiteral("编辑商品"), this, &goodsquerysheet::editCurrent);
        // The edit item is greyed out until a search has opened the result with at least one row.
        edit->setEnabled(result_.isOpen() && result_.rowCount() > 0);
    });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品条形码/货号/名称："), this));
    top->addWidget(searchEdit, 1);
    top->addWidget(fuzzyChk);
    top->addWidget(queryBtn);
    top->addWidget(readingLabel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(resultGrid, 1);

    connect(queryBtn, &QPushButton::clicked, this, &goodsquerysheet::queryBtnClick);
    connect(searchEdit, &QLineEdit::returnPressed, this, &goodsquerysheet::queryBtnClick);
    connect(resultGrid, &DataGrid::rowActivated, this, &goodsquerysheet::editCurrent);
}

void goodsquerysheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A zero-delay timer sets the focus after the show has finished; with searchEdit as the
    // context, the call is dropped if searchEdit is gone first.
    QTimer::singleShot(0, searchEdit, [this] { searchEdit->setFocus(); });
}

void goodsquerysheet::queryBtnClick() {
    // By barcode, then article number, then name; read away from the window, for a search
    // "anywhere in the text" goes through every item.
    std::vector<ViewReader::Statement> steps;
    // The text and the check box are read for each step, so all kGoodsQuerySteps statements carry
    // the same search.
    for (int step = 0; step < kGoodsQuerySteps; ++step)
        steps.push_back(goodsQueryStep(step, searchEdit->text(), fuzzyChk->isChecked()));
    reader_.search(std::move(steps), [this] { resultGrid->refreshFooter(); });
}

void goodsquerysheet::editCurrent() {
    // Nothing to edit before the first search or when no row is current (-1).
    if (!result_.isOpen() || result_.current() < 0)
        return;
    const qint64 id = result_.value(result_.current(), QStringLiteral("goods_id")).toLongLong();
    TgoodsEditForm form(catalog_, id, true, this);
    // If the form could not load the item, no window opens.
    if (!form.loaded())
        return;
    // Only an accepted edit searches again, with the search line and check box as they are now.
    if (ui::execModal(form) == QDialog::Accepted)
        queryBtnClick();
}

} // namespace shop::console
