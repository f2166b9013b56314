// "会员录入": new member cards, one at a time ("录入会员卡") or as a numbered batch of blank
// cards ("批量录入").
#pragma once

#include "console/members/memberrecords.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace shop::console {

class BirthdayBox;
class LevelBox;

class TmemberaddForm : public QDialog {
    Q_OBJECT
public:
    TmemberaddForm(db::Connection& connection, QWidget* parent = nullptr);

    QTabWidget* tabs;
    // 录入会员卡
    QLineEdit* mNoEdit;
    QLineEdit* nameEdit;
    QLineEdit* telEdit;
    BirthdayBox* monthBox;
    BirthdayBox* dayBox;
    QCheckBox* lunarBox;
    QLineEdit* addrEdit;
    QLineEdit* emailEdit;
    QLineEdit* remarkEdit;
    LevelBox* mtypeBox;
    QLineEdit* discountEdit;
    QDateEdit* enddateEdit;
    QCheckBox* statusBox;
    QCheckBox* countedBox;
    QLabel* countLbl;
    QLineEdit* countEdit;
    QPushButton* saveBtn;
    // 批量录入
    QLineEdit* prefixEdit;
    QLineEdit* startEdit;
    QLineEdit* endEdit;
    QComboBox* lengthBox;
    QLabel* exampleLbl;
    QDateEdit* batchEnddateEdit;
    LevelBox* batchMtypeBox;
    QLineEdit* batchDiscountEdit;
    QLineEdit* batchRemarkEdit;
    QCheckBox* batchStatusBox;
    QCheckBox* batchCountedBox;
    QLabel* batchCountLbl;
    QLineEdit* batchCountEdit;
    QPushButton* batchBtn;

    void saveBtnClick();
    void batchBtnClick();

signals:
    // Cards were stored (the member grid shows them).
    void cardsAdded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* singleTab();
    QWidget* batchTab();
    void showExample();
    // The discount typed, or none (and the notice) when it is above 100.
    std::optional<int> discountOf(QLineEdit* edit);

    db::Connection& connection_;
};

} // namespace shop::console
