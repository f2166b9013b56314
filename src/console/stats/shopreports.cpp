/*
 * Gathers the datasets and variables that each printed report's template asks for, then lays the
 * report out from its template. readReportData opens one read transaction and adds the first row
 * of setting for every kind. It then adds the datasets of the chosen kind under the names the
 * templates use ("Dataset1", "order_detail", "paihang", "dikucun") and builds the variables
 * callback with answer. prepareShopReport loads the template first and reads only once it has
 * loaded; a failure in either step leaves the report empty and gives an error text instead.
 */
#include "console/stats/shopreports.h"

#include "console/stats/salesstatements.h"

namespace shop::console {

namespace {

using report::ReportData;
using report::ReportDataset;

// Runs `sql` with `params` and copies the whole result into a dataset called `name`, so a template
// refers to fields by the statement's column names or aliases. An empty result still gives the
// field names, with no rows.
ReportDataset readDataset(db::Connection& connection, const QString& name, const QString& sql,
                          const db::Params& params) {
    db::Query query(connection);
    query.setSql(sql);
    query.bindAll(params);
    query.open();
    ReportDataset dataset{name, {}, {}};
    for (int i = 0; i < query.columnCount(); ++i)
        dataset.fields.append(query.columnName(i));
    for (; !query.eof(); query.next()) {
        QVariantList row;
        for (int i = 0; i < query.columnCount(); ++i)
            row.append(query.value(i));
        dataset.rows.push_back(std::move(row));
    }
    return dataset;
}

// The first value of the statement as a number. The SQLite total() used by callers gives 0.0 when
// there are no rows, so an empty period reads as 0 rather than null.
double number(db::Connection& connection, const QString& sql, const db::Params& params) {
    return connection.scalar(sql, params).toDouble();
}

// The seller condition is added only when one cashier is chosen. periodParams binds :seller under
// the same test, so the statement and its parameters always agree.
QString cashierFilter(const QString& cashier) {
    return isOneCashier(cashier) ? QStringLiteral(" and orderlist.seller=:seller") : QString();
}

// Fixed variables, and those read off the row the layout stands on.
ReportData::Variables answer(QVariantMap fixed, QHash<QString, std::pair<QString, QString>> fromRow) {
    // The returned function first looks a name up in `fromRow`, whose pair is a dataset and field
    // answered by `current` for the row being laid out; other names come from `fixed`. For
    // example, "goodsname" in the day report becomes current("order_detail", "goods_name"), and a
    // name in neither gives an empty QVariant.
    return [fixed = std::move(fixed), fromRow = std::move(fromRow)](const QString& name,
                                                                    const ReportData::CurrentValue& current) {
        const auto it = fromRow.constFind(name);
        if (it != fromRow.constEnd())
            return current(it->first, it->second);
        return fixed.value(name);
    };
}

// The lines of the orders in a period, each with its item's name, guige and price. The left join
// keeps lines whose item row is gone, with nulls. zhekou is subtotal divided by price times 100,
// left null when price is null or 0 so nothing divides by zero. Callers append their own filter
// and order, because the text ends inside the where clause.
const QString kOrderLines = QStringLiteral(
    "select t.detail_id,t.order_id,t.goods_id,t.barcode,t.amount,t.subtotal,t.src_order_id,g.name as goods_name,"
    "g.guige,g.price,case when g.price is null or g.price=0 then null else t.subtotal/g.price*100 end as zhekou "
    "from orderlist join order_detail t on t.order_id=orderlist.order_id "
    "left join goods g on g.goods_id=t.goods_id where orderlist.order_date>=:from and orderlist.order_date<:next");

} // namespace

// Each kind has its own template file; the empty string after the switch is reached only by a
// value outside the enum.
QString reportTemplateFile(ShopReport kind) {
    switch (kind) {
    case ShopReport::Day:
        return QStringLiteral("dayReport.rpt");
    case ShopReport::Month:
        return QStringLiteral("monthReport.rpt");
    case ShopReport::Ranking:
        return QStringLiteral("topReport.rpt");
    case ShopReport::Year:
        return QStringLiteral("yearReport.rpt");
    case ShopReport::LowStock:
        return QStringLiteral("alarmReport.rpt");
    case ShopReport::SalesRecord:
        return QStringLiteral("saleReport.rpt");
    }
    return {};
}

// Day, Month and Ranking all fall to the default and share the daily title.
QString reportTitle(ShopReport kind) {
    switch (kind) {
    case ShopReport::Year:
        return QStringLiteral("年统计报表");
    case ShopReport::LowStock:
        return QStringLiteral("低库存报表");
    case ShopReport::SalesRecord:
        return QStringLiteral("销售员报表");
    default:
        return QStringLiteral("统计日报表");
    }
}

QString reportTemplatePath(const QString& file) {
    return report::templatePath(file);
}

// Compares year and month only: two dates in the same month give that one month once, and dates in
// different months give both months joined by '-'.
QString periodMonths(const QDate& from, const QDate& to) {
    const QString format = QStringLiteral("yyyy年MM月");
    if (from.toString(QStringLiteral("yyyyMM")) != to.toString(QStringLiteral("yyyyMM")))
        return from.toString(format) + u'-' + to.toString(format);
    return to.toString(format);
}

ReportData readReportData(db::Connection& connection, const ReportRequest& r) {
    // The transaction lasts until the function returns, so every statement below sees one snapshot
    // and the datasets and sums agree while the till keeps writing.
    db::ReadTransaction snapshot(connection);
    ReportData data;
    data.add(readDataset(connection, QStringLiteral("setting"), QStringLiteral("select * from setting limit 1"), {}));
    // Computed for every kind, even Year and LowStock, which bind their own values instead.
    const db::Params period = SalesStatements::periodParams(r.from, r.to, r.cashier);
    const QString filter = cashierFilter(r.cashier);
    switch (r.kind) {
    // The orders of the period with the seller's name. rowid breaks ties between equal order_date
    // values, so orders keep the order in which they were stored.
    case ShopReport::Day: {
        data.add(readDataset(connection, QStringLiteral("Dataset1"),
                             QStringLiteral("select orderlist.*,sales.sales_name from orderlist left join sales on "
                                            "sales.sales_id=orderlist.sales_id where orderlist.order_date>=:from and "
                                            "orderlist.order_date<:next") +
                                 filter + QStringLiteral(" order by orderlist.order_date,orderlist.rowid"),
                             period));
        // The same filter as Dataset1, so the lines belong to exactly the orders listed.
        data.add(readDataset(connection, QStringLiteral("order_detail"),
                             kOrderLines + filter + QStringLiteral(" order by t.detail_id"), period));
        // riqi is fixed; goodsname, guige and sales_name are read off whichever row the layout is
        // on.
        data.variables =
            answer({{QStringLiteral("riqi"), r.from.toString(QStringLiteral("yyyy-MM-dd"))}},
                   {{QStringLiteral("goodsname"), {QStringLiteral("order_detail"), QStringLiteral("goods_name")}},
                    {QStringLiteral("guige"), {QStringLiteral("order_detail"), QStringLiteral("guige")}},
                    {QStringLiteral("sales_name"), {QStringLiteral("Dataset1"), QStringLiteral("sales_name")}}});
        break;
    }
    // date(order_date) is only selected as odate, so the range itself stays on the bare order_date
    // column.
    case ShopReport::Month: {
        data.add(readDataset(
            connection, QStringLiteral("Dataset1"),
            QStringLiteral(
                "select order_date,order_id,card_id,total_money,cash,yinlian,total_cost,"
                "total_money-total_cost as maolirun,seller,sales_name,date(order_date) as odate from orderlist "
                "left join sales on sales.sales_id=orderlist.sales_id where order_date>=:from and "
                "order_date<:next") +
                filter + QStringLiteral(" order by order_date"),
            period));
        // Quantity sold, under the same cashier filter as the orders above.
        const double quantity = number(
            connection,
            QStringLiteral("select total(amount) from orderlist join order_detail on "
                           "order_detail.order_id=orderlist.order_id where order_date>=:from and order_date<:next") +
                filter,
            period);
        // The recharge statement has no :seller, so the seller is dropped and recharges count for
        // the whole period whichever cashier is chosen.
        db::Params days = period;
        days.remove(QStringLiteral("seller"));
        const double recharge = number(connection,
                                       QStringLiteral("select total(recharge) from recharge_his where "
                                                      "recharge_date>=:from and recharge_date<:next"),
                                       days);
        data.variables = answer({{QStringLiteral("yue"), periodMonths(r.from, r.to)},
                                 {QStringLiteral("total_amount"), quantity},
                                 {QStringLiteral("chongzhi"), recharge}},
                                {});
        break;
    }
    // The ranking ignores the cashier; none of its statements carry :seller.
    case ShopReport::Ranking: {
        db::Params days = period;
        days.remove(QStringLiteral("seller"));
        // The hundred goods sold most, by quantity.
        data.add(readDataset(
            connection, QStringLiteral("paihang"),
            QStringLiteral("select goods.barcode as bcode,goods.name,goods.goods_no,goods.class_name,goods.price,"
                           "p.sum3,p.sum4 from (select order_detail.goods_id,total(amount) as sum3,total(subtotal) as "
                           "sum4 from orderlist join order_detail on order_detail.order_id=orderlist.order_id where "
                           "order_date>=:from and order_date<:next group by order_detail.goods_id order by sum3 desc,"
                           "order_detail.goods_id limit 100) p left join goods on goods.goods_id=p.goods_id "
                           "order by p.sum3 desc,p.goods_id"),
            days));
        // Ordering the inner list by goods_id after sum3 makes the cut at 100 the same on ties.
        // sum1 groups by barcode and ranks by takings, so it totals the hundred barcodes that took
        // most, which need not be the hundred rows listed by quantity.
        const double top =
            number(connection,
                   QStringLiteral(
                       "select total(sum4) from (select order_detail.barcode,total(subtotal) as sum4 from orderlist "
                       "join order_detail on order_detail.order_id=orderlist.order_id where order_date>=:from and "
                       "order_date<:next group by order_detail.barcode order by sum4 desc limit 100)"),
                   days);
        // Takings of every line in the period, so the template can set sum1 against sum2.
        const double all = number(connection,
                                  QStringLiteral("select total(subtotal) from orderlist join order_detail on "
                                                 "order_detail.order_id=orderlist.order_id where order_date>=:from "
                                                 "and order_date<:next"),
                                  days);
        data.variables =
            answer({{QStringLiteral("yue"), periodMonths(r.from, r.to)},
                    {QStringLiteral("sum1"), top},
                    {QStringLiteral("sum2"), all}},
                   {{QStringLiteral("name"), {QStringLiteral("paihang"), QStringLiteral("name")}},
                    {QStringLiteral("goods_no"), {QStringLiteral("paihang"), QStringLiteral("goods_no")}}});
        break;
    }
    case ShopReport::Year: {
        // The year's bounds as text padded to four digits, so year 987 gives "0987-01-01"; the
        // next year's first day is the exclusive upper bound.
        const db::Params year{{QStringLiteral("from"), QStringLiteral("%1-01-01").arg(r.year, 4, 10, QChar(u'0'))},
                              {QStringLiteral("next"), QStringLiteral("%1-01-01").arg(r.year + 1, 4, 10, QChar(u'0'))}};
        // One row per two-digit month that has sales; months without orders give no row. sum3 is
        // takings minus cost.
        data.add(readDataset(connection, QStringLiteral("Dataset1"),
                             QStringLiteral("select strftime('%m',order_date) as yue,total(total_money) as sum1,"
                                            "total(total_cost) as sum2,total(total_money)-total(total_cost) as sum3 "
                                            "from orderlist where order_date>=:from and order_date<:next group by yue"),
                             year));
        const double quantity = number(connection,
                                       QStringLiteral("select total(amount) from orderlist join order_detail on "
                                                      "order_detail.order_id=orderlist.order_id where "
                                                      "order_date>=:from and order_date<:next"),
                                       year);
        data.variables = answer(
            {{QStringLiteral("nian"), QString::number(r.year) + u'年'}, {QStringLiteral("total_amount"), quantity}},
            {});
        break;
    }
    case ShopReport::LowStock: {
        // low_warning is read as text and trimmed, so a value stored with spaces still parses.
        const QString stored =
            connection.scalar(QStringLiteral("select low_warning from setting limit 1")).toString().trimmed();
        bool ok = false;
        // When the stored value is empty or not a number, the threshold falls back to 3. Only
        // goods with hide=0 and g_type=1 at or below it are listed; the left joins keep goods
        // never received, with an empty supplier.
        const double threshold = stored.toDouble(&ok);
        // One row per item; the supplier of its latest receipt.
        data.add(readDataset(
            connection, QStringLiteral("dikucun"),
            QStringLiteral("select goods.class_name,goods.barcode as bcode,goods.goods_no,goods.name,goods.guige,"
                           "goods.amount as kucun,goods.costprice as jinjia,i.pifa_id,supplier.sup_name from goods "
                           "left join goodsIN i on i.in_id=(select max(in_id) from goodsIN where "
                           "goodsIN.goods_id=goods.goods_id) left join supplier on supplier.sup_id=i.pifa_id "
                           "where goods.hide=0 and goods.g_type=1 and goods.amount<=:t "
                           "order by supplier.sup_name,kucun,goods.goods_id"),
            {{QStringLiteral("t"), ok ? threshold : 3.0}}));
        // Only the item name is read per row; everything else comes from the dataset fields.
        data.variables = answer({}, {{QStringLiteral("name"), {QStringLiteral("dikucun"), QStringLiteral("name")}}});
        break;
    }
    case ShopReport::SalesRecord: {
        // The record belongs to one salesperson rather than a cashier, so the seller is dropped
        // and their id is bound instead.
        db::Params person = period;
        person.remove(QStringLiteral("seller"));
        person.insert(QStringLiteral("id"), r.salesId);
        // The same condition goes on the orders, the lines and the quantity, so all three cover
        // the same orders.
        const QString mine = QStringLiteral(" and orderlist.sales_id=:id");
        data.add(
            readDataset(connection, QStringLiteral("Dataset1"),
                        QStringLiteral("select orderlist.*,sales.sales_No,sales.sales_name from orderlist left join "
                                       "sales on sales.sales_id=orderlist.sales_id where orderlist.order_date>=:from "
                                       "and orderlist.order_date<:next") +
                            mine + QStringLiteral(" order by orderlist.order_date"),
                        person));
        data.add(readDataset(connection, QStringLiteral("order_detail"),
                             kOrderLines + mine + QStringLiteral(" order by t.detail_id"), person));
        const double quantity = number(connection,
                                       QStringLiteral("select total(amount) from orderlist join order_detail on "
                                                      "order_detail.order_id=orderlist.order_id where "
                                                      "order_date>=:from and order_date<:next") +
                                           mine,
                                       person);
        // The person's name also when they sold nothing in the period.
        const QString name = connection
                                 .scalar(QStringLiteral("select sales_name from sales where sales_id=:id"),
                                         {{QStringLiteral("id"), r.salesId}})
                                 .toString();
        // yue shows only `from`'s year and month, even when the period runs into later months.
        data.variables = answer(
            {{QStringLiteral("sum_amount"), quantity},
             {QStringLiteral("yue"), name + QStringLiteral("，") + r.from.toString(QStringLiteral("yyyy年MM月"))}},
            {{QStringLiteral("goodsname"), {QStringLiteral("order_detail"), QStringLiteral("goods_name")}}});
        break;
    }
    }
    return data;
}

// Loading the template before reading means a broken template costs no read.
PreparedShopReport prepareShopReport(db::Connection& connection, const ReportRequest& request) {
    PreparedShopReport out;
    const QString path = reportTemplatePath(reportTemplateFile(request.kind));
    // One error object serves both the load and the layout, and both failures get the same message
    // prefix; the title is set only on success.
    report::TemplateError error;
    const std::optional<report::ReportTemplate> layout = report::loadTemplate(path, error);
    if (!layout) {
        out.error = QStringLiteral("报表模板有误：") + error.message();
        return out;
    }
    const report::ReportData data = readReportData(connection, request);
    out.report = report::prepareReport(*layout, data, path, error);
    if (!out.report)
        out.error = QStringLiteral("报表模板有误：") + error.message();
    else
        out.report->name = reportTitle(request.kind);
    return out;
}

} // namespace shop::console
