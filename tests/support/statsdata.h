// Orders, lines, goods and top-ups written straight into a shop, for the statistics tests.
#pragma once

#include "db/connection.h"

#include <QString>

namespace shop::test {

struct OrderValues {
    QString id;
    QString date; // as stored: "yyyy-MM-dd HH:mm:ss", or a date alone
    QString seller;
    double money = 0;
    double cost = 0;
    qint64 salesId = -1;
    QString card = {};
};

void addOrder(db::Connection& db, const OrderValues& order);
void addOrderLine(db::Connection& db, const QString& orderId, qint64 goodsId, double amount, double subtotal);
// Adds an item (g_type 1 goods, 2 service) and returns its goods_id.
qint64 addGoods(db::Connection& db, const QString& name, const QVariant& className, double price, double cost,
                double amount, int type = 1, int hide = 0);
void addRecharge(db::Connection& db, const QString& date, double recharge, double gifts);

} // namespace shop::test
