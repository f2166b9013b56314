// The plain parts of the sale entry windows: a new quantity for a line, the goods query's
// search, and the counted-card checks.
#include "../basketlines.h"
#include "../shopgoods.h"
#include "db/textscramble.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "till/dialogs/countedcard.h"
#include "till/dialogs/goodsquery.h"
#include "till/dialogs/linequantity.h"
#include "till/settle/sale.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::till;
using test::addGoods;
using test::basketLine;

// Each row types a new quantity into a copy of a basket line and names the outcome. Only Changed
// rows are checked further. In the expected results the third text acts as the discount rate and
// the fourth as the quantity: 3 of 10.00 at 90 gives 3 × 10.00 × 0.90 = 27.00. The expected costs
// come to 5.00 a piece in every row, e.g. 2.5 × 5.00 = 12.50 and 99999 × 5.00 = 499995.00.
TEST(LineQuantity, AmountAndCostScaleWithThePiece) {
    using O = QuantityChange::Outcome;
    // One piece at 9.00 with no discount. Most rows start from it, so only the typed text varies.
    const test::LineTexts nine{"9.00", "", "100", "1", "9.00"};
    // 99999 is the highest quantity taken. 100000 and a twenty-digit number are OutOfRange, not
    // Unreadable. A quantity of 2 on a 9999999.99 line fails because its amount would pass
    // 9999999.99. Signs, exponents, a lone point and a second point are Unreadable, and zero
    // written as 0 or 0.0 removes the line.
    const struct {
        const char* what;
        test::LineTexts line;
        const char* typed;
        O outcome;
        const char* quantity;
        const char* amount;
        const char* cost;
    } cases[] = {
        // clang-format off
        {"2.5 of one at 9.00",  nine,                              "2.5",  O::Changed,    "2.5", "22.50", "12.50"},
        {"discount stays",      {"10.00", "", "90", "2", "18.00"}, "3",    O::Changed,    "3",   "27.00", "15.00"},
        {"half a piece",        nine,                              ".5",   O::Changed,    "0.5", "4.50",  "2.50"},
        {"line of 0 pieces",    {"10.00", "", "90", "0", "0.00"},  "2",    O::Changed,    "2",   "18.00", "10.00"},
        {"0 takes it out",      nine,                              "0",    O::Remove,     "",    "",      ""},
        {"0.0 as well",         nine,                              "0.0",  O::Remove,     "",    "",      ""},
        {"nothing typed",       nine,                              "",     O::Nothing,    "",    "",      ""},
        {"two decimal points",  nine,                              "1..2", O::Unreadable, "",    "",      ""},
        {"a lone point",        nine,                              ".",    O::Unreadable, "",    "",      ""},
        {"a sign",              nine,                              "-2",   O::Unreadable, "",    "",      ""},
        {"an exponent",         nine,                              "1e3",  O::Unreadable, "",    "",      ""},
        {"the most pieces",     nine,                              "99999", O::Changed,   "99999", "899991.00", "499995.00"},
        {"one piece too many",  nine,                              "100000", O::OutOfRange, "",  "",      ""},
        {"twenty digits",       nine,                              "99999999999999999999", O::OutOfRange, "", "", ""},
        {"an amount too large", {"9999999.99", "", "100", "1", "9999999.99"}, "2", O::OutOfRange, "", "", ""},
        // clang-format on
    };
    for (const auto& c : cases) {
        const BasketLine line = basketLine(c.line);
        const QuantityChange change = changeQuantity(line, QString::fromUtf8(c.typed));
        EXPECT_EQ(int(change.outcome), int(c.outcome)) << c.what;
        // Remove, Nothing, Unreadable and OutOfRange carry no line worth checking, so their rows
        // end after the outcome.
        if (c.outcome != O::Changed)
            continue;
        EXPECT_EQ(change.line.sub(Sub::Quantity), QString::fromUtf8(c.quantity)) << c.what;
        EXPECT_EQ(change.line.sub(Sub::Amount), QString::fromUtf8(c.amount)) << c.what;
        EXPECT_EQ(change.line.sub(Sub::LineCost), QString::fromUtf8(c.cost)) << c.what;
        // Discount, prices and flags stay as they were.
        BasketLine rest = change.line;
        // Putting back the original quantity, amount and cost makes any other change to the line
        // show up as an inequality with the original.
        for (Sub s : {Sub::Quantity, Sub::Amount, Sub::LineCost})
            rest.set(s, line.sub(s));
        EXPECT_EQ(rest, line) << c.what;
    }
    // The window says which limit was met.
    EXPECT_EQ(changeQuantity(basketLine(nine), QStringLiteral("100000")).message,
              QStringLiteral("数量不能超过99999，请重新输入"));
    // 2 × 9999999.99 = 19999999.98 is within the 99999-piece limit but over the amount limit, so
    // this message names the amount limit, not the quantity one.
    EXPECT_EQ(changeQuantity(basketLine({"9999999.99", "", "100", "1", "9999999.99"}), QStringLiteral("2")).message,
              QStringLiteral("金额不能超过9999999.99元，请重新输入"));
}

namespace {
// Every row of a search, read `page` rows at a time.
std::vector<QueriedGoods> allRows(db::Query& query, const QString& typed, bool fuzzy, int page) {
    // Asks for pages until the search reports atEnd. Every page must hold at most `page` rows, and
    // rows are kept in the order the pages gave them.
    GoodsSearch search(query, typed, fuzzy);
    std::vector<QueriedGoods> rows;
    while (!search.atEnd()) {
        const std::vector<QueriedGoods> more = search.nextPage(page);
        EXPECT_LE(int(more.size()), page);
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}
} // namespace

// hide = -1 marks goods no search returns, as the 5126 rows show. Fuzzy "12" finds only 6912001
// although 3400's name holds 12 too: once a barcode matches, article numbers and names are not
// consulted. Article numbers and exact matches ignore letter case ("b2", "abc", "n1"). Exact "12"
// equals no whole barcode, number or name and finds nothing.
TEST(GoodsQuery, FindsByBarcodeThenArticleNumberThenName) {
    test::TempShop shop;
    db::Connection& c = shop.db();
    addGoods(c,
             {.barcode = QStringLiteral("6912001"), .goodsNo = QStringLiteral("A1"), .name = QStringLiteral("苹果")});
    addGoods(c,
             {.barcode = QStringLiteral("3400"), .goodsNo = QStringLiteral("B2"), .name = QStringLiteral("12号电池")});
    addGoods(c, {.barcode = QStringLiteral("5126"), .name = QStringLiteral("旧货"), .hide = -1});
    addGoods(c, {.barcode = QStringLiteral("ABC"), .goodsNo = QStringLiteral("N1"), .name = QStringLiteral("饼干")});
    addGoods(c,
             {.barcode = QStringLiteral("7001"), .goodsNo = QStringLiteral("P%1"), .name = QStringLiteral("100%果汁")});
    addGoods(c,
             {.barcode = QStringLiteral("A_1"), .goodsNo = QStringLiteral("Q"), .name = QStringLiteral("O'Brien茶")});
    db::Query query(c);

    // If "_" were a wildcard it would match every barcode; only A_1 comes back. The lone quote
    // finds the name holding it and must not break the statement.
    const struct {
        const char* typed;
        bool fuzzy;
        QStringList barcodes;
    } cases[] = {
        // Barcodes that contain the text win, although a name contains it too; hidden goods never show.
        {"12", true, {QStringLiteral("6912001")}},
        {"号电", true, {QStringLiteral("3400")}},
        {"b2", true, {QStringLiteral("3400")}},
        // "%" and "_" are looked for as they stand, not as wildcards.
        {"%", true, {QStringLiteral("7001")}},
        {"_", true, {QStringLiteral("A_1")}},
        {"'", true, {QStringLiteral("A_1")}},
        {"abc", false, {QStringLiteral("ABC")}},
        {"n1", false, {QStringLiteral("ABC")}},
        {"12号电池", false, {QStringLiteral("3400")}},
        {"O'Brien茶", false, {QStringLiteral("A_1")}},
        {"12", false, {}},
        {"5126", false, {}},
        {"  ", true, {}},
    };
    for (const auto& t : cases) {
        QStringList found;
        for (const QueriedGoods& g : allRows(query, QString::fromUtf8(t.typed), t.fuzzy, 50))
            found.append(g.barcode);
        EXPECT_EQ(found, t.barcodes) << t.typed << (t.fuzzy ? " fuzzy" : " exact");
    }

    // Price and amount both read back as 10 although the addGoods call for ABC sets neither.
    const std::vector<QueriedGoods> rows = allRows(query, QStringLiteral("ABC"), false, 50);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("饼干"));
    EXPECT_DOUBLE_EQ(rows[0].price, 10);
    EXPECT_DOUBLE_EQ(rows[0].amount, 10);
}

TEST(GoodsQuery, PagesGoOnInTheTablesOrderAndTheCountTakesTheDecidingLookup) {
    test::TempShop shop;
    db::Connection& c = shop.db();
    // Seven barcodes hold "88" among others; names hold it too, but barcodes come first.
    QStringList expected;
    // For i = 0 to 9, i = 1, 4 and 7 get X barcodes and the rest "88" followed by i. i = 9 is
    // hidden, which leaves 880, 882, 883, 885, 886 and 888 in insertion order. Every name holds
    // 88, so a search that fell through to names would also find the X goods.
    for (int i = 0; i < 10; ++i) {
        const QString barcode = i % 3 == 1 ? QStringLiteral("X%1").arg(i) : QStringLiteral("88%1").arg(i);
        addGoods(c, {.barcode = barcode, .name = QStringLiteral("88号%1").arg(i), .hide = i == 9 ? -1 : 0});
        if (!barcode.startsWith(u'X') && i != 9)
            expected.append(barcode);
    }
    ASSERT_EQ(expected.size(), 6);
    db::Query query(c);
    // Page sizes below, equal to and above the six matches cover short, exact and oversized pages.
    for (const int page : {1, 2, 3, 4, 6, 7, 50}) {
        GoodsSearch search(query, QStringLiteral("88"), true);
        QStringList found;
        int pages = 0;
        while (!search.atEnd()) {
            for (const QueriedGoods& g : search.nextPage(page))
                found.append(g.barcode);
            ++pages;
        }
        // With a page of 4 the reads return 4, then 2, so pages = 6 / 4 + 1 = 2. With 6 they
        // return 6, then 0, also 2. With 7 or 50 a single short read ends it.
        EXPECT_EQ(found, expected) << page;
        // A page that comes back full is followed by one more read, which finds the end.
        EXPECT_EQ(pages, expected.size() / page + 1) << page;
        // The count uses the lookup that decided, the barcodes, and gives 6. Counting names would
        // give 9 visible rows.
        EXPECT_EQ(c.scalar(search.countSql(), search.countParams()).toInt(), 6) << page;
    }
    // An exact search pages through its index the same way.
    addGoods(c, {.barcode = QStringLiteral("dup"), .name = QStringLiteral("甲")});
    addGoods(c, {.barcode = QStringLiteral("DUP"), .name = QStringLiteral("乙")});
    addGoods(c, {.barcode = QStringLiteral("Dup"), .name = QStringLiteral("丙")});
    QStringList names;
    for (const QueriedGoods& g : allRows(query, QStringLiteral("dUp"), false, 2))
        names.append(g.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    // Each page starts where the last ended: through the row id or the code's index, never a scan
    // from the start of the table nor a sort of every row found.
    for (const bool fuzzy : {true, false}) {
        GoodsSearch search(query, fuzzy ? QStringLiteral("88") : QStringLiteral("dup"), fuzzy);
        ASSERT_FALSE(search.nextPage(2).empty());
        const QStringList plan = test::queryPlan(c, query.sql());
        EXPECT_TRUE(test::searchesByIndex(plan)) << plan.join(u'|').toStdString();
        EXPECT_FALSE(plan.join(u'|').contains(QStringLiteral("TEMP B-TREE"))) << plan.join(u'|').toStdString();
    }
    // A search that finds nothing ends at once and has nothing to count.
    GoodsSearch none(query, QStringLiteral("nowhere"), true);
    // countSql stays empty, so there is nothing for a caller to hand to the counter.
    EXPECT_TRUE(none.nextPage(5).empty());
    EXPECT_TRUE(none.atEnd());
    EXPECT_TRUE(none.countSql().isEmpty());
}

TEST(GoodsQuery, TheCounterAnswersTheLatestCountOnly) {
    test::TempShop shop;
    for (int i = 0; i < 30; ++i)
        addGoods(shop.db(), {.barcode = QStringLiteral("77%1").arg(i), .name = QStringLiteral("货%1").arg(i)});
    // The counter opens the database file by path and answers through its counted signal, so the
    // test waits on the event loop. The second count is asked before the first answers. Only its
    // result comes back: 11 for 771%. The extra 100 ms wait checks that the 30 rows of 77% never
    // arrive late.
    GoodsCounter counter(shop.path(QStringLiteral("dat.db")), db::databasePassword());
    QList<qint64> answers;
    QObject::connect(&counter, &GoodsCounter::counted, [&](qint64 rows) { answers.append(rows); });
    const QString sql = QStringLiteral("select count(*) from goods where hide=0 and barcode like :t");
    counter.count(sql, {{QStringLiteral("t"), QStringLiteral("77%")}});
    counter.count(sql, {{QStringLiteral("t"), QStringLiteral("771%")}}); // asked again before the answer came
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 10000);
    EXPECT_EQ(answers, QList<qint64>{11}); // 771 and 7710 to 7719
    QTest::qWait(100);
    EXPECT_EQ(answers.size(), 1);

    // A cancelled count gives no answer; a broken statement is reported.
    QString error;
    QObject::connect(&counter, &GoodsCounter::failed, [&](const QString& message) { error = message; });
    // The cancelled count of 7% must add nothing to answers. The statement on a missing table must
    // fire failed with a message.
    counter.count(sql, {{QStringLiteral("t"), QStringLiteral("7%")}});
    counter.cancel();
    counter.count(QStringLiteral("select count(*) from nowhere"), {});
    QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 10000);
    EXPECT_EQ(answers.size(), 1);
}

TEST(GoodsQuery, ACountWaitingForTheOtherProgramsLockEndsAtOnceWhenTheWindowCloses) {
    test::TempShop shop;
    // Another program writes and holds the file for itself.
    auto other = db::Connection::open(shop.path(QStringLiteral("dat.db")), db::databasePassword());
    // BEGIN EXCLUSIVE under locking_mode EXCLUSIVE takes and keeps the lock on the file even
    // though the update touches no rows, so the counter's read has to wait.
    other->execScript(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                     "update goods set sold=sold where goods_id<0;"));
    QElapsedTimer timer;
    {
        GoodsCounter counter(shop.path(QStringLiteral("dat.db")), db::databasePassword());
        bool answered = false;
        QObject::connect(&counter, &GoodsCounter::counted, [&] { answered = true; });
        QObject::connect(&counter, &GoodsCounter::failed, [&] { answered = true; });
        counter.count(QStringLiteral("select count(*) from goods"), {});
        QTest::qWait(500);
        EXPECT_FALSE(answered);
        // Half a second without an answer shows the count is stuck behind the lock. The timer then
        // measures only the counter's destruction at the closing brace, which must take under a
        // second.
        timer.start();
    }
    EXPECT_LT(timer.elapsed(), 1000);
    // The lock is released only after the counter is gone, so the wait stays in place through the
    // whole measured destruction.
    other->execScript(QStringLiteral("ROLLBACK"));
}

// Typed text is trimmed, so " 2 " counts as 2. Zero, fractions, signs, letters and 9999999999 are
// Wrong. 100000 is TooMany even with a million visits left. A whole number above what is left is
// Overdraw, and so is any use of a card with 0 left.
TEST(CountedCard, UsesAreWholeAndNeverMoreThanTheCardHasLeft) {
    const struct {
        const char* typed;
        qint64 remaining;
        UsesCheck::Outcome outcome;
    } cases[] = {
        {"1", 2, UsesCheck::Outcome::Accepted},
        {"2", 2, UsesCheck::Outcome::Accepted},
        {"3", 2, UsesCheck::Outcome::Overdraw},
        {"1", 0, UsesCheck::Outcome::Overdraw},
        {"0", 2, UsesCheck::Outcome::Wrong},
        {"00", 2, UsesCheck::Outcome::Wrong},
        {"1.5", 2, UsesCheck::Outcome::Wrong},
        {"abc", 2, UsesCheck::Outcome::Wrong},
        {"-1", 2, UsesCheck::Outcome::Wrong},
        {"9999999999", 2, UsesCheck::Outcome::Wrong},
        {"99999", 99999, UsesCheck::Outcome::Accepted},
        // Never more than a line takes, however many visits the card has left.
        {"100000", 1000000, UsesCheck::Outcome::TooMany},
        {"100000", 2, UsesCheck::Outcome::TooMany},
        {"", 2, UsesCheck::Outcome::Empty},
        {" 2 ", 5, UsesCheck::Outcome::Accepted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(int(checkUses(QString::fromUtf8(c.typed), c.remaining).outcome), int(c.outcome))
            << c.typed << " of " << c.remaining;
    // uses carries the accepted number, and overdrawMessage puts the visits left into its text.
    EXPECT_EQ(checkUses(QStringLiteral("2"), 5).uses, 2);
    EXPECT_EQ(overdrawMessage(2), QStringLiteral("剩余次数不足，此卡只剩2次，请返回"));
}

TEST(CountedCard, LineAndCardRow) {
    // The counted-card line is Plain and captioned as its window is. It has 13 texts, and the uses
    // given appear as the fifth.
    const BasketLine line = countedCardLine(3);
    EXPECT_EQ(line.caption, QStringLiteral("次卡消费"));
    const QStringList expected = {QStringLiteral("次卡消费"), QStringLiteral("0"),    QString(),
                                  QStringLiteral("100"),      QStringLiteral("3"),    QStringLiteral("0.00"),
                                  QStringLiteral("0"),        QStringLiteral("0.00"), QStringLiteral("-1"),
                                  QStringLiteral("0"),        QStringLiteral("0"),    QStringLiteral("-1"),
                                  QStringLiteral("-1")};
    EXPECT_EQ(QStringList(line.subs.begin(), line.subs.end()), expected);
    EXPECT_EQ(line.mark, LineMark::Plain);

    test::TempShop shop(true);
    db::Query query(shop.db());
    // The lookup ignores the case of the card id typed and returns the id as stored.
    const CountedCardInfo card = countedCardInfo(query, QStringLiteral("c0002"));
    ASSERT_TRUE(card.found);
    EXPECT_EQ(card.cardId, QStringLiteral("C0002"));
    EXPECT_EQ(card.name, QStringLiteral("郑凯"));
    EXPECT_EQ(card.count, 2);
    EXPECT_EQ(card.countSpent, 0);
    // The quote and the condition after it are compared as part of the card id, so no card is
    // found.
    EXPECT_FALSE(countedCardInfo(query, QStringLiteral("C0002' or '1'='1")).found);
}

TEST(CountedCard, SettlementTakesTheUsesFromTheCountedCardLine) {
    Sale sale;
    // Goods rung up before the card was found stand before the use.
    sale.lines = {basketLine({"9.00", "", "100", "4", "36.00"}), countedCardLine(2)};
    sale.cika = true;
    EXPECT_DOUBLE_EQ(countedCardUses(sale), 2);
    sale.cika = false;
    EXPECT_DOUBLE_EQ(countedCardUses(sale), 0);
}
