// No receipt gives back more than it sold: what a receipt sold of each item, what was returned
// of it since (the returned lines name the receipt in `order_detail.src_order_id`), and the check
// the settlement makes inside its transaction.
#pragma once

#include "db/connection.h"
#include "till/basket/basketline.h"

#include <QString>

#include <map>
#include <vector>

namespace shop::till {

// Goods id -> quantity.
using QuantityByGoods = std::map<qint64, double>;

// "退货数量不能大于已售数量"
QString returnExceedsSoldMessage();

// Two quantities equal for the purposes of a return (weights carry fractions).
inline constexpr double kQuantityTolerance = 1e-6;

// Keeps its statements prepared from one use to the next.
class ReturnLimit {
public:
    explicit ReturnLimit(db::Connection& connection);
    ~ReturnLimit();
    ReturnLimit(const ReturnLimit&) = delete;
    ReturnLimit& operator=(const ReturnLimit&) = delete;

    // What receipt `receipt` sold of each item (its lines with a positive quantity).
    QuantityByGoods sold(const QString& receipt);
    // What later sales took back of each item from receipt `receipt`.
    QuantityByGoods returned(const QString& receipt);

    // What `lines` take back from each receipt beyond what it sold less what was returned
    // before: the message, or empty when every return line is within its receipt.
    QString excess(const std::vector<BasketLine>& lines);

    // The statements, each meant to find its rows through an index.
    static QStringList statements();

private:
    static QuantityByGoods sums(db::Query& query, const QString& receipt);
    db::Query sold_;
    db::Query returned_;
};

// What `lines` take back from receipt `receipt`, per item (as positive quantities).
QuantityByGoods returnedIn(const std::vector<BasketLine>& lines, const QString& receipt);

} // namespace shop::till
