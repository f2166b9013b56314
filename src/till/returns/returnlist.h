// The return window's list: six visible columns over the return rows, a check box per row in
// the first column; the rest of a row's values stay with the row.
#pragma once

#include "till/returns/returnrow.h"

#include <QAbstractTableModel>

#include <vector>

namespace shop::till {

class ReturnListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReturnListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<ReturnRow>& rows() const { return rows_; }
    const ReturnRow& row(int i) const { return rows_.at(size_t(i)); }
    void setRows(std::vector<ReturnRow> rows);
    int append(ReturnRow row);
    void replace(int i, ReturnRow row);
    void remove(int i);
    void toggle(int i);

    static constexpr int kColumns = 6;
    static constexpr int kQuantityColumn = 4;

private:
    std::vector<ReturnRow> rows_;
};

} // namespace shop::till
