#include "till/basket/limits.h"
#include "till/basket/rounding.h"

#include <limits>

#include <gtest/gtest.h>

using namespace shop::till;

namespace {

struct RoundingCase {
    RoundingOptions options;
    double amount;
    double expected;
};

void PrintTo(const RoundingCase& c, std::ostream* os) {
    *os << c.amount << (c.options.opt1 ? " opt1" : "") << (c.options.opt3 ? " opt3" : "")
        << (c.options.opt2 ? " opt2" : "");
}

class Rounding : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(Rounding, AppliesTheTickedOptionsInOrder) {
    const RoundingCase& c = GetParam();
    EXPECT_DOUBLE_EQ(applyRounding(c.amount, c.options), c.expected) << ::testing::PrintToString(c);
}

constexpr RoundingOptions kNone{};
constexpr RoundingOptions kOpt1{true, false, false};
constexpr RoundingOptions kOpt2{false, true, false};
constexpr RoundingOptions kOpt3{false, false, true};
constexpr RoundingOptions kOpt1And3{true, false, true};
constexpr RoundingOptions kOpt1And2{true, true, false};

INSTANTIATE_TEST_SUITE_P(
    Table, Rounding,
    ::testing::Values(RoundingCase{kNone, 12.34, 12.34},
                      // opt1: to the tenth after adding 0.005
                      RoundingCase{kOpt1, 12.34, 12.3}, RoundingCase{kOpt1, 12.35, 12.4},
                      RoundingCase{kOpt1, 12.30, 12.3}, RoundingCase{kOpt1, 12.295, 12.3},
                      // an exact tie after the 0.005 goes to the even tenth
                      RoundingCase{kOpt1, 12.245, 12.2}, RoundingCase{kOpt1, 12.345, 12.4},
                      // binary noise does not tip a sum over: 3 x 4.15 is 12.45 to the cashier
                      RoundingCase{kOpt1, 3 * 4.15, 12.5},
                      // opt2: the fraction goes, even a hair below a whole yuan from binary noise
                      RoundingCase{kOpt2, 12.99, 12.0}, RoundingCase{kOpt2, 0.57 * 100, 57.0},
                      // opt3: to the yuan after adding 0.05, ties to even
                      RoundingCase{kOpt3, 12.45, 12.0}, RoundingCase{kOpt3, 12.46, 13.0},
                      RoundingCase{kOpt3, 13.45, 14.0},
                      // in order: opt1 first, then opt3 (12.44 -> 12.4 -> 12) or opt2 (12.96 -> 13.0 -> 13)
                      RoundingCase{kOpt1And3, 12.44, 12.0}, RoundingCase{kOpt1And3, 12.45, 13.0},
                      RoundingCase{kOpt1And2, 12.96, 13.0},
                      // a refund is rounded as the sale it gives back
                      RoundingCase{kOpt1, -12.35, -12.4}, RoundingCase{kOpt3, -12.46, -13.0},
                      RoundingCase{kOpt2, -12.99, -12.0}));

TEST(Rounding, CentsAgreeWithTheTwoDecimalText) {
    EXPECT_EQ(toCents(12.345), 1235); // stored as 12.3449999…, shown 12.35
    EXPECT_EQ(toCents(-12.345), -1235);
    EXPECT_EQ(toCents(51.16 + 13.29 + 35.55), 10000);
    EXPECT_DOUBLE_EQ(fromCents(1235), 12.35);
}

TEST(Rounding, CentsAreDefinedForEveryDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double amount;
        qint64 cents;
    } cases[] = {
        {1e20, kCentsCeiling},
        {-1e20, -kCentsCeiling},
        {inf, kCentsCeiling},
        {-inf, -kCentsCeiling},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::max(), kCentsCeiling},
        {9999999.99, 999999999},
        {1e12, 100000000000000}, // far beyond the fields' limits, still exact
    };
    for (const auto& c : cases)
        EXPECT_EQ(toCents(c.amount), c.cents) << c.amount;
    // Thousands of amounts at the ceiling still add up without overflowing.
    qint64 sum = 0;
    for (int i = 0; i < 9000; ++i)
        sum += toCents(inf);
    EXPECT_EQ(sum, 9000 * kCentsCeiling);
}

TEST(Limits, WhatTheTillTakes) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(moneyInRange(9999999.99));
    EXPECT_TRUE(moneyInRange(9999999.994)); // shown as 9999999.99
    EXPECT_FALSE(moneyInRange(9999999.995));
    EXPECT_TRUE(moneyInRange(-9999999.99));
    EXPECT_FALSE(moneyInRange(1e20));
    EXPECT_FALSE(moneyInRange(inf));
    EXPECT_FALSE(moneyInRange(nan));
    EXPECT_TRUE(quantityInRange(99999));
    EXPECT_TRUE(quantityInRange(0.5));
    EXPECT_FALSE(quantityInRange(99999.5));
    EXPECT_FALSE(quantityInRange(nan));

    const struct {
        double price, quantity;
        QString problem;
    } lines[] = {
        {12.5, 3, QString()},
        {9999999.99, 1, QString()},
        {1e20, 1, QStringLiteral("价格不能超过9999999.99元，请重新输入")},
        {1, 100000, QStringLiteral("数量不能超过99999，请重新输入")},
        {101, 99999, QStringLiteral("金额不能超过9999999.99元，请重新输入")},
        {100, 99999.99, QStringLiteral("数量不能超过99999，请重新输入")},
        {99.99, 99999, QString()},
    };
    for (const auto& l : lines)
        EXPECT_EQ(lineLimitProblem(l.price, l.quantity), l.problem) << l.price << " x " << l.quantity;
}

} // namespace
