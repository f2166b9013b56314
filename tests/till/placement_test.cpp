// Where the main window opens, for given screens.
#include "till/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace shop::till;

// Each case is placed with the same 945x600 minimum; for 990x700 centred on the 1366x900 laptop
// screen, x = (1366 - 990) / 2 = 188 and y = (900 - 700) / 2 = 100.
TEST(WindowPlacement, OnAScreenThatExistsAndWhollyWithinIt) {
    const QSize minimum(945, 600);
    const QRect laptop(0, 0, 1366, 900);
    const QRect right(1366, 0, 1920, 1050);
    // A screen at negative x lies left of the laptop screen, so negative saved positions must stay
    // valid on it.
    const QRect left(-1920, 0, 1920, 1080);
    // In the cases, saved gives width and height, then x and y, with empty braces for no saved
    // position; primary indexes screens; frame is the left, top, right and bottom border around
    // the placed client rectangle.
    const struct {
        const char* what;
        SavedPlacement saved;
        std::vector<QRect> screens;
        int primary;
        QMargins frame;
        QRect placed;
    } cases[] = {
        {"nothing saved: centred at its size", {990, 700, {}, {}}, {laptop}, 0, {}, {188, 100, 990, 700}},
        {"as saved where it fits", {1000, 720, 25, 15}, {laptop}, 0, {}, {25, 15, 1000, 720}},
        {"saved on a larger screen: centred on this one",
         {990, 700, 3000, 2000},
         {laptop},
         0,
         {},
         {188, 100, 990, 700}},
        {"hanging over the edges: pulled in", {990, 700, 1300, 850}, {laptop}, 0, {}, {376, 200, 990, 700}},
        {"far away and huge", {INT_MAX, 700, 99999999, 0}, {laptop}, 0, {}, {0, 100, 1366, 700}},
        {"the most negative ints", {INT_MIN, INT_MIN, INT_MIN, INT_MIN}, {laptop}, 0, {}, {210, 150, 945, 600}},
        {"the most positive ints", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {laptop}, 0, {}, {0, 0, 1366, 900}},
        {"smaller than made for: the minimum", {500, 300, 10, 10}, {laptop}, 0, {}, {10, 10, 945, 600}},
        {"a screen smaller than the minimum", {990, 700, {}, {}}, {QRect(0, 0, 800, 560)}, 0, {}, {0, 0, 800, 560}},
        {"on the second screen, where it was", {990, 700, 1500, 100}, {laptop, right}, 0, {}, {1500, 100, 990, 700}},
        {"mostly on the second screen: wholly there",
         {990, 700, 1000, 100},
         {laptop, right},
         0,
         {},
         {1366, 100, 990, 700}},
        {"mostly on the first screen: wholly there",
         {990, 700, 300, 100},
         {laptop, right},
         0,
         {},
         {300, 100, 990, 700}},
        {"a screen left of the primary", {990, 700, -1500, 50}, {laptop, left}, 0, {}, {-1500, 50, 990, 700}},
        {"the second screen gone: centred on the primary",
         {990, 700, 2500, 100},
         {laptop},
         0,
         {},
         {188, 100, 990, 700}},
        {"centred on the primary, which is not the first",
         {990, 700, {}, {}},
         {laptop, right},
         1,
         {},
         {1366 + 465, 175, 990, 700}},
        {"the frame stays on the screen", {990, 700, 0, 0}, {laptop}, 0, {4, 30, 4, 4}, {4, 30, 990, 700}},
        {"the frame takes its share of a full-width window",
         {1366, 900, 0, 0},
         {laptop},
         0,
         {4, 30, 4, 4},
         {4, 30, 1358, 866}},
        {"an area below a top panel", {990, 700, 100, 0}, {QRect(0, 32, 1366, 868)}, 0, {}, {100, 32, 990, 700}},
        {"no screen known yet: a common desktop", {990, 700, {}, {}}, {}, 0, {}, {145, 50, 990, 700}},
    };
    // The expected numbers follow by clamping: saved at 1300, 850 is pulled to 1366 - 990 = 376
    // and 900 - 700 = 200; the INT_MIN sizes fall back to the minimum, centred at 210, 150; with
    // frame 4, 30, 4, 4 a full 1366x900 window shrinks to 1358x866; with no screens, 145 and 50
    // are what centring 990x700 on a 1280x800 area gives.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = placeWindow(c.saved, c.screens, c.primary, minimum, c.frame);
        EXPECT_EQ(placed, c.placed);
        // With no screens there is nothing to test containment against, so only the exact
        // rectangle is checked.
        if (!c.screens.empty()) {
            const bool onAScreen = std::any_of(c.screens.begin(), c.screens.end(), [&](const QRect& area) {
                // The frame is added back before the test, so a window whose border sticks out of
                // every screen fails even if its client area fits.
                return area.contains(placed.marginsAdded(c.frame));
            });
            EXPECT_TRUE(onAScreen);
        }
    }
}
