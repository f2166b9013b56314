// The member card window "会员卡": finds a member by card number, name or telephone, shows the
// member's data, redeems points, prints the data, and hands the member to the sale ("确认") or
// lets the card pay for it ("卡支付F8"). The main window applies what the cashier chose.
#pragma once

#include "till/member/memberlookup.h"
#include "till/membercard/cardinfo.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace shop::till {

class PickerGrid;
class TmainForm;

class TcardinputForm : public QDialog {
    Q_OBJECT
public:
    enum class Choice { None, Confirm, PayByCard };

    explicit TcardinputForm(TmainForm& main);
    ~TcardinputForm() override;

    QLineEdit* cardEdit;
    QTableWidget* infoList;
    PickerGrid* chooseGrid;
    QPushButton* okBtn;       // "确认"
    QPushButton* payBtn;      // "卡支付F8"
    QPushButton* exchangeBtn; // "积分兑换F7"
    QPushButton* printBtn;    // "打印F2"

    // The member found: card number as stored, points, discount; `query` once one is shown.
    QString cardNo;
    double addup = 0;
    int exchange = 0;
    int disrate = 100;
    bool query = false;

    // Looks the typed text up and fills the window (Enter in the card field, leaving it).
    void queryMember();
    void okBtnClick();
    void payBtnClick();
    void exchangeBtnClick();
    void printBtnClick();

    // What the cashier chose and the member it is for.
    Choice choice() const { return choice_; }
    const MemberRow& member() const { return member_; }

private:
    void clearInfo();
    void showMember(const MemberRow& member);
    void pickMember(const QString& cardId);
    void addMember(const QString& cardId);
    bool windowKey(QKeyEvent* event);

    TmainForm& main_;
    MemberLookup lookup_;
    MemberRow member_;
    Choice choice_ = Choice::None;
    // The text last looked up: leaving the field with it again looks nothing up.
    QString lastLooked_;
};

} // namespace shop::till
