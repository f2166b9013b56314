// The console's login "管理系统后台登录": users with back-office rights pick their name and type
// their password; three wrong passwords, "取消" or the close box end the program.
#pragma once

#include "console/shell/session.h"
#include "db/connection.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class TloginForm : public QDialog {
    Q_OBJECT
public:
    TloginForm(db::Connection& connection, ConsoleSession& session, QWidget* parent = nullptr);

    // Shows the window through the seam for modal windows; true when a user logged in.
    bool run();

    unsigned PassTime = 0;

    QComboBox* UserCbx;
    QLineEdit* Edit1;
    QLabel* Label3;
    QPushButton* loginBtn;
    QPushButton* closeBtn;

    void loginBtnClick();
    void closeBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showInitialPassword();

    db::Connection& connection_;
    ConsoleSession& session_;
};

} // namespace shop::console
