// The table model of a console grid: the declared columns over a dataset's visible rows, in the
// order the last click on a title asked for.
#pragma once

#include "console/grid/dataset.h"
#include "console/grid/gridcolumn.h"

#include <QAbstractTableModel>

#include <vector>

namespace shop::console {

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(Dataset& dataset, QList<GridColumn> columns, QObject* parent = nullptr);

    Dataset& dataset() const { return dataset_; }
    const QList<GridColumn>& columns() const { return columns_; }
    int columnOf(const QString& field) const;
    // The dataset row shown on `row`, and back (-1 when not shown).
    int datasetRow(int row) const { return row >= 0 && row < int(order_.size()) ? order_[size_t(row)] : -1; }
    int viewRow(int datasetRow) const;

    // Orders the shown rows by `column`; -1 goes back to the dataset's order.
    void sortBy(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Line numbers in the row header (its grid made room for them), from 1 in the order shown.
    void setRowNumbers(bool on) { rowNumbers_ = on; }

    // The text a cell shows (format and value texts applied); check boxes show nothing.
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override { sortBy(column, order); }

private:
    void rebuild();

    Dataset& dataset_;
    QList<GridColumn> columns_;
    std::vector<int> fieldOf_;
    std::vector<int> order_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool readOnly_ = true;
    bool rowNumbers_ = false;
};

} // namespace shop::console
