/*
 * Presents a Dataset as a Qt table. Each declared GridColumn is mapped to a dataset field index in
 * fieldOf_. order_ lists the dataset rows shown, top to bottom, and may be re-sorted by sortRows.
 * rebuild() recomputes both mappings whenever the dataset resets, and sortBy() recomputes order_
 * while moving persistent indexes to their rows' new places. data(), flags() and setData() first
 * translate a view row through datasetRow(), then touch the dataset. Writes go through setField
 * and post on the dataset's current row, with check boxes stored as -1 or 0.
 */
#include "console/grid/gridmodel.h"

#include "console/grid/displayformat.h"
#include "console/grid/rowsorter.h"
#include "db/messages.h"

#include <algorithm>

namespace shop::console {

GridModel::GridModel(Dataset& dataset, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset), columns_(std::move(columns)) {
    // A dataset reset can change its fields and its rows, so both mappings are rebuilt inside the
    // reset bracket; the current sort column and order are kept and applied again.
    connect(&dataset_, &Dataset::reset, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    // rowChanged carries a dataset row, which is translated to a view row; a row missing from
    // order_ (viewRow gives -1) emits nothing.
    connect(&dataset_, &Dataset::rowChanged, this, [this](int row) {
        const int shown = viewRow(row);
        if (shown >= 0)
            emit dataChanged(index(shown, 0), index(shown, columnCount() - 1));
    });
    // Built here so the model has its field map and rows before any view asks for them.
    rebuild();
}

void GridModel::rebuild() {
    fieldOf_.clear();
    for (const GridColumn& c : columns_)
        fieldOf_.push_back(dataset_.isOpen() ? dataset_.fieldIndex(c.field) : -1);
    order_ = dataset_.visibleRows();
    // sortColumn_ indexes columns_, so fieldOf_ has an entry for it; sortRows ignores a field of
    // -1 and leaves order_ as visibleRows gave it.
    if (sortColumn_ >= 0)
        sortRows(dataset_, fieldOf_[size_t(sortColumn_)], sortOrder_ == Qt::AscendingOrder, order_);
}

// Matches by field name, ignoring case; the first matching column wins.
int GridModel::columnOf(const QString& field) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int GridModel::viewRow(int datasetRow) const {
    // Linear search over order_, so each call costs up to the number of shown rows; e.g. with
    // order_ {4,1,7}, dataset row 7 maps to view row 2 and row 3 maps to -1.
    const auto it = std::find(order_.begin(), order_.end(), datasetRow);
    return it == order_.end() ? -1 : int(it - order_.begin());
}

void GridModel::sortBy(int column, Qt::SortOrder order) {
    if (column >= columnCount())
        return;
    // The layout bracket lets views keep their selection and current cell: persistent indexes are
    // remembered by dataset row before order_ changes, then moved to that row's new position.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rowsBefore;
    // Recorded before order_ is replaced, since datasetRow reads order_.
    for (const QModelIndex& i : before)
        rowsBefore.push_back(datasetRow(i.row()));
    sortColumn_ = column;
    sortOrder_ = order;
    // Every sort starts again from the dataset's visible rows, so -1 restores their order and the
    // stable sort keeps that order among equal values rather than the previous sort's.
    order_ = dataset_.visibleRows();
    if (column >= 0)
        sortRows(dataset_, fieldOf_[size_t(column)], order == Qt::AscendingOrder, order_);
    if (!before.isEmpty()) {
        // position inverts order_: for order_ {4,1,7} in a dataset of 8 rows, position[4]=0,
        // position[1]=1, position[7]=2, and every other entry stays -1.
        std::vector<int> position(size_t(dataset_.rowCount()), -1);
        for (size_t i = 0; i < order_.size(); ++i)
            position[size_t(order_[i])] = int(i);
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int r = rowsBefore[size_t(i)];
            // An index whose row is no longer shown becomes invalid instead of pointing at some
            // other row; the column is kept.
            after.append(r >= 0 && position[size_t(r)] >= 0 ? index(position[size_t(r)], before[i].column())
                                                            : QModelIndex());
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the root has children.
    return parent.isValid() ? 0 : int(order_.size());
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QString GridModel::displayText(int row, int column) const {
    const GridColumn& c = columns_[column];
    if (c.checkBox)
        return {};
    // valueTexts turns a whole, non-negative number into the text at that position, e.g. 2 with
    // three texts shows the third; 3, -1 or text falls through to the column's format.
    const QVariant value = dataset_.value(datasetRow(row), fieldOf_[size_t(column)]);
    if (!c.valueTexts.isEmpty() && !value.isNull()) {
        bool ok = false;
        const qint64 n = value.toLongLong(&ok);
        if (ok && n >= 0 && n < c.valueTexts.size())
            return c.valueTexts[qsizetype(n)];
    }
    return formatValue(value, c.format);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // Indexes left over from before a reset or sort can lie beyond the current bounds; they get an
    // empty variant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GridColumn& c = columns_[index.column()];
    const int row = datasetRow(index.row());
    const int field = fieldOf_[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return dataset_.value(row, field);
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return {};
        // Yes is stored as -1, so any other number, 1 included, shows unchecked.
        return dataset_.number(row, field) == -1 ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        // Numbers align right unless the column maps them to value texts; empty cells and columns
        // without a field align left.
        const bool number =
            field >= 0 && !dataset_.isNullAt(row, field) && dataset_.isNumber(row, field) && c.valueTexts.isEmpty();
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return columns_[section].title;
    // The narrow row header only marks rows; numbers would not fit in it.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return rowNumbers_ ? QVariant(section + 1) : QVariant(QString());
    // Other roles and orientations fall back to the base class.
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const GridColumn& c = columns_[index.column()];
    // Editable only when the model, the column and the dataset all allow it and the column has a
    // field; check-box columns become checkable instead, so they take CheckStateRole while others
    // take EditRole.
    const bool editable = !readOnly_ && !c.readOnly && dataset_.isEditable() && fieldOf_[size_t(index.column())] >= 0;
    if (editable)
        f |= c.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // flags() is checked again, so no write reaches a cell the view would not let the user edit.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const GridColumn& c = columns_[index.column()];
    QVariant stored = value;
    if (c.checkBox) {
        if (role != Qt::CheckStateRole)
            return false;
        // Yes is -1 in the shop's tables, whatever the check box hands over.
        stored = value.toInt() == Qt::Checked ? -1 : 0;
    } else if (role != Qt::EditRole) {
        return false;
    }
    // setField and post act on the dataset's current row, so the view row is made current first.
    dataset_.setCurrent(datasetRow(index.row()));
    try {
        dataset_.setField(c.field, stored);
        dataset_.post();
    } catch (const db::DbError& e) {
        // The pending change is cancelled and reported; returning false tells the view the value
        // was not taken.
        dataset_.cancel();
        ShowError(e.message());
        return false;
    }
    return true;
}

} // namespace shop::console
