/*
 * Reads and writes the goods, g_class, goods_price and setting tables through db::Connection. Item
 * reads go through readItems, which selects kItemColumns so readItem can take each value by
 * position. Writes that touch several rows or need a read first run in a db::Transaction and
 * commit only at the end, so a thrown DbError never reaches the commit. Free functions build the
 * SQL for catalogue lists and the goods query and compute the averaged cost. Category calls read
 * the whole g_class table and filter in memory.
 */
#include "console/goods/goodscatalog.h"

#include "db/sqlroutines.h"

#include <cmath>

namespace shop::console {

namespace {

// The order must match readItem's indexes 0 to 15.
const QString kItemColumns = QStringLiteral(
    "goods_id,g_type,barcode,goods_no,name,guige,class_name,remark,costprice,price,price2,amount,sold,addup_rate,"
    "ifdis,hide");

CatalogueItem readItem(const db::Row& r) {
    CatalogueItem item;
    item.goods_id = r.value(0).toLongLong();
    item.g_type = r.value(1).toInt();
    item.barcode = r.value(2).toString();
    item.goods_no = r.value(3).toString();
    item.name = r.value(4).toString();
    item.guige = r.value(5).toString();
    item.class_name = r.value(6).toString();
    item.remark = r.value(7).toString();
    item.costprice = r.value(8).toDouble();
    item.price = r.value(9).toDouble();
    item.price2 = r.value(10).toDouble();
    item.amount = r.value(11).toDouble();
    item.sold = r.value(12).toDouble();
    item.addup_rate = r.value(13).toDouble();
    // Any nonzero ifdis or hide reads as true; ifdis below writes -1 for special.
    item.special = r.value(14).toInt() != 0;
    item.hidden = r.value(15).toInt() != 0;
    return item;
}

// where is appended after "where", so callers may add order and limit clauses, as findByBarcode
// does; values go only through params.
std::vector<CatalogueItem> readItems(db::Connection& c, const QString& where, const db::Params& params) {
    db::Query q(c);
    db::OpenSql(q, QStringLiteral("select ") + kItemColumns + QStringLiteral(" from goods where ") + where, params);
    std::vector<CatalogueItem> items;
    for (const db::Row& r : q.fetchAll())
        items.push_back(readItem(r));
    return items;
}

int ifdis(bool special) {
    return special ? -1 : 0;
}

} // namespace

// Lists only visible (hide=0) rows of one g_type, by goods_id. Uncategorised matches both NULL and
// empty class_name. lowStock adds amount<=low: with lowWarning 5, an item with 5 in stock is
// listed and one with 6 is not.
std::pair<QString, db::Params> catalogueSelect(const CatalogueFilter& filter) {
    QString sql = QStringLiteral("select * from goods where g_type=:g_type and hide=0");
    db::Params params{{QStringLiteral("g_type"), filter.g_type}};
    switch (filter.scope) {
    case CatalogueFilter::Scope::All:
        break;
    case CatalogueFilter::Scope::Category:
        sql += QStringLiteral(" and class_name=:class_name");
        params.insert(QStringLiteral("class_name"), filter.category);
        break;
    case CatalogueFilter::Scope::Uncategorised:
        sql += QStringLiteral(" and (class_name is null or class_name='')");
        break;
    }
    if (filter.lowStock) {
        sql += QStringLiteral(" and amount<=:low");
        params.insert(QStringLiteral("low"), filter.lowWarning);
    }
    sql += QStringLiteral(" order by goods_id");
    return {sql, params};
}

// step picks the column (0 barcode, 1 goods_no, 2 name) and must be below kGoodsQuerySteps; only
// g_type 1 rows are searched. partial matches with like, escaping with a backslash, on
// db::containsPattern(text); otherwise the column must equal text.
std::pair<QString, db::Params> goodsQueryStep(int step, const QString& text, bool partial) {
    static const char* const columns[kGoodsQuerySteps] = {"barcode", "goods_no", "name"};
    const QString column = QString::fromLatin1(columns[step]);
    const QString sql = QStringLiteral("select * from goods where g_type=1 and ") + column +
                        (partial ? QStringLiteral(" like :t escape '\\'") : QStringLiteral("=:t")) +
                        QStringLiteral(" order by goods_id");
    return {sql, {{QStringLiteral("t"), partial ? db::containsPattern(text) : text}}};
}

// Weighted average of the stored and new cost, rounded to 4 decimals, with negative stock counted
// as 0. Example: oldCost 10, oldStock 2, cost 11, quantity 1 gives 31/3, stored as 10.3333. When
// stock plus quantity is 0 or less, as with stock -3 and quantity 0, cost is returned unchanged.
double averageCost(double oldCost, double oldStock, double cost, double quantity) {
    const double stock = std::max(0.0, oldStock);
    if (stock + quantity <= 0)
        return cost;
    return std::round((oldCost * stock + cost * quantity) / (stock + quantity) * 10000.0) / 10000.0;
}

// Whole numbers only: "1.5" or "" gives 0.
int wholeRatio(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

std::optional<CatalogueItem> GoodsCatalog::findByBarcode(const QString& barcode) {
    auto items =
        readItems(c_, QStringLiteral("barcode=:b order by goods_id limit 1"), {{QStringLiteral("b"), barcode}});
    if (items.empty())
        return std::nullopt;
    return items.front();
}

std::vector<CatalogueItem> GoodsCatalog::findAllByBarcode(const QString& barcode) {
    return readItems(c_, QStringLiteral("barcode=:b order by goods_id"), {{QStringLiteral("b"), barcode}});
}

std::optional<CatalogueItem> GoodsCatalog::find(qint64 goodsId) {
    auto items = readItems(c_, QStringLiteral("goods_id=:id"), {{QStringLiteral("id"), goodsId}});
    if (items.empty())
        return std::nullopt;
    return items.front();
}

// Enters one stock line: a new goods row when restockId is 0, otherwise an update of that row,
// which throws if the row is gone. Returns the row's goods_id.
qint64 GoodsCatalog::enterStock(const StockEntry& e, const QDate& today) {
    db::Transaction transaction(c_);
    double oldCost = 0, oldStock = 0;
    const bool restock = e.restockId != 0;
    if (restock) {
        db::Query q(c_);
        db::OpenSql(q, QStringLiteral("select costprice,amount from goods where goods_id=:id"),
                    {{QStringLiteral("id"), e.restockId}});
        if (q.eof())
            throw db::DbError(QStringLiteral("该商品已被删除"));
        oldCost = q.value(0).toDouble();
        oldStock = q.value(1).toDouble();
    }
    // keepStoredCost starts from the stored cost, which averaging then leaves as it is. For a new
    // item oldCost and oldStock are 0, so with quantity 3 and cost 2.5 averaging gives (0+7.5)/3 =
    // 2.5.
    double cost = e.keepStoredCost ? oldCost : e.cost;
    if (e.average)
        cost = averageCost(oldCost, oldStock, cost, e.quantity);
    db::Params p{
        {QStringLiteral("barcode"), e.barcode.trimmed()},
        {QStringLiteral("name"), e.name},
        {QStringLiteral("costprice"), cost},
        {QStringLiteral("price"), e.price},
        {QStringLiteral("price2"), e.price2},
        {QStringLiteral("amount"), e.quantity},
        {QStringLiteral("class_name"), e.class_name},
        {QStringLiteral("addup_rate"), e.addup_rate},
        {QStringLiteral("goods_no"), e.goods_no},
        {QStringLiteral("in_date"), today.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("guige"), e.guige},
        {QStringLiteral("remark"), e.remark},
        {QStringLiteral("ifdis"), ifdis(e.special)},
        {QStringLiteral("hide"), 0},
        {QStringLiteral("g_type"), kGoodType},
    };
    qint64 id = e.restockId;
    if (restock) {
        p.insert(QStringLiteral("goods_id"), e.restockId);
        // A restock overwrites every descriptive field, unhides the row and adds quantity to
        // amount rather than replacing it.
        c_.exec(QStringLiteral("update goods set barcode=:barcode,name=:name,costprice=:costprice,price=:price,"
                               "price2=:price2,amount=amount+:amount,class_name=:class_name,addup_rate=:addup_rate,"
                               "goods_no=:goods_no,in_date=:in_date,remark=:remark,guige=:guige,ifdis=:ifdis,"
                               "hide=:hide,g_type=:g_type where goods_id=:goods_id"),
                p);
    } else {
        c_.exec(QStringLiteral("insert into goods(barcode,name,costprice,price,price2,amount,class_name,addup_rate,"
                               "goods_no,in_date,guige,remark,ifdis,hide,g_type)values(:barcode,:name,:costprice,"
                               ":price,:price2,:amount,:class_name,:addup_rate,:goods_no,:in_date,:guige,:remark,"
                               ":ifdis,:hide,:g_type)"),
                p);
        // The new row's id; a restock returns restockId.
        id = c_.lastInsertRowId();
    }
    transaction.commit();
    return id;
}

// Saves the edit form. amount and sold change by the difference from the values the form loaded,
// so changes made elsewhere meanwhile are kept: loaded 10, typed 12, now stored 8 gives 10. A cost
// of 0 or less keeps the stored cost; hide is reset to 0.
void GoodsCatalog::saveEdit(const GoodsEdit& e, const QDate& today) {
    db::Transaction transaction(c_);
    c_.exec(QStringLiteral("update goods set name=:name,"
                           "costprice=case when :costprice>0 then :costprice else costprice end,"
                           "price=:price,price2=:price2,amount=ifnull(amount,0)+:amount_change,"
                           "class_name=:class_name,goods_no=:goods_no,in_date=:in_date,remark=:remark,guige=:guige,"
                           "addup_rate=:addup_rate,ifdis=:ifdis,sold=ifnull(sold,0)+:sold_change,hide=0 "
                           "where goods_id=:goods_id"),
            {
                {QStringLiteral("name"), e.name},
                {QStringLiteral("costprice"), e.cost},
                {QStringLiteral("price"), e.price},
                {QStringLiteral("price2"), e.price2},
                {QStringLiteral("amount_change"), e.amount - e.loadedAmount},
                {QStringLiteral("class_name"), e.class_name},
                {QStringLiteral("goods_no"), e.goods_no},
                {QStringLiteral("in_date"), today.toString(QStringLiteral("yyyy-MM-dd"))},
                {QStringLiteral("remark"), e.remark},
                {QStringLiteral("guige"), e.guige},
                {QStringLiteral("addup_rate"), e.addup_rate},
                {QStringLiteral("ifdis"), ifdis(e.special)},
                {QStringLiteral("sold_change"), e.sold - e.loadedSold},
                {QStringLiteral("goods_id"), e.goods_id},
            });
    // No row changed means no row had this goods_id.
    if (c_.changes() == 0)
        throw db::DbError(QStringLiteral("该商品已被删除"));
    transaction.commit();
}

// Services are g_type 2 rows with NULL cost and goods_no and amount fixed at kServiceStock;
// goods_id 0 inserts, any other id updates and throws if no row has it.
qint64 GoodsCatalog::saveService(const ServiceItem& s, const QDate& today) {
    db::Transaction transaction(c_);
    db::Params p{
        {QStringLiteral("barcode"), s.barcode.trimmed()},
        {QStringLiteral("name"), s.name},
        {QStringLiteral("price"), s.price},
        {QStringLiteral("price2"), s.price2},
        {QStringLiteral("class_name"), s.class_name},
        {QStringLiteral("in_date"), today.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("remark"), s.remark},
        {QStringLiteral("ifdis"), ifdis(s.special)},
        {QStringLiteral("addup_rate"), s.addup_rate},
        {QStringLiteral("amount"), kServiceStock},
    };
    qint64 id = s.goods_id;
    if (id != 0) {
        p.insert(QStringLiteral("goods_id"), id);
        c_.exec(QStringLiteral("update goods set barcode=:barcode,name=:name,costprice=null,price=:price,"
                               "price2=:price2,class_name=:class_name,goods_no=null,in_date=:in_date,remark=:remark,"
                               "ifdis=:ifdis,hide=0,g_type=2,amount=:amount,addup_rate=:addup_rate "
                               "where goods_id=:goods_id"),
                p);
        if (c_.changes() == 0)
            throw db::DbError(QStringLiteral("该服务项目已被删除"));
    } else {
        c_.exec(QStringLiteral("insert into goods(barcode,name,costprice,price,price2,class_name,in_date,remark,ifdis,"
                               "hide,g_type,amount,addup_rate,goods_no)values(:barcode,:name,null,:price,:price2,"
                               ":class_name,:in_date,:remark,:ifdis,0,2,:amount,:addup_rate,null)"),
                p);
        id = c_.lastInsertRowId();
    }
    transaction.commit();
    return id;
}

// Items with any order_detail row are only hidden (hide=-1), so their orders keep the goods row;
// the rest are deleted with their goods_price rows. Each statement is set once and rebound per id,
// ids are walked from last to first, and the two counts are returned.
DeleteResult GoodsCatalog::remove(const std::vector<qint64>& ids) {
    DeleteResult result;
    db::Transaction transaction(c_);
    db::Query sold(c_), hide(c_), drop(c_), dropPrices(c_);
    sold.setSql(QStringLiteral("select 1 from order_detail where goods_id=:id limit 1"));
    hide.setSql(QStringLiteral("update goods set hide=-1 where goods_id=:id"));
    drop.setSql(QStringLiteral("delete from goods where goods_id=:id"));
    dropPrices.setSql(QStringLiteral("delete from goods_price where goods_id=:id"));
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        const QString id = QStringLiteral("id");
        sold.bind(id, *it);
        sold.open();
        const bool wasSold = !sold.eof();
        sold.close();
        if (wasSold) {
            hide.bind(id, *it);
            hide.exec();
            ++result.hidden;
        } else {
            drop.bind(id, *it);
            drop.exec();
            dropPrices.bind(id, *it);
            dropPrices.exec();
            ++result.removed;
        }
    }
    transaction.commit();
    return result;
}

void GoodsCatalog::clearStock() {
    db::Transaction transaction(c_);
    // Only goods (g_type 1) are cleared; services keep their amount.
    c_.exec(QStringLiteral("update goods set amount=0 where g_type=1"));
    transaction.commit();
}

std::vector<GoodsCatalog::Category> GoodsCatalog::categories() {
    db::Query q(c_);
    // Every category, in rowid order; the overloads below filter this list.
    db::OpenSql(q, QStringLiteral("select class_id,class_name,add_rate,c_type from g_class order by rowid"));
    std::vector<Category> out;
    for (const db::Row& r : q.fetchAll())
        out.push_back({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toDouble(), r.value(3).toInt()});
    return out;
}

std::vector<GoodsCatalog::Category> GoodsCatalog::categories(int c_type) {
    std::vector<Category> out;
    for (Category& c : categories())
        if (c.c_type == c_type)
            out.push_back(std::move(c));
    return out;
}

// The first category whose name matches exactly, comparing case-sensitively.
std::optional<GoodsCatalog::Category> GoodsCatalog::category(const QString& name) {
    for (Category& c : categories())
        if (c.class_name == name)
            return c;
    return std::nullopt;
}

// Runs without a transaction; class_id 0 inserts. A rename updates only g_class, so goods rows
// keep the class_name text they carry.
void GoodsCatalog::saveCategory(const Category& cat) {
    db::Params p{{QStringLiteral("class_name"), cat.class_name},
                 {QStringLiteral("add_rate"), cat.add_rate},
                 {QStringLiteral("c_type"), cat.c_type}};
    if (cat.class_id != 0)
        p.insert(QStringLiteral("class_id"), cat.class_id);
    if (cat.class_id == 0)
        c_.exec(QStringLiteral("insert into g_class(class_name,add_rate,c_type)values(:class_name,:add_rate,:c_type)"),
                p);
    else
        c_.exec(QStringLiteral("update g_class set add_rate=:add_rate,class_name=:class_name,c_type=:c_type "
                               "where class_id=:class_id"),
                p);
}

// Deletes by name; goods rows naming it keep that name.
void GoodsCatalog::deleteCategory(const QString& name) {
    c_.exec(QStringLiteral("delete from g_class where class_name=:n"), {{QStringLiteral("n"), name}});
}

// Read from the first row of setting.
double GoodsCatalog::lowWarning() {
    return c_.scalar(QStringLiteral("select low_warning from setting limit 1")).toDouble();
}

} // namespace shop::console
