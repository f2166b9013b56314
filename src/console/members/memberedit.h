// "会员编辑": one member's card with every value the owner may change, saved in one statement.
#pragma once

#include "console/members/memberrecords.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class BirthdayBox;
class LevelBox;

class TmemberEditfrm : public QDialog {
    Q_OBJECT
public:
    TmemberEditfrm(db::Connection& connection, QString cardId, QWidget* parent = nullptr);

    // The window tried to save (the grid is read again then, whether or not it worked).
    bool saved() const { return saved_; }

    QLineEdit* mNoEdit;
    QLineEdit* nameEdit;
    QLineEdit* telEdit;
    QLineEdit* emailEdit;
    QLineEdit* addrEdit;
    BirthdayBox* monthBox;
    BirthdayBox* dayBox;
    QCheckBox* lunarBox;
    LevelBox* mtypeBox;
    QLineEdit* discountEdit;
    QLineEdit* buyTimesEdit;
    QLineEdit* addupEdit;
    QLineEdit* exchangeEdit;
    QLineEdit* remainEdit;
    QLineEdit* rechargeEdit;
    QLineEdit* balanceEdit;
    QDateEdit* fromdateEdit;
    QDateEdit* enddateEdit;
    QLineEdit* remarkEdit;
    QCheckBox* statusBox;
    QCheckBox* cardtypeBox;
    QLabel* countLbl;
    QLineEdit* countEdit;
    QPushButton* saveBtn;
    QPushButton* cancelBtn;

    void saveBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void showRemain();
    MemberValues typed() const;

    db::Connection& connection_;
    QString cardId_;
    std::optional<MemberValues> loaded_;
    bool saved_ = false;
};

// Money as the edit window shows it: two decimals, a minus when below zero, "0" for nothing.
QString editMoneyText(double value);

} // namespace shop::console
