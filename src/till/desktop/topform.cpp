/*
 * A frameless, always-on-top 48-pixel window standing for the hidden till. It is shaped by the
 * picture's mask and moved with the left button, through the window manager when possible, else by
 * hand. A left double click emits showTill, and a right click pops up the given menu.
 */
#include "till/desktop/topform.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

namespace shop::till {

TtopForm::TtopForm(QMenu* menu)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), menu_(menu) {
    setObjectName(QStringLiteral("TtopForm"));
    setWindowTitle(QStringLiteral("收银台"));
    setFixedSize(48, 48);
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setGeometry(0, 0, 48, 48);
    picture->setToolTip(QStringLiteral("双击显示收银窗口，快捷键：F9"));
    // Loaded from the program's resources; the mask is only applied when it loaded.
    const QPixmap pixmap(QStringLiteral(":/till/icon.png"));
    picture->setPixmap(pixmap);
    // Only the picture's non-black pixels show.
    if (!pixmap.isNull())
        setMask(pixmap.createMaskFromColor(Qt::black));
    // The label lets the mouse through, so presses and double clicks reach this window.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With the label passing the mouse on, only the window's own tooltip can show.
    setToolTip(picture->toolTip());
}

TtopForm::~TtopForm() = default;

QPoint TtopForm::placeFor(int top, std::optional<int> left, int screenWidth) {
    // Without a saved left the x is screenWidth - 50 (1920 gives 1870); top is used as given.
    return QPoint(left.value_or(screenWidth - 50), top);
}

void TtopForm::mousePressEvent(QMouseEvent* event) {
    // Only the left button drags; the right one reaches contextMenuEvent.
    if (event->button() != Qt::LeftButton)
        return;
    // Where the window manager can move windows itself it does, as with a title bar.
    if (QWindow* window = windowHandle(); window && window->startSystemMove())
        return;
    dragging_ = true;
    // The offset from the frame's corner keeps the icon from jumping under the cursor.
    grab_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TtopForm::mouseMoveEvent(QMouseEvent* event) {
    // Moves only while a hand drag is on and the left button is held.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - grab_);
}

void TtopForm::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

void TtopForm::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a left double click shows the till.
    if (event->button() == Qt::LeftButton)
        emit showTill();
}

void TtopForm::contextMenuEvent(QContextMenuEvent* event) {
    // With no menu a right click does nothing.
    if (menu_)
        menu_->popup(event->globalPos());
}

} // namespace shop::till
