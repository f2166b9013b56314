/*
 * Builds three masked password fields and two buttons, then checks the entries when "确认修改" is
 * pressed. Enter moves focus from field to field and finally onto the confirm button. The checks
 * in confirm stop at the first failure, and refuse reports it and selects that field. Only a full
 * pass stores the new password and accepts the dialog, so newPassword stays empty after "退出" or a
 * refusal.
 */
#include "console/sms/pswedit.h"

#include "platform/uiseam.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

TpsweditForm::TpsweditForm(QString storedPassword, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), stored_(std::move(storedPassword)) {
    setWindowTitle(QStringLiteral("修改密码"));
    auto* form = new QFormLayout;
    const auto field = [&](const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(30);
        form->addRow(label, edit);
        return edit;
    };
    oldEdit = field(QStringLiteral("原密码:"));
    newEdit = field(QStringLiteral("新密码:"));
    confirmEdit = field(QStringLiteral("确认密码:"));
    okBtn = new QPushButton(QStringLiteral("确认修改"), this);
    quitBtn = new QPushButton(QStringLiteral("退出"), this);
    // With neither button auto-default, Enter in a field only runs the focus chain below instead
    // of clicking a button.
    okBtn->setAutoDefault(false);
    quitBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn);
    buttons->addWidget(quitBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Enter moves on to the next field; in the last it stays (the button confirms).
    connect(oldEdit, &QLineEdit::returnPressed, newEdit, [this] { newEdit->setFocus(); });
    connect(newEdit, &QLineEdit::returnPressed, confirmEdit, [this] { confirmEdit->setFocus(); });
    connect(confirmEdit, &QLineEdit::returnPressed, okBtn, [this] { okBtn->setFocus(); });
    connect(okBtn, &QPushButton::clicked, this, &TpsweditForm::confirm);
    connect(quitBtn, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(300);
}

void TpsweditForm::refuse(QLineEdit* field, const QString& text) {
    ui::seam().message(this, ui::MessageKind::Notice, QStringLiteral("提示"), text);
    field->setFocus();
    field->selectAll();
}

void TpsweditForm::confirm() {
    // Order matters: a mismatch between new and confirm is reported first, even when the old
    // password is also wrong. An empty new password is refused only when both match and the old
    // one is right.
    if (newEdit->text() != confirmEdit->text())
        return refuse(confirmEdit, QStringLiteral("两次输入的密码不相同，请重新输入"));
    if (oldEdit->text() != stored_)
        return refuse(oldEdit, QStringLiteral("原密码不正确，请重新输入"));
    if (newEdit->text().isEmpty())
        return refuse(newEdit, QStringLiteral("新密码不能为空，请重新输入"));
    newPassword_ = newEdit->text();
    accept();
}

} // namespace shop::console
