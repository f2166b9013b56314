/*
 * Works out the discount window's figures without any widgets. rateTyped turns a two-digit rate or
 * "0" into an amount off. amountOffChanged turns an amount off into a payable. payableLeft checks
 * a typed payable and derives the rate it stands for. Each of them rounds with roundByOption, and
 * rateTyped and payableLeft also measure the order's payable against payableNow through
 * orderPayable and raises. The free functions write a confirmed rate or payable into the basket
 * lines and total the lines to the cent.
 */
#include "till/dialogs/discountcalc.h"

#include "db/moneytext.h"
#include "till/numtext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace shop::till {

namespace {

// Rates worked out from money carry binary noise (80.00000000000001); settle them before they
// are compared with the shop's lowest rate.
double settled(double rate) {
    // Example: 80.00000000000001 × 1e6 rounds to 80000000, and dividing by 1e6 gives 80.
    return std::round(rate * 1e6) / 1e6;
}

// A money text as the cashier typed it ("￥1,234.5" reads too); nothing when it is not a number.
std::optional<double> readMoney(const QString& text) {
    QString rest = text.trimmed();
    // Anything before the yuan sign is dropped: "￥1,234.5" becomes "1234.5", which reads as
    // 1234.5.
    const qsizetype sign = rest.indexOf(db::kYuanSign);
    if (sign >= 0)
        rest = rest.mid(sign + 1).trimmed();
    rest.remove(u',');
    bool ok = false;
    const double value = QLocale::c().toDouble(rest, &ok);
    // isfinite keeps out an infinity or NaN, should the conversion return one.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString rateText(double rate) {
    // No decimals are shown: 85 becomes "85" and 85.6 becomes "86".
    return QString::number(rate, 'f', 0);
}

} // namespace

double roundByOption(double value, const RoundingOptions& options) {
    double rounded = value;
    if (options.opt1)
        rounded = roundToTenth(value);
    if (options.opt3)
        rounded = roundToYuan(value);
    if (options.opt2)
        rounded = dropFraction(value);
    return rounded;
}

QString DiscountCalc::raisesMessage(double after, double now) {
    return QStringLiteral("打折后实收金额为%1，高于打折前的%2，请修改").arg(money2(after), money2(now));
}

double DiscountCalc::payableFor(double amountOff) const {
    // The untouched part is added back after the reduction. Example: base 100, 15 off and nodis 20
    // give 105, which is then rounded.
    return roundByOption(terms_.zhekou_qian - amountOff + terms_.nodis, terms_.rounding);
}

double DiscountCalc::orderPayable(double payable) const {
    // A whole-order payable is already the order's; a single line's payable is added to the other
    // lines.
    return terms_.zhengdan ? payable : terms_.otherLines + payable;
}

bool DiscountCalc::raises(double payable) const {
    // Without payableNow nothing is refused. Comparing in cents keeps sub-cent noise from counting
    // as a rise.
    return terms_.payableNow && toCents(orderPayable(payable)) > toCents(*terms_.payableNow);
}

RateStep DiscountCalc::rateTyped(const QString& text) const {
    const QString typed = text.trimmed();
    const double base = terms_.zhekou_qian;
    RateStep step;
    // Only exactly two characters are worked out, so "8" waits for its second digit and "100" also
    // waits. Non-digits such as "8a" fail toInt and wait too.
    if (typed.size() == 2) {
        bool ok = false;
        const int rate = typed.toInt(&ok);
        if (!ok)
            return step;
        if (rate < terms_.mindis) {
            step.outcome = RateStep::Outcome::TooLow;
            return step;
        }
        // Example: base 200 at rate 85 gives 200 − 30 = 170; with no rounding option the amount
        // off is "30.00". The amount off follows the rounded charge, so rounding moves it too.
        const double charged = roundByOption(base - base * (100 - rate) / 100, terms_.rounding);
        step.outcome = RateStep::Outcome::Rate;
        step.disRate = rate;
        step.amountOff = money2(base - charged);
    } else if (typed == u"0") {
        // The shop's way of giving the discountable goods away: it is not held to the lowest rate.
        step.outcome = RateStep::Outcome::Zero;
        step.disRate = 0;
        step.amountOff = money2(base);
    } else {
        return step;
    }
    // The payable is worked out from the two-decimal text, so it agrees with what the amount-off
    // field will show.
    const double payable = payableFor(readNumber(step.amountOff));
    if (raises(payable)) {
        step.outcome = RateStep::Outcome::Raises;
        step.message = raisesMessage(orderPayable(payable), *terms_.payableNow);
        step.amountOff.clear();
    }
    return step;
}

AmountOffStep DiscountCalc::amountOffChanged(const QString& text) const {
    AmountOffStep step;
    if (text.trimmed().isEmpty()) {
        step.payable = shortNumber(terms_.zhekou_qian + terms_.nodis);
        return step;
    }
    const std::optional<double> amountOff = readMoney(text);
    // Text that cannot be read is not refused here; it counts as 0 off below.
    if (amountOff && !moneyInRange(*amountOff)) {
        step.outOfRange = true;
        return step;
    }
    const double payable = terms_.zhekou_qian - amountOff.value_or(0) + terms_.nodis;
    // When more than the whole amount comes off, the payable goes below zero in cents and the
    // fields are emptied instead.
    if (toCents(payable) < 0) {
        step.clearFields = true;
        return step;
    }
    step.payable = money2(roundByOption(payable, terms_.rounding));
    return step;
}

PayableCheck DiscountCalc::payableLeft(const QString& text, bool enforceMindis) const {
    PayableCheck check;
    if (text.trimmed().isEmpty())
        return check;
    const std::optional<double> typed = readMoney(text);
    if (!typed) {
        check.outcome = PayableCheck::Outcome::Unreadable;
        return check;
    }
    if (!moneyInRange(*typed)) {
        check.outcome = PayableCheck::Outcome::OutOfRange;
        return check;
    }
    check.text = money2(*typed);
    check.payable = readNumber(check.text);
    const double base = terms_.zhekou_qian;
    // Example: base 200, nodis 20 and payable 190 give (190 − 20) ÷ 200 × 100 = 85. A base of 0 or
    // less gives 100, which avoids dividing by zero.
    check.disRate = base <= 0 ? 100 : settled((check.payable - terms_.nodis) / base * 100);

    // The most a discounted order may cost: the goods at full price, or what the rounding option
    // makes of it when it rounds up.
    const double full = std::max(base, roundByOption(base, terms_.rounding)) + terms_.nodis;
    // Too high is checked before the rise against payableNow, so a payable above the goods' price
    // gets that message first.
    if (toCents(check.payable) > toCents(full)) {
        check.outcome = PayableCheck::Outcome::TooHigh;
        return check;
    }
    if (raises(check.payable)) {
        check.outcome = PayableCheck::Outcome::Raises;
        check.message = raisesMessage(orderPayable(check.payable), *terms_.payableNow);
        return check;
    }
    // The lowest-rate check can be skipped at confirmation; the check that the payable covers the
    // untouched part and the check against a negative rate always apply.
    if (toCents(check.payable) < toCents(terms_.nodis) || check.disRate < 0 ||
        (enforceMindis && check.disRate < terms_.mindis)) {
        check.outcome = PayableCheck::Outcome::TooLow;
        return check;
    }
    check.outcome = PayableCheck::Outcome::Accepted;
    return check;
}

void applyOrderDiscount(std::vector<BasketLine>& lines, double disRate) {
    for (BasketLine& line : lines) {
        // A line that takes no discount shows 100 and keeps its amount as it was.
        if (line.sub(Sub::NoDiscount) == u"-1") {
            line.set(Sub::Discount, QStringLiteral("100"));
            continue;
        }
        const double price = readNumber(line.sub(Sub::UnitPrice));
        const double quantity = readNumber(line.sub(Sub::Quantity));
        line.set(Sub::Discount, rateText(disRate));
        // The amount is worked out again from unit price × quantity, so whatever amount the line
        // carried before is replaced.
        line.set(Sub::Amount, money2(price * quantity * disRate / 100));
    }
}

void applyLineDiscount(BasketLine& line, double disRate, double payable) {
    // The rate is only shown; the amount is the payable as given, not worked out from the rate.
    line.set(Sub::Discount, rateText(disRate));
    line.set(Sub::Amount, money2(payable));
}

double linesTotal(const std::vector<BasketLine>& lines) {
    // Each amount is rounded to cents before it is added, so the sum does not pick up binary
    // drift.
    qint64 cents = 0;
    for (const BasketLine& line : lines)
        cents += toCents(readNumber(line.sub(Sub::Amount)));
    return fromCents(cents);
}

} // namespace shop::till
