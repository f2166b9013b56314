/*
 * Builds the field lists and SMS texts sent after a sale and reads the day's totals from the order
 * table. The field builders only map structs to named text fields, formatting numbers with
 * decimalText(). dayTotals() is the one function here that touches the database, and its result
 * feeds ownerSmsText().
 */
#include "cloud/salenotices.h"

#include <cmath>

namespace shop::cloud {

Fields memberQrFields(const QString& shopId, const QString& cardId) {
    return {{QStringLiteral("shopid"), shopId}, {QStringLiteral("card_id"), cardId.trimmed()}};
}

QString memberQrUrl(const CloudAnswer& answer) {
    return answer.success() ? answer.text(QStringLiteral("url")).trimmed() : QString();
}

Fields memberPurchaseFields(const MemberPurchase& p) {
    return {{QStringLiteral("shopid"), p.shopId},
            {QStringLiteral("shopname"), p.shopName},
            {QStringLiteral("order_id"), p.orderId},
            {QStringLiteral("card_id"), p.cardId.trimmed()},
            {QStringLiteral("total_money"), p.totalMoney},
            {QStringLiteral("goods_num"), decimalText(p.goodsNum)},
            {QStringLiteral("this_addup"), decimalText(p.thisAddup)},
            {QStringLiteral("addup"), decimalText(p.addup)},
            {QStringLiteral("balance"), decimalText(p.balance)}};
}

Fields saleNoticeFields(const SaleNotice& n) {
    return {{QStringLiteral("shopid"), n.shopId},
            {QStringLiteral("seller"), n.seller},
            {QStringLiteral("sales_name"), n.salesName},
            {QStringLiteral("order_id"), n.orderId},
            {QStringLiteral("fendian"), QStringLiteral("0")},
            {QStringLiteral("card_id"), n.cardId},
            {QStringLiteral("sale"), n.sale},
            {QStringLiteral("profit"), decimalText(n.profit)}};
}

DayTotals dayTotals(db::Connection& connection, const QDate& day) {
    // The same orders as date(order_date)=day for the shop's date texts, found through the index.
    db::Query q(connection);
    // The half-open range from the day's "yyyy-MM-dd" text to the next day's takes every stored
    // text that begins with that day, since a longer text sorts after its own prefix. It also lets
    // the index on order_date serve the query.
    q.setSql(QStringLiteral("select count(order_id) as bishu,total(total_money) as xiaoshou from orderlist "
                            "where order_date>=:day and order_date<:next"));
    q.bindAll({{QStringLiteral("day"), day.toString(QStringLiteral("yyyy-MM-dd"))},
               {QStringLiteral("next"), day.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}});
    q.open();
    // SQLite's total() gives 0.0 rather than null for a day without orders, and the count is then
    // 0.
    return {q.value(0).toInt(), q.value(1).toDouble()};
}

QString ownerSmsText(const QString& orderId, const QString& payableText, const QString& cashier, const DayTotals& day) {
    return QStringLiteral("订单通知:流水号") + orderId + QStringLiteral("金额:") + payableText +
           QStringLiteral(",收银员:") + cashier + QStringLiteral(",今天累计销售") + QString::number(day.bishu) +
           QStringLiteral("笔,销售额") + decimalText(day.xiaoshou);
}

QString memberSmsText(const QDateTime& now, const QString& payableText, const QString& orderId, double balance,
                      const QString& shopName) {
    return QStringLiteral("会员消费提醒:您于") + now.toString(QStringLiteral("yyyy-MM-dd,HH:mm")) +
           QStringLiteral("用卡预充值消费了￥") + payableText + QStringLiteral(",流水号为") + orderId +
           QStringLiteral("卡余额为:￥") + QString::number(balance == 0 ? 0.0 : balance, 'f', 2) +
           QStringLiteral(",(") + shopName + QStringLiteral(")");
}

bool aboveOwnerThreshold(double payable, int morethan) {
    // Both sides are compared in whole cents. With morethan 100, a payable of 100.004 rounds to
    // 10000 and is not above, while 100.01 gives 10001 and is.
    return std::llround(payable * 100) > qint64(morethan) * 100;
}

} // namespace shop::cloud
