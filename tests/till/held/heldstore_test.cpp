// The held-sale files on a real shop folder: the list "hlist.xml", the basket files, and what
// the till does with a damaged list or basket file.
#include "../basketlines.h"
#include "support/shopfixture.h"
#include "till/held/heldbasket.h"
#include "till/held/heldlist.h"
#include "till/held/heldstore.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;
using namespace shop::till::held;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare equal.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates an existing file, so the bytes replace whatever was there before.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A one-line held sale; passing a card id makes it a member sale, and leaving it empty makes it a
// non-member sale.
HeldSale saleOf(const QString& name, const QString& card = {}) {
    HeldSale sale;
    BasketLine line = test::basketLine({});
    line.set(Sub::Name, name);
    sale.lines = {line};
    sale.sum = QStringLiteral("10.00");
    sale.by = QStringLiteral("收银员");
    sale.cardId = card;
    sale.ismember = !card.isEmpty();
    return sale;
}

// Fixed hold time; serials taken at it differ only in their last two digits, starting at 05.
const QDateTime kNoon(QDate(2025, 6, 30), QTime(12, 0, 5));

// Each test gets its own temporary shop folder and a store on it.
class HeldFiles : public ::testing::Test {
protected:
    test::TempShop shop;
    HeldStore store{shop.folder()};

    // A damaged list is set aside under a name matching hlist-damaged-*; tests count these copies.
    QStringList damagedCopies() const {
        return QDir(shop.folder()).entryList({QStringLiteral("hlist-damaged-*")}, QDir::Files);
    }
};

} // namespace

TEST_F(HeldFiles, TheShippedListIsEmptyAndAMissingOneToo) {
    EXPECT_TRUE(store.entries().entries.empty());
    EXPECT_TRUE(store.entries().notice.isEmpty());
    // With the list file deleted, entries() still returns nothing and raises no notice.
    QFile::remove(store.listPath());
    EXPECT_TRUE(store.entries().entries.empty());
    EXPECT_TRUE(store.entries().notice.isEmpty());
    // The first hold makes the list.
    ASSERT_TRUE(store.hold(saleOf(QStringLiteral("毛巾")), kNoon).ok);
    EXPECT_EQ(store.entries().entries.size(), 1u);
}

// The pre-written list carries a foreign note attribute that a hold must keep.
TEST_F(HeldFiles, AnEntryHasTheTenAttributesInOrderAndKeepsTheRootAndForeignAttributes) {
    writeBytes(store.listPath(), QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<guadan>"
                                                   "<item no=\"50630115959\" date=\"2025-06-30 11:59\" sum=\"8.00\" "
                                                   "by=\"老王\" card_id=\"\" jifen=\"\" zhekou=\"\" ismember=\"0\" "
                                                   "sales_id=\"-1\" sales_no=\"\" note=\"留\"/></guadan>\n"));
    // Writes an empty basket for the existing entry, so the entry is complete.
    writeBytes(store.basketPath(QStringLiteral("50630115959")), basketFileBytes(QStringLiteral("50630115959"), {}));
    HeldSale sale = saleOf(QStringLiteral("毛巾"), QStringLiteral("VIP'01"));
    sale.jifen = QStringLiteral("120.0");
    sale.zhekou = QStringLiteral("90");
    sale.salesId = 7;
    sale.salesNo = QStringLiteral("S<7>");
    const HoldResult held = store.hold(sale, kNoon);
    ASSERT_TRUE(held.ok) << held.error.toStdString();
    // The first hold at kNoon takes the serial ending in 05.
    EXPECT_EQ(held.serial, QStringLiteral("50630120005"));

    const QString text = QString::fromUtf8(bytesOf(store.listPath()));
    EXPECT_TRUE(text.contains(QStringLiteral("<guadan>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("note=\"留\"")));
    // A member sale is written as ismember="-1", the < and > in salesNo are escaped, and the
    // apostrophe in the card id stays as it is inside double quotes.
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<item no=\"50630120005\" date=\"2025-06-30 12:00\" sum=\"10.00\" by=\"收银员\" card_id=\"VIP'01\" "
        "jifen=\"120.0\" zhekou=\"90\" ismember=\"-1\" sales_id=\"7\" sales_no=\"S&lt;7&gt;\"/>")))
        << text.toStdString();
    // Reading back unescapes the values and keeps file order, with the older entry first.
    const std::vector<HeldEntry> entries = store.entries().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].by, QStringLiteral("老王"));
    EXPECT_FALSE(entries[0].ismember);
    EXPECT_EQ(entries[1].cardId, QStringLiteral("VIP'01"));
    EXPECT_TRUE(entries[1].ismember);
    EXPECT_EQ(entries[1].salesNo, QStringLiteral("S<7>"));
}

// Three holds at the same instant take serials 05, 06 and 07.
TEST_F(HeldFiles, HoldsInOneSecondTakeTheNextFreeSeconds) {
    QStringList serials;
    for (int i = 0; i < 3; ++i) {
        const HoldResult held = store.hold(saleOf(QStringLiteral("第%1单").arg(i)), kNoon);
        ASSERT_TRUE(held.ok);
        serials.append(held.serial);
    }
    EXPECT_EQ(serials, (QStringList{QStringLiteral("50630120005"), QStringLiteral("50630120006"),
                                    QStringLiteral("50630120007")}));
    // A basket file left behind by a hold that never got listed takes its second too.
    writeBytes(store.basketPath(QStringLiteral("50630120008")), "left over");
    // A stray basket file already holds 08, so the next hold skips to 09 and never overwrites an
    // existing basket file.
    EXPECT_EQ(store.hold(saleOf(QStringLiteral("第4单")), kNoon).serial, QStringLiteral("50630120009"));
    // Each serial recalls its own basket.
    for (int i = 0; i < 3; ++i) {
        // Each recall returns the lines held under its own serial.
        const RecallResult recalled = store.recall(serials[i]);
        ASSERT_TRUE(recalled.ok);
        EXPECT_EQ(recalled.lines.at(0).sub(Sub::Name), QStringLiteral("第%1单").arg(i));
    }
}

// The round trip must keep a member-price line, a negative return line with its source order, and
// a caption containing a quote and a newline with an empty name.
TEST_F(HeldFiles, ABasketFileKeepsEveryLineExactly) {
    BasketLine special = test::basketLine({.memberPrice = "8.00", .discount = "80", .special = "-1"});
    BasketLine returned = test::basketLine({.quantity = "-2", .amount = "-20.00"});
    returned.mark = LineMark::Return;
    returned.srcOrderId = QStringLiteral("50629100000");
    BasketLine odd = test::basketLine({});
    odd.caption = QStringLiteral("条码\"带引号\n换行");
    odd.set(Sub::Name, QString());
    const std::vector<BasketLine> lines = {test::basketLine({}), special, returned, odd};
    const auto back = parseBasketFile(basketFileBytes(QStringLiteral("1"), lines));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, lines);
}

// Each damaged list must raise a notice naming hlist.xml, keep the entries that can still be read,
// and leave exactly one damaged copy.
TEST_F(HeldFiles, ADamagedListIsSetAsideAndTheReadableEntriesGoOn) {
    const HoldResult first = store.hold(saleOf(QStringLiteral("一")), kNoon);
    const HoldResult second = store.hold(saleOf(QStringLiteral("二")), kNoon);
    ASSERT_TRUE(first.ok && second.ok);
    const QByteArray whole = bytesOf(store.listPath());
    const QByteArray secondNo = "no=\"" + second.serial.toUtf8() + '"';
    // Cutting 20 bytes after the last "<item" leaves the second entry unfinished; replacing its no
    // attribute drops only that entry.
    const struct {
        const char* what;
        QByteArray bytes;
        int readable;
    } cases[] = {
        {"cut short in the second entry", whole.left(whole.lastIndexOf("<item") + 20), 1},
        {"not XML", QByteArrayLiteral("挂单\x01\x02 not xml"), 0},
        {"an entry without its serial", QByteArray(whole).replace(secondNo, "nr=\"1\""), 1},
        {"a serial that names another folder", QByteArray(whole).replace(secondNo, "no=\"../x\""), 1},
        {"empty", QByteArray(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier copies are removed, so each case must leave exactly one new copy.
        for (const QString& copy : damagedCopies())
            QFile::remove(shop.path(copy));
        writeBytes(store.listPath(), c.bytes);
        const HeldListing listing = store.entries();
        EXPECT_TRUE(listing.notice.contains(QStringLiteral("hlist.xml"))) << listing.notice.toStdString();
        EXPECT_TRUE(listing.notice.contains(QStringLiteral("已损坏")));
        ASSERT_EQ(int(listing.entries.size()), c.readable);
        // The damaged bytes are kept as they were; the list is whole again and says nothing more.
        ASSERT_EQ(damagedCopies().size(), 1);
        // The damaged copy holds the bytes exactly as they were written.
        EXPECT_EQ(bytesOf(shop.path(damagedCopies().first())), c.bytes);
        EXPECT_TRUE(listing.notice.contains(damagedCopies().first()));
        // The list is rewritten after being set aside, so a second read raises no notice.
        EXPECT_TRUE(store.entries().notice.isEmpty());
        if (c.readable == 1) {
            // A recall deletes its basket file, so the file is written again for the next case.
            const RecallResult recalled = store.recall(first.serial);
            ASSERT_TRUE(recalled.ok) << recalled.error.toStdString();
            EXPECT_EQ(recalled.lines.at(0).sub(Sub::Name), QStringLiteral("一"));
            // Put back for the next case.
            writeBytes(store.basketPath(first.serial),
                       basketFileBytes(first.serial, saleOf(QStringLiteral("一")).lines));
        }
    }
    // Holding on a damaged list sets it aside the same way and keeps the new sale.
    for (const QString& copy : damagedCopies())
        QFile::remove(shop.path(copy));
    // Cutting the last 10 bytes damages the list just before a hold is made on it.
    writeBytes(store.listPath(), whole.left(whole.size() - 10));
    const HoldResult third = store.hold(saleOf(QStringLiteral("三")), kNoon);
    ASSERT_TRUE(third.ok);
    EXPECT_TRUE(third.notice.contains(QStringLiteral("hlist.xml")));
    EXPECT_EQ(damagedCopies().size(), 1);
    // The new sale is listed last, after the entries that were saved from the damaged list.
    EXPECT_EQ(store.entries().entries.back().no, third.serial);
}

TEST_F(HeldFiles, ADamagedOrMissingBasketFileIsNamedAndItsEntryStays) {
    const HoldResult kept = store.hold(saleOf(QStringLiteral("好的")), kNoon);
    const HoldResult broken = store.hold(saleOf(QStringLiteral("坏的")), kNoon);
    ASSERT_TRUE(kept.ok && broken.ok);
    const QByteArray good = bytesOf(store.basketPath(broken.serial));
    // A nullopt case leaves the basket file missing; the other cases write their bytes in its
    // place.
    const struct {
        const char* what;
        std::optional<QByteArray> bytes;
    } cases[] = {
        {"missing", std::nullopt},
        {"cut short", good.left(good.size() / 2)},
        {"a line without its values", QByteArray(good).replace("\"subs\"", "\"sub\"")},
        {"a newer version", QByteArray(good).replace("\"version\": 1", "\"version\": 9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(store.basketPath(broken.serial));
        if (c.bytes)
            writeBytes(store.basketPath(broken.serial), *c.bytes);
        // The recall fails with an error naming the serial.
        const RecallResult recalled = store.recall(broken.serial);
        EXPECT_FALSE(recalled.ok);
        EXPECT_TRUE(recalled.error.contains(broken.serial)) << recalled.error.toStdString();
        // The entry stays listed, so both sales are still there.
        EXPECT_EQ(store.entries().entries.size(), 2u);
        if (c.bytes) {
            // A damaged basket file is left exactly as it was.
            EXPECT_EQ(bytesOf(store.basketPath(broken.serial)), *c.bytes);
        }
    }
    // "删除" still takes it away; the other recalls.
    EXPECT_TRUE(store.remove(broken.serial).ok);
    // remove also deletes the damaged basket file.
    EXPECT_FALSE(QFile::exists(store.basketPath(broken.serial)));
    ASSERT_EQ(store.entries().entries.size(), 1u);
    EXPECT_TRUE(store.recall(kept.serial).ok);
    // A successful recall takes the entry off the list and deletes its basket file.
    EXPECT_TRUE(store.entries().entries.empty());
    EXPECT_FALSE(QFile::exists(store.basketPath(kept.serial)));
}

// A directory at the list's .part path blocks writing the new list, so every change must fail and
// leave the files as they were.
TEST_F(HeldFiles, AListThatCannotBeSavedChangesNothing) {
    const HoldResult held = store.hold(saleOf(QStringLiteral("一")), kNoon);
    ASSERT_TRUE(held.ok);
    const QByteArray list = bytesOf(store.listPath());
    // The new list cannot be written beside the old one.
    ASSERT_TRUE(QDir().mkpath(store.listPath() + QStringLiteral(".part")));

    // The remove fails with an error naming the serial.
    const RemoveResult removed = store.remove(held.serial);
    EXPECT_FALSE(removed.ok);
    EXPECT_TRUE(removed.error.contains(held.serial));
    const RecallResult recalled = store.recall(held.serial);
    EXPECT_FALSE(recalled.ok);
    EXPECT_FALSE(recalled.error.isEmpty());
    // The hold fails as well, and no basket file is left behind for the next serial.
    const HoldResult second = store.hold(saleOf(QStringLiteral("二")), kNoon);
    EXPECT_FALSE(second.ok);
    EXPECT_FALSE(second.error.isEmpty());
    EXPECT_FALSE(QFile::exists(store.basketPath(QStringLiteral("50630120006"))));
    // The list is unchanged byte for byte, and the held sale's basket file is still there.
    EXPECT_EQ(bytesOf(store.listPath()), list);
    EXPECT_TRUE(QFile::exists(store.basketPath(held.serial)));

    ASSERT_TRUE(QDir().rmdir(store.listPath() + QStringLiteral(".part")));
    // Once the directory is removed, the recall succeeds.
    EXPECT_TRUE(store.recall(held.serial).ok);
}
