/*
 * Puts a frameless, dimmed black window over the main window and keeps it there until a cashier
 * logs in again. The constructor places it through follow() and watches the covered window, whose
 * moves and resizes call follow() again; the destructor removes that watch. Key presses go through
 * opensLogin, and a key that passes runs a fresh TloginForm in unlockByLogin. Only when the
 * session reports LoginPassed is unlocked_ set and the dialog accepted. reject() does nothing, and
 * closeEvent ignores every close until unlocked_, so Escape and window closes leave the sheet up.
 */
#include "till/lock/lockform.h"

#include "till/startup/loginform.h"

#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>

namespace shop::till {

// Having no parent makes the sheet its own top-level window; application modality blocks input to
// every other window while it is shown.
TlockForm::TlockForm(TDM& dm, TillSession& session, const QStringList& users, QWidget& over)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint), dm_(dm), session_(session), users_(users), over_(over) {
    setObjectName(QStringLiteral("TlockForm"));
    setWindowTitle(QStringLiteral("锁屏"));
    setWindowModality(Qt::ApplicationModal);
    // 180 of 255, about 70 percent opaque, so the main window shows dimly through the sheet.
    setWindowOpacity(180.0 / 255.0);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setStyleSheet(QStringLiteral("QDialog#TlockForm { background: black; }"));

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(QPixmap(QStringLiteral(":/till/lock.png")));
    // 256 pixels square, which is why follow() subtracts 128 to centre the picture.
    picture->setFixedSize(256, 256);
    hint = new QLabel(QStringLiteral("按任意键继续..."), this);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont font = hint->font();
    font.setPixelSize(20);
    hint->setFont(font);
    auto* shadow = new QGraphicsDropShadowEffect(hint);
    shadow->setColor(QColor(0, 128, 128));
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(0);
    hint->setGraphicsEffect(shadow);
    hint->adjustSize();

    follow();
    // Kept over the main window when it moves or changes size.
    over_.installEventFilter(this);
}

TlockForm::~TlockForm() {
    over_.removeEventFilter(this);
}

QRect TlockForm::coverFor(const QRect& frame) {
    // A frame at (100, 50) sized 800 by 600 gives a sheet at (100, 84) sized 800 by 566.
    return QRect(frame.left(), frame.top() + 34, frame.width(), frame.height() - 34);
}

void TlockForm::follow() {
    setGeometry(coverFor(over_.frameGeometry()));
    // The picture in the middle, 152 pixels down; the hint below it.
    const int left = width() / 2 - 128;
    picture->move(left, 152);
    hint->move(left + 78, 433);
}

bool TlockForm::eventFilter(QObject* watched, QEvent* event) {
    // Only moves and resizes of the covered window matter, and the base result is still returned,
    // so those events reach that window as before.
    if (watched == &over_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        follow();
    return QDialog::eventFilter(watched, event);
}

bool TlockForm::opensLogin(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_unknown:
        return false;
    case Qt::Key_F4:
        // Alt+F4 gets no login, while F4 alone or with other modifiers does.
        return !(event.modifiers() & Qt::AltModifier);
    default:
        return true;
    }
}

void TlockForm::keyPressEvent(QKeyEvent* event) {
    // Every key is the lock screen's: none reaches the window below.
    event->accept();
    if (opensLogin(*event))
        unlockByLogin();
}

void TlockForm::unlockByLogin() {
    // Guards against a second login while one is open, and against any login once the sheet is
    // unlocked.
    if (loginUp_ || unlocked_)
        return;
    loginUp_ = true;
    // Cleared first, so an earlier login's success cannot unlock the sheet.
    session_.LoginPassed = false;
    // A fresh dialog each time: the attempts start again at nothing.
    {
        // The scope destroys the login dialog before the result is read and the sheet is accepted.
        TloginForm login(dm_, session_, users_, this);
        login.run();
    }
    loginUp_ = false;
    if (session_.LoginPassed) {
        // Set before accept(), so closeEvent no longer refuses and unlocked() reports true from
        // here on.
        unlocked_ = true;
        accept();
    }
}

void TlockForm::reject() {
    // Escape and every other way of cancelling leave the screen locked.
}

void TlockForm::closeEvent(QCloseEvent* event) {
    if (!unlocked_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

} // namespace shop::till
