/*
 * Holds the SQL behind the statistics pages and runs it into StatTable tables and figure structs.
 * Each period is bound as :from, with the day after its end as :next. :seller is added only for
 * one cashier, and isOneCashier also decides whether the cashier filter goes into the text, so the
 * two stay matched. Every figure function opens a read transaction first, so its several
 * statements see the same state of the database. readTable keeps the column names with the rows,
 * and readSums returns the first row of an aggregate statement.
 */
#include "console/stats/salesstatements.h"

namespace shop::console {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// With a table name the filter is qualified for joined statements: true with "orderlist" gives "
// and orderlist.seller=:seller". Without a cashier it adds nothing, so no :seller parameter is
// needed.
QString cashierFilter(bool cashier, const QString& table = {}) {
    if (!cashier)
        return {};
    return QStringLiteral(" and ") + (table.isEmpty() ? QString() : table + u'.') + QStringLiteral("seller=:seller");
}

StatTable readTable(db::Connection& connection, const QString& sql, const db::Params& params) {
    db::Query query(connection);
    query.setSql(sql);
    query.bindAll(params);
    query.open();
    StatTable table;
    // The field names come from the statement, so aliases such as 日期 or maolirun become the column
    // names the pages look up.
    const int columns = query.columnCount();
    for (int i = 0; i < columns; ++i)
        table.fields.append(query.columnName(i));
    for (; !query.eof(); query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        table.rows.push_back(std::move(row));
    }
    query.close();
    return table;
}

// The first row of a statement with sums; every value 0 when the statement gives none.
QVariantList readSums(db::Connection& connection, const QString& sql, const db::Params& params) {
    db::Query query(connection);
    query.setSql(sql);
    query.bindAll(params);
    query.open();
    QVariantList values;
    // Over an empty result each column still gets 0.0, so callers can read sums.value(i) without
    // checking.
    for (int i = 0; i < query.columnCount(); ++i)
        values.append(query.eof() ? QVariant(0.0) : query.value(i));
    query.close();
    return values;
}

} // namespace

QString allCashiersText() {
    return QStringLiteral("所有收银员");
}

bool isOneCashier(const QString& cashier) {
    // Both the empty string and the all-cashiers text mean no cashier filter.
    return !cashier.isEmpty() && cashier != allCashiersText();
}

db::Params SalesStatements::periodParams(const QDate& from, const QDate& to, const QString& cashier) {
    // The end is sent as the next day for the half-open test order_date<:next, so an order at any
    // time on the last day counts; a one-day period gives :next one day after :from.
    db::Params params{{QStringLiteral("from"), from.toString(kDateFormat)},
                      {QStringLiteral("next"), to.addDays(1).toString(kDateFormat)}};
    if (isOneCashier(cashier))
        params.insert(QStringLiteral("seller"), cashier);
    return params;
}

QStringList SalesStatements::cashiers(db::Connection& connection) {
    db::Query query(connection);
    // Names come back in the order of their rowid.
    query.setSql(QStringLiteral("select seller from seller order by rowid"));
    query.open();
    QStringList names;
    for (; !query.eof(); query.next())
        names.append(query.value(0).toString());
    return names;
}

QString SalesStatements::dayOrdersSql(bool cashier) {
    // The left join keeps orders that have no salesperson, with a null Sales_name, and maolirun is
    // the order's money less its cost. Rows follow order_date, with rowid deciding between orders
    // of equal date.
    return QStringLiteral("select order_id,card_id,total_money,total_money-total_cost as maolirun,seller,Sales_name "
                          "from orderlist left join sales on sales.sales_id=orderlist.sales_id "
                          "where order_date>=:from and order_date<:next") +
           cashierFilter(cashier, QStringLiteral("orderlist")) + QStringLiteral(" order by order_date,orderlist.rowid");
}

QString SalesStatements::dayProfitSql(bool cashier) {
    // total() gives 0.0 over no rows rather than null, so an empty day sums to 0.
    return QStringLiteral("select total(total_money) as sum1,total(total_money)-total(total_cost) as sum2 "
                          "from orderlist where order_date>=:from and order_date<:next") +
           cashierFilter(cashier);
}

QString SalesStatements::monthByDateSql(bool cashier) {
    // One row per distinct order_date value in the period, with its takings and gross profit.
    return QStringLiteral("select order_date as 日期,total(total_money) as 销售额,"
                          "total(total_money)-total(total_cost) as 毛利润 from orderlist "
                          "where order_date>=:from and order_date<:next") +
           cashierFilter(cashier) + QStringLiteral(" group by order_date");
}

QString SalesStatements::monthByClassSql(bool cashier) {
    // The left join and ifnull put lines without a goods row, or goods without a class, under 未分类.
    // Classes are sorted by takings, largest first, with ties by name.
    return QStringLiteral("select ifnull(goods.class_name,'未分类') as 类别,total(order_detail.amount) as 销售数量,"
                          "total(order_detail.subtotal) as 销售额 from orderlist "
                          "join order_detail on order_detail.order_id=orderlist.order_id "
                          "left join goods on goods.goods_id=order_detail.goods_id "
                          "where orderlist.order_date>=:from and orderlist.order_date<:next") +
           cashierFilter(cashier, QStringLiteral("orderlist")) +
           QStringLiteral(" group by 类别 order by 销售额 desc,类别");
}

QString SalesStatements::monthSumsSql(bool cashier) {
    return dayProfitSql(cashier);
}

QString SalesStatements::monthClassSumsSql(bool cashier) {
    // These sums come from the lines (quantities and line subtotals), while the month's takings
    // come from order totals, so the two are computed from different columns.
    return QStringLiteral("select total(order_detail.amount) as sum1,total(order_detail.subtotal) as sum2 "
                          "from orderlist join order_detail on order_detail.order_id=orderlist.order_id "
                          "where orderlist.order_date>=:from and orderlist.order_date<:next") +
           cashierFilter(cashier, QStringLiteral("orderlist"));
}

QString SalesStatements::yearSumsSql() {
    // No cashier filter here, and count(total_money) counts the orders whose total is not null.
    return QStringLiteral("select total(total_money) as yearsum,total(total_money)-total(total_cost) as maoli,"
                          "count(total_money) as stimes from orderlist where order_date>=:from and order_date<:next");
}

QString SalesStatements::yearRechargeSql() {
    return QStringLiteral("select total(recharge) as chongzhisum,total(gifts) as giftssum from recharge_his "
                          "where recharge_date>=:from and recharge_date<:next");
}

DayFigures SalesStatements::day(db::Connection& connection, const QDate& date, const QString& cashier) {
    // One day runs from the date to the next day, and the same cashier rule applies to the order
    // list and to the sums.
    const bool one = isOneCashier(cashier);
    const db::Params params = periodParams(date, date, cashier);
    db::ReadTransaction read(connection);
    DayFigures figures;
    figures.orders = readTable(connection, dayOrdersSql(one), params);
    const QVariantList sums = readSums(connection, dayProfitSql(one), params);
    figures.takings = sums.value(0).toDouble();
    figures.profit = sums.value(1).toDouble();
    return figures;
}

MonthFigures SalesStatements::month(db::Connection& connection, const QDate& from, const QDate& to,
                                    const QString& cashier) {
    const bool one = isOneCashier(cashier);
    const db::Params params = periodParams(from, to, cashier);
    // All four statements run inside this one read transaction.
    db::ReadTransaction read(connection);
    MonthFigures figures;
    figures.byDate = readTable(connection, monthByDateSql(one), params);
    figures.byClass = readTable(connection, monthByClassSql(one), params);
    const QVariantList sums = readSums(connection, monthSumsSql(one), params);
    figures.takings = sums.value(0).toDouble();
    figures.profit = sums.value(1).toDouble();
    const QVariantList classSums = readSums(connection, monthClassSumsSql(one), params);
    figures.quantity = classSums.value(0).toDouble();
    figures.classTakings = classSums.value(1).toDouble();
    return figures;
}

YearFigures SalesStatements::year(db::Connection& connection, int year) {
    // The year runs from 1 January up to 1 January of the next year; it is bound directly and has
    // no cashier.
    const db::Params params{{QStringLiteral("from"), QDate(year, 1, 1).toString(kDateFormat)},
                            {QStringLiteral("next"), QDate(year + 1, 1, 1).toString(kDateFormat)}};
    db::ReadTransaction read(connection);
    YearFigures figures;
    const QVariantList sums = readSums(connection, yearSumsSql(), params);
    figures.takings = sums.value(0).toDouble();
    figures.profit = sums.value(1).toDouble();
    figures.sales = sums.value(2).toLongLong();
    // Every member of the shop, whatever the member page is searching for.
    figures.members = connection.scalar(QStringLiteral("select count(*) from member")).toLongLong();
    const QVariantList recharge = readSums(connection, yearRechargeSql(), params);
    figures.recharge = recharge.value(0).toDouble();
    figures.gifts = recharge.value(1).toDouble();
    return figures;
}

StockFigures SalesStatements::stock(db::Connection& connection) {
    db::ReadTransaction read(connection);
    StockFigures figures;
    // Only shown items of g_type 1 with stock above 0 count, and goods with a null class form one
    // 未分类 row. maolilv is the margin as a percentage of retail value, and 0 when that value is 0:
    // cost 60 and retail 100 give (100 - 60) / 100 * 100 = 40.
    figures.byClass =
        readTable(connection,
                  QStringLiteral(
                      "select ifnull(class_name,'未分类') as 类别,total(amount) as 库存数量,"
                      "total(costprice*amount) as 进货价值,total(price*amount) as 预计销售,"
                      "total(price*amount)-total(costprice*amount) as 预计毛利额,"
                      "case when total(price*amount)=0 then 0 else "
                      "(total(price*amount)-total(costprice*amount))/total(price*amount)*100 end as maolilv "
                      "from goods where hide=0 and g_type=1 and amount>0 group by class_name order by class_name desc"),
                  {});
    // The sums cover the goods the rows cover: service items hold no stock of their own.
    const QVariantList sums =
        readSums(connection,
                 QStringLiteral("select total(amount),total(costprice*amount),total(price*amount),"
                                "total(price*amount)-total(costprice*amount),"
                                "case when total(price*amount)=0 then 0 else "
                                "(total(price*amount)-total(costprice*amount))/total(price*amount)*100 end "
                                "from goods where hide=0 and g_type=1 and amount>0"),
                 {});
    figures.quantity = sums.value(0).toDouble();
    figures.cost = sums.value(1).toDouble();
    figures.retail = sums.value(2).toDouble();
    figures.profit = sums.value(3).toDouble();
    figures.margin = sums.value(4).toDouble();
    return figures;
}

QString SalesStatements::salesStaffSql() {
    // p.benyue is null for a person with no orders in the period, because the left join finds no
    // group; amount is the stored column.
    return QStringLiteral("select sales.sales_id,sales.sales_No,sales.sales_name,p.benyue,sales.amount,sales.remark "
                          "from sales left join (select sales_id,total(total_money) as benyue from orderlist where "
                          "order_date>=:from and order_date<:next group by sales_id) p on p.sales_id=sales.sales_id "
                          "order by sales.rowid");
}

StatTable SalesStatements::salesStaff(db::Connection& connection, const QDate& from, const QDate& to) {
    // Before reading, every person with a null amount gets the total of all their orders in one
    // write transaction, or 0 when they have none. Rows that already hold an amount are not
    // recomputed here.
    if (connection.scalar(QStringLiteral("select exists(select 1 from sales where amount is null)")).toBool()) {
        db::Transaction transaction(connection);
        connection.exec(QStringLiteral("update sales set amount=(select total(total_money) from orderlist where "
                                       "orderlist.sales_id=sales.sales_id) where amount is null"));
        transaction.commit();
    }
    // The list is then read in its own read transaction, with no cashier filter.
    db::ReadTransaction snapshot(connection);
    return readTable(connection, salesStaffSql(), periodParams(from, to, {}));
}

} // namespace shop::console
