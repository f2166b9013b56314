/*
 * Reads a counted card's row, checks the number of uses the cashier typed, and builds the basket
 * line that records a use. countedCardInfo copies four columns into a CountedCardInfo, which keeps
 * found false when no row matches. checkUses turns the typed text into one outcome.
 * countedCardLine marks its line with goods id "-1", and pendingCountedUses adds up the quantities
 * of such lines, so a window can take uses already in the basket off the card's count before
 * checking.
 */
#include "till/dialogs/countedcard.h"

#include "db/sqlroutines.h"
#include "till/basket/limits.h"

#include <QRegularExpression>

#include <algorithm>

namespace shop::till {

CountedCardInfo countedCardInfo(db::Query& query, const QString& cardId) {
    db::OpenSql(query,
                QStringLiteral("select *,(addup-exchange)as jifen from member where card_id=:card COLLATE NOCASE"),
                {{QStringLiteral("card"), cardId}});
    CountedCardInfo info;
    if (!query.eof()) {
        info.found = true;
        info.cardId = query.value(QStringLiteral("card_id")).toString();
        info.name = query.value(QStringLiteral("name")).toString();
        info.count = query.value(QStringLiteral("count")).toLongLong();
        info.countSpent = query.value(QStringLiteral("count_spent")).toLongLong();
    }
    // The query is closed whether or not a row came back, so the caller's query object is free for
    // its next statement.
    query.close();
    return info;
}

UsesCheck checkUses(const QString& typed, qint64 remaining) {
    UsesCheck check;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return check;
    // Only one to nine plain digits match, so "+5", "1.0" or "1 2" fail. Nine digits always fit in
    // a qint64.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    bool ok = false;
    // With no match, ok stays false and the outcome is Wrong. "007" gives 7, while "0" or "000"
    // gives 0, which is also Wrong.
    const qint64 uses = digits.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok || uses == 0) {
        check.outcome = UsesCheck::Outcome::Wrong;
        return check;
    }
    check.uses = uses;
    // The line limit is checked before the visits left, so an out-of-range count is TooMany even
    // on a card with few visits.
    if (!quantityInRange(double(uses)))
        check.outcome = UsesCheck::Outcome::TooMany;
    else
        check.outcome = uses > remaining ? UsesCheck::Outcome::Overdraw : UsesCheck::Outcome::Accepted;
    return check;
}

QString overdrawMessage(qint64 remaining) {
    // A negative balance is shown as 0 visits.
    return QStringLiteral("剩余次数不足，此卡只剩") + QString::number(std::max<qint64>(remaining, 0)) +
           QStringLiteral("次，请返回");
}

qint64 pendingCountedUses(const std::vector<BasketLine>& lines) {
    qint64 uses = 0;
    for (const BasketLine& line : lines)
        if (line.sub(Sub::GoodsId) == u"-1")
            uses += line.sub(Sub::Quantity).toLongLong();
    return uses;
}

BasketLine countedCardLine(qint64 uses) {
    BasketLine line;
    line.caption = QStringLiteral("次卡消费");
    line.subs = {QStringLiteral("次卡消费"), QStringLiteral("0"),    QString(),           QStringLiteral("100"),
                 QString::number(uses),      QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0.00"),
                 QStringLiteral("-1"),       QStringLiteral("0"),    QStringLiteral("0"), QStringLiteral("-1"),
                 QStringLiteral("-1")};
    return line;
}

} // namespace shop::till
