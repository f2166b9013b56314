/*
 * Tests the member record functions directly on a temporary shop database, without the window:
 * storing single cards and batches, searching, switching status, editing with till changes made in
 * between, and birthday text. The fixture's date, today, is passed to insertCard and insertBatch
 * as the card date, and column() reads any stored column back as text to check the exact forms the
 * till reads. The last test opens a second connection to the shop file the way the till does and
 * checks that its lookup accepts cards made here.
 */
#include "console/members/memberhistory.h"
#include "console/members/memberrecords.h"
#include "console/members/recharge.h"
#include "db/shopsetup.h"
#include "platform/clock.h"
#include "platform/shopfolder.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "till/member/memberlookup.h"

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// column() splices the column name into the SQL and binds the card as a parameter; card() gives
// each new card an end date of 2027-12-31 and leaves every other field at its default.
class MemberRecords : public ::testing::Test {
protected:
    db::Connection& db() { return shop.db(); }
    QVariant value(const QString& sql, const db::Params& params = {}) { return db().scalar(sql, params); }
    int members() { return value(QStringLiteral("select count(*) from member")).toInt(); }
    QString column(const QString& card, const QString& column) {
        return value(QStringLiteral("select %1 from member where card_id=:c").arg(column),
                     {{QStringLiteral("c"), card}})
            .toString();
    }
    NewCard card(const QString& id) {
        NewCard c;
        c.cardId = id;
        c.enddate = QDate(2027, 12, 31);
        return c;
    }

    test::TempShop shop;
    const QDate today{2026, 12, 12};
};

} // namespace

TEST_F(MemberRecords, SingleCardIsStoredInTheFormsTheTillReads) {
    // The quote, percent, underscore and emoji show that the card id is stored exactly as given.
    NewCard c = card(QStringLiteral("VIP'%_😀"));
    c.name = QStringLiteral("王'五");
    c.tel = QStringLiteral("139%");
    c.birthday = birthdayText(3, 8);
    c.lunar = true;
    c.mtype = QStringLiteral("金卡");
    c.discount = 90;
    insertCard(db(), c, today);
    const QString id = c.cardId;
    EXPECT_EQ(column(id, QStringLiteral("name")), QStringLiteral("王'五"));
    EXPECT_EQ(column(id, QStringLiteral("birthday")), QStringLiteral("3月8日"));
    // A true flag is stored as -1, in the same form as status below.
    EXPECT_EQ(column(id, QStringLiteral("lunar")), QStringLiteral("-1"));
    // The card date is stored as a date-time at midnight, and so is the end date.
    EXPECT_EQ(column(id, QStringLiteral("fromdate")), QStringLiteral("2026-12-12 00:00:00"));
    EXPECT_EQ(column(id, QStringLiteral("enddate")), QStringLiteral("2027-12-31 00:00:00"));
    EXPECT_EQ(column(id, QStringLiteral("status")), QStringLiteral("-1"));
    // An ordinary card, one without counted set, is stored with cardtype 0.
    EXPECT_EQ(column(id, QStringLiteral("cardtype")), QStringLiteral("0"));
    // Every counter the till adds to starts at 0, the visit count of an ordinary card too.
    for (const char* counter : {"count", "buy_times", "addup", "exchange", "balance", "totalrecharge"})
        EXPECT_EQ(value(QStringLiteral("select %1=0 from member where card_id=:c").arg(QString::fromUtf8(counter)),
                        {{QStringLiteral("c"), id}})
                      .toInt(),
                  1)
            << counter;
}

TEST_F(MemberRecords, CardTakenInAnyLetterCaseIsRefusedAtSave) {
    insertCard(db(), card(QStringLiteral("A0101")), today);
    // cardExists ignores letter case, and insertCard refuses the second card with a DbError and
    // its message instead of storing it.
    EXPECT_TRUE(cardExists(db(), QStringLiteral("a0101")));
    try {
        insertCard(db(), card(QStringLiteral("a0101")), today);
        FAIL() << "a second a0101 was stored";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("此会员卡编号已存在！"));
    }
    EXPECT_EQ(members(), 1);
}

TEST_F(MemberRecords, BatchNumbersArePaddedToTheLength) {
    struct Case {
        const char* prefix;
        qint64 n;
        int length;
        const char* card;
    } cases[] = {{"A", 8, 5, "A0008"},
                 {"AB", 1, 5, "AB001"},
                 {"B", 10000, 6, "B10000"},
                 {"ABCD", 7, 4, "ABCD7"},
                 {"A", 123456, 4, "A123456"}};
    for (const Case& c : cases)
        EXPECT_EQ(batchCardNumber(QString::fromUtf8(c.prefix), c.n, c.length), QString::fromUtf8(c.card)) << c.card;
}

TEST_F(MemberRecords, BatchStoresBlankCardsOfTheTemplate) {
    NewCard c = card({});
    c.name = QStringLiteral("ignored");
    c.remark = QStringLiteral("批量'卡");
    c.mtype = QStringLiteral("银卡");
    c.discount = 95;
    c.counted = true;
    c.count = 12;
    // Start 1 and end 3 give three cards, AB001 to AB003. The template's name is ignored, and
    // counted is stored as cardtype -1 together with its count of 12.
    const BatchOutcome out = insertBatch(db(), QStringLiteral("AB"), 1, 3, 5, c, today);
    EXPECT_EQ(out.result, BatchOutcome::Result::Stored);
    EXPECT_EQ(out.stored, 3);
    db::Query q(db());
    q.setSql(QStringLiteral("select card_id,coalesce(name,''),coalesce(tel,''),coalesce(birthday,''),lunar,fromdate,"
                            "remark,mtype,discount,cardtype,count from member order by card_id"));
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList r;
        for (int i = 0; i < q.columnCount(); ++i)
            r.append(q.value(i).toString());
        rows.append(r.join(u'|'));
    }
    const QString rest = QStringLiteral("||||0|2026-12-12 00:00:00|批量'卡|银卡|95|-1|12");
    EXPECT_EQ(rows, QStringList({QStringLiteral("AB001") + rest, QStringLiteral("AB002") + rest,
                                 QStringLiteral("AB003") + rest}));
}

TEST_F(MemberRecords, BatchMeetingADuplicateMidwayStoresNothing) {
    insertCard(db(), card(QStringLiteral("a0005")), today);
    // The batch meets A0005, a case-insensitive match of a0005, as its fifth card. It reports that
    // id, and the four cards before it are not kept either, so no transaction is left open.
    const BatchOutcome out = insertBatch(db(), QStringLiteral("A"), 1, 90, 5, card({}), today);
    EXPECT_EQ(out.result, BatchOutcome::Result::Duplicate);
    EXPECT_EQ(out.cardId, QStringLiteral("A0005"));
    EXPECT_EQ(members(), 1);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(MemberRecords, BatchWithStartNotBelowEndCreatesNothing) {
    // Equal start and end create no card, the same as a start above the end.
    for (const auto& [start, end] : {std::pair<qint64, qint64>{5, 5}, {6, 5}})
        EXPECT_EQ(insertBatch(db(), QStringLiteral("A"), start, end, 5, card({}), today).stored, 0);
    EXPECT_EQ(members(), 0);
}

TEST_F(MemberRecords, SearchPrefersCardThenTelephoneThenNameAndTakesEveryCharacterAsItIs) {
    auto add = [&](const char* id, const char* name, const char* tel) {
        NewCard c = card(QString::fromUtf8(id));
        c.name = QString::fromUtf8(name);
        c.tel = QString::fromUtf8(tel);
        insertCard(db(), c, today);
        return db().lastInsertRowId();
    };
    const qint64 zhang = add("A0101", "张三", "13900000001");
    const qint64 cardNamed = add("C9", "a0101", "1");
    const qint64 percent = add("P1", "50%_'", "2");
    const qint64 other = add("P2", "50xy'", "3");
    (void)other;
    const qint64 phone = add("T1", "电话", "139%");
    struct Case {
        const char* text;
        std::vector<qint64> rows;
    } cases[] = {{"a0101", {zhang}},       {"A0101", {zhang}},   {"张三", {zhang}},
                 {"13900000001", {zhang}}, {"50%_'", {percent}}, {"50%", {}},
                 {"139%", {phone}},        {"c9", {cardNamed}},  {"", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(searchMembers(db(), QString::fromUtf8(c.text)), c.rows) << c.text;
}

TEST_F(MemberRecords, SearchAndHistoryRunByIndex) {
    // Each exact lookup by card, telephone or name must use an index according to the query plan.
    for (const char* sql : {"select rowid from member where card_id=:t", "select rowid from member where tel=:t",
                            "select rowid from member where name=:t"})
        EXPECT_TRUE(test::searchesByIndex(test::queryPlan(db(), QString::fromUtf8(sql)))) << sql;
    const QStringList plan = test::queryPlan(db(), memberHistorySql());
    // The history query must not scan order_detail and must go through the orderlist_card index;
    // the recharge history must not scan anything and must use recharge_his_card.
    EXPECT_TRUE(plan.filter(QStringLiteral("SCAN")).filter(QStringLiteral("order_detail")).isEmpty())
        << plan.join(u'\n').toStdString();
    EXPECT_FALSE(plan.filter(QStringLiteral("orderlist_card")).isEmpty()) << plan.join(u'\n').toStdString();
    const QStringList recharges = test::queryPlan(db(), rechargeHistorySql());
    EXPECT_TRUE(recharges.filter(QStringLiteral("SCAN")).isEmpty()) << recharges.join(u'\n').toStdString();
    EXPECT_FALSE(recharges.filter(QStringLiteral("recharge_his_card")).isEmpty())
        << recharges.join(u'\n').toStdString();
}

TEST_F(MemberRecords, StatusSwitchTurnsEveryCardRound) {
    for (const auto& [id, status] : {std::pair{"V", -1}, {"I", 0}, {"X", 1}}) {
        insertCard(db(), card(QString::fromUtf8(id)), today);
        db().exec(QStringLiteral("update member set status=:s where card_id=:c"),
                  {{QStringLiteral("s"), status}, {QStringLiteral("c"), QString::fromUtf8(id)}});
    }
    // -1 turns to 0, 0 to -1, and any other value, here 1, also turns to 0.
    switchAllStatus(db());
    EXPECT_EQ(column(QStringLiteral("V"), QStringLiteral("status")), QStringLiteral("0"));
    EXPECT_EQ(column(QStringLiteral("I"), QStringLiteral("status")), QStringLiteral("-1"));
    EXPECT_EQ(column(QStringLiteral("X"), QStringLiteral("status")), QStringLiteral("0"));
    switchAllStatus(db());
    EXPECT_EQ(column(QStringLiteral("V"), QStringLiteral("status")), QStringLiteral("-1"));
    EXPECT_EQ(column(QStringLiteral("I"), QStringLiteral("status")), QStringLiteral("0"));
}

TEST_F(MemberRecords, EditMovesTheTillsCountersByWhatWasChanged) {
    insertCard(db(), card(QStringLiteral("M1")), today);
    db().exec(QStringLiteral("update member set buy_times=4,addup=120.5,exchange=20,count=NULL,discount=95"));
    // Loading by "m1" finds M1, since the lookup ignores case. The stored count of NULL is the
    // base for the 0 checked below.
    const MemberValues loaded = *loadMember(db(), QStringLiteral("m1"));
    // The till sells meanwhile: one purchase, 10 points, a use.
    db().exec(QStringLiteral("update member set buy_times=buy_times+1,addup=addup+10,discount=80"));
    MemberValues typed = loaded;
    typed.exchange = 50; // the owner books 30 redeemed points
    typed.name = QStringLiteral("李'四");
    updateMember(db(), QStringLiteral("M1"), loaded, typed);
    // buy_times 5 and addup 130.5 are the till's values, because the window changed neither; only
    // exchange moves to the typed 50.
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("buy_times")), QStringLiteral("5"));
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("addup")), QStringLiteral("130.5"));
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("exchange")), QStringLiteral("50"));
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("count")), QStringLiteral("0"));
    // The discount was not touched in the window: the till's stays.
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("discount")), QStringLiteral("80"));
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("name")), QStringLiteral("李'四"));
    typed.discount = 70;
    // Passing the same values as loaded and typed means no change is seen, so the typed 70 is not
    // written and the till's 80 stays.
    updateMember(db(), QStringLiteral("M1"), typed, typed);
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("discount")), QStringLiteral("80"));
    MemberValues cheaper = typed;
    cheaper.discount = 60;
    // Now loaded 70 and typed 60 differ, so 60 is written over the till's 80.
    updateMember(db(), QStringLiteral("M1"), typed, cheaper);
    EXPECT_EQ(column(QStringLiteral("M1"), QStringLiteral("discount")), QStringLiteral("60"));
}

TEST_F(MemberRecords, BirthdaysReadBackAsTheyWereStored) {
    struct Case {
        const char* text;
        int month, day;
    } cases[] = {{"12月31日", 12, 31}, {"3月8日", 3, 8}, {"03月08日", 3, 8}};
    for (const Case& c : cases) {
        const auto parsed = parseBirthday(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, std::pair(c.month, c.day)) << c.text;
    }
    EXPECT_FALSE(parseBirthday(QString()));
    EXPECT_EQ(birthdayText(3, 8), QStringLiteral("3月8日"));
}

TEST_F(MemberRecords, TheTillFindsCardsMadeHere) {
    // The clock is fixed to 8 March, the gold card's birthday and also its expiry day.
    Clock::setFixed(QDateTime(QDate(2026, 3, 8), QTime(10, 0)).toUTC());
    db().exec(QStringLiteral("insert into mtype(mtype,mrate) values('金卡',85)"));
    NewCard gold = card(QStringLiteral("A0101"));
    gold.name = QStringLiteral("张三");
    gold.tel = QStringLiteral("13900000001");
    gold.mtype = QStringLiteral("金卡");
    gold.discount = 85;
    gold.birthday = birthdayText(3, 8);
    gold.enddate = QDate(2026, 3, 8);
    insertCard(db(), gold, QDate(2026, 3, 1));
    NewCard invalid = card(QStringLiteral("OFF1"));
    invalid.valid = false;
    insertCard(db(), invalid, QDate(2026, 3, 1));
    // B, 1 to 2, length 6 stores B00001 and B00002; the lowercase lookup of the second below shows
    // the till matches batch cards regardless of case.
    ASSERT_EQ(insertBatch(db(), QStringLiteral("B"), 1, 2, 6, card({}), QDate(2026, 3, 1)).stored, 2);

    auto till = db::openShopDatabase(datFilePath());
    till::MemberLookup lookup(*till);
    using Outcome = till::CardLookupResult::Outcome;
    for (const char* typed : {"a0101", "张三", "13900000001"}) {
        const auto r = lookup.lookUp(QString::fromUtf8(typed), false, Clock::today());
        ASSERT_EQ(r.outcome, Outcome::Attached) << typed << " " << r.notice.toStdString(); // expiry today accepted
        EXPECT_EQ(r.member.cardId, QStringLiteral("A0101")) << typed;
        EXPECT_EQ(r.member.discount, 85) << typed;
        EXPECT_TRUE(r.member.birthday) << typed; // 3月8日 on 8 March
    }
    EXPECT_EQ(lookup.lookUp(QStringLiteral("b00002"), false, Clock::today()).outcome, Outcome::Attached);
    const auto off = lookup.lookUp(QStringLiteral("OFF1"), false, Clock::today());
    // The card stored with valid false is refused with a notice instead of being attached.
    EXPECT_EQ(off.outcome, Outcome::Refused);
    EXPECT_EQ(off.notice, QStringLiteral("此会员卡目前状态为无效"));
}
