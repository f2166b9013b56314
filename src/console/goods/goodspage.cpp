/*
 * Runs the catalogue page of the back office: a category tree on the left, with a goods root and a
 * services root, and a stack of two read-only grids on the right, goods at index 0 and services at
 * index 1. Picking a tree node turns it into a CatalogueFilter, which is kept per page in
 * goodsFilter_ and servicesFilter_. That filter goes to the background reader_, whose callback
 * also brings back the low-stock threshold. Adding, editing and deleting go through modal windows
 * and GoodsCatalog. Afterwards reread reads the grid in front again and puts the cursor back on
 * the same goods_id.
 */
#include "console/goods/goodspage.h"

#include "console/goods/addgoodsform.h"
#include "console/goods/classform.h"
#include "console/goods/formhelpers.h"
#include "console/goods/goodseditform.h"
#include "console/goods/svreditform.h"
#include "console/grid/datagrid.h"
#include "console/grid/dataset.h"
#include "console/labels/barcodeform.h"
#include "console/shell/consoledm.h"
#include "console/shell/session.h"
#include "db/csv.h"
#include "db/goodscsv.h"
#include "db/messages.h"
#include "platform/clock.h"
#include "platform/uiseam.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shop::console {

namespace {

const QString kPrice = QStringLiteral("￥#0.00");

// Titles are Chinese literals and are read as UTF-8; field names are plain ASCII.
GridColumn column(const char* field, const char* title, int width, const QString& format = {}, bool checkBox = false) {
    return GridColumn{QString::fromLatin1(field), QString::fromUtf8(title), width, format, checkBox};
}

// Paints the stock cell of a low line red.
class LowStockDelegate : public QStyledItemDelegate {
public:
    LowStockDelegate(const Goodsbrwsheet& page, QObject* parent) : QStyledItemDelegate(parent), page_(page) {}

protected:
    // Receives the view row. lowStockAt maps it to the dataset row, so the red lands on the right
    // line even when the grid's model orders rows differently from the dataset.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (page_.lowStockAt(index.row()))
            option->backgroundBrush = QBrush(Qt::red);
    }

private:
    // The delegate is parented to the goods grid, which belongs to the page, so it goes away with
    // the page it refers to.
    const Goodsbrwsheet& page_;
};

// Stored on every tree item, so nodeChanged and selectedCategory tell roots, categories and the
// uncategorised nodes apart by kind rather than by their text.
enum NodeRole { KindRole = Qt::UserRole + 1 };
enum NodeKind { RootNode, CategoryNode, UncategorisedNode };

} // namespace

// reader_ and files_ are given the database path rather than the shared connection. Per the import
// comment below, the worker stores on a connection of its own.
Goodsbrwsheet::Goodsbrwsheet(TDM& dm, const ConsoleSession& session, QWidget* parent)
    : QWidget(parent), dm_(dm), session_(session), catalog_(dm.connection()), reader_(dm.connection().path(), this),
      files_(dm.connection().path()) {
    setObjectName(QStringLiteral("Goodsbrwsheet"));

    // The tree and its pop-up.
    ClassTree = new QTreeWidget(this);
    ClassTree->setHeaderHidden(true);
    ClassTree->setContextMenuPolicy(Qt::CustomContextMenu);
    treeMenu = new QMenu(this);
    addClassAct = treeMenu->addAction(QStringLiteral("增加类别"));
    editClassAct = treeMenu->addAction(QStringLiteral("编辑类别"));
    deleteClassAct = treeMenu->addAction(QStringLiteral("删除类别"));
    classBtn = new QToolButton(this);
    classBtn->setText(QStringLiteral("类别设置"));
    classBtn->setMenu(treeMenu);
    classBtn->setPopupMode(QToolButton::InstantPopup);
    classBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* left = new QVBoxLayout;
    left->addWidget(classBtn);
    left->addWidget(ClassTree, 1);

    // The goods grid, its panel and pop-up.
    goods1dbGrid = new DataGrid(
        dm_.goods1tbl,
        {column("barcode", "条码", 120), column("goods_no", "货号", 80), column("name", "名称", 160),
         column("guige", "规格", 70), column("class_name", "类别", 80), column("amount", "库存", 60),
         column("sold", "已卖出", 60), column("price", "零售价", 70, kPrice), column("costprice", "进价", 70, kPrice),
         column("price2", "会员价", 70, kPrice), column("addup_rate", "积分比例", 60),
         column("ifdis", "特价", 40, {}, true), column("in_date", "入库日期", 90), column("remark", "备注", 120)},
        this);
    // Both grids are read-only; every change goes through a window and GoodsCatalog.
    goods1dbGrid->setReadOnly(true);
    // The statements choose the rows; the data module's own filter would only slow the grids.
    dm_.goods1tbl.setFilter({});
    dm_.goods2Tbl.setFilter({});
    goods1dbGrid->showRowNumbers();
    goods1dbGrid->setMultiSelect(true);
    // The red painting is installed only on the goods grid's stock column; the services grid has
    // none.
    goods1dbGrid->view()->setItemDelegateForColumn(goods1dbGrid->model().columnOf(QStringLiteral("amount")),
                                                   new LowStockDelegate(*this, goods1dbGrid));
    stockFilter = new QComboBox(this);
    stockFilter->addItems({QStringLiteral("所有库存"), QStringLiteral("低库存")});
    goodsMenu = new QMenu(this);
    refreshAct = goodsMenu->addAction(QStringLiteral("刷新"));
    editAct = goodsMenu->addAction(QStringLiteral("编辑记录"));
    deleteAct = goodsMenu->addAction(QStringLiteral("删除记录"));
    printAct = goodsMenu->addAction(QStringLiteral("打印条码"));
    excelAct = goodsMenu->addAction(QStringLiteral("导出excel"));
    excelAct->setVisible(false);
    clearAct = goodsMenu->addAction(QStringLiteral("库存清零"));
    moreBtn = new QToolButton(this);
    moreBtn->setText(QStringLiteral("更多操作"));
    moreBtn->setMenu(goodsMenu);
    moreBtn->setPopupMode(QToolButton::InstantPopup);
    addBtn = new QPushButton(QStringLiteral("增加"), this);
    deleteBtn = new QPushButton(QStringLiteral("删除"), this);
    editBtn = new QPushButton(QStringLiteral("编辑"), this);
    reportBtn = new QPushButton(QStringLiteral("上报库存"), this);
    importBtn = new QPushButton(QStringLiteral("导入"), this);
    exportBtn = new QPushButton(QStringLiteral("导出"), this);
    auto* goodsPanel = new QHBoxLayout;
    goodsPanel->addWidget(stockFilter);
    goodsPanel->addWidget(moreBtn);
    goodsPanel->addStretch();
    for (QPushButton* b : {addBtn, deleteBtn, editBtn, reportBtn, importBtn, exportBtn})
        goodsPanel->addWidget(b);
    auto* goodsPage = new QWidget(this);
    auto* goodsLayout = new QVBoxLayout(goodsPage);
    goodsLayout->setContentsMargins(0, 0, 0, 0);
    goodsLayout->addLayout(goodsPanel);
    goodsLayout->addWidget(goods1dbGrid, 1);
    // The grid's right-click menu reuses the same QAction objects as 更多操作, so the enabling done in
    // applyRights holds in both menus.
    goods1dbGrid->setContextMenuHook([this](QMenu& menu, int) {
        for (QAction* a : goodsMenu->actions())
            menu.addAction(a);
    });

    // The services grid and its panel.
    goods2Grid = new DataGrid(dm_.goods2Tbl,
                              {column("barcode", "编码", 120), column("name", "名称", 160),
                               column("class_name", "类别", 90), column("price", "零售价", 70, kPrice),
                               column("price2", "会员价", 70, kPrice), column("addup_rate", "积分比例", 60),
                               column("ifdis", "特价", 40, {}, true), column("remark", "备注", 160)},
                              this);
    goods2Grid->setReadOnly(true);
    goods2Grid->showRowNumbers();
    goods2Grid->setMultiSelect(true);
    svcAddBtn = new QPushButton(QStringLiteral("增加"), this);
    svcDeleteBtn = new QPushButton(QStringLiteral("删除"), this);
    svcEditBtn = new QPushButton(QStringLiteral("编辑"), this);
    auto* svcPanel = new QHBoxLayout;
    svcPanel->addStretch();
    for (QPushButton* b : {svcAddBtn, svcDeleteBtn, svcEditBtn})
        svcPanel->addWidget(b);
    auto* svcPage = new QWidget(this);
    auto* svcLayout = new QVBoxLayout(svcPage);
    svcLayout->setContentsMargins(0, 0, 0, 0);
    svcLayout->addLayout(svcPanel);
    svcLayout->addWidget(goods2Grid, 1);
    goods2Grid->setContextMenuHook(
        [this](QMenu& menu, int) { menu.addAction(QStringLiteral("删除"), this, &Goodsbrwsheet::deleteServices); });

    // Page order matters: nodeChanged, reread and rebuildAndKeepNode take index 0 as goods and 1
    // as services.
    gridPages = new QStackedWidget(this);
    gridPages->addWidget(goodsPage);
    gridPages->addWidget(svcPage);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(gridPages, 1);
    ClassTree->setFixedWidth(180);

    // This signal also fires while the tree is cleared and refilled; nodeChanged ignores it while
    // rebuilding_ is set.
    connect(ClassTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { nodeChanged(item); });
    connect(ClassTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { treeMenu->popup(ClassTree->viewport()->mapToGlobal(at)); });
    // Both the 类别设置 button and a right-click on the tree show treeMenu, so both get their items
    // enabled here first.
    connect(treeMenu, &QMenu::aboutToShow, this, &Goodsbrwsheet::updateTreeMenu);
    connect(addClassAct, &QAction::triggered, this, &Goodsbrwsheet::addCategory);
    connect(editClassAct, &QAction::triggered, this, &Goodsbrwsheet::editCategory);
    connect(deleteClassAct, &QAction::triggered, this, &Goodsbrwsheet::deleteCategory);
    connect(stockFilter, &QComboBox::currentIndexChanged, this, &Goodsbrwsheet::stockFilterChanged);
    connect(refreshAct, &QAction::triggered, this, [this] { reread(); });
    connect(editAct, &QAction::triggered, this, &Goodsbrwsheet::editGoods);
    connect(deleteAct, &QAction::triggered, this, &Goodsbrwsheet::deleteGoods);
    connect(printAct, &QAction::triggered, this, &Goodsbrwsheet::printBarcodes);
    connect(clearAct, &QAction::triggered, this, &Goodsbrwsheet::clearStock);
    connect(addBtn, &QPushButton::clicked, this, &Goodsbrwsheet::addGoods);
    connect(deleteBtn, &QPushButton::clicked, this, &Goodsbrwsheet::deleteGoods);
    connect(editBtn, &QPushButton::clicked, this, &Goodsbrwsheet::editGoods);
    connect(reportBtn, &QPushButton::clicked, this, &Goodsbrwsheet::upStoreBtnClick);
    connect(importBtn, &QPushButton::clicked, this, &Goodsbrwsheet::importCatalogue);
    connect(exportBtn, &QPushButton::clicked, this, &Goodsbrwsheet::exportCatalogue);
    // Activating a row also reaches editGoods, which checks rights itself because this signal is
    // not switched off by applyRights.
    connect(goods1dbGrid, &DataGrid::rowActivated, this, &Goodsbrwsheet::editGoods);
    connect(svcAddBtn, &QPushButton::clicked, this, &Goodsbrwsheet::addService);
    connect(svcDeleteBtn, &QPushButton::clicked, this, &Goodsbrwsheet::deleteServices);
    connect(svcEditBtn, &QPushButton::clicked, this, &Goodsbrwsheet::editService);
    connect(goods2Grid, &DataGrid::rowActivated, this, &Goodsbrwsheet::editService);
}

void Goodsbrwsheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Rights are read from the session each time the page is shown, not only once at construction.
    applyRights();
}

void Goodsbrwsheet::applyRights() {
    const bool full = session_.FullRights;
    // Without full rights the cost column is hidden in the view; the values stay in the dataset.
    // editBtn stays enabled, but editGoods returns early without full rights.
    goods1dbGrid->view()->setColumnHidden(goods1dbGrid->model().columnOf(QStringLiteral("costprice")), !full);
    for (QAction* a : {editAct, excelAct, deleteAct, clearAct})
        a->setEnabled(full);
    for (QPushButton* b : {importBtn, exportBtn})
        b->setEnabled(full);
}

void Goodsbrwsheet::rebuildTree() {
    // clear() deletes the old items, so allGoods_ and allServices_ are recreated on every rebuild.
    // rebuilding_ keeps the current-node changes this causes from reading the grid.
    rebuilding_ = true;
    ClassTree->clear();
    allGoods_ = new QTreeWidgetItem(ClassTree, {QStringLiteral("所有商品")});
    allServices_ = new QTreeWidgetItem(ClassTree, {QStringLiteral("所有服务")});
    for (QTreeWidgetItem* root : {allGoods_, allServices_})
        root->setData(0, KindRole, RootNode);
    try {
        for (const GoodsCatalog::Category& c : catalog_.categories()) {
            // c_type 1 goes under the services root; every other value goes under goods.
            auto* item = new QTreeWidgetItem(c.c_type == 1 ? allServices_ : allGoods_, {c.class_name});
            item->setData(0, KindRole, CategoryNode);
        }
    } catch (const db::DbError& e) {
        // After a read failure the tree still gets both roots and both uncategorised nodes, so the
        // page can still list everything.
        ShowError(e.message(), this);
    }
    // The uncategorised nodes are added after the categories, so they come last under each root.
    auto* none = new QTreeWidgetItem(allGoods_, {QStringLiteral("未分类商品")});
    none->setData(0, KindRole, UncategorisedNode);
    none = new QTreeWidgetItem(allServices_, {QStringLiteral("未分类")});
    none->setData(0, KindRole, UncategorisedNode);
    ClassTree->expandAll();
    rebuilding_ = false;
}

void Goodsbrwsheet::showGoods() {
    applyRights();
    rebuildAndShow(false);
}

void Goodsbrwsheet::showServices() {
    applyRights();
    rebuildAndShow(true);
}

void Goodsbrwsheet::rebuildAndShow(bool services) {
    // The page opens on its root, that is, all active items of that type; the node picked before
    // the rebuild is not restored.
    rebuildTree();
    QTreeWidgetItem* root = services ? allServices_ : allGoods_;
    // The grid is read once, here, not also for the change of the tree's current node.
    rebuilding_ = true;
    ClassTree->setCurrentItem(root);
    rebuilding_ = false;
    nodeChanged(root);
}

void Goodsbrwsheet::nodeChanged(QTreeWidgetItem* item) {
    if (rebuilding_ || !item)
        return;
    // The tree is two levels deep, so a node's parent, or the node itself for a root, tells goods
    // from services. Roots carry RootNode and fall to the default branch, which leaves Scope::All.
    QTreeWidgetItem* root = item->parent() ? item->parent() : item;
    const bool services = root == allServices_;
    CatalogueFilter filter;
    filter.g_type = services ? kServiceType : kGoodType;
    switch (item->data(0, KindRole).toInt()) {
    case CategoryNode:
        filter.scope = CatalogueFilter::Scope::Category;
        filter.category = item->text(0);
        break;
    case UncategorisedNode:
        filter.scope = CatalogueFilter::Scope::Uncategorised;
        break;
    default:
        break;
    }
    // The services page has no stock filter, so its filter is stored and read at once.
    if (services) {
        servicesFilter_ = filter;
        gridPages->setCurrentIndex(1);
        load(goods2Grid, servicesFilter_);
        return;
    }
    // A new goods filter starts with lowStock false and a threshold of 0; the real threshold comes
    // back with the read.
    goodsFilter_ = filter;
    gridPages->setCurrentIndex(0);
    // On 低库存, picking a node sets the combo back to 所有库存. Its signal does the single read through
    // stockFilterChanged; reading here as well would read twice.
    if (stockFilter->currentIndex() != 0) {
        stockFilter->setCurrentIndex(0); // reads the grid
        return;
    }
    load(goods1dbGrid, goodsFilter_);
}

void Goodsbrwsheet::stockFilterChanged(int index) {
    // Index 1 is 低库存. The rest of goodsFilter_ is kept, including the threshold the last read
    // brought back.
    goodsFilter_.lowStock = index == 1;
    load(goods1dbGrid, goodsFilter_);
}

void Goodsbrwsheet::load(DataGrid* grid, const CatalogueFilter& filter, std::function<void()> then) {
    // The busy cursor covers only this grid's viewport, and the read runs in the background. The
    // callback removes the cursor in every case.
    grid->view()->viewport()->setCursor(Qt::BusyCursor);
    reader_.read(grid->dataset(), filter, [this, grid, then = std::move(then)](std::optional<double> lowWarning) {
        grid->view()->viewport()->unsetCursor();
        // An empty result stops here: the footer is not refreshed and `then` does not run, so
        // reread's row restore and deleteSelected's row choice are skipped too.
        if (!lowWarning)
            return;
        // Only the goods grid stores the threshold, so a services read cannot overwrite the value
        // lowStockAt compares against.
        if (grid == goods1dbGrid)
            goodsFilter_.lowWarning = *lowWarning;
        grid->refreshFooter();
        if (then)
            then();
    });
}

void Goodsbrwsheet::reread(std::function<void()> then) {
    DataGrid* grid = gridPages->currentIndex() == 0 ? goods1dbGrid : goods2Grid;
    // The current goods_id is taken before the read, because the read replaces the rows.
    const qint64 id = currentId(grid);
    load(grid, grid == goods1dbGrid ? goodsFilter_ : servicesFilter_, [grid, id, then = std::move(then)] {
        Dataset& data = grid->dataset();
        const int idField = data.fieldIndex(QStringLiteral("goods_id"));
        // A linear search for the remembered id. An id of 0 means there was no current row, and
        // the loop does not run. An id that is no longer listed, for example after a deletion,
        // selects no row here.
        for (int r = 0; r < data.rowCount() && id != 0; ++r)
            if (data.value(r, idField).toLongLong() == id) {
                data.setCurrent(r);
                break;
            }
        if (then)
            then();
    });
}

int Goodsbrwsheet::pendingReads() const {
    // Outstanding background work of both the grid reader and the file worker.
    return reader_.pending() + files_.pending();
}

bool Goodsbrwsheet::lowStockAt(int viewRow) const {
    const Dataset& data = goods1dbGrid->dataset();
    const int row = goods1dbGrid->model().datasetRow(viewRow);
    // A view row with no dataset row, or a closed dataset, is never low.
    if (row < 0 || !data.isOpen())
        return false;
    // Not above the threshold counts as low. With a threshold of 5, a stock of 5 is red and 5.5 is
    // not. Until a read returns a threshold, it is 0, so only stock of 0 or below is red.
    return data.number(row, data.fieldIndex(QStringLiteral("amount"))) <= goodsFilter_.lowWarning;
}

qint64 Goodsbrwsheet::currentId(DataGrid* grid) const {
    const Dataset& data = grid->dataset();
    // 0 stands for no row: a closed dataset or no current row. The callers return on 0.
    if (!data.isOpen() || data.current() < 0)
        return 0;
    return data.value(data.current(), QStringLiteral("goods_id")).toLongLong();
}

void Goodsbrwsheet::addGoods() {
    // The window gets reread as a callback, and the grid is read once more after the window
    // closes, however it was closed.
    TaddGoodsForm form(
        catalog_, session_.FullRights, [this] { reread(); }, this);
    ui::execModal(form);
    reread();
}

void Goodsbrwsheet::editGoods() {
    // The rights check is here because row activation and editBtn reach this method without being
    // disabled by applyRights.
    if (!session_.FullRights)
        return;
    const qint64 id = currentId(goods1dbGrid);
    if (id == 0)
        return;
    // Full rights were checked above, so the window shows the cost field. A window that failed to
    // load has already told the user and is not opened.
    TgoodsEditForm form(catalog_, id, true, this);
    if (!form.loaded())
        return;
    // The grid is read again only on Accepted; a cancel leaves it untouched.
    if (ui::execModal(form) == QDialog::Accepted)
        reread();
}

void Goodsbrwsheet::addService() {
    // Id 0 is passed to the service window here, whereas editService passes the current row's id.
    TSvrEditForm form(catalog_, 0, this);
    if (ui::execModal(form) == QDialog::Accepted)
        reread();
}

void Goodsbrwsheet::editService() {
    if (!session_.FullRights)
        return;
    const qint64 id = currentId(goods2Grid);
    if (id == 0)
        return;
    TSvrEditForm form(catalog_, id, this);
    if (ui::execModal(form) == QDialog::Accepted)
        reread();
}

void Goodsbrwsheet::deleteGoods() {
    deleteSelected(goods1dbGrid);
}

void Goodsbrwsheet::deleteServices() {
    deleteSelected(goods2Grid);
}

void Goodsbrwsheet::deleteSelected(DataGrid* grid) {
    const Dataset& data = grid->dataset();
    if (!data.isOpen())
        return;
    // The selected rows come in the grid's order: the first is the top one.
    const std::vector<int> rows = grid->selectedRows();
    // Ids are read from the dataset rows before the question is asked, since the selection refers
    // to the rows as they are now.
    const int idField = data.fieldIndex(QStringLiteral("goods_id"));
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (int row : rows)
        ids.push_back(data.value(row, idField).toLongLong());
    // The view row of the first selected line is kept now, because after the deletion and the new
    // read those rows are gone.
    const int first = rows.empty() ? -1 : grid->model().viewRow(rows.front());
    if (ids.empty() || !AskYesNo(QStringLiteral("是否确认删除选中数据？"), this))
        return;
    try {
        // Sold items are hidden and the rest removed, all in one write transaction. The counts it
        // returns are not shown.
        catalog_.remove(ids);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    // reread reads whichever grid is in front, so the deleted grid's page is brought to the front
    // first.
    gridPages->setCurrentWidget(grid->parentWidget());
    reread([grid, first] {
        // The line before the first one deleted stays current.
        const int before = grid->model().datasetRow(std::max(0, first - 1));
        if (before >= 0)
            grid->dataset().setCurrent(before);
    });
}

void Goodsbrwsheet::clearStock() {
    if (!session_.FullRights)
        return;
    if (!AskYesNo(QStringLiteral("库存清零功能将把所有库存清零，此操作不可恢复，确认要进行此操作吗？"), this))
        return;
    // The write runs on this thread, so the wait cursor covers the whole application. It is
    // restored before the error box so the message does not show a busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        catalog_.clearStock();
    } catch (const db::DbError& e) {
        QApplication::restoreOverrideCursor();
        ShowError(e.message(), this);
        return;
    }
    QApplication::restoreOverrideCursor();
    reread();
}

void Goodsbrwsheet::printBarcodes() {
    // Labels come from the goods grid's selected rows only, in selection order. Values are read
    // from the dataset, and an empty selection opens no label window.
    const Dataset& data = goods1dbGrid->dataset();
    if (!data.isOpen())
        return;
    const int code = data.fieldIndex(QStringLiteral("barcode")), name = data.fieldIndex(QStringLiteral("name")),
              price = data.fieldIndex(QStringLiteral("price")), stock = data.fieldIndex(QStringLiteral("amount"));
    std::vector<GoodsLabel> goods;
    for (int row : goods1dbGrid->selectedRows())
        goods.push_back({data.value(row, code).toString(), data.value(row, name).toString(), data.number(row, price),
                         data.number(row, stock)});
    if (!goods.empty())
        addGoodsLabels(dm_.connection(), goods, this);
}

void Goodsbrwsheet::importCatalogue() {
    if (!session_.FullRights)
        return;
    // The file dialog goes through ui::seam() rather than being called directly.
    const QString path = ui::seam().openFileName(this, QStringLiteral("导入商品"), QDir::homePath(),
                                                 QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    // Checking and storing a large catalogue takes a while: the worker reads the file and
    // stores it on its own connection.
    importBtn->setEnabled(false);
    files_.read<db::GoodsFileOutcome>(
        [path, today = Clock::today()](db::Connection& c) {
            return db::runGoodsFile(c, QStringLiteral("import"), path, today);
        },
        [this](std::shared_ptr<db::GoodsFileOutcome> outcome, const QString& error) {
            // Re-enabled according to the rights at the time the import finishes, not simply
            // switched back on.
            importBtn->setEnabled(session_.FullRights);
            if (!outcome) {
                // No outcome means the worker itself failed; files_ supplies the error text.
                ShowError(error, this);
                return;
            }
            if (outcome->exitCode != 0) {
                // The last line says what became of the file, the others which lines were refused.
                QStringList lines = outcome->errors;
                const QString verdict = lines.takeLast();
                // For example, with three error lines the third is the verdict and the first two
                // go to refusedLines. With a single line, the verdict is shown alone.
                ShowError(lines.isEmpty() ? verdict : verdict + QStringLiteral("：\n") + db::refusedLines(lines), this);
                return;
            }
            // New categories show in the tree; the grid in front is read again.
            rebuildAndKeepNode();
            // The worker's output lines are shown together in one notice.
            ShowNotice(outcome->output.join(u'\n'), this);
        });
}

void Goodsbrwsheet::exportCatalogue() {
    if (!session_.FullRights)
        return;
    QString path = ui::seam().saveFileName(this, QStringLiteral("导出商品"),
                                           QDir::home().filePath(QStringLiteral("商品.csv")),
                                           QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    // "商品" becomes "商品.csv". The check ignores case, so "商品.CSV" is left as it is.
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    exportBtn->setEnabled(false);
    files_.read<db::GoodsFileOutcome>(
        [path](db::Connection& c) { return db::runGoodsFile(c, QStringLiteral("export"), path, {}); },
        [this](std::shared_ptr<db::GoodsFileOutcome> outcome, const QString& error) {
            exportBtn->setEnabled(session_.FullRights);
            if (!outcome)
                ShowError(error, this);
            else if (outcome->exitCode != 0)
                ShowError(outcome->errors.join(u'\n'), this);
            else
                ShowNotice(QStringLiteral("导出成功。"), this);
        });
}

std::optional<QString> Goodsbrwsheet::selectedCategory() const {
    const QTreeWidgetItem* item = ClassTree->currentItem();
    // Only category nodes count. Roots and both uncategorised nodes give nothing, so editing and
    // deleting show a notice instead.
    if (!item || item->data(0, KindRole).toInt() != CategoryNode)
        return std::nullopt;
    return item->text(0);
}

void Goodsbrwsheet::updateTreeMenu() {
    const QTreeWidgetItem* item = ClassTree->currentItem();
    // Category nodes have no children and each root has at least its uncategorised node, so this
    // enables both items for categories and for the two uncategorised nodes. For the latter,
    // selectedCategory then reports nothing chosen.
    const bool leaf = item && item->childCount() == 0 && item->parent();
    editClassAct->setEnabled(leaf);
    deleteClassAct->setEnabled(leaf);
}

void Goodsbrwsheet::addCategory() {
    // An empty Category has class_id 0, which saveCategory treats as adding. The callback rebuilds
    // the tree after a save.
    TclassFrm form(
        catalog_, {}, [this] { rebuildAndKeepNode(); }, this);
    ui::execModal(form);
}

void Goodsbrwsheet::editCategory() {
    const auto name = selectedCategory();
    if (!name) {
        ShowNotice(QStringLiteral("请先选择要编辑的类别"), this);
        return;
    }
    std::optional<GoodsCatalog::Category> category;
    try {
        // The category is read again by name, so the window starts from the stored rate and type
        // rather than from the tree's text.
        category = catalog_.category(*name);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    // The name is no longer stored, for example because another window changed it. The tree is
    // rebuilt so the stale node disappears.
    if (!category) {
        ShowNotice(QStringLiteral("请先选择要编辑的类别"), this);
        rebuildAndKeepNode();
        return;
    }
    TclassFrm form(
        catalog_, *category, [this] { rebuildAndKeepNode(); }, this);
    ui::execModal(form);
}

void Goodsbrwsheet::deleteCategory() {
    const auto name = selectedCategory();
    if (!name) {
        ShowNotice(QStringLiteral("请先选择要删除的类别"), this);
        return;
    }
    if (!AskYesNo(QStringLiteral("确认要删除类别：") + *name + QStringLiteral("吗？"), this))
        return;
    try {
        // The tree is rebuilt only after the deletion succeeds; a failure leaves the node in
        // place.
        catalog_.deleteCategory(*name);
    } catch (const db::DbError& e) {
        ShowError(e.message(), this);
        return;
    }
    rebuildAndKeepNode();
}

void Goodsbrwsheet::rebuildAndKeepNode() {
    // Keeps the page that is in front, goods or services, rebuilds the tree and reads that page
    // from its root. The node picked before is not restored.
    rebuildAndShow(gridPages->currentIndex() == 1);
}

} // namespace shop::console
