// The till's SMS window ("发短信"): one message to a number typed by hand, through the shop's SMS
// service. The history shows what was sent in this window.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace shop::till {

class TmsgForm : public QDialog {
    Q_OBJECT
public:
    // `send` sends one SMS and gives its status text (the main window's sendMsg); `smsOn`: the
    // shop's SMS service is running.
    using Send = std::function<QString(const QString& mobile, const QString& message)>;
    TmsgForm(bool smsOn, Send send, QWidget* parent = nullptr);

    QLineEdit* NoEdit = nullptr;
    QPlainTextEdit* sMemo1 = nullptr;
    QPlainTextEdit* neirongMemo = nullptr;
    QLabel* Lbl = nullptr;
    QPushButton* fasongBtn = nullptr;
    QPushButton* closeBtn = nullptr;

    // The memo's text before the cashier first enters it.
    static QString hintText() { return QStringLiteral("输入短信内容"); }

    void fasongBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCount();

    Send send_;
};

} // namespace shop::till
