/*
 * Reprices a basket for a member. memberLineRate folds the shop's whole-order discount into the
 * member's rate, and repriceForMember writes that rate, and an amount recomputed from it, into
 * each discountable line.
 */
#include "till/membercard/cardpricing.h"

#include "till/numtext.h"

#include <algorithm>
#include <cmath>

namespace shop::till {

int roundHalfEven(double value) {
    // Settled to a millionth first, so that 76.49999999 from binary noise counts as the 76.5 it is.
    return int(std::nearbyint(std::round(value * 1e6) / 1e6));
}

int memberLineRate(int disrate, const ShopRules& rules) {
    if (!rules.alldiscount)
        return disrate;
    // Stacked discounts: allzhekou 9.5 with disrate 90 gives 9.5 × 90 × 10 ÷ 100 = 85.5, which
    // rounds to even 86.
    if (rules.disdis)
        return roundHalfEven(rules.allzhekou * disrate * 10 / 100);
    // Otherwise the smaller rate wins: allzhekou 9.5 and disrate 90 give min(90, 95) = 90.
    return std::min(disrate, roundHalfEven(rules.allzhekou * 10));
}

void repriceForMember(std::vector<BasketLine>& lines, int disrate, const ShopRules& rules,
                      const RoundingOptions& rounding) {
    const int rate = memberLineRate(disrate, rules);
    for (BasketLine& line : lines) {
        // A line whose NoDiscount column is -1 gets rate 100 and keeps its amount.
        if (line.sub(Sub::NoDiscount) == u"-1") {
            line.set(Sub::Discount, QStringLiteral("100"));
            continue;
        }
        line.set(Sub::Discount, QString::number(rate));
        const double quantity = readNumber(line.sub(Sub::Quantity));
        const double memberPrice = readNumber(line.sub(Sub::MemberPrice));
        // A member price above 0 ignores the rate. Example: quantity 2 at unit price 10 with rate
        // 86 gives 17.2 before rounding.
        const double amount =
            memberPrice > 0 ? memberPrice * quantity : quantity * readNumber(line.sub(Sub::UnitPrice)) * rate / 100;
        line.set(Sub::Amount, money2(applyRounding(amount, rounding)));
    }
}

} // namespace shop::till
