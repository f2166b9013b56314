// What the member card window makes of the member it found: the eleven rows it shows, which of
// its buttons may be used, the printout of the member's data, and redeeming points.
#pragma once

#include "till/member/membercard.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace shop::till {

// "姓名", "电话", "积分", "余额", "类型", "折扣", "地址", "生日", "办卡日期", "卡状态", "备注".
QStringList cardInfoCaptions();

struct CardInfo {
    QStringList values;   // beside cardInfoCaptions()
    int disrate = 100;    // the member's discount for this sale
    bool valid = false;   // status -1
    bool expired = false; // today is after the end date (or it cannot be read)
    QStringList notices;  // what the cashier is told: invalid, expired
    bool canConfirm = false;
    bool canRedeem = false; // points above 0 on a valid card
    bool canPay = false;    // a balance above 0 on a valid card
};

// `pointsDiscount` stands for the member's own discount when the shop's points policy is on.
CardInfo cardInfo(const MemberRow& member, const QDate& today, bool discountPolicy, int pointsDiscount);

// The lines of "memberinfo.txt": a title, each row as caption + ":  " + value, the day. The
// values are made printable.
QStringList memberInfoLines(const QStringList& values, const QDate& today);

// What a typed number of points to redeem comes to.
struct RedeemCheck {
    enum class Outcome {
        Nothing,    // cancelled, or 0 or less
        Unreadable, // "数量输入不正确，请返回"
        TooMany,    // "可兑换积分不足"
        Redeem,     // `points` come off
    };
    Outcome outcome = Outcome::Nothing;
    int points = 0; // the whole points typed
    QString message;
};
RedeemCheck checkRedeem(const std::optional<QString>& typed, double available);

} // namespace shop::till
