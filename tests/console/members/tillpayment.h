// The till's side of a member's card: a sale paid from the card, recorded by the till's own
// connection as the cashier's program does.
#pragma once

#include "support/saledata.h"
#include "till/settle/orderrecorder.h"

namespace shop::test {

// A sale of one 毛巾 (barcode 6902, which the shop must have) for `amount`, paid from `card`.
inline till::RecordResult tillPaysByCard(db::Connection& till, const QString& card, double amount) {
    till::Sale s;
    s.lines = {test::saleLine(
        {QStringLiteral("6902"), QStringLiteral("毛巾"), amount, 1, -1, QStringLiteral("1"), QStringLiteral("10"), 4})};
    s.payable = amount;
    s.cashier = QStringLiteral("收银员");
    s.cardText = card;
    s.member = till::SaleMember{card, 100, false};
    s.card = amount;
    till::OrderRecorder recorder(till, till::ShopRules::load(till));
    return recorder.settle(s);
}

} // namespace shop::test
