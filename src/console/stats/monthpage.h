// The month page "月统计": takings and gross profit per moment of sale on the left ("按日期统计"),
// quantity and takings per goods category on the right ("按类别统计"), for a period and one or
// all cashiers. Shown for the current month and all cashiers each time the page is shown.
#pragma once

#include "console/grid/dataset.h"
#include "console/stats/statsreader.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;

namespace shop::console {

struct MonthFigures;
class DataGrid;
class TDM;

class MonthPage : public QWidget {
    Q_OBJECT
public:
    MonthPage(TDM& dm, QWidget* parent = nullptr);

    QDateEdit* yue_from;
    QDateEdit* yue_to;
    QComboBox* ysellerCbx;
    QPushButton* startBtn;   // 开始统计
    QPushButton* reportBtn;  // 详细月报表
    QPushButton* rankingBtn; // 月销售排行报表
    QGroupBox* dateBox;      // 按日期统计
    QGroupBox* classBox;     // 按类别统计
    DataGrid* yuetongjigrid;
    DataGrid* leibiegrid;

    void yuetongjiBtnClick();
    void reportBtnClick();  // the detailed month report
    void rankingBtnClick(); // the best sellers of the period
    int pendingReads() const { return reader_.pending(); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFigures(const MonthFigures& figures);

    Dataset dateRows_;
    Dataset classRows_;
    StatsReader reader_;
};

} // namespace shop::console
