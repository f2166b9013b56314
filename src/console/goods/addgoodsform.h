// The entry window "商品录入" (TaddGoodsForm): enters new goods one after another, or restocks a
// good whose barcode is already in the catalogue ("是否进行补货操作？"), averaging the cost when
// asked. A failed save keeps everything typed.
#pragma once

#include "console/goods/goodscatalog.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class CategoryBox;

class TaddGoodsForm : public QDialog {
    Q_OBJECT
public:
    // `fullRights`: the user sees and sets costs. `saved` runs after each good entered.
    TaddGoodsForm(GoodsCatalog& catalog, bool fullRights, std::function<void()> saved, QWidget* parent = nullptr);

    QLineEdit* barcodeEdit;
    QLineEdit* nameEdit;
    QLineEdit* goodsNoEdit;
    QLineEdit* guigeEdit;
    CategoryBox* classBox;
    QLineEdit* rateEdit;
    QLineEdit* costEdit;
    QLineEdit* priceEdit;
    QLineEdit* price2Edit;
    QLineEdit* amountEdit;
    QLineEdit* remarkEdit;
    QCheckBox* specialChk;
    QCheckBox* averageChk;
    QLabel* stockLbl;
    QPushButton* addClassBtn;
    QPushButton* saveBtn;
    QPushButton* cancelBtn;

    // The good being restocked (0: a new one).
    qint64 restockId() const { return restockId_; }

    void saveBtnClick();

private:
    // The barcode check; false when the code cannot be entered as it stands.
    bool checkBarcode();
    void startRestock(const CatalogueItem& item);
    void categoryChosen();
    void clearForNext();

    GoodsCatalog& catalog_;
    bool fullRights_;
    std::function<void()> saved_;
    qint64 restockId_ = 0;
    QString restockCode_;
};

} // namespace shop::console
