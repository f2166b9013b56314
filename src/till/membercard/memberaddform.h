// The new-member window "会员录入": a card number that no member has yet, the member's data and
// card type; "录入保存" adds the member.
#pragma once

#include "till/membercard/newmember.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace shop::till {

class TmainForm;

class TmemberaddForm : public QDialog {
    Q_OBJECT
public:
    TmemberaddForm(TmainForm& main, const QString& cardId, QWidget* parent);

    QLineEdit* mNoEdit;
    QLineEdit* nameEdit;
    QLineEdit* telEdit;
    QComboBox* monthCbx;
    QComboBox* dayCbx;
    QCheckBox* lunarChk; // "农历"
    QLineEdit* addrEdit;
    QLineEdit* emailEdit;
    QLineEdit* remarkEdit;
    QLineEdit* mdiccountEdit;
    QDateEdit* enddateEdit;
    QCheckBox* statusChk; // "是"
    QComboBox* mtypeCbx;
    QPushButton* saveBtn; // "录入保存"

    // Leaving the card number: an existing card is refused at once.
    void mNoEditExit();
    // Choosing a card type: its default discount.
    void mtypeCbxChange();
    // "录入保存".
    void saveBtnClick();

    // The card number saved, as stored.
    const QString& savedCard() const { return saved_; }
    // The member as typed.
    NewMember typed() const;

private:
    bool refuseExistingCard();

    TmainForm& main_;
    QString saved_;
};

} // namespace shop::till
