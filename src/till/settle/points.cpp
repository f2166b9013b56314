/*
 * Works out a member's points for a sale. Each earning line contributes its amount ÷ ratio times a
 * factor of 1 or 2 from the holiday and birthday settings, and a returned line uses its receipt's
 * factor when that is known.
 */
#include "till/settle/points.h"

#include "till/numtext.h"

namespace shop::till {

int pointsMultiplier(const ShopRules& rules, const QDate& today, bool birthdayToday) {
    // With either holiday date invalid, no day counts as a holiday, whatever holidayDouble says.
    const bool holiday = rules.holidayDouble && rules.holidayFrom.isValid() && rules.holidayTo.isValid() &&
                         rules.holidayFrom <= today && today <= rules.holidayTo;
    const bool birthday = rules.birthDouble && birthdayToday;
    return (holiday || birthday) ? 2 : 1;
}

double EarnPoints(const std::vector<BasketLine>& lines, const ShopRules& rules, const QDate& today, bool birthdayToday,
                  const PointsMultipliers& receipts) {
    const int multiplier = pointsMultiplier(rules, today, birthdayToday);
    double points = 0;
    for (const BasketLine& line : lines) {
        if (line.sub(Sub::PointsFlag).trimmed() != QStringLiteral("-1"))
            continue;
        // The ratio is read as a number: "0.0" or an unreadable ratio earns nothing rather
        // than dividing by zero.
        const double ratio = readNumber(line.sub(Sub::PointsRatio));
        if (!(ratio > 0))
            continue;
        const auto receipt = line.srcOrderId.isEmpty() ? receipts.constEnd() : receipts.constFind(line.srcOrderId);
        // Example: amount 30, ratio 10, on a doubled day gives 6; the same line returned from a
        // receipt stored with 1 gives 3. A negative amount gives negative points.
        points += readNumber(line.sub(Sub::Amount)) / ratio * (receipt == receipts.constEnd() ? multiplier : *receipt);
    }
    return points;
}

} // namespace shop::till
