// Where the main window opens: the size and place kept in the settings file, brought onto a
// screen that exists and wholly within what that screen leaves free (panels and docks aside).
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace shop::till {

struct SavedPlacement {
    int width = 990;
    int height = 700;
    std::optional<int> left; // nothing: centred on the screen
    std::optional<int> top;
};

// The window's geometry without its frame. `screens` are the available areas of the screens,
// `primary` the index of the primary one among them. The window goes to the screen that holds
// most of the saved window; when none holds any of it, or no place was saved, it is centred on
// the primary screen. Its size is at least `minimum` and at most what the screen's area leaves
// for it inside `frame`; the window and its frame lie wholly within that area.
QRect placeWindow(const SavedPlacement& saved, const std::vector<QRect>& screens, int primary, QSize minimum,
                  QMargins frame = {});

} // namespace shop::till
