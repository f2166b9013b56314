// Held sales ("挂单"): holding the sale on the screen, listing what is held, recalling one and
// removing one. Each held sale is an entry of "hlist.xml" and a basket file named by its serial,
// both in the shop folder. Every change replaces a whole file (heldfiles.h) in an order that
// never lists a sale without its basket: holding writes the basket file, then the list; removing
// saves the list, then deletes the basket file.
#pragma once

#include "till/basket/basketline.h"
#include "till/held/heldlist.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace shop::till::held {

// What F11 holds: the basket and the values of the sale screen that come back with it.
struct HeldSale {
    std::vector<BasketLine> lines;
    QString sum;    // totalMoneyEdit
    QString by;     // the cashier
    QString cardId; // cardNoEdit
    QString jifen;  // addupEdit
    QString zhekou; // disRateEdit
    bool ismember = false;
    int salesId = -1;
    QString salesNo; // salesEdit
};

struct HoldResult {
    bool ok = false;
    QString serial; // the held sale's serial
    QString error;  // why nothing was held (the sale stays on the screen)
    QString notice; // the list was damaged and set aside (said also when the hold went through)
};

struct HeldListing {
    std::vector<HeldEntry> entries; // in the order of holding, newest last
    QString notice;                 // the list was damaged and set aside, or could not be read
};

struct RecallResult {
    bool ok = false;
    HeldEntry entry;
    std::vector<BasketLine> lines;
    QString error;  // why nothing was recalled; the entry stays
    QString notice; // the list was damaged and set aside
};

struct RemoveResult {
    bool ok = false;
    QString error; // why the entry is still there
    QString notice;
};

class HeldStore {
public:
    // `folder`: the shop folder, ending in '/'.
    explicit HeldStore(QString folder);

    QString listPath() const;
    QString basketPath(const QString& serial) const;

    // The held sales. A damaged list is copied aside unchanged, the entries that could be read
    // are saved as the new list, and `notice` says so.
    HeldListing entries();

    // Holds `sale` at time `now` (local time): a serial of 11 digits from `now`, or from the next
    // second that no held sale has taken; the basket file, then the entry.
    HoldResult hold(const HeldSale& sale, const QDateTime& now);

    // Takes held sale `serial` off the list: reads its basket file, then saves the list without
    // it, then deletes the file. Nothing changes when the basket file cannot be read or the list
    // cannot be saved.
    RecallResult recall(const QString& serial);

    // Removes held sale `serial`: the list without it, then its basket file.
    RemoveResult remove(const QString& serial);

    // The lines of every held sale that were taken back from receipt `receipt`.
    std::vector<BasketLine> returnLinesOf(const QString& receipt);

    // The serial of a hold made at `time`: "yyMMddHHmmss" without its first digit.
    static QString serialAt(const QDateTime& time);

private:
    // Reads the list; a damaged one is set aside (notice) and replaced by what could be read.
    // False when the list can be neither read nor set aside: then nothing may be written to it.
    bool load(HeldListFile& list, QString& notice, QString& error);
    bool save(const HeldListFile& list, QString& error);
    // Removes the newest entry `serial` from `list` and saves it, then deletes the basket file
    // unless an older entry still names it.
    bool takeOff(HeldListFile& list, const QString& serial, QString& error);

    QString folder_;
};

} // namespace shop::till::held
