// The stock page "库存统计": per category of visible goods in stock, the quantity, its value at
// cost and at retail price, the expected gross profit and the margin; the sums underneath.
#pragma once

#include "console/grid/dataset.h"
#include "console/stats/statsreader.h"

#include <QWidget>

class QPushButton;

namespace shop::console {

struct StockFigures;
class DataGrid;
class TDM;

class StockPage : public QWidget {
    Q_OBJECT
public:
    StockPage(TDM& dm, QWidget* parent = nullptr);

    QPushButton* countBtn;    // 统计库存
    QPushButton* lowStockBtn; // 低库存报表
    DataGrid* kucunGrid;

    void bsSkinButton4Click();
    void lowStockBtnClick(); // goods at or below the low-stock threshold
    int pendingReads() const { return reader_.pending(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFigures(const StockFigures& figures);

    Dataset rows_;
    StatsReader reader_;
};

} // namespace shop::console
