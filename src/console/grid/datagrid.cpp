/*
 * Shows a `Dataset` through a `GridModel` in a `QTableView`. It keeps the view's current line and
 * the dataset's current row in step both ways, with `following_` stopping the echo. Model resets
 * and data changes recompute the footer, and layout changes scroll to the current record. Title
 * clicks sort through the model, a hook fills the context menu, and `exportXlsx` writes the shown
 * rows with their footer.
 */
#include "console/grid/datagrid.h"

#include "console/grid/footer.h"
#include "console/grid/footerbar.h"
#include "console/grid/xlsxexport.h"
#include "db/messages.h"
#include "platform/uiseam.h"

#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace shop::console {

DataGrid::DataGrid(Dataset& dataset, QList<GridColumn> columns, QWidget* parent) : QWidget(parent) {
    model_ = new GridModel(dataset, std::move(columns), this);
    view_ = new QTableView(this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setAlternatingRowColors(true);
    view_->setWordWrap(false);
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Rows get a fixed height of the font height plus 8. The row header stays 14 pixels wide until
    // `showRowNumbers` widens it.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setFixedWidth(14);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    // The sort arrow stays hidden until the first click on a sortable title.
    view_->horizontalHeader()->setSortIndicatorShown(false);
    for (int i = 0; i < model_->columns().size(); ++i)
        view_->setColumnWidth(i, model_->columns()[i].width);
    // The footer stays hidden until `setFooter` gets items.
    footer_ = new FooterBar(view_, this);
    footer_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);

    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(view_, &QWidget::customContextMenuRequested, this, &DataGrid::showContextMenu);
    // Signals carry dataset rows, not view lines, since sorting or filtering can reorder the
    // lines.
    connect(view_, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { emit rowActivated(model_->datasetRow(index.row())); });
    // A move made in the view becomes the dataset's current row. It is skipped while
    // `followDatasetCurrent` moves the view itself. A line with no dataset row (-1) is still
    // reported but not written back.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (following_)
            return;
        const int row = model_->datasetRow(current.row());
        if (row >= 0)
            model_->dataset().setCurrent(row);
        emit currentRowChanged(row);
    });
    connect(&dataset, &Dataset::currentChanged, this, &DataGrid::followDatasetCurrent);
    // After a reset, the footer is recomputed and the view reselects whatever the dataset now
    // calls current.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        refreshFooter();
        followDatasetCurrent(model_->dataset().current());
    });
    connect(model_, &QAbstractItemModel::dataChanged, this, &DataGrid::refreshFooter);
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] {
        // The current row stays the same record; the view scrolls to where it went.
        const int shown = model_->viewRow(model_->dataset().current());
        if (shown >= 0)
            view_->scrollTo(model_->index(shown, 0));
    });
}

DataGrid::~DataGrid() = default;

// Moves the view to the dataset's current row when something other than the view changed it.
void DataGrid::followDatasetCurrent(int datasetRow) {
    // The view moved there itself (a click, keys): its selection stays as the user made it.
    if (view_->currentIndex().isValid() && model_->datasetRow(view_->currentIndex().row()) == datasetRow)
        return;
    // A row that is not shown, or -1, clears the view's current line.
    const int shown = datasetRow < 0 ? -1 : model_->viewRow(datasetRow);
    following_ = true;
    if (shown < 0) {
        view_->selectionModel()->clearCurrentIndex();
    } else {
        // Keeps the column the user was in, or column 0 when there is none: an invalid index has
        // column -1, and `std::max` turns that into 0.
        const QModelIndex index = model_->index(shown, std::max(0, view_->currentIndex().column()));
        view_->selectionModel()->setCurrentIndex(index,
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(index);
    }
    following_ = false;
}

void DataGrid::setFooter(QList<FooterItem> items) {
    footerItems_ = std::move(items);
    // An empty list hides the footer and leaves its old texts unrefreshed.
    footer_->setVisible(!footerItems_.isEmpty());
    refreshFooter();
}

QStringList DataGrid::footerTexts() const {
    return footer_->texts();
}

void DataGrid::refreshFooter() {
    if (footerItems_.isEmpty())
        return;
    footer_->setTexts(console::footerTexts(*model_, footerItems_));
}

// When editable, editing starts on a double click, the edit key, or any typed key.
void DataGrid::setReadOnly(bool readOnly) {
    model_->setReadOnly(readOnly);
    view_->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                    : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed);
}

void DataGrid::showRowNumbers() {
    // Wide enough for the text "999999" plus 8 pixels of margin.
    view_->verticalHeader()->setFixedWidth(view_->fontMetrics().horizontalAdvance(QStringLiteral("999999")) + 8);
    view_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    model_->setRowNumbers(true);
}

void DataGrid::setMultiSelect(bool multi) {
    view_->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

std::vector<int> DataGrid::selectedRows() const {
    std::vector<int> shown;
    for (const QModelIndex& index : view_->selectionModel()->selectedRows())
        shown.push_back(index.row());
    std::sort(shown.begin(), shown.end());
    std::vector<int> rows;
    for (const int r : shown)
        rows.push_back(model_->datasetRow(r));
    return rows;
}

void DataGrid::titleClicked(int column) {
    // Clicks on a column that is not sortable, or outside the columns, change nothing.
    if (column < 0 || column >= model_->columns().size() || !model_->columns()[column].sortable)
        return;
    // A second click on the same title turns the order round.
    const Qt::SortOrder order = model_->sortColumn() == column && model_->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    model_->sortBy(column, order);
    view_->horizontalHeader()->setSortIndicatorShown(true);
    view_->horizontalHeader()->setSortIndicator(column, order);
}

void DataGrid::showContextMenu(const QPoint& position) {
    if (!menuHook_)
        return;
    const QModelIndex index = view_->indexAt(position);
    // A right click below the last line acts on the dataset's current row, which may be -1.
    const int row = index.isValid() ? model_->datasetRow(index.row()) : model_->dataset().current();
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed; a menu the hook left empty is deleted at once instead.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menuHook_(*menu, row);
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    emit contextMenuReady(menu);
    menu->popup(view_->viewport()->mapToGlobal(position));
}

QString DataGrid::exportTo(const QString& path) const {
    return exportXlsx(*model_, footerItems_, path);
}

void DataGrid::exportWithDialog(const QString& suggestedName) {
    // An empty path means the dialog was cancelled.
    QString path = ui::seam().saveFileName(this, QStringLiteral("导出到Excel"),
                                           QDir::home().filePath(suggestedName + QStringLiteral(".xlsx")),
                                           QStringLiteral("Excel 文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // Adds ".xlsx" only when the name lacks it in any letter case, so "a.XLSX" is kept as it is.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    const QString error = exportTo(path);
    if (error.isEmpty())
        ShowNotice(QStringLiteral("导出成功。"), this);
    else
        ShowError(error, this);
}

} // namespace shop::console
