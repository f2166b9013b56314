/*
 * Builds the frameless upgrade notice: a raised box holding one centred label at 1.3 times the
 * usual font size, sized to fit. showOnce centres it on the primary screen and forces it to paint
 * before the caller's blocking work starts.
 */
#include "console/shell/dbupdateform.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace shop::console {

TdbupdateForm::TdbupdateForm(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("dbupdateForm"));
    setWindowTitle(QStringLiteral("升级"));
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Box);
    panel->setFrameShadow(QFrame::Raised);
    label = new QLabel(QStringLiteral("数据库升级中..."), panel);
    label->setAlignment(Qt::AlignCenter);
    QFont big = label->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    label->setFont(big);
    auto* inner = new QVBoxLayout(panel);
    inner->setContentsMargins(40, 24, 40, 24);
    inner->addWidget(label);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    adjustSize();
}

void TdbupdateForm::showOnce() {
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint();
    // User input is excluded, so clicks or keys made while the notice stands are not handled in
    // the middle of the upgrade.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace shop::console
