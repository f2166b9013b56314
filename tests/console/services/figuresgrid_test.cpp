// The value axis' ticks: whole numbers, step 1 for small ranges, a round step for money.
#include "console/services/figuresgrid.h"

#include <gtest/gtest.h>

namespace {

using shop::console::wholeNumberTicks;

TEST(ValueAxisTicks, WholeStepsThatFitEveryValue) {
    struct Case {
        double smallest, largest;
        double low, high, step;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 1},                        // nothing sold: one unit, no fractions
        {0, 3, 0, 3, 1},                        // three items: 0, 1, 2, 3
        {0, 10, 0, 10, 1},                      // ten ticks still at 1
        {0, 2.5, 0, 3, 1},                      // a fractional top is rounded up
        {0, 11, 0, 12, 2},                      // past ten ticks: a round step
        {0, 61960612.3, 0, 70000000, 10000000}, // a year's takings
        {-20, 45, -20, 50, 10},                 // returns below zero fit
        {-3, 0, -3, 0, 1},
    };
    for (const Case& c : cases) {
        const auto ticks = wholeNumberTicks(c.smallest, c.largest);
        EXPECT_DOUBLE_EQ(ticks.low, c.low) << c.smallest << ".." << c.largest;
        EXPECT_DOUBLE_EQ(ticks.high, c.high) << c.smallest << ".." << c.largest;
        EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.smallest << ".." << c.largest;
        EXPECT_LE((ticks.high - ticks.low) / ticks.step, 12);
    }
}

} // namespace
