// WeChat Pay at the till: the charge of a scanned payment code through the cloud API, and the
// wait for a customer who has to confirm the payment on the phone (three queries, ten seconds
// apart).
#pragma once

#include "cloud/cloudapi.h"

#include <QString>

namespace shop::cloud {

struct WeChatCharge {
    QString shopName;
    double amount = 0; // yuan
    QString authCode;  // the code scanned from the customer's phone
    QString shopId;
    QString seller; // the cashier
    QString cardId; // the member card field, trimmed; may be empty
};

// The request to "/pay/wx/scan": product, price (fen), auth_code, shopid, fendian, seller, card_id.
Fields scanFields(const WeChatCharge& charge);

struct ScanResult {
    enum class Kind {
        Paid,    // paid at once
        Confirm, // the customer confirms on the phone: wait for `orderId`
        Failed,  // refused, or no readable answer
    };
    Kind kind = Kind::Failed;
    QString orderId; // out_trade_no, for Confirm
};
ScanResult readScanAnswer(const CloudAnswer& answer);
ScanResult chargeWeChat(const CloudApi& api, const WeChatCharge& charge);

// One query of "/pay/wx/query_order": true when the order is paid.
bool queryWeChatOrder(const CloudApi& api, const QString& orderId);

// The wait for a confirmation: a query at each tick (the first ten seconds after the wait began),
// at most three; a tick that comes while a query is out is taken once it has been answered.
// Giving up (Escape) makes one last query unless one is out, and that answer decides.
class PaymentWait {
public:
    static constexpr int kQueries = 3;
    static constexpr int kIntervalMs = 10000;

    enum class Action {
        None,  // nothing to do now
        Query, // make a query (QueryTimes counts it already)
        Close, // the wait is over: paid() says how
    };

    Action tick();
    Action answered(bool paid);
    Action cancel();

    bool paid() const { return paid_; }
    bool closed() const { return closed_; }
    bool querying() const { return querying_; }
    int QueryTimes = 0;

private:
    Action query();
    Action close(bool paid);

    bool querying_ = false;
    bool cancelled_ = false;
    bool closed_ = false;
    bool paid_ = false;
    int ticksWaiting_ = 0;
};

} // namespace shop::cloud
