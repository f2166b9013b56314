// The member rows as the console writes them: new cards one at a time or as a numbered batch,
// the owner's changes to a card, the search of the member page and the status switch. Plain
// statements on a connection, every value bound; the windows only read and fill their boxes.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace shop::console {

// A card as the entry windows describe it. An empty birthday stores none.
struct NewCard {
    QString cardId;
    QString name;
    QString tel;
    QString birthday;
    bool lunar = false;
    QString addr;
    QString email;
    QString remark;
    QString mtype;
    int discount = 100;
    QDate enddate;
    bool valid = true;
    bool counted = false;
    int count = 0; // remaining visits, written only for a counted card
};

// "3月8日": month and day without leading zeros.
QString birthdayText(int month, int day);
// Month and day of a stored birthday ("3月8日", "03月08日"); none when it holds no date.
std::optional<std::pair<int, int>> parseBirthday(const QString& text);

// A whole number typed into a box, or `fallback` when the text is not one.
int wholeNumberOr(const QString& text, int fallback);

// A card number of a batch: prefix, then `number` padded with zeros to `length` characters in
// all ("A", 8, 5 → "A0008"); a number longer than the room left is written in full.
QString batchCardNumber(const QString& prefix, qint64 number, int length);

// True when a card of that number exists, in any letter case.
bool cardExists(db::Connection& connection, const QString& cardId);

// Stores one card issued on `today` (time of day zero). Throws DbError with "此会员卡编号已存在！"
// when the number is taken in any letter case, or with the engine's message.
void insertCard(db::Connection& connection, const NewCard& card, const QDate& today);

struct BatchOutcome {
    enum class Result { Stored, Duplicate, Failed };
    Result result = Result::Stored;
    int stored = 0; // cards committed
    QString cardId; // the duplicate or failed card
    QString error;  // the engine's message when a row failed
};

// Cards prefix+start … prefix+end (rising) on the template `card` in one transaction: a
// duplicate or a failed row rolls every card of the run back. Nothing is done when start is not
// below end.
BatchOutcome insertBatch(db::Connection& connection, const QString& prefix, qint64 start, qint64 end, int length,
                         const NewCard& card, const QDate& today);

// The rowids of the members a search text finds: the card number (any letter case, as the
// till finds it), else the telephone, else the name; each exact and by its index.
std::vector<qint64> searchMembers(db::Connection& connection, const QString& text);

// Makes every invalid card valid and every other card invalid, in one statement.
void switchAllStatus(db::Connection& connection);

// What the edit window loaded and what it writes back.
struct MemberValues {
    QString name, tel, email, addr, birthday;
    bool lunar = false;
    QString mtype;
    int discount = 100;
    qint64 buyTimes = 0;
    double addup = 0;
    qint64 exchange = 0;
    qint64 count = 0;
    QDate fromdate, enddate;
    QString remark;
    bool valid = true;
    bool counted = false;
    double totalrecharge = 0;
    double balance = 0;
};

// The member of that card number as stored (any letter case); none when there is none.
std::optional<MemberValues> loadMember(db::Connection& connection, const QString& cardId);

// One UPDATE of the card. The till's counters (purchases, points, redeemed points, visits)
// move by what the owner changed (typed − loaded), so a sale made meanwhile keeps its part;
// the discount is written only when it changed. Throws DbError.
void updateMember(db::Connection& connection, const QString& cardId, const MemberValues& loaded,
                  const MemberValues& typed);

} // namespace shop::console
