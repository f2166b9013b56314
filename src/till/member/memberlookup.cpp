/*
 * Finds members in the member table and works out the discount a points total earns. The
 * constructor prepares each lookup query once on the shared connection, and each query takes a
 * single :text parameter. fetch runs one query and turns every row into a MemberRow. findExact
 * tries the card number (case-insensitive), then name, then telephone; findPartial tries name,
 * then telephone, as patterns. Each stops at the first query that returns rows. lookUp chains the
 * two: a single exact hit is checked and attached, while several exact hits or any partial hits
 * are handed back for choosing.
 */
#include "till/member/memberlookup.h"

#include "db/sqlroutines.h"
#include "till/numtext.h"

#include <optional>

namespace shop::till {

namespace {

// Every member query also yields jifen, the points still to spend, as addup minus exchange.
// memberRow reads it by that alias, so each statement must keep it.
const QString kByCard =
    QStringLiteral("select *,(addup-exchange)as jifen from member where card_id=:text COLLATE NOCASE");
const QString kByName = QStringLiteral("select *,(addup-exchange)as jifen from member where name=:text");
const QString kByTel = QStringLiteral("select *,(addup-exchange)as jifen from member where tel=:text");
// The pattern bound to :text here is built by db::containsPattern in findPartial, with a backslash
// as the escape character.
const QString kLikeName =
    QStringLiteral("select *,(addup-exchange)as jifen from member where name like :text escape '\\'");
const QString kLikeTel =
    QStringLiteral("select *,(addup-exchange)as jifen from member where tel like :text escape '\\'");
// Tiers are read in rowid order. PointsDiscount keeps the last tier that qualifies, so this order
// decides which tier wins when several thresholds are reached.
const QString kTiers = QStringLiteral("select jifen,discount_rate from discount order by rowid");

// A percentage column as a whole number; empty when it holds nothing readable.
std::optional<int> wholePercent(const QVariant& value) {
    // The isNull check makes a NULL column give nullopt rather than a readable 0, and text that
    // does not convert gives nullopt too.
    bool ok = false;
    const int percent = value.toInt(&ok);
    if (value.isNull() || !ok)
        return std::nullopt;
    return percent;
}

// Copies one result row by column name. A NULL text column becomes an empty string and a NULL
// number becomes 0, except discount, which falls back to 100. balance is cut by fourDecimals.
MemberRow memberRow(const db::Query& q) {
    MemberRow m;
    m.cardId = q.value(QStringLiteral("card_id")).toString();
    m.name = q.value(QStringLiteral("name")).toString();
    m.tel = q.value(QStringLiteral("tel")).toString();
    m.mtype = q.value(QStringLiteral("mtype")).toString();
    m.birthday = q.value(QStringLiteral("birthday")).toString();
    m.lunar = q.value(QStringLiteral("lunar")).toInt();
    m.status = q.value(QStringLiteral("status")).toInt();
    m.enddate = q.value(QStringLiteral("enddate")).toString();
    m.cardtype = q.value(QStringLiteral("cardtype")).toInt();
    // A card without a readable discount pays full price rather than nothing.
    m.discount = wholePercent(q.value(QStringLiteral("discount"))).value_or(100);
    m.jifen = q.value(QStringLiteral("jifen")).toDouble();
    m.balance = fourDecimals(q.value(QStringLiteral("balance")).toDouble());
    m.addr = q.value(QStringLiteral("addr")).toString();
    m.email = q.value(QStringLiteral("email")).toString();
    m.remark = q.value(QStringLiteral("remark")).toString();
    m.fromdate = q.value(QStringLiteral("fromdate")).toString();
    m.addup = q.value(QStringLiteral("addup")).toDouble();
    m.exchange = q.value(QStringLiteral("exchange")).toDouble();
    return m;
}

} // namespace

// Every query is bound to the one connection and gets its SQL once, so a lookup only rebinds :text
// and reopens.
MemberLookup::MemberLookup(db::Connection& connection)
    : byCard_(connection), byName_(connection), byTel_(connection), likeName_(connection), likeTel_(connection),
      tiers_(connection) {
    byCard_.setSql(kByCard);
    byName_.setSql(kByName);
    byTel_.setSql(kByTel);
    likeName_.setSql(kLikeName);
    likeTel_.setSql(kLikeTel);
    tiers_.setSql(kTiers);
}

MemberLookup::~MemberLookup() = default;

// The query's SQL must have a :text parameter. Each call binds, opens, reads to eof and closes, so
// the same prepared query can serve the next call. Database errors are not caught here; callers
// such as queryMember catch db::DbError.
std::vector<MemberRow> MemberLookup::fetch(db::Query& query, const QString& value) {
    query.bind(QStringLiteral("text"), value);
    query.open();
    std::vector<MemberRow> rows;
    for (; !query.eof(); query.next())
        rows.push_back(memberRow(query));
    query.close();
    return rows;
}

// Blank or whitespace-only text gives no rows without querying. The first query with any result
// wins: if the text is one member's card number and another member's name, only the card holder
// comes back. The text is not trimmed here; lookUp and queryMember trim it before calling.
std::vector<MemberRow> MemberLookup::findExact(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    for (db::Query* query : {&byCard_, &byName_, &byTel_}) {
        std::vector<MemberRow> rows = fetch(*query, text);
        if (!rows.empty())
            return rows;
    }
    return {};
}

std::vector<MemberRow> MemberLookup::findPartial(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    // The same pattern goes to both like queries, so any name hit hides all telephone hits.
    const QString pattern = db::containsPattern(text);
    for (db::Query* query : {&likeName_, &likeTel_}) {
        std::vector<MemberRow> rows = fetch(*query, pattern);
        if (!rows.empty())
            return rows;
    }
    return {};
}

// Blank input, or input that matches nothing, returns the result as default-constructed. Exactly
// one exact hit ends Refused, carrying cardRefusal's notice, or Attached, with memberValues. Two
// or more exact hits skip the partial search and come back as Several. So does any partial hit,
// even a single one.
CardLookupResult MemberLookup::lookUp(const QString& typed, bool discountPolicy, const QDate& today) {
    CardLookupResult result;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return result;
    std::vector<MemberRow> rows = findExact(text);
    if (rows.size() == 1) {
        const MemberRow& member = rows.front();
        result.notice = cardRefusal(member, today);
        if (!result.notice.isEmpty()) {
            result.outcome = CardLookupResult::Outcome::Refused;
            return result;
        }
        // With the points policy off, the tier table is not read and 100 is passed on.
        const int tierDiscount = discountPolicy ? PointsDiscount(member.jifen) : 100;
        result.member = memberValues(member, today, discountPolicy, tierDiscount);
        result.outcome = CardLookupResult::Outcome::Attached;
        return result;
    }
    if (rows.empty())
        rows = findPartial(text);
    if (!rows.empty()) {
        result.outcome = CardLookupResult::Outcome::Several;
        result.rows = std::move(rows);
    }
    return result;
}

// Starts at 100 and scans every tier. A tier counts when its rate is readable and its threshold is
// at most points, and a later counting tier overwrites an earlier one. Example: tiers (0,98),
// (500,95), (1000,90) in rowid order with 720 points give 95. A tier whose rate cannot be read is
// skipped, and any database error gives 100.
int MemberLookup::PointsDiscount(double points) {
    int discount = 100;
    try {
        tiers_.open();
        for (; !tiers_.eof(); tiers_.next()) {
            const std::optional<int> rate = wholePercent(tiers_.value(QStringLiteral("discount_rate")));
            if (rate && tiers_.value(QStringLiteral("jifen")).toDouble() <= points)
                discount = *rate;
        }
        tiers_.close();
    } catch (const db::DbError&) {
        tiers_.close();
        return 100;
    }
    return discount;
}

// The exact-match statements, in the order findExact tries them.
QStringList MemberLookup::perLookupStatements() {
    return {kByCard, kByName, kByTel};
}

} // namespace shop::till
