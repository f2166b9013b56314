/*
 * Inserts rows straight into orderlist, order_detail, goods and recharge_his through named
 * parameters on the given connection, bypassing the console's own code, so statistics tests can
 * set exact figures. Each helper is one insert and nothing links them, so the caller keeps order
 * ids and goods ids consistent.
 */
#include "support/statsdata.h"

namespace shop::test {

void addOrder(db::Connection& db, const OrderValues& order) {
    // :money is bound to both total_money and cash, so every order is paid in full in cash: money
    // 12.5 gives total_money 12.5 and cash 12.5.
    db.exec(
        QStringLiteral("insert into orderlist(order_id,order_date,card_id,seller,sales_id,total_money,total_cost,cash) "
                       "values(:id,:date,:card,:seller,:sales,:money,:cost,:money)"),
        {{QStringLiteral("id"), order.id},
         {QStringLiteral("date"), order.date},
         {QStringLiteral("card"), order.card},
         {QStringLiteral("seller"), order.seller},
         {QStringLiteral("sales"), order.salesId},
         {QStringLiteral("money"), order.money},
         {QStringLiteral("cost"), order.cost}});
}

void addOrderLine(db::Connection& db, const QString& orderId, qint64 goodsId, double amount, double subtotal) {
    // The barcode is left empty, so the line refers to its item only by goods_id.
    db.exec(QStringLiteral("insert into order_detail(order_id,goods_id,barcode,amount,subtotal) "
                           "values(:id,:goods,'',:amount,:subtotal)"),
            {{QStringLiteral("id"), orderId},
             {QStringLiteral("goods"), goodsId},
             {QStringLiteral("amount"), amount},
             {QStringLiteral("subtotal"), subtotal}});
}

qint64 addGoods(db::Connection& db, const QString& name, const QVariant& className, double price, double cost,
                double amount, int type, int hide) {
    // The one name fills barcode, goods_no and name alike.
    db.exec(QStringLiteral("insert into goods(barcode,goods_no,name,g_type,class_name,price,costprice,amount,hide) "
                           "values(:name,:name,:name,:type,:class,:price,:cost,:amount,:hide)"),
            {{QStringLiteral("name"), name},
             {QStringLiteral("type"), type},
             {QStringLiteral("class"), className},
             {QStringLiteral("price"), price},
             {QStringLiteral("cost"), cost},
             {QStringLiteral("amount"), amount},
             {QStringLiteral("hide"), hide}});
    // The id is read on the same connection right after its insert.
    return db.lastInsertRowId();
}

void addRecharge(db::Connection& db, const QString& date, double recharge, double gifts) {
    // The card id '1' and the seller 'admin' are fixed for every top-up.
    db.exec(QStringLiteral("insert into recharge_his(card_id,recharge,gifts,seller,recharge_date) "
                           "values('1',:recharge,:gifts,'admin',:date)"),
            {{QStringLiteral("date"), date}, {QStringLiteral("recharge"), recharge}, {QStringLiteral("gifts"), gifts}});
}

} // namespace shop::test
