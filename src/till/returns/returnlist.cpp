/*
 * Keeps the return rows in one vector and serves them to a table view as six text columns, with a
 * check box in the first column only and the quantity and amount columns aligned right. Rows are
 * added, replaced, removed or swapped wholesale only through setRows, append, replace and remove,
 * and each of these is wrapped in the model's reset, insert, remove or change signals so an
 * attached view stays in step. A row's checked flag changes through setData, which toggle also
 * uses, so a click on the box and a call from code send the same change.
 */
#include "till/returns/returnlist.h"

namespace shop::till {

ReturnListModel::ReturnListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReturnListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ReturnListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant ReturnListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const ReturnRow& r = rows_[size_t(index.row())];
    switch (role) {
    // The six strings are taken in column order: column 0 gives the barcode and column 4 the
    // quantity. The row's other fields are never shown.
    case Qt::DisplayRole: {
        const QString* texts[] = {&r.barcode, &r.name, &r.guige, &r.unit, &r.quantity, &r.amount};
        return *texts[index.column()];
    }
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    // Columns from kQuantityColumn (4) on, quantity and amount, are aligned right as numbers; the
    // text columns are aligned left.
    case Qt::TextAlignmentRole:
        return int(index.column() >= kQuantityColumn ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool ReturnListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check box of column 0 can be set. Any value other than Qt::Checked unchecks the
    // row, and the change is reported for that one cell and role.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    rows_[size_t(index.row())].checked = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ReturnListModel::flags(const QModelIndex& index) const {
    // Every cell is enabled and selectable but none is editable through the view; column 0 only
    // adds the check box.
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ReturnListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    if (role == Qt::DisplayRole) {
        const char16_t* titles[] = {u"条码", u"名称", u"规格", u"单位", u"数量", u"金额"};
        return QString::fromUtf16(titles[section]);
    }
    if (role == Qt::TextAlignmentRole && section >= kQuantityColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

void ReturnListModel::setRows(std::vector<ReturnRow> rows) {
    // A reset rather than row signals, because the whole list is replaced at once, as when a
    // receipt is loaded.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ReturnListModel::append(ReturnRow row) {
    // The new row's index equals the old size, so the caller can select the row it just added.
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
    return at;
}

void ReturnListModel::replace(int i, ReturnRow row) {
    // at() throws on a bad index before any signal is sent; the whole row is reported because any
    // column may differ.
    rows_.at(size_t(i)) = std::move(row);
    emit dataChanged(index(i, 0), index(i, kColumns - 1));
}

void ReturnListModel::remove(int i) {
    beginRemoveRows({}, i, i);
    rows_.erase(rows_.begin() + i);
    endRemoveRows();
}

void ReturnListModel::toggle(int i) {
    // Flips the box through setData, so the same dataChanged is sent as for a click.
    setData(index(i, 0), rows_.at(size_t(i)).checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace shop::till
