/*
 * Checks that a basket's return lines take back no more of an item than their source receipt sold,
 * less what earlier returns took. Two prepared queries sum, per goods id, what a receipt sold and
 * what was returned from it before. returnedIn sums the basket's own return lines, and excess
 * compares them receipt by receipt.
 */
#include "till/settle/returnlimit.h"

#include "till/numtext.h"

#include <set>

namespace shop::till {

namespace {

// total() yields a float sum, 0.0 rather than null, and returned quantities are negated so both
// maps hold positive amounts.
const QString kSold = QStringLiteral(
    "select goods_id,total(amount) from order_detail where order_id=:receipt and amount>0 group by goods_id");
const QString kReturned = QStringLiteral(
    "select goods_id,total(-amount) from order_detail where src_order_id=:receipt and amount<0 group by goods_id");

} // namespace

QString returnExceedsSoldMessage() {
    return QStringLiteral("退货数量不能大于已售数量");
}

QuantityByGoods returnedIn(const std::vector<BasketLine>& lines, const QString& receipt) {
    QuantityByGoods taken;
    for (const BasketLine& line : lines) {
        if (line.srcOrderId != receipt)
            continue;
        const double quantity = readNumber(line.sub(Sub::Quantity));
        if (quantity < 0)
            taken[qint64(readNumber(line.sub(Sub::GoodsId)))] += -quantity;
    }
    return taken;
}

ReturnLimit::ReturnLimit(db::Connection& connection) : sold_(connection), returned_(connection) {
    sold_.setSql(kSold);
    returned_.setSql(kReturned);
}

ReturnLimit::~ReturnLimit() = default;

QStringList ReturnLimit::statements() {
    return {kSold, kReturned};
}

// Binds the receipt, reads every row into the map and closes the query before returning, leaving
// the prepared statement ready for the next receipt.
QuantityByGoods ReturnLimit::sums(db::Query& query, const QString& receipt) {
    QuantityByGoods result;
    query.bind(QStringLiteral("receipt"), receipt);
    query.open();
    for (; !query.eof(); query.next())
        result[query.value(0).toLongLong()] += query.value(1).toDouble();
    query.close();
    return result;
}

QuantityByGoods ReturnLimit::sold(const QString& receipt) {
    return sums(sold_, receipt);
}

QuantityByGoods ReturnLimit::returned(const QString& receipt) {
    return sums(returned_, receipt);
}

QString ReturnLimit::excess(const std::vector<BasketLine>& lines) {
    std::set<QString> receipts;
    for (const BasketLine& line : lines)
        if (!line.srcOrderId.isEmpty())
            receipts.insert(line.srcOrderId);
    for (const QString& receipt : receipts) {
        const QuantityByGoods sold = this->sold(receipt);
        const QuantityByGoods before = returned(receipt);
        for (const auto& [goodsId, now] : returnedIn(lines, receipt)) {
            const auto s = sold.find(goodsId);
            const auto b = before.find(goodsId);
            const double left = (s == sold.end() ? 0.0 : s->second) - (b == before.end() ? 0.0 : b->second);
            // Example: sold 3, 1 returned before, 2.5 now: left is 2 and 2.5 exceeds 2.000001, so
            // the message is returned. An item the receipt never sold has 0 left, and the first
            // excess found ends the check.
            if (now > left + kQuantityTolerance)
                return returnExceedsSoldMessage();
        }
    }
    return {};
}

} // namespace shop::till
