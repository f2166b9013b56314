/*
 * Turns stored orders into the text fields posted to the cloud and offers unsent ones again.
 * storedOrderFields() reads a row into that text form, uploadOrder() posts it and classifies the
 * answer, and markOrderSent() records an acceptance. A process-wide set guarded by a mutex lets
 * callers claim an order id, so that at most one of them offers it at a time.
 */
#include "cloud/orderupload.h"

#include <QDateTime>

#include <mutex>
#include <set>
#include <vector>

namespace shop::cloud {

namespace {

std::mutex inFlightMutex;
std::set<QString> inFlight;

} // namespace

QString storedOrderDate(const QVariant& stored) {
    const QString text = stored.toString();
    // Formats are tried in turn. A date-only text gains 00:00:00, and a text that no format
    // parses, an empty one included, is sent unchanged.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime time = QDateTime::fromString(text, QLatin1String(format));
        if (time.isValid())
            return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return text;
}

Fields orderUploadFields(const OrderFields& o, const QString& shopId) {
    return {{QStringLiteral("order_id"), o.orderId},
            {QStringLiteral("card_id"), o.cardId},
            {QStringLiteral("total_cost"), o.totalCost},
            {QStringLiteral("total_money"), o.totalMoney},
            {QStringLiteral("seller"), o.seller},
            {QStringLiteral("sales_id"), o.salesId},
            {QStringLiteral("order_date"), o.orderDate},
            {QStringLiteral("yinlian"), o.yinlian},
            {QStringLiteral("cash"), o.cash},
            {QStringLiteral("fendian"), QStringLiteral("0")},
            {QStringLiteral("shopid"), shopId}};
}

OrderFields storedOrderFields(const db::Query& row) {
    const auto money = [&](const char* column) { return decimalText(row.value(QLatin1String(column)).toDouble()); };
    const QVariant sales = row.value(QStringLiteral("sales_id"));
    return {row.value(QStringLiteral("order_id")).toString(),
            row.value(QStringLiteral("card_id")).toString().trimmed(),
            money("total_cost"),
            money("total_money"),
            row.value(QStringLiteral("seller")).toString(),
            sales.isNull() ? QStringLiteral("-1") : QString::number(sales.toLongLong()),
            storedOrderDate(row.value(QStringLiteral("order_date"))),
            money("yinlian"),
            money("cash")};
}

UploadResult uploadOrder(const CloudApi& api, const OrderFields& order, const QString& shopId) {
    const CloudAnswer answer = api.post(QStringLiteral("/common/order/add"), orderUploadFields(order, shopId));
    if (answer.success())
        return UploadResult::Accepted;
    // An answer that arrived but did not succeed is Refused; only a missing answer is NoAnswer,
    // which makes the resend stop.
    return answer.answered() ? UploadResult::Refused : UploadResult::NoAnswer;
}

void markOrderSent(db::Connection& connection, const QString& orderId) {
    // The send=0 condition makes the update do nothing for an order already marked, so a second
    // call changes nothing.
    connection.exec(QStringLiteral("update orderlist set send=-1 where order_id=:id and send=0"),
                    {{QStringLiteral("id"), orderId}});
}

bool OrdersInFlight::claim(const QString& orderId) {
    const std::lock_guard lock(inFlightMutex);
    // insert() reports false for an id already in the set, which is how a second claim is refused.
    return inFlight.insert(orderId).second;
}

void OrdersInFlight::release(const QString& orderId) {
    const std::lock_guard lock(inFlightMutex);
    inFlight.erase(orderId);
}

ResendResult resendUnsentOrders(db::Connection& connection, const CloudApi& api, const QString& shopId) {
    // Read first, then offered one by one: no read of the file stays open while the network is
    // waited for.
    std::vector<OrderFields> unsent;
    {
        db::Query q(connection);
        q.setSql(QStringLiteral("select * from orderlist where send=0 order by rowid"));
        for (q.open(); !q.eof(); q.next())
            unsent.push_back(storedOrderFields(q));
    }
    ResendResult result;
    db::Query stillUnsent(connection);
    stillUnsent.setSql(QStringLiteral("select count(*) from orderlist where order_id=:id and send=0"));
    for (const OrderFields& order : unsent) {
        // An order claimed elsewhere is counted as passed over and stays at send 0 for a later
        // pass.
        if (!OrdersInFlight::claim(order.orderId)) {
            ++result.passedOver;
            continue;
        }
        // The guard releases the claim on every way out of the iteration, including continue and
        // break.
        struct Release {
            const QString& id;
            ~Release() { OrdersInFlight::release(id); }
        } release{order.orderId};
        // The sale's own upload may have got it through since it was read.
        stillUnsent.bind(QStringLiteral("id"), order.orderId);
        stillUnsent.open();
        // A count of 0 means the order was marked since the first read; it is then skipped without
        // being counted in any total.
        const bool unsentNow = stillUnsent.value(0).toInt() > 0;
        stillUnsent.close();
        UploadResult uploaded = UploadResult::Refused;
        if (unsentNow) {
            uploaded = uploadOrder(api, order, shopId);
            if (uploaded == UploadResult::Accepted)
                markOrderSent(connection, order.orderId);
        }
        if (!unsentNow)
            continue;
        if (uploaded == UploadResult::NoAnswer) {
            result.unanswered = true;
            // Breaking leaves the remaining orders at send 0, and none of them is counted in the
            // result.
            break;
        }
        ++(uploaded == UploadResult::Accepted ? result.accepted : result.refused);
    }
    return result;
}

} // namespace shop::cloud
