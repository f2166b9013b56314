#include "till/settle/payment.h"

#include "till/basket/limits.h"
#include "till/numtext.h"

#include <algorithm>
#include <utility>

namespace shop::till {

double roundCents(double value) {
    const double rounded = fromCents(toCents(value));
    return rounded == 0 ? 0.0 : rounded; // no -0.00
}

OtherMeans otherMeansFromLabel(const QString& label) {
    const QString text = label.trimmed();
    if (text == QStringLiteral("银联支付"))
        return OtherMeans::BankCard;
    if (text == QStringLiteral("微信支付"))
        return OtherMeans::WeChat;
    if (text == QStringLiteral("支付宝支付"))
        return OtherMeans::Alipay;
    return OtherMeans::None;
}

QString otherMeansLabel(OtherMeans means) {
    switch (means) {
    case OtherMeans::BankCard:
        return QStringLiteral("银联支付");
    case OtherMeans::WeChat:
        return QStringLiteral("微信支付");
    case OtherMeans::Alipay:
        return QStringLiteral("支付宝支付");
    case OtherMeans::None:
        break;
    }
    return {};
}

QString shortPaymentMessage() {
    return QStringLiteral("金额不够，请确认是否是输入错误！");
}

QString cardOverBalanceMessage() {
    return QStringLiteral("卡付不能大于卡余额");
}

QString cardOverPayableMessage() {
    return QStringLiteral("卡付不能大于应付金额");
}

QString currentMeansText(const QString& meansLabel) {
    return QStringLiteral("当前付款方式为:") + meansLabel;
}

ChangeResult ComputeChange(const PaymentFields& fields, int lineCount) {
    ChangeResult result;
    result.other = fields.other;
    result.card = fields.card;
    const bool cashTyped = !fields.cashText.trimmed().isEmpty();
    if (lineCount <= 0 || (!cashTyped && toCents(fields.card) == 0 && toCents(fields.other) == 0))
        return result;

    const double cash = cashTyped ? readNumber(fields.cashText) : 0.0;
    const std::pair<ChangeResult::Field, double> typed[] = {{ChangeResult::Field::Cash, cash},
                                                            {ChangeResult::Field::Card, fields.card},
                                                            {ChangeResult::Field::Other, fields.other}};
    for (const auto& [field, amount] : typed) {
        if (!moneyInRange(amount)) {
            result.verdict = ChangeResult::Verdict::OutOfRange;
            result.field = field;
            result.message = amountOutOfRangeMessage();
            return result;
        }
    }

    const qint64 payable = toCents(fields.payable);
    const qint64 cashCents = toCents(cash);
    qint64 other = toCents(fields.other);
    qint64 card = toCents(fields.card);
    if (cashCents + other + card < payable) {
        result.verdict = ChangeResult::Verdict::Short;
        result.message = shortPaymentMessage();
        result.saleStage = 2;
        return result;
    }
    // Cash comes first: cash that covers the payable on its own leaves nothing to the other
    // means; the other means then pays at most what the cash leaves, and the card at most what
    // both leave. The change is the cash handed over beyond the payable, never stored value or
    // a bank card's money.
    if (cashCents >= payable)
        other = 0;
    other = std::min(other, std::max<qint64>(0, payable - cashCents));
    card = std::min(card, std::max<qint64>(0, payable - cashCents - other));
    result.other = fromCents(other);
    result.card = fromCents(card);
    result.verdict = ChangeResult::Verdict::Settles;
    result.change = fromCents(cashCents + other + card - payable);
    result.changeText = money2(result.change);
    result.saleStage = 3;
    return result;
}

double cardPaymentRoom(double payable, double cash, double other) {
    return fromCents(std::max<qint64>(0, toCents(payable) - toCents(cash) - toCents(other)));
}

ZeroCashEnter zeroCashEnter(double payable, bool member, double balance, bool cardFieldEnabled,
                            bool otherFieldEnabled) {
    ZeroCashEnter result;
    if (member) {
        // A card without stored value (or one in debt) pays nothing: never a negative card payment.
        const double card = (payable < balance && balance > 0) ? payable : std::max(balance, 0.0);
        result.card = roundCents(card);
        if (cardFieldEnabled) {
            result.focus = ZeroCashEnter::Focus::CardField;
            return result;
        }
    }
    if (otherFieldEnabled) {
        result.other = roundCents(payable);
        result.focus = ZeroCashEnter::Focus::OtherField;
    }
    return result;
}

CardPaymentCheck checkCardPayment(double card, double balance, double room) {
    CardPaymentCheck result;
    result.card = card;
    if (toCents(result.card) > toCents(balance)) {
        result.card = roundCents(std::max(balance, 0.0));
        result.status = cardOverBalanceMessage();
    }
    if (toCents(result.card) > toCents(room)) {
        result.card = roundCents(std::max(room, 0.0));
        result.status = cardOverPayableMessage();
    }
    return result;
}

double otherPaymentForRest(double payable, double card) {
    return std::max(0.0, roundCents(payable - card));
}

double otherPaymentOnEnter(double payable, double cash, double card) {
    // Cash and card that already cover the payable leave nothing for the other means.
    return std::max(0.0, roundCents(payable - cash - card));
}

PaymentSplit splitPayment(double payable, double card, double other, const QString& meansLabel) {
    PaymentSplit split;
    if (toCents(payable) < 0) {
        // A refund (returned goods worth more than what is bought): what goes back onto the
        // member's card is a card payment below 0, at most the whole refund; the rest is cash
        // paid back. No other means pays a refund.
        const qint64 refund = toCents(payable);
        const qint64 toCard = std::clamp<qint64>(toCents(card), refund, 0);
        split.card = roundCents(fromCents(toCard));
        split.cash = roundCents(fromCents(refund - toCard));
        return split;
    }
    // The last guard before the order is written: the fields were capped as they were filled,
    // and whatever slipped past is capped here the same way.
    const qint64 due = std::max<qint64>(0, toCents(payable));
    const qint64 yinlian = std::clamp<qint64>(toCents(other), 0, due);
    const qint64 fromCard = std::clamp<qint64>(toCents(card), 0, due - yinlian);
    split.yinlian = fromCents(yinlian);
    split.card = fromCents(fromCard);
    split.cash = roundCents(fromCents(toCents(payable) - yinlian - fromCard));
    switch (otherMeansFromLabel(meansLabel)) {
    case OtherMeans::WeChat:
        split.weixin = split.yinlian;
        break;
    case OtherMeans::Alipay:
        split.zhifb = split.yinlian;
        break;
    case OtherMeans::BankCard:
    case OtherMeans::None:
        break;
    }
    return split;
}

} // namespace shop::till
