// "修改密码": the old password, the new one twice. The checks run in a fixed order, the first
// failure named in a message box with its field selected.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shop::console {

class TpsweditForm : public QDialog {
    Q_OBJECT
public:
    // `storedPassword`: the account's password as stored, which "原密码:" must match.
    explicit TpsweditForm(QString storedPassword, QWidget* parent = nullptr);

    // The new password once "确认修改" passed its checks; empty otherwise.
    const QString& newPassword() const { return newPassword_; }

    QLineEdit* oldEdit = nullptr;
    QLineEdit* newEdit = nullptr;
    QLineEdit* confirmEdit = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* quitBtn = nullptr;

private:
    void confirm();
    void refuse(QLineEdit* field, const QString& text);

    QString stored_;
    QString newPassword_;
};

} // namespace shop::console
