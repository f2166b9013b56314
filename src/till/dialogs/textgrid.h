// A read-only grid of text rows for the till's side windows: numbered rows, columns at least as
// wide as designed, check-box columns, a background per row, and a text shown over the grid while
// it has no rows. The selected row is drawn in the button-face colour with black text.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <QTableView>

#include <vector>

class QLabel;

namespace shop::till {

struct GridColumn {
    QString title;
    int width = 80;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool check = false; // a check box, ticked when the text is "-1"
};

struct GridRow {
    QStringList texts;
    QColor background; // invalid: the grid's own
};

class TextGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TextGridModel(std::vector<GridColumn> columns, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(std::vector<GridRow> rows);
    const std::vector<GridRow>& rows() const { return rows_; }
    const std::vector<GridColumn>& columns() const { return columns_; }
    // The text of a cell ("-1"/"0" for a check column), empty outside the grid.
    QString text(int row, int column) const;

private:
    std::vector<GridColumn> columns_;
    std::vector<GridRow> rows_;
};

class TextGrid : public QTableView {
    Q_OBJECT
public:
    TextGrid(const QString& objectName, std::vector<GridColumn> columns, QWidget* parent);

    // The rows shown; a column whose texts do not fit its width widens to them.
    void setRows(std::vector<GridRow> rows);
    const TextGridModel& gridModel() const { return *model_; }
    // Shown over the grid while it has no rows ("无数据"); empty: nothing shown.
    void setEmptyText(const QString& text);
    // The text over the grid when it is visible, else empty.
    QString shownEmptyText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitColumns();
    void updateEmptyLabel();

    TextGridModel* model_;
    QLabel* emptyLabel_;
};

} // namespace shop::till
