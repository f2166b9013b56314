// The points side of membership as the owner sets it: the points-to-discount tiers (table
// `discount`) and the switches and holiday period of the `setting` row. The till reads them
// when it starts.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>

#include <array>
#include <vector>

namespace shop::console {

// One line of the window: the points threshold and the percent to pay, as typed.
struct TierLine {
    QString points;
    QString percent;
};

struct StoredTier {
    qint64 points = 0;
    int percent = 100;
};

// The tiers in table order.
std::vector<StoredTier> loadTiers(db::Connection& connection);

// Checks every line first (points a whole number ≥ 0, percent 1–100; a line with empty points
// is left out), then replaces the tiers in one transaction, the filled lines in order. Returns
// false when a line is refused: nothing changes then. Four empty lines clear the tiers.
bool saveTiers(db::Connection& connection, const std::array<TierLine, 4>& lines);

struct PointsSwitches {
    bool discountPolicy = false;
    bool holidayDouble = false;
    bool birthDouble = false;
    QDate holidayFrom;
    QDate holidayTo;
};

PointsSwitches loadSwitches(db::Connection& connection);
void saveSwitches(db::Connection& connection, const PointsSwitches& switches);

} // namespace shop::console
