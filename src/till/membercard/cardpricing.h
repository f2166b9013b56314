// Pricing the basket for a member chosen in the member card window: every line that takes
// discounts gets the member's rate (or the rate that the shop's whole-order discount makes of
// it), and its amount again from its price.
#pragma once

#include "till/basket/basketline.h"
#include "till/basket/rounding.h"
#include "till/shoprules.h"

#include <vector>

namespace shop::till {

// Rounds to the nearest whole number, halves to the even one (76.5 -> 76, 77.5 -> 78).
int roundHalfEven(double value);

// The percentage a line that takes discounts gets for a member whose discount is `disrate`:
// `disrate`, or with the shop's whole-order discount on (`allzhekou` in tenths) the two
// stacked (`disdis`) or the smaller of the two.
int memberLineRate(int disrate, const ShopRules& rules);

// Writes the rate into every line's discount column and works its amount out again: the member
// price × quantity when the line has one above 0, else quantity × unit price × rate ÷ 100,
// rounded by the till's options. Lines that take no discount get "100" and keep their amount.
void repriceForMember(std::vector<BasketLine>& lines, int disrate, const ShopRules& rules,
                      const RoundingOptions& rounding);

} // namespace shop::till
