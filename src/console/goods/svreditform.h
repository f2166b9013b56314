// The service-item window "服务项目" (TSvrEditForm): adds a service item or changes one. A code
// that already names a service item offers to change that item instead of adding a twin.
#pragma once

#include "console/goods/goodscatalog.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace shop::console {

class CategoryBox;

class TSvrEditForm : public QDialog {
    Q_OBJECT
public:
    // `goodsId` 0 opens the window empty, for a new item.
    TSvrEditForm(GoodsCatalog& catalog, qint64 goodsId, QWidget* parent = nullptr);

    // The item being changed (0: a new one).
    qint64 goodsId() const { return goodsId_; }

    QLineEdit* codeEdit;
    CategoryBox* classBox;
    QLineEdit* rateEdit;
    QLineEdit* nameEdit;
    QLineEdit* priceEdit;
    QLineEdit* price2Edit;
    QLineEdit* remarkEdit;
    QCheckBox* specialChk;
    QPushButton* saveBtn;
    QPushButton* cancelBtn;

    void saveBtnClick();

private:
    bool checkCode();
    void fill(const CatalogueItem& item);

    GoodsCatalog& catalog_;
    qint64 goodsId_;
    QString ownCode_;
};

} // namespace shop::console
