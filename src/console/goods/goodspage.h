// The goods page "商品浏览"/"服务管理" (Goodsbrwsheet): the category tree with its pop-up, the goods
// grid with its panel and pop-up, and the services grid with its own. The grids read the file
// again at each change of node or stock filter, so the till's sales show; nothing is read
// before the page is first shown. The reads run on a thread of their own (GoodsGridReader):
// the window keeps answering keys while a large catalogue is read.
#pragma once

#include "console/goods/goodscatalog.h"
#include "console/goods/gridreader.h"
#include "console/shell/pagereader.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shop::console {

class DataGrid;
class TDM;
struct ConsoleSession;

class Goodsbrwsheet : public QWidget {
    Q_OBJECT
public:
    Goodsbrwsheet(TDM& dm, const ConsoleSession& session, QWidget* parent = nullptr);

    // "商品浏览": the tree on "所有商品", the goods grid in front. "服务管理": on "所有服务".
    void showGoods();
    void showServices();
    // Rebuilds the category tree from the file.
    void rebuildTree();
    // Reads the grid in front again, keeping the current item where it still shows; `then` runs
    // once the rows show. The grids are read away from the window: the rows in front stay
    // until the answer comes.
    void reread(std::function<void()> then = {});
    // Grid reads, imports and exports still running (tests and benchmarks wait for them).
    int pendingReads() const;

    // The 库存 cell of a goods grid line is painted red when the stock is not above the shop's
    // low-stock threshold.
    bool lowStockAt(int viewRow) const;

    QTreeWidget* ClassTree;
    QToolButton* classBtn; // 类别设置
    QMenu* treeMenu;
    QAction* addClassAct;
    QAction* editClassAct;
    QAction* deleteClassAct;

    QStackedWidget* gridPages;
    DataGrid* goods1dbGrid;
    QComboBox* stockFilter; // 所有库存 / 低库存
    QToolButton* moreBtn;   // 更多操作
    QPushButton* addBtn;
    QPushButton* deleteBtn;
    QPushButton* editBtn;
    QPushButton* reportBtn; // 上报库存
    QPushButton* importBtn; // 导入
    QPushButton* exportBtn; // 导出
    QMenu* goodsMenu;
    QAction* refreshAct;
    QAction* editAct;
    QAction* deleteAct;
    QAction* printAct;
    QAction* excelAct; // hidden
    QAction* clearAct;

    DataGrid* goods2Grid;
    QPushButton* svcAddBtn;
    QPushButton* svcDeleteBtn;
    QPushButton* svcEditBtn;

    // Commands (the buttons', menus' and tree's).
    void addGoods();
    void editGoods();
    void deleteGoods();
    void clearStock();
    // "打印条码": labels for the selected goods, as many as each one's stock (the number asked
    // when only one is selected), kept for the label window.
    void printBarcodes();
    void addService();
    void editService();
    void deleteServices();
    void addCategory();
    void editCategory();
    void deleteCategory();

    // The catalogue from a CSV file chosen in a dialog (all lines or none, refused lines listed)
    // and out to one: goods and service items, hidden ones too. Full rights only.
    void importCatalogue();
    void exportCatalogue();

    // "上报库存": every goods and service item to the shop's cloud account
    // (console/goods/uploadgoods.cpp).
    void upStoreBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyRights();
    void nodeChanged(QTreeWidgetItem* item);
    void stockFilterChanged(int index);
    void load(DataGrid* grid, const CatalogueFilter& filter, std::function<void()> then = {});
    void deleteSelected(DataGrid* grid);
    // The category name of the selected leaf; nothing on a root or an uncategorised node.
    std::optional<QString> selectedCategory() const;
    void updateTreeMenu();
    // After a category change: the tree again, on the root of the side shown.
    void rebuildAndKeepNode();
    // The tree again, on the root of the goods or the services, with its grid read.
    void rebuildAndShow(bool services);
    qint64 currentId(DataGrid* grid) const;

    TDM& dm_;
    const ConsoleSession& session_;
    GoodsCatalog catalog_;
    GoodsGridReader reader_;
    PageReader files_; // imports and exports
    CatalogueFilter goodsFilter_;
    CatalogueFilter servicesFilter_{kServiceType};
    QTreeWidgetItem* allGoods_ = nullptr;
    QTreeWidgetItem* allServices_ = nullptr;
    bool rebuilding_ = false;
};

} // namespace shop::console
