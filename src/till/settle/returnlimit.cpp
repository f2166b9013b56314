#include "till/settle/returnlimit.h"

#include "till/numtext.h"

#include <set>

namespace shop::till {

namespace {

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

ReturnLimit::ReturnLimit(db::Connection& connection) : connection_(connection) {}

QStringList ReturnLimit::statements() {
    return {kSold, kReturned};
}

QuantityByGoods ReturnLimit::sums(const QString& sql, const QString& receipt) {
    QuantityByGoods result;
    db::Query q(connection_);
    q.setSql(sql);
    q.bind(QStringLiteral("receipt"), receipt);
    q.open();
    for (; !q.eof(); q.next())
        result[q.value(0).toLongLong()] += q.value(1).toDouble();
    return result;
}

QuantityByGoods ReturnLimit::sold(const QString& receipt) {
    return sums(kSold, receipt);
}

QuantityByGoods ReturnLimit::returned(const QString& receipt) {
    return sums(kReturned, receipt);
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
            if (now > left + kQuantityTolerance)
                return returnExceedsSoldMessage();
        }
    }
    return {};
}

} // namespace shop::till
