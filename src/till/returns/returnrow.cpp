/*
 * Turns goods and receipt lines into return rows, changes a row's quantity, totals the checked
 * rows and builds the basket lines they become. Money is kept in the row as two-decimal text, and
 * totals are summed in whole cents so that the rounding of each line does not drift. A row of a
 * receipt carries its receipt number and returnable limit, which changeReturnQuantity enforces.
 * returnBasketLine then turns quantity, amount and line cost negative by putting a minus in front
 * of the text.
 */
#include "till/returns/returnrow.h"

#include "db/moneytext.h"
#include "till/basket/limits.h"
#include "till/numtext.h"
#include "till/settle/returnlimit.h"

#include <cmath>

namespace shop::till {

namespace {

QString stored(const QVariant& value) {
    // A null database value becomes an empty string rather than whatever toString would give.
    return value.isNull() ? QString() : value.toString();
}

QString negated(const QString& text) {
    // Only a minus is put in front of the text; the text is not parsed, so it must hold a positive
    // number to come out negative.
    return QStringLiteral("-") + text;
}

} // namespace

QString returnPointsFlag(const QVariant& addupRate) {
    // The ratio is truncated before the test, so a ratio of 0.9 gives "0" and 1.5 gives "-1".
    return std::trunc(readNumber(stored(addupRate))) >= 1 ? QStringLiteral("-1") : QStringLiteral("0");
}

ReturnRow returnRowOf(const ReturnGoods& goods) {
    ReturnRow row;
    row.barcode = goods.barcode;
    row.name = goods.name;
    row.guige = goods.guige;
    row.unit = goods.unit;
    row.price = money2(goods.price);
    row.costPrice = stored(goods.costprice);
    row.ifdis = stored(goods.ifdis);
    row.pointsFlag = returnPointsFlag(goods.addupRate);
    row.pointsRate = stored(goods.addupRate);
    row.goodsId = QString::number(goods.goodsId);
    row.specialFlag = goods.special ? QStringLiteral("-1") : QStringLiteral("0");
    if (goods.special)
        row.specialPrice = money2(*goods.special);
    else if (goods.price2 > 0)
        row.specialPrice = money2(goods.price2);
    return row;
}

void setReturnQuantity(ReturnRow& row, double quantity, double pieceAmount) {
    // Amount and line cost both follow the quantity. For example, 3 pieces at 2.50 with a cost
    // price of 1.20 give an amount of 7.50 and a line cost of 3.60.
    row.quantity = shortNumber(quantity);
    row.amount = money2(quantity * pieceAmount);
    row.lineCost = money2(quantity * readNumber(row.costPrice));
}

QString refundMoneyText(double amount) {
    // Any amount that rounds to zero cents shows as "0", never as "0.00" or "-0.00".
    return toCents(amount) == 0 ? QStringLiteral("0") : money2(amount);
}

ReturnTotals checkedTotals(const std::vector<ReturnRow>& rows) {
    ReturnTotals totals;
    qint64 cents = 0;
    for (const ReturnRow& row : rows) {
        if (!row.checked)
            continue;
        // Only checked rows count. Amounts are added as cents, so 0.10 and 0.20 give exactly 0.30.
        totals.quantity += readNumber(row.quantity);
        cents += toCents(db::MoneyValue(row.amount));
    }
    totals.amount = fromCents(cents);
    totals.quantityText = shortNumber(totals.quantity);
    totals.amountText = refundMoneyText(totals.amount);
    return totals;
}

QuantityChange changeReturnQuantity(ReturnRow& row, const QString& typed) {
    const QString text = typed.trimmed();
    // Empty or non-numeric text leaves the row untouched. The receipt's limit is tested before the
    // till's range, so a quantity past both is reported as Refused.
    if (text.isEmpty() || !isNumber(text))
        return QuantityChange::Unchanged;
    const double quantity = readNumber(text);
    if (!row.receipt.isEmpty() && quantity > row.returnable + kQuantityTolerance)
        return QuantityChange::Refused;
    if (!quantityInRange(quantity))
        return QuantityChange::TooLarge;
    // A receipt's row keeps the money per piece its receipt charged; a row by goods code keeps
    // the money per piece it was given.
    double piece = row.pieceAmount;
    if (row.receipt.isEmpty()) {
        // A row by goods code recovers its money per piece from what it shows now: an amount of
        // 7.50 over 3 pieces gives 2.50. A quantity of zero falls back to the unit price.
        const double current = readNumber(row.quantity);
        piece = current != 0 ? db::MoneyValue(row.amount) / current : readNumber(row.price);
        row.pieceAmount = piece;
    }
    setReturnQuantity(row, quantity, piece);
    // The row keeps the text as typed, such as "2.0", in place of the short form that
    // setReturnQuantity wrote.
    row.quantity = text;
    return QuantityChange::Applied;
}

BasketLine returnBasketLine(const ReturnRow& row) {
    const double quantity = readNumber(row.quantity);
    const double amount = db::MoneyValue(row.amount);
    double price = readNumber(row.price);
    // With no unit price, the price is derived from the money back: an amount of 6.00 for 2 pieces
    // gives 3.00.
    if (price == 0 && quantity != 0)
        price = amount / quantity;
    const double full = quantity * price;
    BasketLine line;
    line.caption = row.barcode;
    line.set(Sub::Name, row.name);
    line.set(Sub::UnitPrice, money2(price));
    line.set(Sub::MemberPrice, row.specialPrice);
    // A whole number of at least two digits: 05, 80, 100.
    line.set(Sub::Discount,
             full == 0 ? QStringLiteral("100")
                       : QStringLiteral("%1").arg(qint64(std::llround(amount * 100 / full)), 2, 10, QLatin1Char('0')));
    line.set(Sub::Quantity, negated(row.quantity));
    line.set(Sub::Amount, negated(row.amount));
    line.set(Sub::CostPrice, row.costPrice);
    line.set(Sub::LineCost, negated(row.lineCost));
    line.set(Sub::NoDiscount, row.ifdis);
    line.set(Sub::PointsFlag, row.pointsFlag);
    line.set(Sub::PointsRatio, row.pointsRate);
    line.set(Sub::GoodsId, row.goodsId);
    line.set(Sub::SpecialFlag, row.specialFlag);
    line.mark = LineMark::Return;
    // A row by goods code has an empty receipt, so its line is linked to no earlier order.
    line.srcOrderId = row.receipt;
    return line;
}

std::vector<BasketLine> returnBasketLines(const std::vector<ReturnRow>& rows) {
    std::vector<BasketLine> lines;
    for (const ReturnRow& row : rows)
        if (row.checked && readNumber(row.quantity) > 0)
            lines.push_back(returnBasketLine(row));
    return lines;
}

} // namespace shop::till
