// The console's data grid: a table view over a dataset with declared columns, a one-line footer
// that follows the columns, sorting by a click on a title, whole-row (and optionally multi-row)
// selection, a hook for the context menu and export of what is shown to .xlsx. Every page of
// the console shows its tables in one of these.
#pragma once

#include "console/grid/dataset.h"
#include "console/grid/gridcolumn.h"
#include "console/grid/gridmodel.h"

#include <QWidget>

#include <functional>
#include <vector>

class QMenu;
class QTableView;

namespace shop::console {

class FooterBar;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    DataGrid(Dataset& dataset, QList<GridColumn> columns, QWidget* parent = nullptr);
    ~DataGrid() override;

    Dataset& dataset() const { return model_->dataset(); }
    GridModel& model() const { return *model_; }
    QTableView* view() const { return view_; }

    void setFooter(QList<FooterItem> items);
    const QList<FooterItem>& footerItems() const { return footerItems_; }
    // The footer's texts as shown, one per column.
    QStringList footerTexts() const;
    // Works the footer out again (after the rows or their values changed outside the grid).
    void refreshFooter();

    void setReadOnly(bool readOnly);
    void setMultiSelect(bool multi);
    // A row header wide enough for line numbers up to 999999 (a catalogue of 200,000 items),
    // showing them.
    void showRowNumbers();
    // Dataset rows of the selected lines, in the order shown.
    std::vector<int> selectedRows() const;

    // Called with the menu before it opens on a right click; the page adds its entries. A menu
    // left empty does not open.
    using MenuHook = std::function<void(QMenu& menu, int datasetRow)>;
    void setContextMenuHook(MenuHook hook) { menuHook_ = std::move(hook); }

    // Writes what is shown to `path`; returns an error text, empty on success.
    QString exportTo(const QString& path) const;
    // Asks for the file (through the seam) and exports; problems are shown.
    void exportWithDialog(const QString& suggestedName);

signals:
    void currentRowChanged(int datasetRow);
    void rowActivated(int datasetRow);
    // The menu the hook filled, just before it opens (tests look at it).
    void contextMenuReady(QMenu* menu);

private:
    void titleClicked(int column);
    void showContextMenu(const QPoint& position);
    void followDatasetCurrent(int datasetRow);

    GridModel* model_;
    QTableView* view_;
    FooterBar* footer_;
    QList<FooterItem> footerItems_;
    MenuHook menuHook_;
    bool following_ = false;
};

} // namespace shop::console
