// The label window "条码打印": labels are typed in (code in capitals, name, price, how many),
// listed, deleted one at a time or all, and previewed on one of three label sheets.
#pragma once

#include "console/grid/dataset.h"
#include "console/stats/statsreader.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shop::console {

class DataGrid;
class TDM;

class TbarcodeForm : public QDialog {
    Q_OBJECT
public:
    TbarcodeForm(TDM& dm, QWidget* parent = nullptr);

    QLineEdit* codeEdit;     // 条码：
    QLineEdit* nameEdit;     // 名称：
    QLineEdit* priceEdit;    // 价格：
    QLineEdit* countEdit;    // 增加条数：
    QPushButton* addBtn;     // 增加待打印条码
    QPushButton* delBtn;     // 删除选中
    QPushButton* clearBtn;   // 清空表格
    QPushButton* previewBtn; // 打印预览
    QRadioButton* layouts[3];
    DataGrid* grid;
    QLabel* emptyLbl; // <无数据>

    void addClick();
    void deleteClick();
    void clearClick();
    void previewClick();
    int pendingReads() const { return reader_.pending(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reread();

    TDM& dm_;
    Dataset rows_;
    StatsReader reader_;
};

// One goods row for labels.
struct GoodsLabel {
    QString barcode;
    QString name;
    double price = 0;
    double stock = 0;
};
// Adds labels for the chosen goods: as many as each one's stock (rounded, halves to even),
// asking for the number when only one is chosen. Says when they are added.
void addGoodsLabels(db::Connection& connection, const std::vector<GoodsLabel>& goods, QWidget* parent);

} // namespace shop::console
