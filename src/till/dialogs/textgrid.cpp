/*
 * Implements the read-only grid. TextGridModel holds the column designs and the rows and answers
 * Qt's model roles. TextGrid is the view over it: it numbers rows, widens columns to fit their
 * text and lays a label over the viewport while there are no rows. Rows arrive through
 * TextGrid::setRows, which resets the model, refits the columns, selects the first row and
 * refreshes the label, in that order.
 */
#include "till/dialogs/textgrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace shop::till {

TextGridModel::TextGridModel(std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

int TextGridModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the root has rows or columns, so any child index reports none.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TextGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QString TextGridModel::text(int row, int column) const {
    if (row < 0 || row >= int(rows_.size()))
        return {};
    // QStringList::value gives an empty string when a row has fewer texts than there are columns.
    return rows_[size_t(row)].texts.value(column);
}

QVariant TextGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size()) || index.column() >= int(columns_.size()))
        return {};
    const GridColumn& column = columns_[size_t(index.column())];
    const GridRow& row = rows_[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // A check column shows no text, only its box.
        return column.check ? QVariant() : QVariant(row.texts.value(index.column()));
    case Qt::CheckStateRole:
        if (!column.check)
            return {};
        // Only exactly "-1" ticks the box; "0", "1", empty or any other text leaves it unchecked.
        return row.texts.value(index.column()) == u"-1" ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::BackgroundRole:
        // An invalid colour returns no value, so the view paints its own background.
        return row.background.isValid() ? QVariant(row.background) : QVariant();
    default:
        return {};
    }
}

QVariant TextGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < int(columns_.size()) ? QVariant(columns_[size_t(section)].title) : QVariant();
}

void TextGridModel::setRows(std::vector<GridRow> rows) {
    // A full reset rather than row inserts, because the whole list is replaced at once.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

TextGrid::TextGrid(const QString& objectName, std::vector<GridColumn> columns, QWidget* parent)
    : QTableView(parent), model_(new TextGridModel(std::move(columns), this)), emptyLabel_(new QLabel(viewport())) {
    setObjectName(objectName);
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    // Rows have a fixed height: the font's line height plus 8 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    for (int i = 0; i < int(model_->columns().size()); ++i)
        setColumnWidth(i, model_->columns()[size_t(i)].width);
    // The selector is scoped by object name, so the style reaches only this grid and not other
    // tables in the window.
    setStyleSheet(QStringLiteral("QTableView#%1 { selection-background-color: palette(button); "
                                 "selection-color: black; }")
                      .arg(objectName));
    emptyLabel_->setObjectName(objectName + QStringLiteral("Empty"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the label to the view beneath it.
    emptyLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyLabel_->hide();
}

void TextGrid::setRows(std::vector<GridRow> rows) {
    model_->setRows(std::move(rows));
    // Columns are fitted after the model reset, so they measure the new rows.
    fitColumns();
    if (model_->rowCount() > 0)
        selectRow(0);
    updateEmptyLabel();
}

void TextGrid::fitColumns() {
    // The first rows are measured: enough for a day's list, quick on a long one.
    constexpr int kMeasuredRows = 500;
    const int rows = std::min(model_->rowCount(), kMeasuredRows);
    // This leaves room for the focus frame on both sides plus 4 pixels; with a frame margin of 1,
    // that is 2*(1+1)+4 = 8 pixels.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 4;
    const QFontMetrics metrics(font());
    for (int c = 0; c < model_->columnCount(); ++c) {
        const GridColumn& column = model_->columns()[size_t(c)];
        int needed = 0;
        // Check columns are never measured; they keep their designed width.
        if (!column.check)
            for (int r = 0; r < rows; ++r)
                needed = std::max(needed, metrics.horizontalAdvance(model_->text(r, c)));
        // A column only grows. With a designed width of 80, a widest text of 100 and a margin of
        // 8, the column becomes 108; a widest text of 50 keeps it at 80.
        setColumnWidth(c, std::max(column.width, needed + margin));
    }
}

void TextGrid::setEmptyText(const QString& text) {
    emptyLabel_->setText(text);
    updateEmptyLabel();
}

QString TextGrid::shownEmptyText() const {
    // isVisibleTo judges visibility relative to the grid, so the answer does not depend on whether
    // the grid itself is on screen yet.
    return emptyLabel_->isVisibleTo(const_cast<TextGrid*>(this)) ? emptyLabel_->text() : QString();
}

void TextGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    updateEmptyLabel();
}

void TextGrid::updateEmptyLabel() {
    // The geometry is set again on each call because the viewport's size follows the grid's size.
    emptyLabel_->setGeometry(viewport()->rect());
    // The label shows only when there are no rows and its text is not empty, so setting an empty
    // text turns it off.
    emptyLabel_->setVisible(model_->rowCount() == 0 && !emptyLabel_->text().isEmpty());
}

} // namespace shop::till
