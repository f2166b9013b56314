/*
 * Adds a found item to the basket model and fills in the status text and notice for the window.
 * AddGoodsToBasket first writes stock text. It then either raises the item's existing line,
 * matched by goods id, by one piece through raiseLine, or builds a new line with newLine and
 * appends it. A new line takes the item's price, or a time-window price, or a typed price when
 * that price is zero. Its discount comes from newLineDiscount, and a special price becomes its
 * member price.
 */
#include "till/basket/addgoods.h"

#include "db/moneytext.h"
#include "till/basket/basketmodel.h"
#include "till/basket/limits.h"
#include "till/numtext.h"

#include <cmath>

namespace shop::till {

namespace {

// A value as the table holds it, written the way the basket line keeps it.
QString storedText(const QVariant& value) {
    if (value.typeId() == QMetaType::Double)
        return shortNumber(value.toDouble());
    return value.toString();
}

} // namespace

QString newLineDiscount(const QVariant& ifdis, const SaleTerms& terms) {
    QString discount =
        terms.member && storedText(ifdis) == u"0" ? QString::number(terms.memberDiscount) : QStringLiteral("100");
    if (terms.rules.alldiscount) {
        // allzhekou is read in tenths, so 9.5 becomes 95. When alldiscount is on, this value
        // replaces the one above for every item, whatever ifdis holds.
        const double shopWide = terms.rules.allzhekou * 10;
        discount = shortNumber(shopWide);
        if (terms.rules.disdis && terms.member) {
            // Settled to a millionth before the tie is judged: 90 on top of 95 is 85.5, which
            // rounds to the even 86.
            const double combined = std::round(terms.memberDiscount * shopWide / 100 * 1e6) / 1e6;
            // nearbyint rounds a half to even in the default rounding mode. A member's 85 on a
            // shop-wide 90 gives 76.5, which is stored as "76".
            discount = QString::number(qint64(std::nearbyint(combined)));
        }
    }
    return discount;
}

GoodsAdder::GoodsAdder(GoodsLookup& lookup, BasketModel& basket, AskPriceAndQuantity askPrice)
    : lookup_(lookup), basket_(basket), askPrice_(std::move(askPrice)) {}

std::optional<ItemPrices> GoodsAdder::pricesForNewLine(const GoodsRow& goods) {
    // An empty result here makes AddGoodsToBasket look the prices up itself if the line is gone by
    // the time of the add.
    if (basket_.findGoods(QString::number(goods.goodsId)) >= 0)
        return std::nullopt;
    return lookUpPrices(goods);
}

ItemPrices GoodsAdder::lookUpPrices(const GoodsRow& goods) {
    return ItemPrices{lookup_.timeWindowPrice(goods.goodsId), lookup_.specialPrice(goods.goodsId)};
}

AddGoodsResult GoodsAdder::AddGoodsToBasket(const GoodsRow& goods, const SaleTerms& terms) {
    return AddGoodsToBasket(goods, terms, pricesForNewLine(goods));
}

AddGoodsResult GoodsAdder::AddGoodsToBasket(const GoodsRow& goods, const SaleTerms& terms,
                                            const std::optional<ItemPrices>& prices) {
    AddGoodsResult result;
    if (goods.isGood()) {
        // Only goods for which isGood holds get stock text; for other goods status1 stays empty.
        const QString stock = shortNumber(goods.stock);
        result.status1 = QStringLiteral("商品") + goods.barcode + QStringLiteral("库存:") + stock;
        // With zeromsg on, zero or negative stock replaces the text with a warning and also sets
        // notice. A later limit problem overwrites that notice.
        if (goods.stock <= 0 && terms.rules.zeromsg) {
            result.status1 = goods.barcode + QStringLiteral("负库存！");
            result.notice = QStringLiteral("提示：此商品库存为") + stock + QStringLiteral(",请及时补充库存");
        }
    }

    const int existing = basket_.findGoods(QString::number(goods.goodsId));
    if (existing >= 0) {
        // On a limit problem the outcome stays Cancelled and row stays -1, but the stock text
        // above is still returned.
        const QString problem = raiseLine(existing, terms);
        if (!problem.isEmpty()) {
            result.notice = problem;
            return result;
        }
        result.row = existing;
        result.outcome = AddGoodsResult::Outcome::Raised;
        return result;
    }
    QString problem;
    // When no prices were given (the basket held the line when they were asked for), they are
    // looked up now.
    std::optional<BasketLine> line = newLine(goods, terms, prices ? *prices : lookUpPrices(goods), problem);
    if (!line) {
        result.notice = problem;
        return result;
    }
    result.row = basket_.append(*line);
    result.outcome = AddGoodsResult::Outcome::Added;
    return result;
}

// One more piece, whatever quantity the line was made with, priced as the line already is.
QString GoodsAdder::raiseLine(int row, const SaleTerms& terms) {
    BasketLine line = basket_.line(row);
    // The quantity goes up by one from whatever the line holds. For example, 2 becomes 3, and with
    // unit price 3.50 and discount 90 the amount is 3 × 3.50 × 90 / 100 = 9.45.
    const double q = readNumber(line.sub(Sub::Quantity)) + 1;
    // A member pays the line's member price undiscounted. Otherwise the unit price is scaled by
    // the discount, with 100 as readNumber's fallback.
    const bool memberPrice = terms.member && !line.sub(Sub::MemberPrice).isEmpty();
    const double r = readNumber(memberPrice ? line.sub(Sub::MemberPrice) : line.sub(Sub::UnitPrice));
    const double d = readNumber(line.sub(Sub::Discount), 100);
    double amount = memberPrice ? q * r : q * r * d / 100;
    if (terms.rounding.opt1)
        amount = roundToTenth(amount);
    // The limits are checked before anything is written, so a refused raise leaves the line
    // unchanged.
    if (!quantityInRange(q))
        return quantityOutOfRangeMessage();
    if (!moneyInRange(amount))
        return amountOutOfRangeMessage();
    line.set(Sub::Quantity, shortNumber(q));
    line.set(Sub::Amount, money2(amount));
    line.set(Sub::LineCost, money2(q * readNumber(line.sub(Sub::CostPrice))));
    basket_.replace(row, line);
    return {};
}

std::optional<BasketLine> GoodsAdder::newLine(const GoodsRow& goods, const SaleTerms& terms, const ItemPrices& prices,
                                              QString& problem) {
    double r = goods.price;
    double p = goods.price2;
    // A time-window price replaces both prices; a zero price2 from the window drops the member
    // price.
    if (prices.timeWindow) {
        r = prices.timeWindow->price;
        p = prices.timeWindow->price2;
    }

    double q = 1;
    // A zero price means the cashier types one. With no callback, or a window closed without OK,
    // the result is nothing and problem stays empty.
    if (r == 0) {
        const std::optional<TypedPriceQuantity> typed = askPrice_ ? askPrice_() : std::nullopt;
        if (!typed)
            return std::nullopt;
        r = db::MoneyValue(typed->price);
        q = readNumber(typed->quantity, 1);
        // The price window refuses these already; nothing beyond the limits reaches the basket.
        problem = lineLimitProblem(r, q);
        if (!problem.isEmpty())
            return std::nullopt;
    }

    BasketLine line;
    line.caption = goods.barcode;
    line.set(Sub::Name, goods.name);
    line.set(Sub::UnitPrice, money2(r));
    line.set(Sub::MemberPrice, p > 0 ? money2(p) : QString());
    const QString discount = newLineDiscount(goods.ifdis, terms);
    line.set(Sub::Discount, discount);
    // The quantity as it was read, so the recount charges exactly the pieces counted here.
    line.set(Sub::Quantity, shortNumber(q));
    const double d = readNumber(discount, 100);
    // A member with a member price pays price2 × quantity undiscounted. Otherwise, for example,
    // discount 90 on price 4.00 for two pieces gives 90 × 4 × 2 / 100 = 7.20.
    line.set(Sub::Amount, money2(terms.member && p > 0 ? p * q : d * r * q / 100));
    const QString costPrice = storedText(goods.costprice);
    line.set(Sub::CostPrice, costPrice);
    line.set(Sub::LineCost, money3(readNumber(costPrice) * q));
    line.set(Sub::NoDiscount, storedText(goods.ifdis));
    // The line earns points only when the rate is at least 1.
    line.set(Sub::PointsFlag, goods.addupRate.toDouble() >= 1 ? QStringLiteral("-1") : QStringLiteral("0"));
    line.set(Sub::PointsRatio, storedText(goods.addupRate));
    line.set(Sub::GoodsId, QString::number(goods.goodsId));

    // This is written after Amount, so the special price replaces the member price on the line but
    // not the amount computed above.
    if (prices.special) {
        line.set(Sub::SpecialFlag, QStringLiteral("-1"));
        line.set(Sub::MemberPrice, money2(*prices.special));
        line.mark = LineMark::Special;
    } else {
        line.set(Sub::SpecialFlag, QStringLiteral("0"));
        line.mark = LineMark::Plain;
    }
    return line;
}

} // namespace shop::till
