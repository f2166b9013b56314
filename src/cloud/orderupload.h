// Orders reported to the cloud API ("/common/order/add"). A sale is stored first with `send` 0,
// then offered; the cloud's acceptance turns `send` to -1 ("… and send=0", so it happens once).
// Orders still at 0 (an offline sale, a refused or unanswered upload, a till that ended between
// the two) are offered again at the next start that finds the network. The cloud keeps orders by
// `order_id`, so an order offered twice (its first answer was lost) is one order there.
#pragma once

#include "cloud/cloudapi.h"
#include "db/connection.h"

#include <QString>

namespace shop::cloud {

// An order as it is uploaded, every value the text that is sent.
struct OrderFields {
    QString orderId;
    QString cardId; // trimmed
    QString totalCost;
    QString totalMoney;
    QString seller;
    QString salesId;   // -1 for none
    QString orderDate; // "yyyy-MM-dd HH:mm:ss"
    QString yinlian;
    QString cash;
};

// order_id, card_id, total_cost, total_money, seller, sales_id, order_date, yinlian, cash,
// fendian "0", shopid. (`weixin` and `zhifb` are never sent.)
Fields orderUploadFields(const OrderFields& order, const QString& shopId);

// A stored order date as it is sent: "yyyy-MM-dd HH:mm:ss".
QString storedOrderDate(const QVariant& stored);

// The fields of an order as stored: the money columns in their shortest form, the date
// reformatted.
OrderFields storedOrderFields(const db::Query& row);

enum class UploadResult { Accepted, Refused, NoAnswer };
UploadResult uploadOrder(const CloudApi& api, const OrderFields& order, const QString& shopId);

// After the cloud accepted `orderId`: its `send` becomes -1, once.
void markOrderSent(db::Connection& connection, const QString& orderId);

// Orders being offered right now, in this program: the resend passes them over. claim() is false
// when the order is taken already.
class OrdersInFlight {
public:
    static bool claim(const QString& orderId);
    static void release(const QString& orderId);
};

struct ResendResult {
    int accepted = 0;
    int refused = 0;
    int passedOver = 0;      // being offered by the sale itself
    bool unanswered = false; // stopped at an upload that got no answer
};

// Offers every order whose `send` is 0, in the order stored, on `connection`. Stops at the first
// upload that gets no answer (the network is gone: the rest waits for the next start).
ResendResult resendUnsentOrders(db::Connection& connection, const CloudApi& api, const QString& shopId);

} // namespace shop::cloud
