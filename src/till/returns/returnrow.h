// The rows of the return window and what becomes of them: a row per line to take back, from an
// earlier receipt or by goods code; its quantity changed in place; the checked rows' totals; and
// the basket lines they become (negative quantity, amount and cost, return mark).
#pragma once

#include "till/basket/basketline.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace shop::till {

// A goods row as the return window takes it.
struct ReturnGoods {
    qint64 goodsId = 0;
    QString barcode;
    QString name;
    QString guige;
    QString unit;
    double price = 0;
    double price2 = 0;
    QVariant costprice;            // as stored
    QVariant ifdis;                // as stored
    QVariant addupRate;            // as stored
    std::optional<double> special; // tejia.tprice, when the item has a special price
};

struct ReturnRow {
    QString barcode;      // "条码"
    QString name;         // "名称"
    QString guige;        // "规格"
    QString unit;         // "单位"
    QString quantity;     // "数量": the quantity to take back
    QString amount;       // "金额": the money back, "0.00"
    QString price;        // unit price, "0.00"
    QString costPrice;    // as stored
    QString lineCost;     // quantity × cost price, "0.00"
    QString ifdis;        // as stored
    QString pointsFlag;   // "-1" when the item earns points
    QString pointsRate;   // as stored
    QString goodsId;      // goods_id
    QString specialFlag;  // "-1" when the item has a special price
    QString specialPrice; // the basket's member price: tejia price, else price2 above 0, else empty
    bool checked = false;

    // Rows of a receipt: its number, what may still be taken back of the line, and the money
    // back per piece as the receipt charged it. Rows by goods code have no receipt and no limit.
    QString receipt;
    double returnable = 0;
    double pieceAmount = 0;
};

// The points flag of a line of an item with points ratio `addupRate`: "-1" when the ratio, read
// as a whole number, is at least 1 (the basket's rule).
QString returnPointsFlag(const QVariant& addupRate);

// A row of `goods` with its prices, flags and special price; quantity, amount and cost empty.
ReturnRow returnRowOf(const ReturnGoods& goods);
// Quantity, amount and cost of a row of `quantity` pieces at `pieceAmount` each.
void setReturnQuantity(ReturnRow& row, double quantity, double pieceAmount);

struct ReturnTotals {
    double quantity = 0;
    double amount = 0;
    QString quantityText; // amountEdit: shortest number text
    QString amountText;   // moneyEdit: "0.00", "0" for nothing
};
ReturnTotals checkedTotals(const std::vector<ReturnRow>& rows);

// The money field's text of `amount`: "0.00" with a minus when negative, "0" for nothing.
QString refundMoneyText(double amount);

enum class QuantityChange {
    Unchanged, // nothing typed
    Refused,   // beyond what the receipt left to take back (returnExceedsSoldMessage)
    TooLarge,  // beyond the till's quantity limit (quantityOutOfRangeMessage)
    Applied,
};
// `typed` into the row's quantity editor: a row of a receipt stays within what may still be
// taken back and keeps its receipt's money per piece.
QuantityChange changeReturnQuantity(ReturnRow& row, const QString& typed);

// The basket line a checked row becomes.
BasketLine returnBasketLine(const ReturnRow& row);
// The lines of the checked rows with something to take back, in list order.
std::vector<BasketLine> returnBasketLines(const std::vector<ReturnRow>& rows);

// What the return window hands to the sale screen.
struct ReturnTransfer {
    std::vector<BasketLine> lines;
    QString cardNo;  // cardNoEdit
    QString salesNo; // salesNoEdit
    int salesId = 0; // the returned sale's sales person; 0 when no receipt was loaded
    double kafu = 0; // the part of the returned sale not paid in cash or by bank card
};

} // namespace shop::till
