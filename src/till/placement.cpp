#include "till/placement.h"

#include <algorithm>

namespace shop::till {

namespace {

// Saved values may be anything a file can hold: the arithmetic is done in 64 bits, where sums
// and differences of two ints cannot overflow.
qint64 overlap(qint64 left, qint64 top, qint64 width, qint64 height, const QRect& area) {
    const qint64 x1 = std::max<qint64>(left, area.x());
    const qint64 y1 = std::max<qint64>(top, area.y());
    const qint64 x2 = std::min<qint64>(left + width, qint64(area.x()) + area.width());
    const qint64 y2 = std::min<qint64>(top + height, qint64(area.y()) + area.height());
    return x2 > x1 && y2 > y1 ? (x2 - x1) * (y2 - y1) : 0;
}

// `length` within [lowest, highest], and never below 1.
qint64 bounded(qint64 length, qint64 lowest, qint64 highest) {
    return std::max<qint64>(1, std::min(std::max(length, lowest), highest));
}

} // namespace

QRect placeWindow(const SavedPlacement& saved, const std::vector<QRect>& screens, int primary, QSize minimum,
                  QMargins frame) {
    // Without any screen known (no display yet), a common desktop stands in.
    if (screens.empty())
        return placeWindow(saved, {QRect(0, 0, 1280, 800)}, 0, minimum, frame);
    const size_t first = primary >= 0 && size_t(primary) < screens.size() ? size_t(primary) : 0;

    // The screen that holds most of the window as it was saved.
    size_t chosen = first;
    bool held = false;
    if (saved.left && saved.top) {
        qint64 most = 0;
        for (size_t i = 0; i < screens.size(); ++i) {
            const qint64 shared =
                overlap(*saved.left, *saved.top, std::max(saved.width, 1), std::max(saved.height, 1), screens[i]);
            if (shared > most) {
                most = shared;
                chosen = i;
                held = true;
            }
        }
    }
    const QRect& area = screens[chosen];

    // Inside the area, the frame around the window takes its share.
    const qint64 innerLeft = qint64(area.x()) + frame.left();
    const qint64 innerTop = qint64(area.y()) + frame.top();
    const qint64 innerWidth = qint64(area.width()) - frame.left() - frame.right();
    const qint64 innerHeight = qint64(area.height()) - frame.top() - frame.bottom();
    const qint64 width = bounded(saved.width, minimum.width(), innerWidth);
    const qint64 height = bounded(saved.height, minimum.height(), innerHeight);

    qint64 left = 0;
    qint64 top = 0;
    if (held) {
        left = *saved.left;
        top = *saved.top;
    } else {
        // Centred: (screen size - window size) / 2, rounded toward zero.
        left = area.x() + (area.width() - width) / 2;
        top = area.y() + (area.height() - height) / 2;
    }
    left = std::max(innerLeft, std::min(left, innerLeft + innerWidth - width));
    top = std::max(innerTop, std::min(top, innerTop + innerHeight - height));
    return QRect(int(left), int(top), int(width), int(height));
}

} // namespace shop::till
