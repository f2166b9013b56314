/*
 * Reads and writes the owner's points settings: the rows of the `discount` tier table and the
 * switch and holiday columns of the `setting` row. `saveTiers` checks all four lines before
 * touching the table. It then deletes every tier and inserts the accepted lines in order within
 * one transaction. The switches are stored as -1 for on and 0 for off, and the dates as
 * `yyyy-MM-dd` text or null.
 */
#include "console/members/pointsrules.h"

#include <optional>

namespace shop::console {

namespace {

// Leading and trailing spaces are ignored, so " 80 " gives 80. "", "8.5" or "8a" give none. A
// signed value parses and is left to the caller's range check.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Only the first ten characters are read, so a value with a time part after the date still parses.
// A null or malformed value yields an invalid `QDate`.
QDate storedDate(const QVariant& value) {
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

std::vector<StoredTier> loadTiers(db::Connection& connection) {
    std::vector<StoredTier> tiers;
    db::Query q(connection);
    // Ordering by rowid returns the tiers in insertion order, which `saveTiers` makes the order of
    // the window's lines.
    q.setSql(QStringLiteral("select jifen,discount_rate from discount order by rowid"));
    q.open();
    for (; !q.eof(); q.next())
        tiers.push_back({q.value(0).toLongLong(), q.value(1).toInt()});
    return tiers;
}

bool saveTiers(db::Connection& connection, const std::array<TierLine, 4>& lines) {
    std::vector<StoredTier> tiers;
    for (const TierLine& line : lines) {
        if (line.points.trimmed().isEmpty())
            continue;
        const auto points = wholeNumber(line.points);
        const auto percent = wholeNumber(line.percent);
        // A line with points but an empty or non-numeric percent is refused, and this refuses the
        // whole save.
        if (!points || !percent || *points < 0 || *percent < 1 || *percent > 100)
            return false;
        tiers.push_back({*points, int(*percent)});
    }
    // The delete and the inserts commit together at `commit`. Validation has already finished, so
    // a refused line never reaches the table.
    db::Transaction transaction(connection);
    connection.exec(QStringLiteral("delete from discount"));
    for (const StoredTier& tier : tiers)
        connection.exec(QStringLiteral("insert into discount(jifen,discount_rate) values(:j,:d)"),
                        {{QStringLiteral("j"), tier.points}, {QStringLiteral("d"), tier.percent}});
    transaction.commit();
    return true;
}

PointsSwitches loadSwitches(db::Connection& connection) {
    PointsSwitches s;
    db::Query q(connection);
    q.setSql(QStringLiteral("select discount_policy,holidaydouble,birthdouble,holidayfrom,holidayto from setting"));
    q.open();
    // With no setting row, every switch reads as off and both dates are invalid.
    if (q.eof())
        return s;
    // Only -1 counts as on; 0, null or any other value reads as off.
    s.discountPolicy = q.value(0).toInt() == -1;
    s.holidayDouble = q.value(1).toInt() == -1;
    s.birthDouble = q.value(2).toInt() == -1;
    s.holidayFrom = storedDate(q.value(3));
    s.holidayTo = storedDate(q.value(4));
    return s;
}

void saveSwitches(db::Connection& connection, const PointsSwitches& s) {
    auto day = [](const QDate& d) {
        // An invalid date is stored as null, which `storedDate` reads back as invalid.
        return d.isValid() ? QVariant(d.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant();
    };
    // The update has no where clause, so it sets every row of `setting`. When the table has no
    // row, nothing is stored.
    connection.exec(QStringLiteral("update setting set discount_policy=:p,holidaydouble=:h,birthdouble=:b,"
                                   "holidayfrom=:f,holidayto=:t"),
                    {{QStringLiteral("p"), s.discountPolicy ? -1 : 0},
                     {QStringLiteral("h"), s.holidayDouble ? -1 : 0},
                     {QStringLiteral("b"), s.birthDouble ? -1 : 0},
                     {QStringLiteral("f"), day(s.holidayFrom)},
                     {QStringLiteral("t"), day(s.holidayTo)}});
}

} // namespace shop::console
