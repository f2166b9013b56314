// The member card window's rules without the window: the rate and amounts of the basket for a
// member, what a found card allows, the printout, redeeming points and adding a member.
#include "../basketlines.h"

#include "support/shopfixture.h"
#include "till/membercard/cardinfo.h"
#include "till/membercard/cardpricing.h"
#include "till/membercard/newmember.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;

namespace {

// Sets only the whole-order fields. allzhekou counts tenths, so 8.5 stands for 85, and disdis
// chooses stacking over taking the smaller rate.
ShopRules wholeOrder(bool on, double allzhekou, bool disdis) {
    ShopRules rules;
    rules.alldiscount = on;
    rules.allzhekou = allzhekou;
    rules.disdis = disdis;
    return rules;
}

// When stacked, the rate is disrate × allzhekou / 10 with halves going to the even number: 90 ×
// 8.5 / 10 = 76.5 gives 76, and 90 × 9.5 / 10 = 85.5 gives 86. When not stacked, it is the smaller
// of disrate and allzhekou × 10.
TEST(CardPricing, TheMembersRateWithAndWithoutTheWholeOrderDiscount) {
    const struct {
        int disrate;
        bool alldiscount;
        double allzhekou;
        bool disdis;
        int rate;
    } cases[] = {
        {90, false, 8.5, true, 90},   // no whole-order discount: the member's own
        {90, true, 8.5, true, 76},    // stacked: 76.5 goes to the even 76
        {90, true, 9.5, true, 86},    // 85.5 goes to the even 86
        {95, true, 8.0, true, 76},    // exactly 76
        {90, true, 8.5, false, 85},   // the smaller: 85 of the shop
        {80, true, 8.5, false, 80},   // the smaller: the member's 80
        {100, true, 8.25, false, 82}, // 82.5 goes to the even 82
    };
    for (const auto& c : cases)
        EXPECT_EQ(memberLineRate(c.disrate, wholeOrder(c.alldiscount, c.allzhekou, c.disdis)), c.rate)
            << c.disrate << ' ' << c.allzhekou << ' ' << c.disdis;
}

// Uses a stacked rate of 76 with amounts rounded to 0.1. Plain lines show 76 and take price ×
// quantity × 76%. The member-price line also shows 76 but is charged 9.50 per unit. The noDiscount
// line shows 100 and keeps its 18.00, though it carried 90 before.
TEST(CardPricing, LinesAreRepricedFromTheirPricesAndTheNoDiscountLinesKeepTheirs) {
    std::vector<BasketLine> lines{
        test::basketLine({.unitPrice = "10.00", .quantity = "3", .amount = "30.00"}),
        test::basketLine({.unitPrice = "12.00", .memberPrice = "9.50", .quantity = "2", .amount = "24.00"}),
        test::basketLine({.unitPrice = "20.00", .discount = "90", .amount = "18.00", .noDiscount = "-1"}),
        test::basketLine({.unitPrice = "3.33", .amount = "3.33"}),
    };
    RoundingOptions opt1;
    opt1.opt1 = true; // to the nearest 0.1
    repriceForMember(lines, 90, wholeOrder(true, 8.5, true), opt1);
    QStringList got;
    for (const BasketLine& l : lines)
        got.append(l.sub(Sub::Discount) + u'/' + l.sub(Sub::Amount));
    // 3 × 10 × 76% = 22.80; the member price 9.50 × 2; the no-discount line as it was; 3.33 × 76% = 2.53 → 2.5.
    EXPECT_EQ(got, (QStringList{QStringLiteral("76/22.80"), QStringLiteral("76/19.00"), QStringLiteral("100/18.00"),
                                QStringLiteral("76/2.50")}));
}

// A fixed member with discount 90; the cases vary only status, end date, points and balance.
MemberRow card(int status, const char* enddate, double jifen, double balance) {
    MemberRow m;
    m.cardId = QStringLiteral("A1");
    m.name = QStringLiteral("张丽华");
    m.tel = QStringLiteral("13800138000");
    m.mtype = QStringLiteral("金卡");
    m.birthday = QStringLiteral("3月8日");
    m.status = status;
    m.enddate = QString::fromUtf8(enddate);
    m.discount = 90;
    m.jifen = jifen;
    m.balance = balance;
    m.addr = QStringLiteral("幸福路8号");
    m.remark = QStringLiteral("老顾客");
    m.fromdate = QStringLiteral("2024-01-02 00:00:00");
    return m;
}

// Status 0 adds the invalid notice and blocks confirm, redeem and pay. An end date before the day,
// or no end date at all, adds the expired notice but blocks only confirm. An end date on the day
// itself passes. A card with no points and no balance can be confirmed, but it cannot redeem or
// pay.
TEST(CardInfo, WhatAFoundCardAllows) {
    const QDate today(2025, 6, 30);
    const struct {
        const char* what;
        MemberRow member;
        QStringList notices;
        bool confirm, redeem, pay;
    } cases[] = {
        {"valid", card(-1, "2025-06-30", 12.5, 50), {}, true, true, true},
        {"invalid", card(0, "2030-01-01", 12.5, 50), {QStringLiteral("此会员卡目前状态为无效")}, false, false, false},
        {"expired but valid",
         card(-1, "2025-06-29 00:00:00", 12.5, 50),
         {QStringLiteral("此会员卡已超过有效期")},
         false,
         true,
         true},
        {"invalid and expired",
         card(0, "2025-06-29", 12.5, 50),
         {QStringLiteral("此会员卡目前状态为无效"), QStringLiteral("此会员卡已超过有效期")},
         false,
         false,
         false},
        {"no end date", card(-1, "", 12.5, 50), {QStringLiteral("此会员卡已超过有效期")}, false, true, true},
        {"nothing on it", card(-1, "2030-01-01", 0, 0), {}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CardInfo info = cardInfo(c.member, today, false, 100);
        EXPECT_EQ(info.notices, c.notices);
        EXPECT_EQ(info.canConfirm, c.confirm);
        EXPECT_EQ(info.canRedeem, c.redeem);
        EXPECT_EQ(info.canPay, c.pay);
    }
    // Passing true and 85 makes disrate and the shown rate 85 in place of the member's own 90.
    const CardInfo shown = cardInfo(card(-1, "2030-01-01", 350.25, 1234.5), today, true, 85);
    EXPECT_EQ(shown.disrate, 85);
    // The values come in display order. Points show one decimal (350.25 gives 350.3), the balance
    // shows the currency sign and two decimals, and the status appears as text.
    EXPECT_EQ(shown.values,
              (QStringList{QStringLiteral("张丽华"), QStringLiteral("13800138000"), QStringLiteral("350.3"),
                           QStringLiteral("￥1234.50"), QStringLiteral("金卡"), QStringLiteral("85"),
                           QStringLiteral("幸福路8号"), QStringLiteral("3月8日"), QStringLiteral("2024-01-02 00:00:00"),
                           QStringLiteral("有效"), QStringLiteral("老顾客")}));
    // The twenty lines run as follows: a heading, a 32-dash rule, one labelled line for each of
    // the eleven values (indexes 2 to 12), another rule, the print date, and further lines ending
    // with a single space.
    const QStringList printed = memberInfoLines(shown.values, today);
    ASSERT_EQ(printed.size(), 20);
    EXPECT_EQ(printed.mid(0, 3),
              (QStringList{QStringLiteral("会员信息"), QString(32, u'-'), QStringLiteral("姓名:  张丽华")}));
    EXPECT_EQ(printed.mid(12, 3), (QStringList{QStringLiteral("备注:  老顾客"), QString(32, u'-'),
                                               QStringLiteral("打印日期：2025-06-30")}));
    EXPECT_EQ(printed.last(), QStringLiteral(" "));
}

TEST(CardInfo, RedeemingPoints) {
    using O = RedeemCheck::Outcome;
    const struct {
        std::optional<QString> typed;
        double available;
        O outcome;
        int points;
    } cases[] = {
        {std::nullopt, 20, O::Nothing, 0},
        {QStringLiteral("0"), 20, O::Nothing, 0},
        {QStringLiteral("-5"), 20, O::Nothing, 0},
        {QStringLiteral("0.9"), 20, O::Nothing, 0},
        {QStringLiteral("abc"), 20, O::Unreadable, 0},
        {QString(), 20, O::Unreadable, 0},
        {QStringLiteral("10.7"), 20, O::Redeem, 10},
        {QStringLiteral(" 20 "), 20.5, O::Redeem, 20},
        {QStringLiteral("21"), 20.5, O::TooMany, 0},
        {QStringLiteral("1e30"), 20, O::TooMany, 0},
    };
    for (const auto& c : cases) {
        const RedeemCheck check = checkRedeem(c.typed, c.available);
        EXPECT_EQ(check.outcome, c.outcome) << c.typed.value_or(QStringLiteral("(cancel)")).toStdString();
        EXPECT_EQ(check.points, c.points);
    }
    EXPECT_EQ(checkRedeem(QStringLiteral("x"), 1).message, QStringLiteral("数量输入不正确，请返回"));
    EXPECT_EQ(checkRedeem(QStringLiteral("2"), 1).message, QStringLiteral("可兑换积分不足"));
}

// birthdayText is empty when month or day is 0. insertMember trims the card number and keeps the
// quote in it and in the name. It writes fromdate as the given day and enddate at midnight. The
// non-numeric discount "8x" is stored as 100, lunar as -1, valid=false as status 0, and exchange
// starts at 0.
TEST(NewMember, BirthdayTextAndTheRowAsStored) {
    EXPECT_EQ(birthdayText(3, 8), QStringLiteral("3月8日"));
    EXPECT_EQ(birthdayText(12, 31), QStringLiteral("12月31日"));
    EXPECT_EQ(birthdayText(0, 8), QString());
    EXPECT_EQ(birthdayText(3, 0), QString());

    test::TempShop shop;
    db::Connection& c = shop.db();
    NewMember m;
    m.cardId = QStringLiteral(" VIP'01 ");
    m.name = QStringLiteral("O'Brien");
    m.tel = QStringLiteral("13900001111");
    m.month = 8;
    m.day = 15;
    m.lunar = true;
    m.remark = QStringLiteral("介绍人: 张三");
    m.discountText = QStringLiteral("8x");
    m.enddate = QDate(2026, 6, 30);
    m.valid = false;
    m.mtype = QStringLiteral("银卡");
    insertMember(c, m, QDate(2025, 6, 30));
    // The lookup ignores letter case but matches the whole number, not a prefix.
    EXPECT_TRUE(cardNumberExists(c, QStringLiteral("vip'01")));
    EXPECT_FALSE(cardNumberExists(c, QStringLiteral("VIP'0")));
    db::Query q(c);
    q.setSql(QStringLiteral("select card_id,name,fromdate,enddate,discount,birthday,lunar,status,exchange,mtype,remark "
                            "from member"));
    q.open();
    QStringList row;
    for (int i = 0; i < q.columnCount(); ++i)
        row.append(q.value(i).toString());
    EXPECT_EQ(row,
              (QStringList{QStringLiteral("VIP'01"), QStringLiteral("O'Brien"), QStringLiteral("2025-06-30 00:00:00"),
                           QStringLiteral("2026-06-30 00:00:00"), QStringLiteral("100"), QStringLiteral("8月15日"),
                           QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("银卡"),
                           QStringLiteral("介绍人: 张三")}));
    q.close();
    // The card number is unique without regard to letter case.
    m.cardId = QStringLiteral("vip'01");
    // The refusal reaches the caller as a db::DbError thrown by insertMember.
    EXPECT_THROW(insertMember(c, m, QDate(2025, 6, 30)), db::DbError);
}

} // namespace
