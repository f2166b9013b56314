// The choice of the other means of payment ("支付方式选择"), opened on entering the other-payment
// field: bank card, and WeChat Pay when the shop has it switched on. Arrow keys choose, Enter
// moves to "确定", Escape or "取消" withdraw the other payment.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace shop::till {

class TFrmPayMode : public QDialog {
    Q_OBJECT
public:
    TFrmPayMode(bool weChat, QWidget* parent = nullptr);

    // The means as the main window's label names it: "银联支付" or "微信支付"; empty before "确定".
    QString chosenLabel() const { return chosen_; }

    QListWidget* ListView1 = nullptr;
    QPushButton* okBtn = nullptr;
    QPushButton* cancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void okBtnClick();

    QString chosen_;
};

} // namespace shop::till
