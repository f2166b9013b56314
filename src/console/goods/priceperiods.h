// Time-window prices (时段价格): the periods of the day during which the till charges an item's
// period prices instead of its own. Times are stored as zero-padded 24-hour "HH:mm:ss" text,
// which is what the till compares the clock against. An item's periods never touch or overlap:
// a new or changed period lies wholly before the earliest or wholly after the latest of the
// item's other periods.
#pragma once

#include "db/connection.h"

#include <QString>
#include <QTime>

#include <utility>

namespace shop::console {

// The price page's statement: every period with its item's barcode, article number and name,
// or those of the items whose barcode, article number or name is the text (contains it, when
// `partial`).
std::pair<QString, db::Params> periodSearch(const QString& text, bool partial);

// "HH:mm:ss", whatever the locale.
QString periodTimeText(const QTime& time);
// A stored time read leniently ("8:00:00", "08:00", "1.2.3"); midnight when it is no time.
QTime periodTime(const QString& stored);

struct PricePeriod {
    qint64 p_id = 0; // 0 for a new period
    qint64 goods_id = 0;
    double price = 0;
    double price2 = 0;
    QTime from;
    QTime to;
};

class PricePeriods {
public:
    explicit PricePeriods(db::Connection& connection) : c_(connection) {}

    enum class Refusal { None, StartNotBeforeEnd, Overlap };
    // Checks the period against the item's other periods and writes it, in one write
    // transaction. Throws DbError.
    Refusal save(PricePeriod& period);
    void remove(qint64 p_id);

private:
    db::Connection& c_;
};

} // namespace shop::console
