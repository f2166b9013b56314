/*
 * Builds the four statements of a day's summary: the order rows, the pieces sold, the payment
 * totals and the goods totals. Each can take a cashier filter. run executes them in turn on one
 * query object inside a read transaction, so all four read the same state of the file. Every
 * statement binds :day and :next, both as yyyy-MM-dd text, plus :seller when a cashier is given.
 * The date-form variants are made from the same texts by replacing the range fragments.
 */
#include "till/summary/daysummary.h"

namespace shop::till {

namespace {

// A day is every order from its midnight up to the next: "2025-06-30" and "2025-06-30 23:59:59"
// are in, "2025-07-01 00:00:00" is not, as date(order_date) would say; the range finds them
// through the index on order_date.
const QString kDay = QStringLiteral(" order_date>=:day and order_date<:next");
// The same range with the table named, for the statements that join orderlist to order_detail,
// sales or goods.
const QString kOrderDay = QStringLiteral(" orderlist.order_date>=:day and orderlist.order_date<:next");
// Each filter starts with " and", so it is appended after the range or left out entirely.
const QString kCashier = QStringLiteral(" and seller=:seller");
const QString kOrderCashier = QStringLiteral(" and orderlist.seller=:seller");

// What the card paid is what neither cash nor the other means did; WeChat and Alipay amounts
// are already part of `yinlian`.
QString ordersSql(bool oneCashier) {
    // Worked example of kafu: total_money 100, cash 30 and yinlian 50 give kafu 20. The left join
    // keeps orders that have no matching sales row.
    return QStringLiteral("SELECT order_id,total_money,cash,yinlian,weixin,zhifb,(total_money-cash-yinlian) as kafu,"
                          "card_id,seller,Sales_no from orderlist left JOIN sales on "
                          "sales.sales_id=orderlist.sales_id where") +
           kOrderDay + (oneCashier ? kOrderCashier : QString()) + QStringLiteral(" order by order_id");
}

// SQLite's total() gives 0.0 over no rows where sum() would give NULL, so a day without sales
// yields 0 pieces. The inner join means an order with no lines adds nothing.
QString piecesSql(bool oneCashier) {
    return QStringLiteral("select total(order_detail.amount) as sum1 from orderlist INNER JOIN order_detail ON "
                          "order_detail.order_id = orderlist.order_id where") +
           kOrderDay + (oneCashier ? kOrderCashier : QString());
}

// Reads orderlist alone, so it uses the bare kDay and kCashier fragments. Each total() is 0.0 on
// an empty day.
QString sumsSql(bool oneCashier) {
    return QStringLiteral("select total(total_money) as moneysum,total(cash) as cashsum,total(yinlian) as yinliansum,"
                          "total(total_money-cash-yinlian) as kafusum,total(weixin) as wxpay,total(zhifb) as zfbpay "
                          "from orderlist where") +
           kDay + (oneCashier ? kCashier : QString());
}

// The goods of the day's orders: the orders are found first, their lines through the index on
// order_detail.order_id.
QString goodsSql(bool oneCashier) {
    // Lines whose goods row is gone join to NULL barcode, name and class. They are grouped
    // together in one row with their quantities and amounts summed.
    return QStringLiteral("SELECT goods.barcode as bcode,name,class_name,total(order_detail.amount) as shuliang,"
                          "total(subtotal) as jine FROM orderlist JOIN order_detail ON order_detail.order_id = "
                          "orderlist.order_id LEFT JOIN goods ON goods.goods_id = order_detail.goods_id where") +
           kOrderDay + (oneCashier ? kOrderCashier : QString()) +
           QStringLiteral(" group by goods.barcode,name,class_name");
}

} // namespace

DaySummaryQuery::DaySummaryQuery(db::Connection& connection) : connection_(connection) {}

// Listed in the order run executes them.
QStringList DaySummaryQuery::statements(bool oneCashier) {
    return {ordersSql(oneCashier), piecesSql(oneCashier), sumsSql(oneCashier), goodsSql(oneCashier)};
}

// The loop variable is a copy, because QString::replace edits in place. Neither fragment contains
// the other, so the order of the two replacements does not change the result.
QStringList DaySummaryQuery::dateFormStatements(bool oneCashier) {
    QStringList out;
    for (QString sql : statements(oneCashier))
        out.append(sql.replace(kOrderDay, QStringLiteral(" date(orderlist.order_date)=:day"))
                       .replace(kDay, QStringLiteral(" date(order_date)=:day")));
    return out;
}

// addDays carries across month and year ends: the last day of a month gives next as the first of
// the following month. Zero-padded yyyy-MM-dd text sorts like the dates it names, so the string
// comparison in the statements keeps whole days.
db::Params DaySummaryQuery::params(const QDate& day, const QString& cashier) {
    const QString format = QStringLiteral("yyyy-MM-dd");
    db::Params p{{QStringLiteral("day"), day.toString(format)},
                 {QStringLiteral("next"), day.addDays(1).toString(format)}};
    // An empty cashier adds no :seller. This matches the statements that run builds without the
    // filter for the same empty test.
    if (!cashier.isEmpty())
        p.insert(QStringLiteral("seller"), cashier);
    return p;
}

// read is held until the function returns, across all four statements, so the rows and the totals
// agree with each other.
DayFigures DaySummaryQuery::run(const QDate& day, const QString& cashier) {
    DayFigures f;
    f.day = day;
    f.cashier = cashier;
    const bool one = !cashier.isEmpty();
    const db::Params p = params(day, cashier);
    db::ReadTransaction read(connection_);

    db::Query q(connection_);
    q.setSql(ordersSql(one));
    q.bindAll(p);
    q.open();
    // Rows in order_id order. An empty day leaves orders empty.
    for (; !q.eof(); q.next()) {
        SummaryOrder o;
        o.orderId = q.value(0).toString();
        o.totalMoney = q.value(1).toDouble();
        o.cash = q.value(2).toDouble();
        o.yinlian = q.value(3).toDouble();
        o.weixin = q.value(4).toDouble();
        o.zhifb = q.value(5).toDouble();
        o.kafu = q.value(6).toDouble();
        o.cardId = q.value(7).toString();
        o.seller = q.value(8).toString();
        o.salesNo = q.value(9).toString();
        f.orders.push_back(o);
    }
    // Closed before the same query object is given the next statement.
    q.close();

    q.setSql(piecesSql(one));
    q.bindAll(p);
    q.open();
    // An aggregate without group by returns exactly one row, so value(0) is read without an eof
    // check.
    f.pieces = q.value(0).toDouble();
    q.close();

    q.setSql(sumsSql(one));
    q.bindAll(p);
    q.open();
    // Column order follows sumsSql: moneysum, cashsum, yinliansum, kafusum, wxpay, zfbpay.
    f.money = q.value(0).toDouble();
    f.cash = q.value(1).toDouble();
    f.yinlian = q.value(2).toDouble();
    f.kafu = q.value(3).toDouble();
    f.weixin = q.value(4).toDouble();
    f.zhifb = q.value(5).toDouble();
    q.close();

    q.setSql(goodsSql(one));
    q.bindAll(p);
    q.open();
    for (; !q.eof(); q.next()) {
        SummaryGoods g;
        g.barcode = q.value(0).toString();
        g.name = q.value(1).toString();
        g.className = q.value(2).toString();
        g.shuliang = q.value(3).toDouble();
        g.jine = q.value(4).toDouble();
        f.goods.push_back(g);
    }
    q.close();
    return f;
}

// params gets an empty cashier, so no seller filter is bound. count(1) gives 0 when there are no
// returns.
int DaySummaryQuery::returnsOn(const QDate& day) {
    return connection_
        .scalar(QStringLiteral("select count(1) as backtimes from orderlist where total_money<0 and") + kDay,
                params(day, QString()))
        .toInt();
}

} // namespace shop::till
