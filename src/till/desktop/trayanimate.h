// The short animation between the till's window and its tray icon when the window goes to the
// tray or comes back: an outline that moves from one to the other in at most 250 ms. Nothing on
// the desktop is changed for it.
#pragma once

#include <QRect>

#include <optional>

class QSystemTrayIcon;
class QWidget;

namespace shop::till {

inline constexpr int kTrayAnimateMs = 250;

// Where the tray is: the tray icon's own place when the desktop tells it; else a 32 × 32 square
// at the far end of the panel (the part of the screen its available area leaves out: the right
// end of a panel at the top or bottom, the bottom end of one at the side); else nothing.
std::optional<QRect> trayRect(const QRect& iconGeometry, const QRect& screen, const QRect& available);

// Animates from `window`'s frame to the tray (`towardsTray`) or back. `force` is kept for the
// callers that always want it; nothing is drawn where the tray cannot be found.
void TrayAnimate(bool towardsTray, bool force, QWidget& window, const QSystemTrayIcon* tray);

} // namespace shop::till
