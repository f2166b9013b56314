/*
 * Animates a rubber-band outline between the window's frame and the tray, in either direction.
 * trayRect takes the tray icon's reported geometry or, failing that, guesses a 32-pixel square in
 * the panel found by comparing screen and available area. Nothing is drawn offscreen or when no
 * tray place is found.
 */
#include "till/desktop/trayanimate.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QRubberBand>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

namespace shop::till {

std::optional<QRect> trayRect(const QRect& iconGeometry, const QRect& screen, const QRect& available) {
    // A usable geometry from the tray icon wins over any guess.
    if (iconGeometry.isValid() && !iconGeometry.isEmpty())
        return iconGeometry;
    constexpr int side = 32;
    // Sides are tried in order bottom, top, right, left. On a 1920 by 1080 screen with 1040
    // available rows, the square starts at x 1888 and y 1040 + (1079 − 1039 − 32) / 2 = 1044.
    if (available.bottom() < screen.bottom()) // panel at the bottom
        return QRect(screen.right() - side + 1,
                     available.bottom() + 1 + (screen.bottom() - available.bottom() - side) / 2, side, side);
    if (available.top() > screen.top()) // at the top
        return QRect(screen.right() - side + 1, screen.top() + (available.top() - screen.top() - side) / 2, side, side);
    if (available.right() < screen.right()) // at the right
        return QRect(available.right() + 1 + (screen.right() - available.right() - side) / 2,
                     screen.bottom() - side + 1, side, side);
    if (available.left() > screen.left()) // at the left
        return QRect(screen.left() + (available.left() - screen.left() - side) / 2, screen.bottom() - side + 1, side,
                     side);
    // No panel on any side: no animation.
    return std::nullopt;
}

void TrayAnimate(bool towardsTray, bool /*force*/, QWidget& window, const QSystemTrayIcon* tray) {
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // The offscreen platform has no visible screen, so nothing is animated there.
    if (!screen || QGuiApplication::platformName() == u"offscreen")
        return;
    const std::optional<QRect> trayArea =
        trayRect(tray ? tray->geometry() : QRect(), screen->geometry(), screen->availableGeometry());
    if (!trayArea)
        return;
    const QRect windowArea = window.frameGeometry();
    // No parent makes the outline its own top-level window, and the mouse passes through it.
    auto* outline = new QRubberBand(QRubberBand::Rectangle);
    outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Parented to the outline, so deleting the outline when the animation finishes also deletes
    // the animation.
    auto* animation = new QPropertyAnimation(outline, "geometry", outline);
    animation->setDuration(kTrayAnimateMs);
    // Towards the tray runs from window to tray; the other way runs back.
    animation->setStartValue(towardsTray ? windowArea : *trayArea);
    animation->setEndValue(towardsTray ? *trayArea : windowArea);
    QObject::connect(animation, &QPropertyAnimation::finished, outline, &QObject::deleteLater);
    // Placed before showing, so the outline does not appear at a default spot first.
    outline->setGeometry(animation->startValue().toRect());
    outline->show();
    // Returns at once; the window itself is not moved or hidden here.
    animation->start();
}

} // namespace shop::till
