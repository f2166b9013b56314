/*
 * Checks the console's recharge and points-rule functions on a temporary shop database, with no
 * windows. parseRechargeAmount turns typed text into MoneyUnits, 10000 to 1.00. rechargeCard adds
 * one amount to both the balance and the total, writes one history row and returns the totals
 * after. saveTiers/loadTiers and saveSwitches/loadSwitches store settings that the till reads back
 * through MemberLookup, ShopRules and pointsMultiplier. Some tests open a second connection as the
 * till to show that both sides work on the same file.
 */
#include "console/members/pointsrules.h"
#include "console/members/recharge.h"
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/member/memberlookup.h"
#include "till/settle/orderrecorder.h"
#include "till/settle/points.h"
#include "till/shopgoods.h"
#include "tillpayment.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// Each test gets a fresh shop database. today is passed as the recharge day.
class Recharge : public ::testing::Test {
protected:
    db::Connection& db() { return shop.db(); }
    QVariant value(const QString& sql) { return db().scalar(sql); }

    test::TempShop shop;
    const QDate today{2026, 12, 12};
};

} // namespace

// 10000 units make 1.00, so "12.5" is 125000 and "0.0001" is 1, the smallest. "0.00001" is finer
// than a unit and is refused. Signs, exponents, a second dot, a lone dot, empty text and the
// twelve-digit amount are also refused.
TEST(RechargeAmount, OnlyAmountsThatAddExactlyAreTaken) {
    struct Case {
        const char* text;
        std::optional<MoneyUnits> units;
    } cases[] = {{"100", 1000000},      {"0.01", 100},
                 {"12.5", 125000},      {"0", 0},
                 {"5.", 50000},         {".5", 5000},
                 {"0.0001", 1},         {".", std::nullopt},
                 {"", std::nullopt},    {"1.2.3", std::nullopt},
                 {"-5", std::nullopt},  {"0.00001", std::nullopt},
                 {"1e3", std::nullopt}, {"999999999999", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseRechargeAmount(QString::fromUtf8(c.text)), c.units) << c.text;
}

TEST_F(Recharge, AddsToBothTotalsAndWritesOneHistoryRow) {
    // The card is stored as VIP'% and recharged below as vip'%. The lookup ignores letter case and
    // carries the quote and % through the SQL.
    test::addMember(db(), QStringLiteral("VIP'%"), 50);
    db().exec(QStringLiteral("update member set totalrecharge=200"));
    const auto after =
        rechargeCard(db(), QStringLiteral("vip'%"), 1000000, QStringLiteral("店长"), today, QStringLiteral("送'礼"));
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(after->balance, 150);
    EXPECT_DOUBLE_EQ(after->totalrecharge, 300);
    EXPECT_EQ(value(QStringLiteral("select count(*) from recharge_his")).toInt(), 1);
    // The card as stored, the amount, the user, the day; gifts keeps the column's own value.
    EXPECT_EQ(value(QStringLiteral("select card_id||'|'||recharge||'|'||seller||'|'||recharge_date||'|'||remark||'|'||"
                                   "coalesce(gifts,'') from recharge_his"))
                  .toString(),
              QStringLiteral("VIP'%|100.0|店长|2026-12-12|送'礼|0.0"));
}

TEST_F(Recharge, TenThousandCentsMakeExactlyOneHundred) {
    test::addMember(db(), QStringLiteral("C1"), 0);
    // Each recharge is its own transaction; the file need not reach the disk between them here.
    db().execScript(QStringLiteral("PRAGMA synchronous=OFF"));
    // 100 units is 0.01. Ten thousand recharges make 100.00, and the SQL = below fails on any
    // drift from summing.
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(rechargeCard(db(), QStringLiteral("C1"), 100, QStringLiteral("u"), today, {}));
    EXPECT_EQ(value(QStringLiteral("select balance=100 and totalrecharge=100 from member")).toInt(), 1);
}

TEST_F(Recharge, ACardGoneMeanwhileWritesNothing) {
    // An unknown card gives no result and writes no history row. Its transaction is closed, not
    // left open.
    EXPECT_FALSE(rechargeCard(db(), QStringLiteral("NONE"), 100, QStringLiteral("u"), today, {}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from recharge_his")).toInt(), 0);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(Recharge, ATillPaymentBetweenLookupAndRechargeIsKept) {
    Clock::setFixed(QDateTime(today, QTime(10, 0)).toUTC());
    test::addGoods(db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("毛巾"), .price = 30});
    test::addMember(db(), QStringLiteral("M100"), 100);
    db().exec(QStringLiteral("update member set enddate='2027-12-31 00:00:00'"));
    // The console has shown a balance of 100. The till then takes 30 on its own connection,
    // leaving 70. The recharge of 500000 units (50.00) must add to the 70 it finds at write time,
    // giving 120 rather than 150 from the shown value.
    const auto shown = lookUpCard(db(), QStringLiteral("M100"));
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->balance, 100);
    auto till = db::openShopDatabase(datFilePath());
    ASSERT_TRUE(test::tillPaysByCard(*till, QStringLiteral("M100"), 30).ok);
    const auto after = rechargeCard(db(), QStringLiteral("M100"), 500000, QStringLiteral("u"), today, {});
    ASSERT_TRUE(after);
    EXPECT_DOUBLE_EQ(after->balance, 120);
    EXPECT_DOUBLE_EQ(after->totalrecharge, 50);
    // The till now lets the member pay from the card.
    till::MemberLookup lookup(*till);
    // The till finds the card in lower case too.
    const auto found = lookup.lookUp(QStringLiteral("m100"), false, today);
    EXPECT_TRUE(found.member.cardPaymentEnabled);
    EXPECT_DOUBLE_EQ(found.member.balance, 120);
}

TEST(PointsRules, TiersAreCheckedFirstThenReplacedTogether) {
    test::TempShop shop;
    db::Connection& db = shop.db();
    // Blank lines are skipped: only the two filled lines are stored.
    ASSERT_TRUE(saveTiers(db, {TierLine{QStringLiteral("100"), QStringLiteral("95")},
                               TierLine{QStringLiteral("200"), QStringLiteral("90")}, TierLine{}, TierLine{}}));
    auto stored = [&] {
        QStringList out;
        for (const StoredTier& t : loadTiers(db))
            out.append(QStringLiteral("%1:%2").arg(t.points).arg(t.percent));
        return out.join(u' ');
    };
    EXPECT_EQ(stored(), QStringLiteral("100:95 200:90"));
    // Any refused line leaves the saved rules as they were.
    const std::array<TierLine, 4> refused[] = {
        {TierLine{QStringLiteral("10"), QStringLiteral("0")}, {}, {}, {}},
        {TierLine{QStringLiteral("10"), QStringLiteral("101")}, {}, {}, {}},
        {TierLine{QStringLiteral("10"), QStringLiteral("8x")}, {}, {}, {}},
        {TierLine{QStringLiteral("1'0"), QStringLiteral("80")}, {}, {}, {}},
        {TierLine{QStringLiteral("50"), QStringLiteral("80")},
         TierLine{QStringLiteral("-1"), QStringLiteral("80")},
         {},
         {}},
    };
    for (const auto& lines : refused) {
        EXPECT_FALSE(saveTiers(db, lines)) << lines[0].percent.toStdString();
        EXPECT_EQ(stored(), QStringLiteral("100:95 200:90"));
    }
    // Lines 1 and 3: two rows, line 1 first; the till's lookup takes line 3 for points above both.
    ASSERT_TRUE(saveTiers(db, {TierLine{QStringLiteral(" 100 "), QStringLiteral("95")}, TierLine{},
                               TierLine{QStringLiteral("500"), QStringLiteral("80")}, TierLine{}}));
    EXPECT_EQ(stored(), QStringLiteral("100:95 500:80"));
    till::MemberLookup lookup(db);
    // 600 is above both 100 and 500, so the 500 line gives 80. 150 is only above 100, so it gives
    // 95.
    EXPECT_EQ(lookup.PointsDiscount(600), 80);
    EXPECT_EQ(lookup.PointsDiscount(150), 95);
    // No lines at all clear every stored tier.
    ASSERT_TRUE(saveTiers(db, {}));
    EXPECT_EQ(stored(), QString());
}

TEST(PointsRules, SwitchesReachTheTill) {
    test::TempShop shop;
    db::Connection& db = shop.db();
    // Policy and holidays on, birthdays off, holidays from 1 to 7 October. The third flag comes
    // back as birthDouble.
    saveSwitches(db, {true, true, false, QDate(2026, 10, 1), QDate(2026, 10, 7)});
    const till::ShopRules rules = till::ShopRules::load(db);
    EXPECT_TRUE(rules.discountPolicy);
    // 3 October falls inside the holiday range, so points are doubled. 8 October is after it, so
    // they count once.
    EXPECT_EQ(till::pointsMultiplier(rules, QDate(2026, 10, 3), false), 2);
    EXPECT_EQ(till::pointsMultiplier(rules, QDate(2026, 10, 8), false), 1);
    const PointsSwitches back = loadSwitches(db);
    EXPECT_EQ(back.holidayFrom, QDate(2026, 10, 1));
    EXPECT_FALSE(back.birthDouble);
}
