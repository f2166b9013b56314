/*
 * Reads goods and their prices for the till through eight prepared queries on one connection. Each
 * query gets its SQL once in the constructor, and on every call it is rebound, opened, read to the
 * end and closed. Only rows with hide=0 are found. Exact search tries the barcode and then the
 * article number. Fuzzy search tries article number, barcode and name with a contains pattern, and
 * returns the first search that matches anything.
 */
#include "till/basket/goodslookup.h"

#include "db/sqlroutines.h"
#include "platform/clock.h"
#include "till/numtext.h"

namespace shop::till {

namespace {

const QString kByBarcode = QStringLiteral("select * from goods where hide=0 and barcode=:code");
const QString kByGoodsNo = QStringLiteral("select * from goods where hide=0 and goods_no=:code");
// Backslash is the LIKE escape character for the pattern bound to :p.
const QString kLikeGoodsNo = QStringLiteral("select * from goods where hide=0 and goods_no like :p escape '\\'");
const QString kLikeBarcode = QStringLiteral("select * from goods where hide=0 and barcode like :p escape '\\'");
const QString kLikeName = QStringLiteral("select * from goods where hide=0 and name like :p escape '\\'");
const QString kById = QStringLiteral("select * from goods where hide=0 and goods_id=:id");
// Both bounds are inclusive against the current time text; when windows overlap, the lowest p_id
// wins.
const QString kTimePrice = QStringLiteral("select price,price2 from goods_price where :now >= from_time \r\n"
                                          "and :now <= to_time and goods_id=:id order by p_id limit 1");
const QString kTejia = QStringLiteral("select tprice from tejia where goods_id=:id");

GoodsRow goodsRow(const db::Query& q) {
    GoodsRow g;
    g.goodsId = q.value(QStringLiteral("goods_id")).toLongLong();
    g.barcode = q.value(QStringLiteral("barcode")).toString();
    g.goodsNo = q.value(QStringLiteral("goods_no")).toString();
    g.name = q.value(QStringLiteral("name")).toString();
    g.gType = q.value(QStringLiteral("g_type")).toInt();
    // Prices pass through fourDecimals; the stock comes from the amount column.
    g.price = fourDecimals(q.value(QStringLiteral("price")).toDouble());
    g.price2 = fourDecimals(q.value(QStringLiteral("price2")).toDouble());
    g.stock = q.value(QStringLiteral("amount")).toDouble();
    // These three are kept as table values and are written as stored when a line is made.
    g.costprice = q.value(QStringLiteral("costprice"));
    g.ifdis = q.value(QStringLiteral("ifdis"));
    g.addupRate = q.value(QStringLiteral("addup_rate"));
    return g;
}

} // namespace

GoodsLookup::GoodsLookup(db::Connection& connection)
    : byBarcode_(connection), byGoodsNo_(connection), likeGoodsNo_(connection), likeBarcode_(connection),
      likeName_(connection), byId_(connection), timePrice_(connection), tejia_(connection) {
    byBarcode_.setSql(kByBarcode);
    byGoodsNo_.setSql(kByGoodsNo);
    likeGoodsNo_.setSql(kLikeGoodsNo);
    likeBarcode_.setSql(kLikeBarcode);
    likeName_.setSql(kLikeName);
    byId_.setSql(kById);
    timePrice_.setSql(kTimePrice);
    tejia_.setSql(kTejia);
}

GoodsLookup::~GoodsLookup() = default;

// Each call closes the query it opened, so the same member query can serve the next lookup.
std::vector<GoodsRow> GoodsLookup::fetch(db::Query& query, const QString& name, const QVariant& value) {
    query.bind(name, value);
    query.open();
    std::vector<GoodsRow> rows;
    for (; !query.eof(); query.next())
        rows.push_back(goodsRow(query));
    query.close();
    return rows;
}

std::vector<GoodsRow> GoodsLookup::FindGoodsExact(const QString& code) {
    const QString typed = code.trimmed();
    if (typed.isEmpty()) // not a code: items without an article number are not its matches
        return {};
    std::vector<GoodsRow> rows = fetch(byBarcode_, QStringLiteral("code"), typed);
    // The article number is tried only when no barcode matches, so a code that matches both
    // returns only the barcode rows.
    if (rows.empty())
        rows = fetch(byGoodsNo_, QStringLiteral("code"), typed);
    return rows;
}

std::vector<GoodsRow> GoodsLookup::FindGoodsFuzzy(const QString& text) {
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return {};
    const QString pattern = db::containsPattern(typed);
    // The order sets priority: an article-number hit hides any barcode or name hits.
    for (db::Query* query : {&likeGoodsNo_, &likeBarcode_, &likeName_}) {
        std::vector<GoodsRow> rows = fetch(*query, QStringLiteral("p"), pattern);
        if (!rows.empty())
            return rows;
    }
    return {};
}

std::optional<GoodsRow> GoodsLookup::goodsById(qint64 goodsId) {
    // Only the first row is used if more than one shares the id.
    std::vector<GoodsRow> rows = fetch(byId_, QStringLiteral("id"), goodsId);
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

std::optional<TimePrice> GoodsLookup::timeWindowPrice(qint64 goodsId) {
    timePrice_.bind(QStringLiteral("now"), Clock::chinaTimeText());
    timePrice_.bind(QStringLiteral("id"), goodsId);
    timePrice_.open();
    std::optional<TimePrice> found;
    if (!timePrice_.eof()) {
        const QVariant price = timePrice_.value(QStringLiteral("price"));
        // A null or empty price counts as no window price. A null price2 reads as 0.
        if (!price.isNull() && !price.toString().isEmpty())
            found = TimePrice{fourDecimals(price.toDouble()),
                              fourDecimals(timePrice_.value(QStringLiteral("price2")).toDouble())};
    }
    timePrice_.close();
    return found;
}

std::optional<double> GoodsLookup::specialPrice(qint64 goodsId) {
    tejia_.bind(QStringLiteral("id"), goodsId);
    tejia_.open();
    std::optional<double> found;
    // Only the first tejia row for the id is read.
    if (!tejia_.eof())
        found = fourDecimals(tejia_.value(QStringLiteral("tprice")).toDouble());
    tejia_.close();
    return found;
}

QStringList GoodsLookup::perScanStatements() {
    // The five statements for the exact, id and price lookups, without the three LIKE searches.
    return {kByBarcode, kByGoodsNo, kById, kTimePrice, kTejia};
}

} // namespace shop::till
