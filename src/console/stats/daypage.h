// The day page "日统计": the orders of one day, by all cashiers or one, with takings and gross
// profit under the grid. Worked out again each time the page is shown (today, all cashiers)
// and on "开始统计"; the reading runs away from the window.
#pragma once

#include "console/grid/dataset.h"
#include "console/stats/statsreader.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;

namespace shop::console {

struct DayFigures;
class DataGrid;
class TDM;

class DayPage : public QWidget {
    Q_OBJECT
public:
    DayPage(TDM& dm, QWidget* parent = nullptr);

    QDateEdit* ritongjidate;
    QComboBox* sellerCbx;
    QPushButton* startBtn;  // 开始统计
    QPushButton* reportBtn; // 生成详细日报表
    DataGrid* ritongjiGrid;

    void ritongjBtnClick();
    void reportBtnClick(); // the detailed day report
    int pendingReads() const { return reader_.pending(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFigures(const DayFigures& figures);

    Dataset rows_;
    StatsReader reader_;
};

} // namespace shop::console
