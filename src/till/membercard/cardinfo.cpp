/*
 * Turns a MemberRow into what the member card window shows and allows, builds the lines of the
 * member printout, and reads a typed number of points to redeem. cardInfo's values line up index
 * by index with cardInfoCaptions. memberInfoLines walks the same captions, so the two lists must
 * keep the same order and length.
 */
#include "till/membercard/cardinfo.h"

#include "platform/printabletext.h"
#include "till/numtext.h"

#include <cmath>

namespace shop::till {

QStringList cardInfoCaptions() {
    return {QStringLiteral("姓名"),     QStringLiteral("电话"),   QStringLiteral("积分"), QStringLiteral("余额"),
            QStringLiteral("类型"),     QStringLiteral("折扣"),   QStringLiteral("地址"), QStringLiteral("生日"),
            QStringLiteral("办卡日期"), QStringLiteral("卡状态"), QStringLiteral("备注")};
}

CardInfo cardInfo(const MemberRow& member, const QDate& today, bool discountPolicy, int pointsDiscount) {
    CardInfo info;
    // Only status -1 counts as valid. Any other value is invalid, including the 0 a NULL status
    // reads as.
    info.valid = member.status == -1;
    // A card whose end date cannot be read is not taken on trust, as at the card field.
    const QDate end = QDate::fromString(member.enddate.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
    info.expired = !end.isValid() || today > end;
    if (!info.valid)
        info.notices.append(QStringLiteral("此会员卡目前状态为无效"));
    if (info.expired)
        info.notices.append(QStringLiteral("此会员卡已超过有效期"));
    info.canConfirm = info.valid && !info.expired;
    // Redeeming and paying need only a valid card, while confirming also needs it unexpired.
    info.canRedeem = info.valid && member.jifen > 0;
    info.canPay = info.valid && member.balance > 0;
    // With the policy on, the tier discount replaces the card's own discount entirely.
    info.disrate = discountPolicy ? pointsDiscount : member.discount;
    info.values = {member.name,
                   member.tel,
                   QString::number(member.jifen, 'f', 1),
                   QStringLiteral("￥") + money2(member.balance),
                   member.mtype,
                   QString::number(info.disrate),
                   member.addr,
                   member.birthday,
                   member.fromdate,
                   info.valid ? QStringLiteral("有效") : QStringLiteral("无效"),
                   member.remark};
    return info;
}

QStringList memberInfoLines(const QStringList& values, const QDate& today) {
    const QString dashes(32, u'-');
    QStringList lines{QStringLiteral("会员信息"), dashes};
    const QStringList captions = cardInfoCaptions();
    for (int i = 0; i < captions.size(); ++i)
        lines.append(captions.at(i) + QStringLiteral(":  ") + printableText(values.value(i)));
    lines << dashes << QStringLiteral("打印日期：") + today.toString(QStringLiteral("yyyy-MM-dd"));
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral(" ");
    return lines;
}

// No input (cancelled) gives Nothing. The text must read as a finite number, and its fraction is
// dropped: "12.9" redeems 12, while "0.7" becomes 0 and gives Nothing, as does any negative
// number. The whole number is compared with the available points, so redeeming all of them is
// allowed.
RedeemCheck checkRedeem(const std::optional<QString>& typed, double available) {
    RedeemCheck check;
    if (!typed)
        return check;
    const QString text = typed->trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        check.outcome = RedeemCheck::Outcome::Unreadable;
        check.message = QStringLiteral("数量输入不正确，请返回");
        return check;
    }
    const double whole = std::trunc(value);
    if (whole <= 0)
        return check;
    if (whole > available) {
        check.outcome = RedeemCheck::Outcome::TooMany;
        check.message = QStringLiteral("可兑换积分不足");
        return check;
    }
    check.outcome = RedeemCheck::Outcome::Redeem;
    check.points = int(whole);
    return check;
}

} // namespace shop::till
