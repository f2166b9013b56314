// The about window "关于软件": what the system is for, its version and the shop's id.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop::console {

class TaboutForm : public QDialog {
    Q_OBJECT
public:
    TaboutForm(const QString& versionstr, const QString& shopId, QWidget* parent = nullptr);

    QLabel* titleLbl;
    QLabel* descriptionLbl;
    QLabel* versionLbl;
    QLineEdit* shopIdEdit;
    QPushButton* okBtn;
};

} // namespace shop::console
