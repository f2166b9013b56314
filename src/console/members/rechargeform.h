// "会员充值": finds a card, shows its totals and recharge history, and loads stored value
// onto it.
#pragma once

#include "console/members/recharge.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class Dataset;
class DataGrid;

class TrechargeForm : public QDialog {
    Q_OBJECT
public:
    TrechargeForm(db::Connection& connection, QString seller, QWidget* parent = nullptr);
    ~TrechargeForm() override;

    // Fills the card number in and looks it up (the grid's pop-up menu).
    void showCard(const QString& cardId);
    // Looks the typed card up; false (and "未找到此会员卡") when there is none.
    bool lookUp();

    QLineEdit* cardEdit;
    QLabel* infoLbl;
    QGroupBox* rechargeBox;
    QLineEdit* amountEdit;
    QLineEdit* remarkEdit;
    QPushButton* rechargeBtn;
    DataGrid* historyGrid;
    QPushButton* okBtn;

    void rechargeBtnClick();

signals:
    // A recharge was stored (the member grid reads its rows again).
    void recharged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTotals(const std::optional<CardTotals>& card);

    db::Connection& connection_;
    QString seller_;
    std::unique_ptr<Dataset> history_;
    QString lookedUp_; // the text last looked up, so that leaving the box does not ask twice
};

} // namespace shop::console
