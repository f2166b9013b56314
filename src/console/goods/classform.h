// The category window "类别设置" (TclassFrm): adds a category ("增加类别", stays open for the
// next one) or changes one ("编辑类别", closes once saved). Items keep the category name they
// carry.
#pragma once

#include "console/goods/goodscatalog.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace shop::console {

class TclassFrm : public QDialog {
    Q_OBJECT
public:
    // `existing` with class_id 0 adds; `saved` runs after each successful save (the tree is
    // rebuilt).
    TclassFrm(GoodsCatalog& catalog, const GoodsCatalog::Category& existing, std::function<void()> saved,
              QWidget* parent = nullptr);

    QLineEdit* nameEdit;
    QLineEdit* rateEdit;
    QComboBox* typeBox;
    QPushButton* saveBtn;
    QPushButton* cancelBtn;

    void saveBtnClick();

private:
    GoodsCatalog& catalog_;
    qint64 classId_;
    std::function<void()> saved_;
};

} // namespace shop::console
