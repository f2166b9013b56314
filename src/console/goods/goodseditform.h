// The edit window "商品编辑" (TgoodsEditForm) for one good. Stock and sold are saved as the
// owner's change from what the window showed, so the till's sales meanwhile stay counted; the
// cost is kept unless a cost above 0 is typed. A failed save keeps the window and the typing.
#pragma once

#include "console/goods/goodscatalog.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace shop::console {

class CategoryBox;

class TgoodsEditForm : public QDialog {
    Q_OBJECT
public:
    TgoodsEditForm(GoodsCatalog& catalog, qint64 goodsId, bool fullRights, QWidget* parent = nullptr);

    // False when the good is gone (the caller has been told).
    bool loaded() const { return loaded_; }

    QLineEdit* barcodeEdit;
    QLineEdit* nameEdit;
    QLineEdit* goodsNoEdit;
    CategoryBox* classBox;
    QLineEdit* rateEdit;
    QLineEdit* priceEdit;
    QLineEdit* price2Edit;
    QLineEdit* guigeEdit;
    QLineEdit* soldEdit;
    QLineEdit* remarkEdit;
    QLineEdit* amountEdit;
    QLineEdit* costEdit;
    QCheckBox* specialChk;
    QPushButton* okBtn;
    QPushButton* cancelBtn;

    void okBtnClick();

private:
    GoodsCatalog& catalog_;
    qint64 goodsId_;
    bool loaded_ = false;
    double loadedAmount_ = 0;
    double loadedSold_ = 0;
};

} // namespace shop::console
