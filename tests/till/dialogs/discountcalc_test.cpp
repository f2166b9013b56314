/*
 * Tests the pure calculator behind the discount dialog and the helpers that write a discount into
 * basket lines. A DiscountTerms value describes the sale, and DiscountCalc answers three kinds of
 * typed input: a rate gives the amount taken off, an amount off gives the payable, and a payable
 * gives back the rate. Each answer carries an outcome, the text to show, and a refusal message
 * where one applies. roundByOption, applyOrderDiscount, applyLineDiscount and linesTotal are
 * checked on their own, over lines built by test::basketLine.
 */
#include "../basketlines.h"
#include "till/dialogs/discountcalc.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;
using test::basketLine;

namespace {

// Fills only the first four fields of the terms; the rest keep their defaults. In the tables below
// the second amount is added to every payable whatever the rate: terms(100, 20, 0) with nothing
// off pays 120.
DiscountTerms terms(double base, double nodis, int mindis, RoundingOptions rounding = {}) {
    DiscountTerms t;
    t.zhekou_qian = base;
    t.nodis = nodis;
    t.mindis = mindis;
    t.rounding = rounding;
    return t;
}

// Outcomes are compared as names with EXPECT_STREQ, so a failure prints "TooLow" rather than a
// bare number; "?" covers a value outside the switch.
const char* outcomeName(RateStep::Outcome o) {
    switch (o) {
    case RateStep::Outcome::Wait:
        return "Wait";
    case RateStep::Outcome::TooLow:
        return "TooLow";
    case RateStep::Outcome::Rate:
        return "Rate";
    case RateStep::Outcome::Zero:
        return "Zero";
    case RateStep::Outcome::Raises:
        return "Raises";
    }
    return "?";
}

// Same purpose for the payable check's outcomes.
const char* outcomeName(PayableCheck::Outcome o) {
    switch (o) {
    case PayableCheck::Outcome::Empty:
        return "Empty";
    case PayableCheck::Outcome::Unreadable:
        return "Unreadable";
    case PayableCheck::Outcome::TooLow:
        return "TooLow";
    case PayableCheck::Outcome::TooHigh:
        return "TooHigh";
    case PayableCheck::Outcome::OutOfRange:
        return "OutOfRange";
    case PayableCheck::Outcome::Raises:
        return "Raises";
    case PayableCheck::Outcome::Accepted:
        return "Accepted";
    }
    return "?";
}

} // namespace

TEST(DiscountCalc, RateTypedGivesTheAmountTakenOff) {
    const RoundingOptions opt1{true, false, false};
    const RoundingOptions opt2{false, true, false};
    const struct {
        const char* what;
        DiscountTerms terms;
        const char* typed;
        RateStep::Outcome outcome;
        const char* amountOff;
    } cases[] = {
        {"one digit waits for the second", terms(100, 0, 80), "9", RateStep::Outcome::Wait, ""},
        {"90 of 100", terms(100, 0, 80), "90", RateStep::Outcome::Rate, "10.00"},
        {"the lowest rate itself", terms(100, 0, 80), "80", RateStep::Outcome::Rate, "20.00"},
        {"75 under a lowest rate of 80", terms(100, 0, 80), "75", RateStep::Outcome::TooLow, ""},
        {"blanks around the rate", terms(100, 0, 80), " 90 ", RateStep::Outcome::Rate, "10.00"},
        {"a rate of 100 put in whole", terms(100, 0, 0), "100", RateStep::Outcome::Wait, ""},
        {"0 takes everything off", terms(100, 20, 0), "0", RateStep::Outcome::Zero, "100.00"},
        {"0 gives away whatever the lowest rate", terms(100, 20, 80), "0", RateStep::Outcome::Zero, "100.00"},
        {"00 is a rate of 0", terms(100, 0, 0), "00", RateStep::Outcome::Rate, "100.00"},
        // 33.33 at 85 charges 28.3305, to the tenth 28.30: 5.03 comes off.
        {"rounded to the tenth", terms(33.33, 0, 0, opt1), "85", RateStep::Outcome::Rate, "5.03"},
        // 9.99 at 90 charges 8.991, without the fraction 8: 1.99 comes off.
        {"fraction dropped", terms(9.99, 0, 0, opt2), "90", RateStep::Outcome::Rate, "1.99"},
    };
    for (const auto& c : cases) {
        // A fresh calculator per case: rateTyped works from the terms alone. Two digits make a
        // rate, so "9" waits. "90" on 100 takes off 100 × 10% = 10.00. "0" is a Zero outcome that
        // takes off all 100.00 even below the lowest rate of 80, while "00" is an ordinary rate of
        // 0.
        const RateStep step = DiscountCalc(c.terms).rateTyped(QString::fromUtf8(c.typed));
        EXPECT_STREQ(outcomeName(step.outcome), outcomeName(c.outcome)) << c.what;
        EXPECT_EQ(step.amountOff, QString::fromUtf8(c.amountOff)) << c.what;
    }
    // The accepted rate is also handed back as a number, for the confirm step.
    EXPECT_EQ(DiscountCalc(terms(100, 0, 80)).rateTyped(QStringLiteral("90")).disRate, 90);
}

TEST(DiscountCalc, AmountOffGivesThePayable) {
    const RoundingOptions opt3{false, false, true};
    const struct {
        const char* what;
        DiscountTerms terms;
        const char* typed;
        bool cleared;
        const char* payable;
    } cases[] = {
        {"nothing off: the whole amount, shortest", terms(100, 20, 0), "", false, "120"},
        {"10 off", terms(100, 20, 0), "10", false, "110.00"},
        {"everything discountable off", terms(100, 20, 0), "100", false, "20.00"},
        {"more than there is", terms(100, 0, 0), "100.01", true, ""},
        {"unreadable counts as nothing off", terms(100, 0, 0), "1.2.3", false, "100.00"},
        {"rounded to the yuan", terms(100, 0, 0, opt3), "10.4", false, "90.00"},
    };
    for (const auto& c : cases) {
        // Empty input gives the shortest text "120", while unreadable input counts as nothing off
        // yet is written "100.00". With the third rounding option, 100 − 10.4 = 89.6 is rounded to
        // the yuan and gives 90.00. More off than the 100 there is clears the fields.
        const AmountOffStep step = DiscountCalc(c.terms).amountOffChanged(QString::fromUtf8(c.typed));
        EXPECT_EQ(step.clearFields, c.cleared) << c.what;
        EXPECT_EQ(step.payable, QString::fromUtf8(c.payable)) << c.what;
    }
}

TEST(DiscountCalc, PayableGivesTheRateAndStaysWithinTheShopsLimits) {
    const RoundingOptions opt3{false, false, true};
    const struct {
        const char* what;
        DiscountTerms terms;
        const char* typed;
        PayableCheck::Outcome outcome;
        const char* text;
        double rate;
    } cases[] = {
        {"85.00 of 100", terms(100, 0, 80), "85.00", PayableCheck::Outcome::Accepted, "85.00", 85},
        {"written with two decimals", terms(100, 0, 80), "85", PayableCheck::Outcome::Accepted, "85.00", 85},
        {"the lowest rate", terms(100, 0, 80), "80", PayableCheck::Outcome::Accepted, "80.00", 80},
        {"a cent under it", terms(100, 0, 80), "79.99", PayableCheck::Outcome::TooLow, "79.99", 79.99},
        {"two decimal points", terms(100, 0, 80), "85.0.0", PayableCheck::Outcome::Unreadable, "", 0},
        {"a lone point", terms(100, 0, 80), ".", PayableCheck::Outcome::Unreadable, "", 0},
        {"nothing typed", terms(100, 0, 80), "", PayableCheck::Outcome::Empty, "", 0},
        {"the full price", terms(100, 0, 80), "100", PayableCheck::Outcome::Accepted, "100.00", 100},
        {"more than the goods cost", terms(100, 0, 0), "100.01", PayableCheck::Outcome::TooHigh, "100.01", 0},
        {"the untouchable part stays", terms(100, 50, 0), "50", PayableCheck::Outcome::Accepted, "50.00", 0},
        {"below the untouchable part", terms(100, 50, 0), "40", PayableCheck::Outcome::TooLow, "40.00", -10},
        {"nothing discountable: the rate is 100", terms(0, 30, 80), "30", PayableCheck::Outcome::Accepted, "30.00",
         100},
        {"nothing discountable, less asked", terms(0, 30, 0), "20", PayableCheck::Outcome::TooLow, "20.00", 100},
        // 9.60 rounded to the yuan is 10: the rounding may charge that much.
        {"rounded up by the till", terms(9.6, 0, 0, opt3), "10", PayableCheck::Outcome::Accepted, "10.00", 104.166667},
    };
    for (const auto& c : cases) {
        // The rate is worked back from the payable: (payable − second amount) / first amount ×
        // 100. So terms(100, 50, 0) with 40 gives (40 − 50) / 100 × 100 = −10, which is TooLow.
        // With a first amount of 0 the rate is 100 rather than a division by zero. 9.60 charged 10
        // gives 104.166667, and that is accepted because rounding to the yuan would charge 10
        // anyway.
        const PayableCheck check = DiscountCalc(c.terms).payableLeft(QString::fromUtf8(c.typed));
        EXPECT_STREQ(outcomeName(check.outcome), outcomeName(c.outcome)) << c.what;
        // Empty and unreadable input carry no text or rate worth checking.
        if (c.outcome == PayableCheck::Outcome::Unreadable || c.outcome == PayableCheck::Outcome::Empty)
            continue;
        EXPECT_EQ(check.text, QString::fromUtf8(c.text)) << c.what;
        // A payable above the goods is refused before any rate is worked out, so its rate is not
        // compared.
        if (c.outcome != PayableCheck::Outcome::TooHigh) {
            EXPECT_NEAR(check.disRate, c.rate, 1e-6) << c.what;
        }
    }
}

TEST(DiscountCalc, AtConfirmTheLowestRateIsLeftToTheFieldsButTheOrdersAmountsAreNot) {
    // The second argument false skips the lowest-rate test only. With terms(100, 20, 80), 20.00 is
    // everything given away and passes, but 19.99 goes below the amount that takes no discount.
    // 120.01 goes above the total and is still refused.
    const DiscountCalc calc(terms(100, 20, 80));
    // Everything given away with the rate "0" is not refused again.
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("20.00"), false).outcome), int(PayableCheck::Outcome::Accepted));
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("20.00")).outcome), int(PayableCheck::Outcome::TooLow));
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("19.99"), false).outcome), int(PayableCheck::Outcome::TooLow));
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("120.01"), false).outcome), int(PayableCheck::Outcome::TooHigh));
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("1.2.0"), false).outcome), int(PayableCheck::Outcome::Unreadable));
}

// What the customer pays now is the most a discount may leave: the rate works on list prices,
// which spend-and-save, special and member prices may already have brought lower.
TEST(DiscountCalc, NeverMoreThanTheCustomerPaysNow) {
    // 291.20 of which 289.70 takes no discount; spend-and-save took 20 off: 271.20.
    DiscountTerms spendAndSave = terms(1.50, 289.70, 0);
    // The rate result must not exceed payableNow: 1.50 at 80 is 1.20, plus 289.70 makes 290.90,
    // above 271.20, so the result Raises with the message below.
    spendAndSave.payableNow = 271.20;
    // A special price of 2.50 on a list price of 3.00.
    DiscountTerms special = terms(3.00, 0, 0);
    special.payableNow = 2.50;
    // 60.00 + 40.00 less 10 of spend-and-save: 90.00.
    DiscountTerms order = terms(100, 0, 0);
    order.payableNow = 90;
    DiscountTerms line = terms(40, 0, 0);
    // With zhengdan false the rate works on this one line. otherLines is added before comparing
    // with payableNow: 40 at 80 is 32 + 60 = 92 > 90, while 40 at 50 is 20 + 60 = 80, which takes
    // 20.00 off.
    line.zhengdan = false;
    line.otherLines = 60;
    line.payableNow = 90;
    // Builds the refusal text with both amounts written to two decimals.
    const auto raises = [](const char* after, const char* now) {
        return QStringLiteral("打折后实收金额为%1，高于打折前的%2，请修改")
            .arg(QString::fromUtf8(after), QString::fromUtf8(now));
    };

    const struct {
        const char* what;
        DiscountTerms terms;
        const char* rate;
        RateStep::Outcome outcome;
        const char* amountOff;
        QString message;
    } rates[] = {
        {"80 after spend-and-save", spendAndSave, "80", RateStep::Outcome::Raises, "", raises("290.90", "271.20")},
        {"0 after spend-and-save", spendAndSave, "0", RateStep::Outcome::Raises, "", raises("289.70", "271.20")},
        {"90 on a special price", special, "90", RateStep::Outcome::Raises, "", raises("2.70", "2.50")},
        {"80 on a special price", special, "80", RateStep::Outcome::Rate, "0.60", {}},
        {"exactly what is paid now", order, "90", RateStep::Outcome::Rate, "10.00", {}},
        {"a cent more than is paid now", order, "91", RateStep::Outcome::Raises, "", raises("91.00", "90.00")},
        {"one line, the order would pay more", line, "80", RateStep::Outcome::Raises, "", raises("92.00", "90.00")},
        {"one line, the order pays less", line, "50", RateStep::Outcome::Rate, "20.00", {}},
    };
    for (const auto& c : rates) {
        const RateStep step = DiscountCalc(c.terms).rateTyped(QString::fromUtf8(c.rate));
        EXPECT_STREQ(outcomeName(step.outcome), outcomeName(c.outcome)) << c.what;
        EXPECT_EQ(step.amountOff, QString::fromUtf8(c.amountOff)) << c.what;
        EXPECT_EQ(step.message, c.message) << c.what;
    }

    const struct {
        const char* what;
        DiscountTerms terms;
        const char* payable;
        PayableCheck::Outcome outcome;
        QString message;
    } payables[] = {
        {"the amount paid now", order, "90", PayableCheck::Outcome::Accepted, {}},
        {"more than is paid now", order, "95", PayableCheck::Outcome::Raises, raises("95.00", "90.00")},
        {"more than after spend-and-save", spendAndSave, "280", PayableCheck::Outcome::Raises,
         raises("280.00", "271.20")},
        {"a special price kept", special, "2.50", PayableCheck::Outcome::Accepted, {}},
        {"above the special price", special, "2.51", PayableCheck::Outcome::Raises, raises("2.51", "2.50")},
        {"above the list price too", special, "3.01", PayableCheck::Outcome::TooHigh, {}},
        {"one line, within what is paid now", line, "30", PayableCheck::Outcome::Accepted, {}},
        {"one line, a cent beyond it", line, "30.01", PayableCheck::Outcome::Raises, raises("90.01", "90.00")},
    };
    // "3.01" on the special price comes back TooHigh with no message: going above the list price
    // is reported before the Raises test against payableNow.
    for (const auto& c : payables) {
        const PayableCheck check = DiscountCalc(c.terms).payableLeft(QString::fromUtf8(c.payable));
        EXPECT_STREQ(outcomeName(check.outcome), outcomeName(c.outcome)) << c.what;
        EXPECT_EQ(check.message, c.message) << c.what;
    }
}

TEST(DiscountCalc, AmountsBeyondWhatAMoneyFieldTakesAreRefused) {
    const DiscountCalc calc(terms(100, 0, 0));
    // Both amounts lie beyond what a money field takes, so they are flagged out of range rather
    // than compared with the 100 available.
    EXPECT_TRUE(calc.amountOffChanged(QStringLiteral("10000000")).outOfRange);
    EXPECT_TRUE(calc.amountOffChanged(QStringLiteral("99999999999999999999")).outOfRange);
    // 9999999.99 is still within range, so it gets the ordinary checks: as an amount off it is
    // more than 100, and as a payable it is TooHigh unless the goods cost that much.
    const AmountOffStep most = calc.amountOffChanged(QStringLiteral("9999999.99"));
    EXPECT_FALSE(most.outOfRange);
    EXPECT_TRUE(most.clearFields); // within range, but more than there is to take off
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("10000000")).outcome), int(PayableCheck::Outcome::OutOfRange));
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("99999999999999999999")).outcome),
              int(PayableCheck::Outcome::OutOfRange));
    EXPECT_EQ(int(calc.payableLeft(QStringLiteral("9999999.99")).outcome), int(PayableCheck::Outcome::TooHigh));
    EXPECT_EQ(int(DiscountCalc(terms(9999999.99, 0, 0)).payableLeft(QStringLiteral("9999999.99")).outcome),
              int(PayableCheck::Outcome::Accepted));
}

TEST(DiscountCalc, RoundingOptionsEachWorkOnTheUnroundedValue) {
    // No option ticked leaves the value as it is. The first option rounds to the tenth (12.34 to
    // 12.3), the second drops the fraction (12.99 to 12), and the third rounds to the yuan (12.46
    // to 13).
    EXPECT_DOUBLE_EQ(roundByOption(12.34, {}), 12.34);
    EXPECT_DOUBLE_EQ(roundByOption(12.34, {true, false, false}), 12.3);
    EXPECT_DOUBLE_EQ(roundByOption(12.46, {false, false, true}), 13);
    EXPECT_DOUBLE_EQ(roundByOption(12.99, {false, true, false}), 12);
    // The last ticked one decides: 12.46 to the yuan is 13, but the fraction dropped gives 12.
    EXPECT_DOUBLE_EQ(roundByOption(12.46, {false, true, true}), 12);
}

TEST(DiscountCalc, OrderDiscountSkipsLinesThatTakeNone) {
    std::vector<BasketLine> lines = {basketLine({"50.00", "", "100", "2", "100.00"}),
                                     basketLine({"30.00", "", "95", "1", "28.50", "-1"}),
                                     basketLine({"10.00", "", "90", "3", "27.00"})};
    // Lines are repriced from their first and fourth fields: 50.00 × 2 at 90% is 90.00, and 10.00
    // × 3 at 90% is 27.00. The line whose sixth field is "-1" keeps its amount of 28.50, and its
    // rate field reads 100.
    applyOrderDiscount(lines, 90);
    EXPECT_EQ(lines[0].sub(Sub::Discount), QStringLiteral("90"));
    EXPECT_EQ(lines[0].sub(Sub::Amount), QStringLiteral("90.00"));
    EXPECT_EQ(lines[1].sub(Sub::Discount), QStringLiteral("100"));
    EXPECT_EQ(lines[1].sub(Sub::Amount), QStringLiteral("28.50"));
    // The rate replaces an earlier discount; it is not taken on top of it.
    EXPECT_EQ(lines[2].sub(Sub::Discount), QStringLiteral("90"));
    EXPECT_EQ(lines[2].sub(Sub::Amount), QStringLiteral("27.00"));

    std::vector<BasketLine> odd = {basketLine({"100.00", "", "100", "1", "100.00"})};
    // A fractional rate is shown rounded to a whole number ("86"), but the amount uses it exactly:
    // 100.00 × 85.55% = 85.55. A rate of 0 gives "0" and 0.00.
    applyOrderDiscount(odd, 85.55);
    EXPECT_EQ(odd[0].sub(Sub::Discount), QStringLiteral("86"));
    EXPECT_EQ(odd[0].sub(Sub::Amount), QStringLiteral("85.55"));
    applyOrderDiscount(odd, 0);
    EXPECT_EQ(odd[0].sub(Sub::Discount), QStringLiteral("0"));
    EXPECT_EQ(odd[0].sub(Sub::Amount), QStringLiteral("0.00"));
}

TEST(DiscountCalc, LineDiscountChargesThePayable) {
    BasketLine line = basketLine({"40.00", "", "100", "1", "40.00"});
    const BasketLine before = line;
    // Sets the line's rate to 50 and its amount to the payable, 20.00. Restoring those two fields
    // and comparing with the copy shows no other field was touched.
    applyLineDiscount(line, 50, 20);
    EXPECT_EQ(line.sub(Sub::Discount), QStringLiteral("50"));
    EXPECT_EQ(line.sub(Sub::Amount), QStringLiteral("20.00"));
    line.set(Sub::Discount, before.sub(Sub::Discount));
    line.set(Sub::Amount, before.sub(Sub::Amount));
    EXPECT_EQ(line, before); // nothing else changed
    // The sum of the line amounts 0.10 and 0.20 is compared with 0.3 within the tolerance of
    // EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(
        linesTotal({basketLine({"0.10", "", "100", "1", "0.10"}), basketLine({"0.20", "", "100", "1", "0.20"})}), 0.3);
}
