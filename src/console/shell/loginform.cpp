/*
 * Builds the back-office login dialog and checks the typed password. The user list comes from
 * backOfficeUsers on the shared connection. loginBtnClick compares the typed text with
 * storedPassword; on a match it writes LoggedIn, LoginUser and FullRights into the shared session
 * and accepts, which is how run() learns the result. PassTime counts wrong tries and is reset
 * whenever the dialog is shown.
 */
#include "console/shell/loginform.h"

#include "console/shell/accounts.h"
#include "db/messages.h"
#include "db/shopsetup.h"
#include "platform/uiseam.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace shop::console {

TloginForm::TloginForm(db::Connection& connection, ConsoleSession& session, QWidget* parent)
    : QDialog(parent), connection_(connection), session_(session) {
    setObjectName(QStringLiteral("TloginForm"));
    setWindowTitle(QStringLiteral("管理系统后台登录"));

    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));

    UserCbx = new QComboBox(this);
    UserCbx->setEditable(false); // picked from the list only
    UserCbx->addItems(backOfficeUsers(connection_));
    // With no back-office users the list stays empty at index -1, and loginBtnClick then does
    // nothing.
    if (UserCbx->count() > 0)
        UserCbx->setCurrentIndex(0);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    Label3 = new QLabel(this);
    Label3->setMinimumHeight(fontMetrics().height() + 4);

    loginBtn = new QPushButton(QStringLiteral("登录"), this);
    closeBtn = new QPushButton(QStringLiteral("取消"), this);
    // Enter in the password box logs in (below); no button takes Enter for itself.
    loginBtn->setAutoDefault(false);
    closeBtn->setAutoDefault(false);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("管理员："), this), 0, 0);
    fields->addWidget(UserCbx, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    fields->addWidget(Edit1, 1, 1);
    fields->addWidget(Label3, 2, 0, 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setColumnMinimumWidth(1, 180);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(loginBtn);
    buttons->addWidget(closeBtn);

    auto* right = new QVBoxLayout;
    right->addLayout(fields);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(right, 1);

    connect(loginBtn, &QPushButton::clicked, this, &TloginForm::loginBtnClick);
    connect(closeBtn, &QPushButton::clicked, this, &TloginForm::closeBtnClick);
    connect(Edit1, &QLineEdit::returnPressed, this, &TloginForm::loginBtnClick);

    showInitialPassword();
    setFixedSize(sizeHint());
    Edit1->setFocus();
}

bool TloginForm::run() {
    // Reset here and again in showEvent, so a dialog shown a second time starts at zero tries with
    // the plain hint.
    PassTime = 0;
    showInitialPassword();
    Edit1->setFocus();
    ui::execModal(*this);
    return session_.LoggedIn;
}

void TloginForm::showEvent(QShowEvent* event) {
    PassTime = 0;
    showInitialPassword();
    QDialog::showEvent(event);
}

void TloginForm::showInitialPassword() {
    // Clears the red colour that a wrong try set.
    Label3->setStyleSheet(QString());
    Label3->setText(QStringLiteral("系统初始密码为") + QString::fromUtf16(db::kInitialAdminPassword));
}

void TloginForm::loginBtnClick() {
    if (UserCbx->currentIndex() < 0)
        return;
    // Counted before the check; a database error below takes the count back.
    ++PassTime;
    const QString name = UserCbx->currentText();
    try {
        if (!passwordMatches(Edit1->text(), storedPassword(connection_, name))) {
            Label3->setStyleSheet(QStringLiteral("color: red;"));
            Label3->setText(QStringLiteral("密码错误第%1次，请重新输入").arg(PassTime));
            // The first and second wrong tries clear the box for another go. The third rejects the
            // dialog, so run() returns false.
            if (PassTime < 3) {
                Edit1->clear();
                Edit1->setFocus();
            } else {
                reject();
            }
            return;
        }
        const int level = rightsLevel(connection_, name);
        session_.LoggedIn = true;
        session_.LoginUser = name;
        // Only the level equal to kFullRights gives full rights. Any other level logs in limited,
        // and the main window's CheckFullRights then refuses the guarded entries.
        session_.FullRights = level == kFullRights;
    } catch (const db::DbError& e) {
        // The file could not be read just now (the till writing for too long, a damaged file):
        // said in words; the attempt does not count.
        --PassTime;
        ShowError(e.message(), this);
        return;
    }
    accept();
}

void TloginForm::closeBtnClick() {
    reject();
}

} // namespace shop::console
