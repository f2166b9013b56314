// The goods query page "商品查询" (goodsquerysheet): finds goods, hidden ones too, by barcode,
// then article number, then name, exactly or anywhere in the text ("模糊查询"), and opens the
// edit window for a result.
#pragma once

#include "console/goods/goodscatalog.h"
#include "console/grid/dataset.h"
#include "console/shell/viewreader.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class DataGrid;

class goodsquerysheet : public QWidget {
    Q_OBJECT
public:
    explicit goodsquerysheet(db::Connection& connection, QWidget* parent = nullptr);

    QLineEdit* searchEdit;
    QCheckBox* fuzzyChk;
    QPushButton* queryBtn;
    DataGrid* resultGrid;
    QLabel* readingLabel; // 正在读取…

    // Starts the search; its rows show once read (pendingWork() is 0 again).
    void queryBtnClick();
    // "编辑商品" (and a double-click): the edit window for the current result.
    void editCurrent();
    int pendingWork() const { return reader_.pending(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    GoodsCatalog catalog_;
    Dataset result_;
    ViewReader reader_;
};

} // namespace shop::console
