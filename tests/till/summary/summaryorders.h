// Orders put straight into a test shop for the daily summary's tests.
#pragma once

#include "db/connection.h"

#include <QString>
#include <QVariant>

#include <vector>

namespace shop::test {

// Test helpers that write sale orders straight into the shop database, with no till involved.
// NewOrder holds the fields of one orderlist row and its detail lines. addOrder inserts the order
// row first and then one order_detail row per OrderLine, all keyed by the same order id.
struct OrderLine {
    qint64 goodsId = 0;
    double amount = 1;
    double subtotal = 0;
};

struct NewOrder {
    QString id;
    QString date;
    QString seller = QStringLiteral("收银员");
    double total = 0;
    double cash = 0;
    double yinlian = 0;
    double weixin = 0;
    double zhifb = 0;
    QString card;
    // The sales_id column gets -1 unless a caller sets this.
    qint64 salesId = -1;
    std::vector<OrderLine> lines;
};

// total_cost and send are always written as 0, so only NewOrder's fields vary between orders; no
// existing rows are removed first.
inline void addOrder(db::Connection& c, const NewOrder& o) {
    c.exec(QStringLiteral("insert into orderlist(order_id,order_date,card_id,seller,sales_id,total_money,total_cost,"
                          "cash,yinlian,weixin,zhifb,send) values(:id,:d,:card,:s,:sid,:t,0,:c,:y,:w,:z,0)"),
           {{QStringLiteral("id"), o.id},
            {QStringLiteral("d"), o.date},
            {QStringLiteral("card"), o.card},
            {QStringLiteral("s"), o.seller},
            {QStringLiteral("sid"), o.salesId},
            {QStringLiteral("t"), o.total},
            {QStringLiteral("c"), o.cash},
            {QStringLiteral("y"), o.yinlian},
            {QStringLiteral("w"), o.weixin},
            {QStringLiteral("z"), o.zhifb}});
    // An order with no lines gets no detail rows; amounts and subtotals are stored as given, so
    // negative values pass through unchanged, as the tests' return order uses.
    for (const OrderLine& l : o.lines)
        c.exec(QStringLiteral("insert into order_detail(order_id,goods_id,barcode,amount,subtotal) "
                              "values(:id,:g,'',:a,:s)"),
               {{QStringLiteral("id"), o.id},
                {QStringLiteral("g"), l.goodsId},
                {QStringLiteral("a"), l.amount},
                {QStringLiteral("s"), l.subtotal}});
}

} // namespace shop::test
