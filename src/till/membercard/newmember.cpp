/*
 * Checks and records a member typed in at the till. It tests whether a card number is already
 * used, ignoring letter case, and reads the card types and their default rates from the mtype
 * table. It then inserts one member row. insertMember builds that row from a NewMember: the typed
 * discount becomes a number, the chosen month and day become birthday text, and each flag becomes
 * -1 or 0. Each function runs its own statements on the connection it is given and keeps no state
 * between calls.
 */
#include "till/membercard/newmember.h"

namespace shop::till {

namespace {

// fromdate and enddate both go through here, so both columns hold the date text with the time
// fixed at midnight.
QString dayText(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

} // namespace

bool cardNumberExists(db::Connection& connection, const QString& card) {
    // The card is trimmed before it is compared, so " a12 " matches a stored "A12". The count is
    // only tested against zero, so duplicate rows still give true.
    return connection
               .scalar(QStringLiteral("select count(*) from member where card_id=:card COLLATE NOCASE"),
                       {{QStringLiteral("card"), card.trimmed()}})
               .toInt() > 0;
}

QString birthdayText(int month, int day) {
    // Each number is checked only against its own range. A field left at 0 gives empty text: (3,
    // 0) gives empty text and (3, 8) gives "3月8日".
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return {};
    return QStringLiteral("%1月%2日").arg(month).arg(day);
}

QStringList cardTypes(db::Connection& connection) {
    QStringList types;
    db::Query q(connection);
    q.setSql(QStringLiteral("select mtype from mtype order by rowid"));
    q.open();
    for (; !q.eof(); q.next())
        types.append(q.value(0).toString());
    return types;
}

std::optional<int> cardTypeRate(db::Connection& connection, const QString& type) {
    const QVariant rate = connection.scalar(QStringLiteral("select mrate from mtype where mtype=:type"),
                                            {{QStringLiteral("type"), type}});
    bool ok = false;
    const int value = rate.toInt(&ok);
    // No matching row, or a rate that does not convert to a whole number, both give nothing.
    if (rate.isNull() || !ok)
        return std::nullopt;
    return value;
}

void insertMember(db::Connection& connection, const NewMember& m, const QDate& today) {
    bool ok = false;
    // Surrounding blanks are ignored: " 85 " gives 85. Empty text or "8.5" fails toInt and falls
    // back to 100.
    int discount = m.discountText.trimmed().toInt(&ok);
    if (!ok)
        discount = 100;
    // Both flags are stored as -1 for true and 0 for false. fromdate is the day passed in as
    // today, and exchange always starts at 0.
    connection.exec(QStringLiteral("insert into member(card_id,fromdate,enddate,discount,name,tel,birthday,lunar,addr,"
                                   "email,remark,mtype,exchange,status) values(:card_id,:fromdate,:enddate,:discount,"
                                   ":name,:tel,:birthday,:lunar,:addr,:email,:remark,:mtype,:exchange,:status)"),
                    {{QStringLiteral("card_id"), m.cardId.trimmed()},
                     {QStringLiteral("fromdate"), dayText(today)},
                     {QStringLiteral("enddate"), dayText(m.enddate)},
                     {QStringLiteral("discount"), discount},
                     {QStringLiteral("name"), m.name},
                     {QStringLiteral("tel"), m.tel},
                     {QStringLiteral("birthday"), birthdayText(m.month, m.day)},
                     {QStringLiteral("lunar"), m.lunar ? -1 : 0},
                     {QStringLiteral("addr"), m.addr},
                     {QStringLiteral("email"), m.email},
                     {QStringLiteral("remark"), m.remark},
                     {QStringLiteral("mtype"), m.mtype},
                     {QStringLiteral("exchange"), 0},
                     {QStringLiteral("status"), m.valid ? -1 : 0}});
}

} // namespace shop::till
