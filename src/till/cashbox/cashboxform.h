// The cash box window "钱箱管理": the day's float, cash taken in, cash paid out and balance, with
// a panel to set the float and one to pay cash out. Only one panel shows at a time.
#pragma once

#include "till/cashbox/cashbox.h"

#include <QDialog>

class QFrame;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace shop::till {

class TcashboxForm : public QDialog {
    Q_OBJECT
public:
    TcashboxForm(db::Connection& connection, QWidget* parent = nullptr);

    // Refreshes the figures and shows the window modally.
    void run();

    QTableWidget* ListView;
    QPushButton* floatBtn;  // beside "初始金额": the float panel
    QPushButton* payOutBtn; // beside "结账金额": the pay-out panel
    QPushButton* okBtn;     // "确定"

    QFrame* floatPanel;
    QLineEdit* yesterdayEdit;
    QLineEdit* todayEdit;
    QPushButton* copyBtn;
    QPushButton* save2Btn;

    QFrame* payOutPanel;
    QLineEdit* oleEdit;
    QLineEdit* newEdit;
    QPushButton* saveBtn;

    // The four rows from the day's figures; false when the database could not be read.
    bool refresh();
    void toggleFloatPanel();
    void togglePayOutPanel();
    void save2BtnClick();
    void saveBtnClick();

    const CashBoxFigures& shown() const { return figures_; }

private:
    void showValue(int row, double value);
    // Runs `work`; a database error is shown and false returned.
    bool guarded(const std::function<void()>& work);

    CashBox cashBox_;
    CashBoxFigures figures_;
};

} // namespace shop::till
