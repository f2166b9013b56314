// The sales staff page "销售人员": the people who sell on commission, their takings in the chosen
// period and in all, and the boxes to add, change and delete them. The list and its takings are
// read away from the window, like the other statistics pages; a change is one short statement.
#pragma once

#include "console/grid/dataset.h"
#include "console/stats/statsreader.h"

#include <QWidget>

class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class DataGrid;
class TDM;

class SalesStaffPage : public QWidget {
    Q_OBJECT
public:
    SalesStaffPage(TDM& dm, QWidget* parent = nullptr);

    DataGrid* DBGridEh6;
    QDateEdit* salesMonth_from;
    QDateEdit* salesMonth_to;
    QPushButton* recordBtn; // 查看销售记录
    QGroupBox* staffBox;    // 销售人员管理
    QLabel* salesLbl;
    QLineEdit* salesNoEdit;
    QLineEdit* SalesNameEdit;
    QLineEdit* saleremarkEdt;
    QPushButton* addBtn;    // 增加销售员
    QPushButton* saveBtn;   // 保存
    QPushButton* deleteBtn; // 删除

    void SalesSheetShow();
    void DBGridEh6CellClick(int row);
    void cxButton6Click(); // 增加销售员
    void saveSaleBtnClick();
    void delSaleBtnClick();
    void recordBtnClick(); // the chosen person's sales in the period
    int pendingReads() const { return reader_.pending(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void periodChanged();
    // Reads the list again; the person on show stays current.
    void reread();
    // The chosen person's sales_id; 0 when none is chosen.
    qint64 chosenId() const;

    TDM& dm_;
    Dataset rows_;
    StatsReader reader_;
};

} // namespace shop::console
