/*
 * Runs the return window's reads on one connection through queries whose SQL is set once in the
 * constructor and bound again on each call. loadReceipt reads a receipt's lines and head in one
 * read transaction. From what ReturnLimit reports sold it subtracts what ReturnLimit reports
 * returned and what the pending basket lines take back, and it hands out each line's returnable
 * quantity. A goods search first reads all matching rows and closes its query, then asks the tejia
 * query for each item's special price. member builds and runs its own query on each call.
 */
#include "till/returns/returnslookup.h"

#include "till/numtext.h"
#include "till/settle/returnlimit.h"

#include <algorithm>

namespace shop::till {

namespace {

// The left join brings lines of deleted goods back with a null gid. tprice is one tejia price
// found by a subquery, and ordering by detail_id keeps the receipt's order. The selected columns
// must stay in the order of the Column enum in loadReceipt.
const QString kLines = QStringLiteral(
    "SELECT goods.goods_id as gid,goods.barcode as goods_code,name,price,price2,costprice,ifdis,addup_rate,"
    "order_detail.amount as goods_amount,subtotal,guige,unit,"
    "(select tprice from tejia where tejia.goods_id=goods.goods_id limit 1) as tprice FROM order_detail left JOIN "
    "goods ON goods.goods_id=order_detail.goods_id where order_id=:order_id order by order_detail.detail_id");
// kafu is computed in SQL as the total less the bank-card part less cash. The left join to sales
// still returns the head when no sales row matches.
const QString kHead = QStringLiteral(
    "SELECT card_id,Sales_No,orderlist.Sales_id as sid,(total_money-yinlian-cash) as kafu FROM orderlist left join "
    "sales on sales.sales_id=orderlist.sales_id where order_id=:order_id");
const QString kTejia = QStringLiteral("select tprice from tejia where goods_id=:goods_id");
const QString kGoodsColumns =
    QStringLiteral("goods_id,barcode,name,guige,unit,price,price2,costprice,ifdis,addup_rate");

ReturnGoods goodsFrom(const db::Query& q) {
    // Read by column name, so the order in kGoodsColumns does not matter here. The special price
    // is left unset here and filled in by fetchGoods.
    ReturnGoods g;
    g.goodsId = q.value(QStringLiteral("goods_id")).toLongLong();
    g.barcode = q.value(QStringLiteral("barcode")).toString();
    g.name = q.value(QStringLiteral("name")).toString();
    g.guige = q.value(QStringLiteral("guige")).toString();
    g.unit = q.value(QStringLiteral("unit")).toString();
    g.price = fourDecimals(q.value(QStringLiteral("price")).toDouble());
    g.price2 = fourDecimals(q.value(QStringLiteral("price2")).toDouble());
    g.costprice = q.value(QStringLiteral("costprice"));
    g.ifdis = q.value(QStringLiteral("ifdis"));
    g.addupRate = q.value(QStringLiteral("addup_rate"));
    return g;
}

} // namespace

ReturnsLookup::ReturnsLookup(db::Connection& connection)
    : connection_(connection), lines_(connection), head_(connection), tejia_(connection), byBarcode_(connection),
      visibleByBarcode_(connection), byId_(connection), limit_(connection) {
    lines_.setSql(kLines);
    head_.setSql(kHead);
    tejia_.setSql(kTejia);
    byBarcode_.setSql(QStringLiteral("select %1 from goods where barcode=:barcode").arg(kGoodsColumns));
    visibleByBarcode_.setSql(
        QStringLiteral("select %1 from goods where hide=0 and barcode=:barcode").arg(kGoodsColumns));
    byId_.setSql(QStringLiteral("select %1 from goods where goods_id=:goods_id").arg(kGoodsColumns));
}

ReturnsLookup::~ReturnsLookup() = default;

QStringList ReturnsLookup::receiptStatements() {
    // The receipt statements, kLines and kHead, followed by the statements ReturnLimit itself
    // runs.
    return QStringList{kLines, kHead} + ReturnLimit::statements();
}

std::optional<double> ReturnsLookup::specialPrice(qint64 goodsId) {
    tejia_.bind(QStringLiteral("goods_id"), goodsId);
    tejia_.open();
    std::optional<double> price;
    // Only the first tejia row is taken, and no row gives no price. The query is closed so that it
    // can be bound again.
    if (!tejia_.eof())
        price = fourDecimals(tejia_.value(0).toDouble());
    tejia_.close();
    return price;
}

std::optional<LoadedReceipt> ReturnsLookup::loadReceipt(const QString& receipt,
                                                        const std::vector<BasketLine>& pending) {
    // Everything of the receipt as of one moment.
    db::ReadTransaction read(connection_);
    lines_.bind(QStringLiteral("order_id"), receipt);
    lines_.open();
    // An unknown receipt and a receipt with no lines both give nothing here, and the head is not
    // read.
    if (lines_.eof()) {
        lines_.close();
        return std::nullopt;
    }
    struct Line {
        ReturnGoods goods;
        double quantity;
        double subtotal;
    };
    // Read by position: a receipt's fifty lines are read while the cashier waits.
    enum Column { Gid, Code, Name, Price, Price2, Cost, Ifdis, AddupRate, Amount, Subtotal, Guige, Unit, Tprice };
    std::vector<Line> sold;
    for (; !lines_.eof(); lines_.next()) {
        // A line whose goods were deleted since cannot be taken back.
        const QVariant gid = lines_.value(Gid);
        if (gid.isNull())
            continue;
        ReturnGoods g;
        g.goodsId = gid.toLongLong();
        g.barcode = lines_.value(Code).toString();
        g.name = lines_.value(Name).toString();
        g.guige = lines_.value(Guige).toString();
        g.unit = lines_.value(Unit).toString();
        g.price = fourDecimals(lines_.value(Price).toDouble());
        g.price2 = fourDecimals(lines_.value(Price2).toDouble());
        g.costprice = lines_.value(Cost);
        g.ifdis = lines_.value(Ifdis);
        g.addupRate = lines_.value(AddupRate);
        if (const QVariant special = lines_.value(Tprice); !special.isNull())
            g.special = fourDecimals(special.toDouble());
        sold.push_back({std::move(g), lines_.value(Amount).toDouble(), lines_.value(Subtotal).toDouble()});
    }
    lines_.close();

    // What is left to take back of each item: sold, less returned since, less waiting returns.
    QuantityByGoods left = limit_.sold(receipt);
    // A goods id missing from what was sold is created at zero by operator[] and goes negative.
    // The clamp below turns that into nothing to take back.
    for (const auto& [goodsId, quantity] : limit_.returned(receipt))
        left[goodsId] -= quantity;
    for (const auto& [goodsId, quantity] : returnedIn(pending, receipt))
        left[goodsId] -= quantity;

    LoadedReceipt loaded;
    // What is left of an item is shared by its lines and used up in receipt order. For example,
    // with two lines of 2 each and 1 returned since, 3 are left: the first line may return 2 and
    // the second 1.
    for (Line& line : sold) {
        ReturnRow row = returnRowOf(line.goods);
        row.receipt = receipt;
        // The money back per piece is what the receipt charged: a subtotal of 7.50 for 3 pieces
        // gives 2.50. A line of quantity zero falls back to the goods price.
        row.pieceAmount = line.quantity != 0 ? line.subtotal / line.quantity : line.goods.price;
        double& remaining = left[line.goods.goodsId];
        // A line of an earlier return gives nothing back.
        row.returnable = line.quantity > 0 ? std::clamp(remaining, 0.0, line.quantity) : 0.0;
        remaining -= row.returnable;
        // Each row starts at its full returnable quantity and stays unchecked.
        setReturnQuantity(row, row.returnable, row.pieceAmount);
        loaded.rows.push_back(std::move(row));
    }

    head_.bind(QStringLiteral("order_id"), receipt);
    head_.open();
    // With no head row, the card and sales number stay empty, salesId stays at -1 and kafu at 0.
    if (!head_.eof()) {
        // card_id, Sales_No, sid, kafu
        loaded.cardId = head_.value(0).toString();
        loaded.salesNo = head_.value(1).toString();
        // A null sales person becomes -1, kept apart from any real id.
        loaded.salesId = head_.value(2).isNull() ? -1 : head_.value(2).toInt();
        loaded.kafu = head_.value(3).toDouble();
    }
    head_.close();
    return loaded;
}

std::vector<ReturnGoods> ReturnsLookup::fetchGoods(db::Query& query) {
    std::vector<ReturnGoods> found;
    query.open();
    for (; !query.eof(); query.next())
        found.push_back(goodsFrom(query));
    query.close();
    for (ReturnGoods& g : found)
        g.special = specialPrice(g.goodsId);
    return found;
}

std::vector<ReturnGoods> ReturnsLookup::goodsByBarcode(const QString& barcode, bool visibleOnly) {
    db::Query& query = visibleOnly ? visibleByBarcode_ : byBarcode_;
    query.bind(QStringLiteral("barcode"), barcode);
    return fetchGoods(query);
}

std::optional<ReturnGoods> ReturnsLookup::goodsById(qint64 goodsId) {
    byId_.bind(QStringLiteral("goods_id"), goodsId);
    std::vector<ReturnGoods> found = fetchGoods(byId_);
    // Only the first match is kept when the id query finds several rows.
    if (found.empty())
        return std::nullopt;
    return found.front();
}

std::optional<ReturnMember> ReturnsLookup::member(const QString& card) {
    db::Query q(connection_);
    q.setSql(QStringLiteral("select card_id,(addup-exchange) as jifen,balance,discount,mtype from member where "
                            "card_id=:card_id COLLATE NOCASE"));
    // The card is trimmed before binding, and COLLATE NOCASE in the SQL matches its letters
    // whatever their case.
    q.bind(QStringLiteral("card_id"), card.trimmed());
    q.open();
    if (q.eof())
        return std::nullopt;
    ReturnMember m;
    m.cardId = q.value(QStringLiteral("card_id")).toString();
    m.jifen = q.value(QStringLiteral("jifen")).toDouble();
    // The balance is rounded to four decimals; jifen is computed in SQL as addup less exchange.
    m.balance = fourDecimals(q.value(QStringLiteral("balance")).toDouble());
    m.discount = q.value(QStringLiteral("discount")).toString();
    m.mtype = q.value(QStringLiteral("mtype")).toString();
    return m;
}

} // namespace shop::till
