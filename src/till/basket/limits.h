// The largest amounts the till takes: money and quantities that a small shop can have. Every field
// where the cashier types a price, an amount, a payment or a quantity refuses more than this with
// the messages below, so that the cents arithmetic of the basket and the payments stays far
// from the edges of a 64-bit whole number.
#pragma once

#include "till/basket/rounding.h"

#include <QString>

#include <cmath>
#include <cstdlib>

namespace shop::till {

// Money: prices, line amounts, payments (yuan).
inline constexpr double kMaxMoney = 9'999'999.99;
inline constexpr qint64 kMaxMoneyCents = 999'999'999;
// Quantities of a line and uses of a counted card (pieces, kilograms, visits).
inline constexpr double kMaxQuantity = 99'999;

// A money value the till takes: a number whose amount to the cent is at most kMaxMoney either way.
inline bool moneyInRange(double value) {
    return std::isfinite(value) && std::llabs(toCents(value)) <= kMaxMoneyCents;
}

// A quantity the till takes: a number of at most kMaxQuantity either way.
inline bool quantityInRange(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxQuantity;
}

inline QString priceOutOfRangeMessage() {
    return QStringLiteral("价格不能超过9999999.99元，请重新输入");
}

inline QString amountOutOfRangeMessage() {
    return QStringLiteral("金额不能超过9999999.99元，请重新输入");
}

inline QString quantityOutOfRangeMessage() {
    return QStringLiteral("数量不能超过99999，请重新输入");
}

inline QString usesOutOfRangeMessage() {
    return QStringLiteral("次数不能超过99999，请重新输入");
}

// What keeps a line of `quantity` pieces at `price` out of the basket (the price, the quantity or
// the amount they make beyond the limits), as the message to show; empty when the till takes it.
inline QString lineLimitProblem(double price, double quantity) {
    if (!moneyInRange(price))
        return priceOutOfRangeMessage();
    if (!quantityInRange(quantity))
        return quantityOutOfRangeMessage();
    if (!moneyInRange(price * quantity))
        return amountOutOfRangeMessage();
    return {};
}

} // namespace shop::till
