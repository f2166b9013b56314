/*
 * Table-driven tests fix the till's payment arithmetic as plain function results. ComputeChange
 * takes the payable, typed cash text, card and other-means amounts and the basket line count, and
 * returns a verdict, the lowered card and other amounts, change text, sale stage and message.
 * zeroCashEnter, checkCardPayment, cardPaymentRoom and the other-payment helpers size individual
 * fields, and splitPayment turns the final amounts into what an order stores per means. The member
 * test chains them in counter order: zeroCashEnter, then ComputeChange until it settles, then
 * splitPayment with the settled other amount.
 */
#include "till/settle/payment.h"

#include <gtest/gtest.h>

using namespace shop::till;
using Verdict = ChangeResult::Verdict;

namespace {

// One counter scenario: the inputs come first (payable through lines), then the expected verdict,
// other amount after lowering, change text and sale stage.
struct ChangeCase {
    const char* name;
    double payable;
    QString cash;
    double card;
    double other;
    int lines;
    Verdict verdict;
    double otherAfter;
    QString change;
    // Across the table, stage 3 goes with Settles, 2 with Short, and 0 with NothingToSettle and
    // OutOfRange.
    int stage;
};

} // namespace

// Worked rows: cash 9999999.99 against 25 gives change 9999974.99. Cash 5 with other 30 lowers
// other to 20, which is 25 less 5. Cash 10.1 with card 14.9 must settle 25 exactly, although the
// two doubles need not add up exactly.
TEST(ComputeChange, CasesFromTheCounter) {
    const ChangeCase cases[] = {
        {"cash above payable", 25, QStringLiteral("30"), 0, 0, 1, Verdict::Settles, 0, QStringLiteral("5.00"), 3},
        {"cash covers: other payment dropped", 25, QStringLiteral("30"), 0, 10, 1, Verdict::Settles, 0,
         QStringLiteral("5.00"), 3},
        {"exact cash", 25, QStringLiteral("25"), 0, 0, 2, Verdict::Settles, 0, QStringLiteral("0.00"), 3},
        {"cash short", 25, QStringLiteral("20"), 0, 0, 1, Verdict::Short, 0, QString(), 2},
        {"card short", 25, QStringLiteral("0"), 10, 0, 1, Verdict::Short, 0, QString(), 2},
        {"card and cash", 25, QStringLiteral("15"), 10, 0, 1, Verdict::Settles, 0, QStringLiteral("0.00"), 3},
        {"cash and other means", 25, QStringLiteral("5"), 0, 20, 1, Verdict::Settles, 20, QStringLiteral("0.00"), 3},
        {"card pays all", 25, QStringLiteral("0"), 25, 0, 1, Verdict::Settles, 0, QStringLiteral("0.00"), 3},
        {"cents that do not add up as doubles", 25, QStringLiteral("10.1"), 14.9, 0, 1, Verdict::Settles, 0,
         QStringLiteral("0.00"), 3},
        {"short by a cent", 25, QStringLiteral("24.99"), 0, 0, 1, Verdict::Short, 0, QString(), 2},
        {"nothing typed", 25, QString(), 0, 0, 1, Verdict::NothingToSettle, 0, QString(), 0},
        {"no cash, the other means pays all", 25.7, QString(), 0, 25.7, 1, Verdict::Settles, 25.7,
         QStringLiteral("0.00"), 3},
        {"no cash, the other means pays part", 25.7, QString(), 0, 20, 1, Verdict::Short, 20, QString(), 2},
        {"other means above what the cash leaves", 25, QStringLiteral("5"), 0, 30, 1, Verdict::Settles, 20,
         QStringLiteral("0.00"), 3},
        {"cash beyond the till's range", 25, QStringLiteral("99999999999999999999"), 0, 0, 1, Verdict::OutOfRange, 0,
         QString(), 0},
        {"cash at the top of the range", 25, QStringLiteral("9999999.99"), 0, 0, 1, Verdict::Settles, 0,
         QStringLiteral("9999974.99"), 3},
        {"blank typed", 25, QStringLiteral("  "), 0, 0, 1, Verdict::NothingToSettle, 0, QString(), 0},
        {"empty basket", 25, QStringLiteral("30"), 0, 0, 0, Verdict::NothingToSettle, 0, QString(), 0},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The line count matters on its own: with 0 lines, cash 30 against 25 still gives
        // NothingToSettle.
        const ChangeResult r = ComputeChange({c.payable, c.cash, c.card, c.other}, c.lines);
        EXPECT_EQ(r.verdict, c.verdict);
        // ok() must be true for Settles and false for every other verdict.
        EXPECT_EQ(r.ok(), c.verdict == Verdict::Settles);
        // NothingToSettle rows carry no meaningful other-after value, so only the other verdicts
        // check it.
        if (c.verdict != Verdict::NothingToSettle) {
            EXPECT_DOUBLE_EQ(r.other, c.otherAfter);
        }
        EXPECT_EQ(r.changeText, c.change);
        EXPECT_EQ(r.saleStage, c.stage);
        // Short and OutOfRange each have a fixed message, and the range message names the
        // 9999999.99 limit. Every other verdict must leave the message empty.
        const QString message = c.verdict == Verdict::Short ? QStringLiteral("金额不够，请确认是否是输入错误！")
                                : c.verdict == Verdict::OutOfRange
                                    ? QStringLiteral("金额不能超过9999999.99元，请重新输入")
                                    : QString();
        EXPECT_EQ(r.message, message);
    }
}

// The card never produces change. Card 88.5 with cash 1 against 74.8 is lowered to 73.8. Card 50
// with other 40 is lowered to 34.8. Cash 100 drops the card to 0 and gives 25.20 change out of the
// cash.
TEST(ComputeChange, NoChangeComesOutOfTheCardAndEveryPaymentHasItsRange) {
    struct Case {
        const char* name;
        double payable;
        QString cash;
        double card, other;
        Verdict verdict;
        double cardAfter, otherAfter;
        QString change;
        // Names which input was beyond the range, and is only checked for OutOfRange rows.
        ChangeResult::Field field;
    };
    using F = ChangeResult::Field;
    const Case cases[] = {
        // 88.50 on the card against 74.80 with 1.00 in cash: the card pays 73.80, no change.
        {"card above the payable", 74.8, QStringLiteral("1"), 88.5, 0, Verdict::Settles, 73.8, 0,
         QStringLiteral("0.00"), F::Cash},
        {"card and other means above the payable", 74.8, QStringLiteral("0"), 50, 40, Verdict::Settles, 34.8, 40,
         QStringLiteral("0.00"), F::Cash},
        {"cash covers: the card pays nothing, change from the cash", 74.8, QStringLiteral("100"), 20, 0,
         Verdict::Settles, 0, 0, QStringLiteral("25.20"), F::Cash},
        {"card alone, no cash typed", 74.8, QString(), 74.8, 0, Verdict::Settles, 74.8, 0, QStringLiteral("0.00"),
         F::Cash},
        {"card beyond the range", 25, QStringLiteral("0"), 1e20, 0, Verdict::OutOfRange, 1e20, 0, QString(), F::Card},
        {"other payment beyond the range", 25, QStringLiteral("0"), 0, 1e10, Verdict::OutOfRange, 0, 1e10, QString(),
         F::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One basket line throughout, so a NothingToSettle verdict never comes from an empty
        // basket here.
        const ChangeResult r = ComputeChange({c.payable, c.cash, c.card, c.other}, 1);
        EXPECT_EQ(r.verdict, c.verdict);
        EXPECT_DOUBLE_EQ(r.card, c.cardAfter);
        EXPECT_DOUBLE_EQ(r.other, c.otherAfter);
        EXPECT_EQ(r.changeText, c.change);
        if (c.verdict == Verdict::OutOfRange) {
            EXPECT_EQ(r.field, c.field);
        }
    }
}

// A member with balance 10 pays 25. 0 and Enter puts 10 on the card and focuses it, which leaves
// the sale short. Adding 15 in cash settles exactly, and the split keeps 10 on the card and 15 in
// the drawer.
TEST(ComputeChange, MemberWithTooLittleOnTheCardPaysTheRestInCash) {
    // Balance 10 against 25.00: 0 and Enter puts the whole balance on the card, which is short.
    const ZeroCashEnter enter = zeroCashEnter(25, true, 10, true, false);
    ASSERT_TRUE(enter.card.has_value());
    EXPECT_DOUBLE_EQ(*enter.card, 10);
    EXPECT_EQ(enter.focus, ZeroCashEnter::Focus::CardField);
    const ChangeResult first = ComputeChange({25, QStringLiteral("0"), *enter.card, 0}, 1);
    EXPECT_EQ(first.verdict, Verdict::Short);
    EXPECT_EQ(first.message, QStringLiteral("金额不够，请确认是否是输入错误！"));

    const ChangeResult second = ComputeChange({25, QStringLiteral("15"), *enter.card, 0}, 1);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.changeText, QStringLiteral("0.00"));
    // The settled other amount (0 here) is passed on, so the split matches what ComputeChange
    // accepted.
    const PaymentSplit split = splitPayment(25, *enter.card, second.other, QString());
    EXPECT_DOUBLE_EQ(split.card, 10);
    EXPECT_DOUBLE_EQ(split.cash, 15);
}

// Arguments are payable, member, balance, cardEnabled and otherEnabled. A balance at or above the
// payable fills the payable, and a smaller positive balance fills the balance. A zero balance with
// other means allowed fills the payable into the other field. A negative balance fills 0 and keeps
// focus.
TEST(ZeroCashEnter, FillsCardOrOtherPayment) {
    struct Case {
        const char* name;
        double payable;
        bool member;
        double balance;
        bool cardEnabled;
        bool otherEnabled;
        // nullopt means the field is left alone; 0.0 means it is set to zero.
        std::optional<double> card;
        std::optional<double> other;
        ZeroCashEnter::Focus focus;
    };
    using F = ZeroCashEnter::Focus;
    const Case cases[] = {
        {"balance covers the payable", 25, true, 100, true, true, 25.0, std::nullopt, F::CardField},
        {"balance below the payable", 25, true, 10, true, true, 10.0, std::nullopt, F::CardField},
        {"balance equal to the payable", 25, true, 25, true, false, 25.0, std::nullopt, F::CardField},
        {"empty card, other means allowed", 25, true, 0, false, true, 0.0, 25.0, F::OtherField},
        {"card in debt pays nothing", 25, true, -5, false, false, 0.0, std::nullopt, F::Keep},
        {"no member, other means allowed", 25, false, 0, false, true, std::nullopt, 25.0, F::OtherField},
        {"no member, no other means", 25, false, 0, false, false, std::nullopt, std::nullopt, F::Keep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZeroCashEnter r = zeroCashEnter(c.payable, c.member, c.balance, c.cardEnabled, c.otherEnabled);
        EXPECT_EQ(r.card, c.card);
        EXPECT_EQ(r.other, c.other);
        EXPECT_EQ(r.focus, c.focus);
    }
}

// The card is lowered to the smaller of balance and room, never below 0. The status names the
// limit that bit: 88.5 against balance 80 and room 73.8 gives 73.8 with the payable message. A
// card exactly at the balance leaves the status empty.
TEST(CardPayment, LoweredToTheBalanceAndToWhatThePayableLeaves) {
    struct Case {
        const char* name;
        double card, balance, room;
        double lowered;
        QString status;
    };
    const Case cases[] = {
        {"above the balance", 30, 20, 100, 20, QStringLiteral("卡付不能大于卡余额")},
        {"equal to the balance", 20, 20, 100, 20, QString()},
        {"above the payable less cash", 88.5, 500, 73.8, 73.8, QStringLiteral("卡付不能大于应付金额")},
        {"above both: the smaller wins", 88.5, 80, 73.8, 73.8, QStringLiteral("卡付不能大于应付金额")},
        {"cash covers everything", 10, 500, 0, 0, QStringLiteral("卡付不能大于应付金额")},
        {"card in debt pays nothing", 10, -5, 50, 0, QStringLiteral("卡付不能大于卡余额")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CardPaymentCheck check = checkCardPayment(c.card, c.balance, c.room);
        EXPECT_DOUBLE_EQ(check.card, c.lowered);
        EXPECT_EQ(check.status, c.status);
    }
    // Room is the payable less cash and other, floored at 0: 74.8-1-0 is 73.8, 74.8-50-30 is 0
    // rather than -5.2, and 25-10.1 must come out as 14.9.
    EXPECT_DOUBLE_EQ(cardPaymentRoom(74.8, 1, 0), 73.8);
    EXPECT_DOUBLE_EQ(cardPaymentRoom(74.8, 50, 30), 0);
    EXPECT_DOUBLE_EQ(cardPaymentRoom(25, 10.1, 0), 14.9);
}

// otherPaymentForRest gives the payable less the card, floored at 0. otherPaymentOnEnter with 25,
// 5 and 10 gives 10, which is what remains of 25 after 5 and 10. When the cash alone exceeds the
// payable it gives 0.
TEST(OtherPayment, TakesWhatIsLeft) {
    EXPECT_DOUBLE_EQ(otherPaymentForRest(25, 10), 15);
    EXPECT_DOUBLE_EQ(otherPaymentForRest(25, 30), 0); // the card covers it: nothing left, never below 0
    EXPECT_DOUBLE_EQ(otherPaymentOnEnter(25, 5, 10), 10);
    EXPECT_DOUBLE_EQ(otherPaymentOnEnter(25, 30, 0), 0); // cash already covers it
    EXPECT_EQ(currentMeansText(QStringLiteral("银联支付")), QStringLiteral("当前付款方式为:银联支付"));
}

// The other-means amount always lands in yinlian, whatever the label. weixin or zhifb also carry
// it only when the label names that means, and cash is what remains: 25-0-20 is 5.
TEST(SplitPayment, OtherMeansByLabel) {
    struct Case {
        QString label;
        double weixin;
        double zhifb;
    };
    const Case cases[] = {
        {QStringLiteral("银联支付"), 0, 0},
        {QStringLiteral("微信支付"), 20, 0},
        {QStringLiteral("支付宝支付"), 0, 20},
        {QString(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const PaymentSplit s = splitPayment(25, 0, 20, c.label);
        EXPECT_DOUBLE_EQ(s.yinlian, 20);
        EXPECT_DOUBLE_EQ(s.cash, 5);
        EXPECT_DOUBLE_EQ(s.weixin, c.weixin);
        EXPECT_DOUBLE_EQ(s.zhifb, c.zhifb);
    }
}

// On a sale the card is capped at the payable less other (74.8-20 is 54.8), and other is capped at
// the payable. With a negative payable a positive card or other is dropped. A refund card is
// capped at the refund, and cash takes the rest: -12.5 less -5 is -7.5.
TEST(SplitPayment, CashIsNeverNegativeOnASale) {
    struct Case {
        const char* name;
        double payable, card, other;
        double cash, cardAfter, otherAfter;
    };
    const Case cases[] = {
        {"card above the payable", 74.8, 88.5, 0, 0, 74.8, 0},
        {"card above what the other means leaves", 74.8, 60, 20, 0, 54.8, 20},
        {"other means above the payable", 25, 0, 30, 0, 0, 25},
        {"a refund is paid back in cash", -12.5, 5, 5, -12.5, 0, 0},
        {"a refund onto the card", -12.5, -12.5, 0, 0, -12.5, 0},
        {"a refund partly onto the card", -12.5, -5, 0, -7.5, -5, 0},
        {"no more onto the card than the refund", -12.5, -20, 0, 0, -12.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the weixin label, yinlian and weixin must both equal the other amount after
        // capping.
        const PaymentSplit s = splitPayment(c.payable, c.card, c.other, QStringLiteral("微信支付"));
        EXPECT_DOUBLE_EQ(s.cash, c.cash);
        EXPECT_DOUBLE_EQ(s.card, c.cardAfter);
        EXPECT_DOUBLE_EQ(s.yinlian, c.otherAfter);
        EXPECT_DOUBLE_EQ(s.weixin, c.otherAfter);
    }
}

// The split's cash is what the drawer keeps, not what was handed over, so change never appears in
// it.
TEST(SplitPayment, CashIsWhatTheDrawerKeeps) {
    const PaymentSplit cash = splitPayment(25, 0, 0, QString());
    EXPECT_DOUBLE_EQ(cash.cash, 25); // 30 handed over, 5 back: 25 kept
    const PaymentSplit card = splitPayment(25, 25, 0, QString());
    EXPECT_DOUBLE_EQ(card.cash, 0);
    EXPECT_DOUBLE_EQ(card.card, 25);
    const PaymentSplit cents = splitPayment(25, 14.9, 0, QString());
    // The comparison is done in cents because 25 less 14.9 as a double need not equal 10.1
    // exactly, and it must round to 1010.
    EXPECT_EQ(toCents(cents.cash), 1010);
}
