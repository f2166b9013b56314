/*
 * Builds the SMS dialog and hands each send to the caller's callback, which returns a status text.
 * An event filter on the number field and the message memo moves focus on Enter and clears the
 * hint on entry. A send whose status contains "发送成功" adds a time stamp and the message to the
 * history and empties the memo. The label below shows either the character count or the last
 * status.
 */
#include "till/cloud/msgform.h"

#include "platform/clock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace shop::till {

// The send callback is moved in and is the only way this window sends.
TmsgForm::TmsgForm(bool smsOn, Send send, QWidget* parent) : QDialog(parent), send_(std::move(send)) {
    setObjectName(QStringLiteral("TmsgForm"));
    setWindowTitle(QStringLiteral("发短信"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setVerticalSpacing(8);

    layout->addWidget(new QLabel(QStringLiteral("发送到手机："), this), 0, 0);
    NoEdit = new QLineEdit(this);
    NoEdit->setObjectName(QStringLiteral("NoEdit"));
    // Digits only; Backspace and Enter work as ever.
    NoEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), NoEdit));
    NoEdit->setMaxLength(200);
    layout->addWidget(NoEdit, 0, 1);

    sMemo1 = new QPlainTextEdit(this);
    sMemo1->setObjectName(QStringLiteral("sMemo1"));
    // The history is read-only and takes no focus, so Tab skips it.
    sMemo1->setReadOnly(true);
    sMemo1->setFocusPolicy(Qt::NoFocus);
    sMemo1->setMinimumSize(380, 120);
    layout->addWidget(sMemo1, 1, 0, 1, 2);

    // The memo starts with the hint, so the first count reads 已输入6个字符 until it is cleared.
    neirongMemo = new QPlainTextEdit(hintText(), this);
    neirongMemo->setObjectName(QStringLiteral("neirongMemo"));
    // Tab leaves the memo instead of inserting a tab character.
    neirongMemo->setTabChangesFocus(true);
    neirongMemo->setMinimumHeight(90);
    // Filtered for FocusIn, where the hint is cleared.
    neirongMemo->installEventFilter(this);
    layout->addWidget(neirongMemo, 2, 0, 1, 2);

    auto* bottom = new QHBoxLayout;
    Lbl = new QLabel(this);
    Lbl->setObjectName(QStringLiteral("Lbl"));
    bottom->addWidget(Lbl, 1);
    fasongBtn = new QPushButton(QStringLiteral("发送短信"), this);
    fasongBtn->setObjectName(QStringLiteral("fasongBtn"));
    // Without the SMS service the window still opens, but sending is disabled.
    fasongBtn->setEnabled(smsOn);
    // Neither button is auto-default, so Enter in the window presses neither.
    fasongBtn->setAutoDefault(false);
    closeBtn = new QPushButton(QStringLiteral("关闭"), this);
    closeBtn->setObjectName(QStringLiteral("closeBtn"));
    closeBtn->setAutoDefault(false);
    bottom->addWidget(fasongBtn);
    bottom->addWidget(closeBtn);
    layout->addLayout(bottom, 3, 0, 1, 2);

    NoEdit->installEventFilter(this);
    connect(fasongBtn, &QPushButton::clicked, this, &TmsgForm::fasongBtnClick);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(neirongMemo, &QPlainTextEdit::textChanged, this, &TmsgForm::showCount);
    connect(sMemo1, &QPlainTextEdit::textChanged, this, &TmsgForm::showCount);
    // Sets the label once before any text changes.
    showCount();
    NoEdit->setFocus();
}

// The count uses code points, not UTF-16 units: a message of two Chinese characters and one emoji
// has QString length 4 but counts as 3.
void TmsgForm::showCount() {
    // Characters as a person counts them: a character outside the basic plane is one.
    const QString text = neirongMemo->toPlainText();
    Lbl->setText(QStringLiteral("已输入") + QString::number(text.toUcs4().size()) + QStringLiteral("个字符"));
}

bool TmsgForm::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the number field is consumed here, so it only moves on to the message.
    if (watched == NoEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The focus change raises FocusIn on the memo, which the check below turns into
            // clearing the hint.
            neirongMemo->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Entering the message empties it while it still holds the hint, never a typed message.
    if (watched == neirongMemo && event->type() == QEvent::FocusIn && neirongMemo->toPlainText() == hintText())
        neirongMemo->clear();
    // Every other event goes on as usual.
    return QDialog::eventFilter(watched, event);
}

// The memo's text is sent as it stands; whether it is acceptable is left to the callback's status.
void TmsgForm::fasongBtnClick() {
    const QString message = neirongMemo->toPlainText();
    const QString status = send_(NoEdit->text(), message);
    // Success is recognised only by this phrase in the status text.
    if (status.contains(QStringLiteral("发送成功"))) {
        // The time stamp line reads like "-14:05:09-------" before the message.
        sMemo1->appendPlainText(Clock::now().toString(QStringLiteral("-HH:mm:ss-------")));
        sMemo1->appendPlainText(message);
        // Clearing raises textChanged, so the count drops to 0 before the status replaces it.
        neirongMemo->clear();
    }
    Lbl->setText(status);
}

} // namespace shop::till
