/*
 * Builds the scan-payment request and reads its answer as Paid, Confirm or Failed. It also runs
 * the confirmation wait as a state machine that only returns actions. The caller drives tick from
 * its timer, makes each Query it is told to, reports each answer through answered, and calls
 * cancel on giving up.
 */
#include "cloud/wechatpay.h"

namespace shop::cloud {

Fields scanFields(const WeChatCharge& charge) {
    return {{QStringLiteral("product"), charge.shopName + QStringLiteral("的微信支付订单")},
            {QStringLiteral("price"), fenText(charge.amount)},
            {QStringLiteral("auth_code"), charge.authCode},
            {QStringLiteral("shopid"), charge.shopId},
            {QStringLiteral("fendian"), QStringLiteral("0")},
            {QStringLiteral("seller"), charge.seller},
            {QStringLiteral("card_id"), charge.cardId}};
}

ScanResult readScanAnswer(const CloudAnswer& answer) {
    if (answer.success())
        return {ScanResult::Kind::Paid, answer.text(QStringLiteral("out_trade_no"))};
    const QString order = answer.text(QStringLiteral("out_trade_no"));
    // Confirm needs all four of: a real answer, a readable body, that exact message text and an
    // order number; anything else is Failed.
    if (answer.outcome == HttpReply::Outcome::Answered && answer.readable &&
        answer.text(QStringLiteral("msg")) == u"非免密" && !order.isEmpty())
        return {ScanResult::Kind::Confirm, order};
    return {};
}

ScanResult chargeWeChat(const CloudApi& api, const WeChatCharge& charge) {
    return readScanAnswer(api.post(QStringLiteral("/pay/wx/scan"), scanFields(charge)));
}

bool queryWeChatOrder(const CloudApi& api, const QString& orderId) {
    return api.post(QStringLiteral("/pay/wx/query_order"), {{QStringLiteral("order_id"), orderId}}).success();
}

PaymentWait::Action PaymentWait::query() {
    ++QueryTimes;
    querying_ = true;
    return Action::Query;
}

PaymentWait::Action PaymentWait::close(bool paid) {
    closed_ = true;
    paid_ = paid;
    return Action::Close;
}

PaymentWait::Action PaymentWait::tick() {
    if (closed_ || cancelled_)
        return Action::None;
    if (querying_) {
        // A tick during a query is remembered, and answered starts the next query from it.
        ++ticksWaiting_;
        return Action::None;
    }
    return query();
}

PaymentWait::Action PaymentWait::answered(bool paid) {
    if (closed_)
        return Action::None;
    querying_ = false;
    if (paid)
        return close(true);
    // After a cancel, or once the third query is answered unpaid, the wait closes unpaid. Trace: a
    // tick queries (1), answered(false); a tick queries (2), a tick during it is kept;
    // answered(false) queries (3) at once; answered(false) closes.
    if (cancelled_ || QueryTimes >= kQueries)
        return close(false);
    if (ticksWaiting_ > 0) {
        --ticksWaiting_;
        return query();
    }
    return Action::None;
}

PaymentWait::Action PaymentWait::cancel() {
    if (closed_ || cancelled_)
        return Action::None;
    cancelled_ = true;
    // The answer of the query that is out decides; otherwise one more is asked.
    return querying_ ? Action::None : query();
}

} // namespace shop::cloud
