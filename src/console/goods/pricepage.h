// The time-window price page "时段价格" (pricesheet): the periods of the items found by barcode,
// article number or name, adding, changing and deleting them, and export to a workbook.
#pragma once

#include "console/grid/dataset.h"
#include "console/shell/viewreader.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class DataGrid;

class pricesheet : public QWidget {
    Q_OBJECT
public:
    explicit pricesheet(db::Connection& connection, QWidget* parent = nullptr);

    QLineEdit* searchEdit;
    QCheckBox* fuzzyChk;
    QPushButton* queryBtn;
    QPushButton* addBtn;
    QPushButton* exportBtn;
    DataGrid* DBGridEh1;
    QLabel* readingLabel; // 正在读取…

    // Starts the search; its rows show once read (pendingWork() is 0 again).
    void queryBtnClick();
    int pendingWork() const { return reader_.pending(); }
    void addPrice();
    void changePrice();
    void deletePrice();
    void exportPrices();

    // Opens an exported workbook with the desktop's program for it (tests replace it).
    std::function<void(const QString& path)> openFile;

private:
    db::Connection& connection_;
    Dataset result_;
    ViewReader reader_;
};

} // namespace shop::console
