// The goods query window ("商品查询"): the cashier finds an item by barcode, article number or
// name and hands it to the main window's barcode field, which rings it up.
#pragma once

#include "till/dialogs/goodsquery.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace shop::till {

class TmainForm;

// The rows found, as the grid shows them: the first page at once, the others as the grid is
// scrolled down to them.
class GoodsQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Barcode, GoodsNo, Name, Guige, ClassName, Amount, Sold, Price2, Price, Ifdis, Ifaddup, InDate };
    static constexpr int kColumns = 12;
    // Rows read at once (more than a screen holds), and each time the grid wants more.
    static constexpr int kFirstPage = 50;
    static constexpr int kPage = 100;

    explicit GoodsQueryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Shows the rows of `search`, reading its first page now. Throws db::DbError, and then shows
    // what it showed before.
    void setSearch(std::unique_ptr<GoodsSearch> search);
    const GoodsSearch* search() const { return search_.get(); }
    bool allRead() const { return !search_ || search_->atEnd(); }
    // The cell's value as text, as it goes into the barcode field.
    QString cellText(const QModelIndex& index) const;

signals:
    // The last page has been read: `rows` is every row the search finds.
    void allRowsRead(int rows);
    // A later page could not be read; no more are tried.
    void readFailed(const QString& message);

private:
    std::vector<QueriedGoods> rows_;
    std::unique_ptr<GoodsSearch> search_;
};

class TgoodsqueryForm : public QDialog {
    Q_OBJECT
public:
    explicit TgoodsqueryForm(TmainForm& main);

    QLineEdit* queryEdit;
    QPushButton* queryBtn;
    QCheckBox* mohuChk; // "模糊查询"
    QLabel* tipLbl;
    QTableView* goodsqeyGrid;

    // "查询", or Enter in the query field.
    void queryBtnClick();
    // Enter or a double click in the grid: the current cell goes to the barcode field.
    void goodsqeyGridTake();

    const GoodsQueryModel& model() const { return *model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // tipLbl: "N项结果符合查询要求".
    void showFound(qint64 rows);

    TmainForm& main_;
    GoodsQueryModel* model_;
    GoodsCounter* counter_;
};

} // namespace shop::till
