/*
 * Builds the time-window price page: a search line, a fuzzy check box, buttons and a read-only
 * grid over result_, whose rows the ViewReader fills away from the window. Each search sends the
 * single periodSearch statement; adding, changing and deleting each start the search again
 * afterwards, so the grid follows the file. Changing and deleting act on the dataset's current
 * row, reading p_id and the other fields by name. Export writes the grid to an .xlsx chosen in a
 * save dialog and may open it through openFile, which the constructor sets to the desktop's
 * handler.
 */
#include "console/goods/pricepage.h"

#include "console/goods/addpriceform.h"
#include "console/goods/formhelpers.h"
#include "console/goods/priceperiods.h"
#include "console/grid/datagrid.h"
#include "db/messages.h"
#include "platform/uiseam.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace shop::console {

pricesheet::pricesheet(db::Connection& connection, QWidget* parent)
    : QWidget(parent), readingLabel(new QLabel(QStringLiteral("正在读取…"), this)), connection_(connection),
      result_(connection, QStringLiteral("priceQry")), reader_(result_, readingLabel, this) {
    setObjectName(QStringLiteral("pricesheet"));
    searchEdit = new QLineEdit(this);
    searchEdit->setMaxLength(50);
    fuzzyChk = new QCheckBox(QStringLiteral("模糊查询"), this);
    queryBtn = new QPushButton(QStringLiteral("查询"), this);
    addBtn = new QPushButton(QStringLiteral("新增价格"), this);
    exportBtn = new QPushButton(QStringLiteral("导出报表"), this);
    const QString price = QStringLiteral("￥#0.00");
    auto col = [](const char* field, const char* title, int width, const QString& format = {}) {
        return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, format};
    };
    DBGridEh1 = new DataGrid(result_,
                             {col("barcode", "条码", 130), col("goods_no", "货号", 90), col("name", "名称", 180),
                              col("price", "单价", 80, price), col("price2", "会员价", 80, price),
                              col("from_time", "开始时间", 90), col("to_time", "截至时间", 90)},
                             this);
    DBGridEh1->setReadOnly(true);
    DBGridEh1->showRowNumbers();
    // Selected rows take the button colour with black text rather than the platform's highlight.
    DBGridEh1->view()->setStyleSheet(
        QStringLiteral("QTableView::item:selected { background: palette(button); color: black; }"));
    // Changing and deleting are greyed out until a search has read at least one row; adding and
    // exporting are always offered.
    DBGridEh1->setContextMenuHook([this](QMenu& menu, int) {
        const bool rows = result_.isOpen() && result_.rowCount() > 0;
        menu.addAction(QStringLiteral("新增价格"), this, &pricesheet::addPrice);
        menu.addAction(QStringLiteral("修改价格"), this, &pricesheet::changePrice)->setEnabled(rows);
        menu.addAction(QStringLiteral("删除价格"), this, &pricesheet::deletePrice)->setEnabled(rows);
        menu.addSeparator();
        menu.addAction(QStringLiteral("导出报表"), this, &pricesheet::exportPrices);
    });
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商品条形码/货号/名称："), this));
    top->addWidget(searchEdit, 1);
    top->addWidget(fuzzyChk);
    top->addWidget(queryBtn);
    top->addWidget(readingLabel);
    top->addWidget(addBtn);
    top->addWidget(exportBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);

    connect(queryBtn, &QPushButton::clicked, this, &pricesheet::queryBtnClick);
    connect(searchEdit, &QLineEdit::returnPressed, this, &pricesheet::queryBtnClick);
    connect(addBtn, &QPushButton::clicked, this, &pricesheet::addPrice);
    connect(exportBtn, &QPushButton::clicked, this, &pricesheet::exportPrices);
    // Activating a row opens it for changing, like "修改价格".
    connect(DBGridEh1, &DataGrid::rowActivated, this, &pricesheet::changePrice);
}

void pricesheet::queryBtnClick() {
    // Fifty thousand periods searched anywhere in the names take a moment: away from the window.
    reader_.search({periodSearch(searchEdit->text(), fuzzyChk->isChecked())}, [this] { DBGridEh1->refreshFooter(); });
}

void pricesheet::addPrice() {
    // A default PricePeriod with an empty barcode and name opens the form for a new period.
    TFrmAddPrice form(connection_, {}, {}, {}, this);
    ui::execModal(form);
    // The search runs again whatever the dialog returned.
    queryBtnClick();
}

void pricesheet::changePrice() {
    // Before the first search there is no current row, treated like -1.
    const int row = result_.isOpen() ? result_.current() : -1;
    if (row < 0)
        return;
    PricePeriod p;
    p.p_id = result_.value(row, QStringLiteral("p_id")).toLongLong();
    p.goods_id = result_.value(row, QStringLiteral("goods_id")).toLongLong();
    p.price = result_.value(row, QStringLiteral("price")).toDouble();
    p.price2 = result_.value(row, QStringLiteral("price2")).toDouble();
    // periodTime turns unreadable stored text into 00:00, so such a period shows midnight in the
    // form.
    p.from = periodTime(result_.value(row, QStringLiteral("from_time")).toString());
    p.to = periodTime(result_.value(row, QStringLiteral("to_time")).toString());
    // The barcode and name are passed beside the period, which holds only goods_id.
    TFrmAddPrice form(connection_, p, result_.value(row, QStringLiteral("barcode")).toString(),
                      result_.value(row, QStringLiteral("name")).toString(), this);
    ui::execModal(form);
    queryBtnClick();
}

void pricesheet::deletePrice() {
    const int row = result_.isOpen() ? result_.current() : -1;
    if (row < 0)
        return;
    // Declining leaves the period and the grid as they are.
    if (!AskYesNo(QStringLiteral("确定要删除该记录吗?"), this))
        return;
    try {
        PricePeriods(connection_).remove(result_.value(row, QStringLiteral("p_id")).toLongLong());
    } catch (const db::DbError& e) {
        // A database error shows its message and skips both the new search and the success notice.
        ShowError(e.message(), this);
        return;
    }
    // The search is started before the notice, so it is already reading while the notice is open.
    queryBtnClick();
    ShowNotice(QStringLiteral("删除成功!"), this);
}

void pricesheet::exportPrices() {
    QString path = ui::seam().saveFileName(this, QStringLiteral("导出报表"),
                                           QDir::home().filePath(QStringLiteral("时段价格.xlsx")),
                                           QStringLiteral("Excel电子表格 (*.xlsx)"));
    // A cancelled save dialog gives an empty path.
    if (path.isEmpty())
        return;
    // The suffix check ignores case: "prices.XLSX" stays as it is, "prices" becomes "prices.xlsx".
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // The export writes beside the file and puts it in place once whole: a failure leaves any
    // older file as it was.
    const QString error = DBGridEh1->exportTo(path);
    if (!error.isEmpty()) {
        ShowError(QStringLiteral("导出失败：") + error, this);
        return;
    }
    // openFile is checked because it can be replaced with an empty function.
    if (AskYesNo(QStringLiteral("数据已成功导出，是否打开Excel文件？"), this) && openFile)
        openFile(path);
}

} // namespace shop::console
