/*
 * Database helpers for the member windows: storing single and batch new cards, searching,
 * switching every card's status, and loading and updating one member. Flags are stored as -1 for
 * true and 0 for false. Days are stored as "yyyy-MM-dd 00:00:00" text, and an empty birthday as
 * NULL. A batch runs in one transaction and stops at the first taken or failing number.
 * updateMember writes each counter as a difference from the loaded value, so changes made since
 * loading are added to rather than overwritten.
 */
#include "console/members/memberrecords.h"

#include <QRegularExpression>

namespace shop::console {

namespace {

// The time part is always midnight; storedDay reads back only the first ten characters.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd 00:00:00");

QVariant dayValue(const QDate& day) {
    // An invalid or null date is stored as NULL.
    return day.isValid() ? QVariant(day.toString(kDayFormat)) : QVariant();
}

QDate storedDay(const QVariant& value) {
    const QString text = value.toString();
    // A value that does not start with a yyyy-MM-dd day gives an invalid date.
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

QVariant emptyAsNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

db::Params cardParams(const NewCard& card, const QDate& today) {
    // Text fields go in as typed, even when empty; only the birthday becomes NULL when empty.
    db::Params params{{QStringLiteral("card_id"), card.cardId},
                      {QStringLiteral("name"), card.name},
                      {QStringLiteral("tel"), card.tel},
                      {QStringLiteral("birthday"), emptyAsNull(card.birthday)},
                      {QStringLiteral("lunar"), card.lunar ? -1 : 0},
                      {QStringLiteral("addr"), card.addr},
                      {QStringLiteral("email"), card.email},
                      {QStringLiteral("remark"), card.remark},
                      {QStringLiteral("mtype"), card.mtype},
                      {QStringLiteral("discount"), card.discount},
                      {QStringLiteral("fromdate"), dayValue(today)},
                      {QStringLiteral("enddate"), dayValue(card.enddate)},
                      {QStringLiteral("status"), card.valid ? -1 : 0},
                      {QStringLiteral("cardtype"), card.counted ? -1 : 0}};
    // The count parameter exists only for counted cards, matching the statement that
    // insertStatement picks.
    if (card.counted)
        params.insert(QStringLiteral("count"), card.count);
    return params;
}

// The visit count goes in only for a counted card; an ordinary card takes the column's 0.
QString insertStatement(bool counted) {
    return counted
               ? QStringLiteral(
                     "insert into member(card_id,name,tel,birthday,lunar,addr,email,remark,mtype,discount,"
                     "fromdate,enddate,status,cardtype,count) values(:card_id,:name,:tel,:birthday,:lunar,:addr,"
                     ":email,:remark,:mtype,:discount,:fromdate,:enddate,:status,:cardtype,:count)")
               : QStringLiteral("insert into member(card_id,name,tel,birthday,lunar,addr,email,remark,mtype,discount,"
                                "fromdate,enddate,status,cardtype) values(:card_id,:name,:tel,:birthday,:lunar,:addr,"
                                ":email,:remark,:mtype,:discount,:fromdate,:enddate,:status,:cardtype)");
}

} // namespace

QString birthdayText(int month, int day) {
    // For 3 and 7 this gives "3月7日", the form that parseBirthday reads back.
    return QString::number(month) + u'月' + QString::number(day) + u'日';
}

std::optional<std::pair<int, int>> parseBirthday(const QString& text) {
    // The pattern is anchored at the start after blanks, and text after 日 is ignored: " 12月5日农历"
    // gives (12, 5). Ranges are not checked, so "99月99日" gives (99, 99).
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,2})月(\\d{1,2})日"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair{match.captured(1).toInt(), match.captured(2).toInt()};
}

int wholeNumberOr(const QString& text, int fallback) {
    bool ok = false;
    // Surrounding spaces are ignored; empty text or anything that is not a whole int returns the
    // fallback.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString batchCardNumber(const QString& prefix, qint64 number, int length) {
    // The number is zero-padded so the card reaches length: prefix "VIP", 42, length 8 gives
    // "VIP00042". A number is never cut, so 123456 gives "VIP123456", and a prefix as long as
    // length gives no padding.
    const int width = std::max(0, length - int(prefix.size()));
    return prefix + QStringLiteral("%1").arg(number, width, 10, QChar(u'0'));
}

bool cardExists(db::Connection& connection, const QString& cardId) {
    // The column compares without regard to letter case, through its index.
    return connection.scalar(QStringLiteral("select 1 from member where card_id=:c"), {{QStringLiteral("c"), cardId}})
        .isValid();
}

void insertCard(db::Connection& connection, const NewCard& card, const QDate& today) {
    // The check and the insert are separate statements; a taken card raises a DbError whose
    // message is shown to the user.
    if (cardExists(connection, card.cardId))
        throw db::DbError(QStringLiteral("此会员卡编号已存在！"));
    connection.exec(insertStatement(card.counted), cardParams(card, today));
}

BatchOutcome insertBatch(db::Connection& connection, const QString& prefix, qint64 start, qint64 end, int length,
                         const NewCard& card, const QDate& today) {
    BatchOutcome outcome;
    // When start is not below end, nothing is stored, stored stays 0 and no transaction is opened.
    if (start >= end)
        return outcome;
    db::Transaction transaction(connection);
    db::Query exists(connection);
    exists.setSql(QStringLiteral("select 1 from member where card_id=:c"));
    db::Query insert(connection);
    insert.setSql(insertStatement(card.counted));
    // Batch cards are blank: the personal fields are cleared, and level, discount, end date,
    // remark, status and count come from the form. The parameters are built once, and only card_id
    // changes per number.
    NewCard row = card;
    row.name.clear();
    row.tel.clear();
    row.birthday.clear();
    row.addr.clear();
    row.email.clear();
    row.lunar = false;
    db::Params params = cardParams(row, today);
    // The range includes end: start 1 and end 3 store three cards, matching stored = end - start +
    // 1.
    for (qint64 n = start; n <= end; ++n) {
        const QString id = batchCardNumber(prefix, n, length);
        exists.bind(QStringLiteral("c"), id);
        exists.open();
        const bool taken = !exists.eof();
        exists.close();
        // The first taken number ends the batch and is reported in cardId.
        if (taken) {
            outcome.result = BatchOutcome::Result::Duplicate;
            outcome.cardId = id;
            return outcome; // the transaction rolls back
        }
        params[QStringLiteral("card_id")] = id;
        try {
            insert.bindAll(params);
            insert.exec();
        } catch (const db::DbError& e) {
            outcome.result = BatchOutcome::Result::Failed;
            outcome.cardId = id;
            outcome.error = e.message();
            return outcome;
        }
    }
    // The commit happens only after every number went in.
    transaction.commit();
    outcome.stored = int(end - start + 1);
    return outcome;
}

std::vector<qint64> searchMembers(db::Connection& connection, const QString& text) {
    std::vector<qint64> rows;
    // Card, phone and name are tried in that order, and the first statement returning rows wins:
    // text that is a card number and also someone's name returns only the card's row. Matches are
    // exact.
    for (const char* sql : {"select rowid from member where card_id=:t", "select rowid from member where tel=:t",
                            "select rowid from member where name=:t"}) {
        db::Query q(connection);
        q.setSql(QString::fromUtf8(sql));
        q.bind(QStringLiteral("t"), text);
        q.open();
        for (; !q.eof(); q.next())
            rows.push_back(q.value(0).toLongLong());
        if (!rows.empty())
            break;
    }
    return rows;
}

void switchAllStatus(db::Connection& connection) {
    // Flips each card: 0 becomes -1, and any other value, NULL included, becomes 0.
    connection.exec(QStringLiteral("update member set status= (CASE WHEN status=0 THEN -1 ELSE 0 END)"));
}

std::optional<MemberValues> loadMember(db::Connection& connection, const QString& cardId) {
    db::Query q(connection);
    q.setSql(QStringLiteral("select * from member where card_id=:c"));
    q.bind(QStringLiteral("c"), cardId);
    q.open();
    if (q.eof())
        return std::nullopt;
    MemberValues m;
    auto text = [&](const char* column) { return q.value(QString::fromUtf8(column)).toString(); };
    m.name = text("name");
    m.tel = text("tel");
    m.email = text("email");
    m.addr = text("addr");
    m.birthday = text("birthday");
    // Only -1 reads as true, here and for status and cardtype.
    m.lunar = q.value(QStringLiteral("lunar")).toInt() == -1;
    m.mtype = text("mtype");
    // A NULL discount loads as 100.
    m.discount = q.value(QStringLiteral("discount")).isNull() ? 100 : q.value(QStringLiteral("discount")).toInt();
    m.buyTimes = q.value(QStringLiteral("buy_times")).toLongLong();
    m.addup = q.value(QStringLiteral("addup")).toDouble();
    m.exchange = q.value(QStringLiteral("exchange")).toLongLong();
    m.count = q.value(QStringLiteral("count")).toLongLong();
    m.fromdate = storedDay(q.value(QStringLiteral("fromdate")));
    m.enddate = storedDay(q.value(QStringLiteral("enddate")));
    m.remark = text("remark");
    m.valid = q.value(QStringLiteral("status")).toInt() == -1;
    m.counted = q.value(QStringLiteral("cardtype")).toInt() == -1;
    m.totalrecharge = q.value(QStringLiteral("totalrecharge")).toDouble();
    m.balance = q.value(QStringLiteral("balance")).toDouble();
    return m;
}

void updateMember(db::Connection& connection, const QString& cardId, const MemberValues& loaded,
                  const MemberValues& typed) {
    // Each counter becomes its stored value plus typed minus loaded. Example: buy_times loaded as
    // 10 and typed as 12, now stored as 11, becomes 13. addup is rounded to four decimals.
    QString sql = QStringLiteral(
        "update member set name=:name,tel=:tel,email=:email,addr=:addr,birthday=:birthday,lunar=:lunar,mtype=:mtype,"
        "buy_times=coalesce(buy_times,0)+:buy_times,addup=round((coalesce(addup,0)+:addup)*10000)/10000.0,"
        "exchange=coalesce(exchange,0)+:exchange,count=coalesce(count,0)+:count,fromdate=:fromdate,"
        "enddate=:enddate,remark=:remark,status=:status,cardtype=:cardtype");
    db::Params params{{QStringLiteral("name"), typed.name},
                      {QStringLiteral("tel"), typed.tel},
                      {QStringLiteral("email"), typed.email},
                      {QStringLiteral("addr"), typed.addr},
                      {QStringLiteral("birthday"), emptyAsNull(typed.birthday)},
                      {QStringLiteral("lunar"), typed.lunar ? -1 : 0},
                      {QStringLiteral("mtype"), typed.mtype},
                      {QStringLiteral("buy_times"), typed.buyTimes - loaded.buyTimes},
                      {QStringLiteral("addup"), typed.addup - loaded.addup},
                      {QStringLiteral("exchange"), typed.exchange - loaded.exchange},
                      {QStringLiteral("count"), typed.count - loaded.count},
                      {QStringLiteral("fromdate"), dayValue(typed.fromdate)},
                      {QStringLiteral("enddate"), dayValue(typed.enddate)},
                      {QStringLiteral("remark"), typed.remark},
                      {QStringLiteral("status"), typed.valid ? -1 : 0},
                      {QStringLiteral("cardtype"), typed.counted ? -1 : 0},
                      {QStringLiteral("card"), cardId}};
    // Discount is written only when it changed; otherwise the column is left untouched.
    if (typed.discount != loaded.discount) {
        sql += QStringLiteral(",discount=:discount");
        params.insert(QStringLiteral("discount"), typed.discount);
    }
    connection.exec(sql + QStringLiteral(" where card_id=:card"), params);
}

} // namespace shop::console
