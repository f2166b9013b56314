// The return window "退货操作": lines to take back, gathered from an earlier receipt or by goods
// code, checked and counted; "退货" moves the checked lines into the sale basket as return lines
// with the returned sale's member and sales person. The window writes nothing to the database.
#pragma once

#include "till/returns/returnlist.h"
#include "till/returns/returnslookup.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace shop::till {

class PickerGrid;
class TmainForm;

class TrefundForm : public QDialog {
    Q_OBJECT
public:
    explicit TrefundForm(TmainForm& main);
    ~TrefundForm() override;

    QTabWidget* pages;
    // "根据小票流水号"
    QLineEdit* liushuhaoEdit;
    QPushButton* queryBtn; // "查询"
    // "根据商品编码"
    QLineEdit* barcodeinputEdit;
    QLineEdit* guigeEdit;
    QLineEdit* unitEdit;
    QLineEdit* goodsNumEdit;
    QLineEdit* goodstotalEdit;
    QLineEdit* gidEdit;      // hidden
    QPushButton* confirmBtn; // "确定"

    QTableView* ListView;
    QLineEdit* Edit1; // the quantity editor laid over a row
    PickerGrid* listGrid;
    QLineEdit* amountEdit;
    QLineEdit* moneyEdit;
    QLineEdit* cardNoEdit;
    QLineEdit* salesNoEdit;
    QPushButton* OKbtn; // "退货"
    QLabel* statusLbl;

    // The returned sale's values: the part not paid in cash or by bank card, its sales person.
    double kafu = 0;
    int sales_id = 0;

    const ReturnListModel& list() const { return *model_; }

    // "查询" and Enter in the serial field.
    void queryBtnClick();
    // Leaving the goods-code field: looks the code up.
    void barcodeinputEditExit();
    // "确定" on the goods-code page: the chosen goods as a checked row.
    void confirmBtnClick();
    // A click on a row: the quantity editor over it.
    void editQuantity(int row);
    // "退货": the checked rows into the basket, then the window closes.
    void tuiHuo();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildReceiptPage();
    void buildGoodsPage();
    void showPage(int page);
    bool listKey(QKeyEvent* event);
    void takeGoods(const ReturnGoods& goods);
    void pickGoods(const QString& goodsId);
    void goodsNumEditExit();
    void applyQuantity();
    void moneyEditExit();
    void recount();
    int selectedRow() const;
    void selectRow(int row);
    void clearGoodsFields();
    // Runs `work`; an error of the database engine is shown and nothing else happens.
    bool guarded(const std::function<void()>& work);

    TmainForm& main_;
    ReturnsLookup lookup_;
    ReturnListModel* model_;
    std::optional<ReturnGoods> chosen_;
    int editedRow_ = -1;
    ReturnTotals totals_;
};

} // namespace shop::till
