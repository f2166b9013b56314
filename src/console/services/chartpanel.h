// A chart of the business analysis with its figures grid beneath, both filled from one
// result, and the buttons that save the grid as a workbook and the chart as PNG or PDF.
#pragma once

#include "console/stats/salesanalysis.h"

#include <QWidget>

#include <memory>

class QChart;
class QChartView;
class QLabel;
class QPushButton;

namespace shop::console {

class DataGrid;
class Dataset;

class ChartPanel : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Bars, Line };
    // `connection`: where the figures grid's dataset reads its rows back (no table is touched).
    ChartPanel(db::Connection& connection, Kind kind, QWidget* parent = nullptr);
    ~ChartPanel() override;

    // Draws `data` and fills the grid with its labels and values.
    void show(const ChartData& data);
    // Empties the chart and the grid (the title stays).
    void clear();

    const ChartData& shown() const { return data_; }
    QChart* chart() const { return chart_; }
    QChartView* chartView() const { return view_; }
    DataGrid* grid() const { return grid_; }
    QLabel* noteLbl = nullptr;
    QPushButton* exportBtn = nullptr; // 导出表格
    QPushButton* saveBtn = nullptr;   // 保存图表

    // Writes the chart to `path`: PDF when it ends in ".pdf" (vectors, text stays text), else a
    // PNG at twice the view's size. Written beside and renamed into place; an error text, or
    // empty on success.
    QString saveChart(const QString& path) const;
    void saveChartWithDialog();

private:
    void fillGrid();

    Kind kind_;
    ChartData data_;
    QChart* chart_;
    QChartView* view_;
    std::unique_ptr<Dataset> figures_;
    DataGrid* grid_ = nullptr;
};

} // namespace shop::console
