// The return window's rules without the window: the basket line a returned row becomes, a row's
// quantity changed in place, the points flag, the checked totals.
#include "till/returns/returnrow.h"

#include <gtest/gtest.h>

using namespace shop::till;

namespace {

// Checks the return window's row rules without the window: row builds one towel ReturnRow with
// fixed cost, points and goods fields, and each test passes it through returnBasketLine(s),
// changeReturnQuantity, returnPointsFlag or checkedTotals and compares the text those produce. The
// row's pieceAmount is its amount divided by its quantity, and a changed quantity is priced from
// that figure rather than from the price column.
ReturnRow row(const char* quantity, const char* amount, const char* price, const char* receipt = "",
              double returnable = 0) {
    ReturnRow r;
    r.barcode = QStringLiteral("6901");
    r.name = QStringLiteral("毛巾");
    r.quantity = QString::fromLatin1(quantity);
    r.amount = QString::fromLatin1(amount);
    r.price = QString::fromLatin1(price);
    r.costPrice = QStringLiteral("4");
    r.lineCost = QStringLiteral("12.00");
    r.ifdis = QStringLiteral("0");
    r.pointsFlag = QStringLiteral("-1");
    r.pointsRate = QStringLiteral("10");
    r.goodsId = QStringLiteral("7");
    r.specialFlag = QStringLiteral("0");
    r.receipt = QString::fromLatin1(receipt);
    r.returnable = returnable;
    // A quantity of 0 would divide by zero, so such a row gets a pieceAmount of 0 instead.
    r.pieceAmount = r.quantity.toDouble() != 0 ? r.amount.toDouble() / r.quantity.toDouble() : 0;
    r.checked = true;
    return r;
}

} // namespace

TEST(ReturnLine, TheBasketLineTakesEverythingBackNegative) {
    const struct {
        const char* what;
        ReturnRow row;
        const char* unitPrice;
        const char* discount;
        const char* quantity;
        const char* amount;
    } cases[] = {
        {"one of three pieces of 30.00", row("1", "10.00", "10.00"), "10.00", "100", "-1", "-10.00"},
        {"sold at 8.00 a piece, priced 10.00", row("2", "16.00", "10.00"), "10.00", "80", "-2", "-16.00"},
        {"no unit price: the money per piece", row("4", "18.00", "0.00"), "4.50", "100", "-4", "-18.00"},
        {"a deep discount keeps two digits", row("2", "1.00", "10.00"), "10.00", "05", "-2", "-1.00"},
        {"a piece given away", row("1", "0.00", "10.00"), "10.00", "00", "-1", "-0.00"},
    };
    // The expected texts follow from the row. Discount is amount over quantity times price as two
    // digits: 16.00 / (2 × 10.00) gives "80", 1.00 / 20.00 gives "05", and 0.00 gives "00". With a
    // price of 0.00, the unit price becomes amount per piece: 18.00 / 4 gives "4.50".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BasketLine line = returnBasketLine(c.row);
        EXPECT_EQ(line.caption, QStringLiteral("6901"));
        EXPECT_EQ(line.sub(Sub::Name), QStringLiteral("毛巾"));
        EXPECT_EQ(line.sub(Sub::UnitPrice), QString::fromLatin1(c.unitPrice));
        EXPECT_EQ(line.sub(Sub::Discount), QString::fromLatin1(c.discount));
        EXPECT_EQ(line.sub(Sub::Quantity), QString::fromLatin1(c.quantity));
        EXPECT_EQ(line.sub(Sub::Amount), QString::fromLatin1(c.amount));
        // Every case expects the row's 12.00 line cost to come back as "-12.00", while the cost
        // price keeps its sign.
        EXPECT_EQ(line.sub(Sub::LineCost), QStringLiteral("-12.00"));
        EXPECT_EQ(line.sub(Sub::CostPrice), QStringLiteral("4"));
        EXPECT_EQ(line.sub(Sub::GoodsId), QStringLiteral("7"));
        EXPECT_EQ(line.sub(Sub::PointsRatio), QStringLiteral("10"));
        EXPECT_EQ(line.mark, LineMark::Return);
    }
    // Only checked rows with something to take back become lines, in list order.
    std::vector<ReturnRow> rows = {row("1", "10.00", "10.00", "50630100000"), row("0", "0.00", "10.00"),
                                   row("2", "20.00", "10.00")};
    // The second row has 0 pieces and this one is unchecked, so only the first row makes a line,
    // and its srcOrderId is that row's receipt.
    rows[2].checked = false;
    const std::vector<BasketLine> lines = returnBasketLines(rows);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].srcOrderId, QStringLiteral("50630100000"));
}

TEST(ReturnLine, AReceiptRowStaysWithinWhatItMayGiveBackAtItsOwnPrice) {
    // The returnable figure of 3 caps what this receipt row may take back, and pieceAmount is
    // 30.00 / 3 = 10.00, not the 12.00 price.
    ReturnRow r = row("3", "30.00", "12.00", "50630100000", 3);
    for (const char* typed : {"1", "3"})
        ASSERT_EQ(changeReturnQuantity(r, QString::fromLatin1(typed)), QuantityChange::Applied);
    EXPECT_EQ(r.quantity, QStringLiteral("3"));
    EXPECT_EQ(r.amount, QStringLiteral("30.00"));
    EXPECT_EQ(r.lineCost, QStringLiteral("12.00"));
    const ReturnRow before = r;
    // Typing 4 goes past the returnable 3 and is refused, and empty text leaves the row as it was.
    // Both leave the quantity and amount untouched.
    EXPECT_EQ(changeReturnQuantity(r, QStringLiteral("4")), QuantityChange::Refused);
    EXPECT_EQ(changeReturnQuantity(r, QString()), QuantityChange::Unchanged);
    EXPECT_EQ(r.quantity, before.quantity);
    EXPECT_EQ(r.amount, before.amount);
    // Going down to 0 and back up is allowed. The amount follows pieceAmount: 2 pieces × 10.00
    // gives 20.00.
    ASSERT_EQ(changeReturnQuantity(r, QStringLiteral("0")), QuantityChange::Applied);
    EXPECT_EQ(r.amount, QStringLiteral("0.00"));
    ASSERT_EQ(changeReturnQuantity(r, QStringLiteral("2")), QuantityChange::Applied);
    EXPECT_EQ(r.amount, QStringLiteral("20.00"));

    // A row by goods code has no receipt to stay within, only the till's limit.
    ReturnRow byCode = row("1", "7.50", "10.00");
    // With no receipt, a returnable of 0 sets no cap. 40 pieces at 7.50 each give 300.00, while
    // 100000 goes past the till's limit, and the quantity stays at 40.
    ASSERT_EQ(changeReturnQuantity(byCode, QStringLiteral("40")), QuantityChange::Applied);
    EXPECT_EQ(byCode.amount, QStringLiteral("300.00"));
    EXPECT_EQ(changeReturnQuantity(byCode, QStringLiteral("100000")), QuantityChange::TooLarge);
    EXPECT_EQ(byCode.quantity, QStringLiteral("40"));
}

// Ratios of 1 and 2.7 give "-1". A ratio of 0.5, zero, an empty variant or non-numeric text all
// give "0".
TEST(ReturnLine, PointsFlagFollowsTheBasketsRule) {
    const std::pair<QVariant, const char*> cases[] = {{1, "-1"}, {2.7, "-1"},       {0.5, "0"},
                                                      {0, "0"},  {QVariant(), "0"}, {QStringLiteral("abc"), "0"}};
    for (const auto& [ratio, flag] : cases)
        EXPECT_EQ(returnPointsFlag(ratio), QString::fromLatin1(flag)) << ratio.toString().toStdString();
}

TEST(ReturnLine, TotalsCountTheCheckedRowsOnly) {
    std::vector<ReturnRow> rows = {row("1.5", "15.10", "10.00"), row("2", "20.20", "10.00"), row("1", "9.99", "10.00")};
    rows[1].checked = false;
    const ReturnTotals totals = checkedTotals(rows);
    // Only the first and third rows are checked: 1.5 + 1 pieces and 15.10 + 9.99 money.
    EXPECT_EQ(totals.quantityText, QStringLiteral("2.5"));
    EXPECT_EQ(totals.amountText, QStringLiteral("25.09"));
    for (ReturnRow& r : rows)
        r.checked = false;
    // When nothing is checked, both totals read "0", not "0.00".
    EXPECT_EQ(checkedTotals(rows).amountText, QStringLiteral("0"));
    EXPECT_EQ(checkedTotals(rows).quantityText, QStringLiteral("0"));
}
