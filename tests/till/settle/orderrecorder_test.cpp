/*
 * Tests OrderRecorder::settle against a temporary shop database, with the clock fixed at
 * 2015-03-04 18:05:09 local time. Each test builds a Sale and settles it through a fresh recorder
 * loaded with the shop's rules. It then reads the orderlist, order_detail, member, sales and goods
 * tables to see what was stored. Receipt numbers are the last digit of the year, then month, day,
 * hour, minute and second, and several tests follow how numbers already taken are passed over.
 * Failure cases compare a snapshot of the tables before and after, to show that a failed
 * settlement stores nothing.
 */
#include "till/settle/orderrecorder.h"

#include "platform/clock.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/shopgoods.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <limits>

using namespace shop;
using namespace shop::till;

namespace {

// Builds the instant at which the local clock reads this date and time. Receipt numbers and order
// dates come out in local time, so 18:05:09 on 2015-03-04 gives 50304180509.
QDateTime localTime(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toUTC();
}

class Settlement : public ::testing::Test {
protected:
    // Fixes the clock before anything is settled, so the first receipt number in every test is
    // 50304180509. It also adds the two goods whose ids the sale lines refer to.
    void SetUp() override {
        Clock::setFixed(localTime(2015, 3, 4, 18, 5, 9));
        shampoo =
            test::addGoods(db(), {.barcode = QStringLiteral("6901"), .name = QStringLiteral("洗发水"), .price = 30});
        towel =
            test::addGoods(db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("毛巾"), .price = 12.5});
    }

    db::Connection& db() { return shop.db(); }
    QVariant value(const QString& sql, const db::Params& params = {}) { return db().scalar(sql, params); }

    // The 25.00 basket: one towel at 12.50 twice (points ratio 10).
    Sale sale25() {
        Sale s;
        s.lines = {test::saleLine({QStringLiteral("6902"), QStringLiteral("毛巾"), 12.5, 2, -1, QString::number(towel),
                                   QStringLiteral("10"), 4})};
        // Payable matches the single line, 12.50 × 2 = 25.00, and nothing is set for card or other
        // means.
        s.payable = 25;
        s.cashier = QStringLiteral("收银员");
        return s;
    }

    // The 25.00 basket for a confirmed member, with the card text and member card the same and the
    // member's discount at 95. `cardPayment` is taken from the card balance.
    Sale memberSale(const QString& card, double cardPayment) {
        Sale s = sale25();
        s.cardText = card;
        s.member = SaleMember{card, 95, false};
        s.card = cardPayment;
        return s;
    }

    // A new recorder for each call, with the rules loaded from the database at that moment.
    // `upload` is an optional callback whose answer ends up in the order's send column.
    RecordResult settle(const Sale& s, const UploadOrder& upload = {}) {
        OrderRecorder recorder(db(), ShopRules::load(db()));
        return recorder.settle(s, upload);
    }

    // The table state a failed settlement must leave untouched: order and line counts, every
    // member's counters joined into one string, and the totals of salesperson amounts and goods
    // stock.
    struct Snapshot {
        int orders, lines;
        QString member;
        double sales, stock;
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snapshot() {
        return {value(QStringLiteral("select count(*) from orderlist")).toInt(),
                value(QStringLiteral("select count(*) from order_detail")).toInt(),
                value(QStringLiteral("select group_concat(card_id||'|'||addup||'|'||buy_times||'|'||discount||'|'||"
                                     "balance||'|'||count||'|'||count_spent, ';') from member"))
                    .toString(),
                value(QStringLiteral("select total(amount) from sales")).toDouble(),
                value(QStringLiteral("select total(amount) from goods")).toDouble()};
    }

    test::TempShop shop;
    qint64 shampoo = 0;
    qint64 towel = 0;
};

} // namespace

// A 30.00 shampoo line at 0.00 is put before the towels, so payable stays 25.00. Both lines are
// stored under the order number, and the towel's stock reads 8 afterwards.
TEST_F(Settlement, CashSaleStoresTheOrderAndItsLines) {
    Sale s = sale25();
    s.lines.insert(s.lines.begin(), test::saleLine({QStringLiteral("6901"), QStringLiteral("洗发水"), 30, 1, 0,
                                                    QString::number(shampoo), QStringLiteral("10"), 18}));
    // Payable stays 25.00: the shampoo line is a gift at 0.00.
    const RecordResult r = settle(s);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // 2015-03-04 18:05:09 gives 5, 03, 04, 18, 05 and 09 joined: 50304180509.
    EXPECT_EQ(r.orderId, QStringLiteral("50304180509"));

    db::Query q(db());
    q.setSql(QStringLiteral("select * from orderlist"));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(QStringLiteral("order_id")).toString(), QStringLiteral("50304180509"));
    EXPECT_EQ(q.value(QStringLiteral("card_id")).toString(), QString());
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("total_money")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("total_cost")).toDouble(), 26);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("cash")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("yinlian")).toDouble(), 0);
    EXPECT_EQ(q.value(QStringLiteral("seller")).toString(), QStringLiteral("收银员"));
    EXPECT_EQ(q.value(QStringLiteral("sales_id")).toInt(), -1);
    EXPECT_EQ(q.value(QStringLiteral("send")).toInt(), 0);
    EXPECT_EQ(q.value(QStringLiteral("order_date")).toString(), QStringLiteral("2015-03-04 18:05:09"));
    q.close();

    q.setSql(QStringLiteral("select order_id,barcode,amount,subtotal,goods_id from order_detail order by detail_id"));
    q.open();
    const auto rows = q.fetchAll();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].value(QStringLiteral("barcode")).toString(), QStringLiteral("6901"));
    EXPECT_DOUBLE_EQ(rows[0].value(QStringLiteral("subtotal")).toDouble(), 0);
    EXPECT_EQ(rows[0].value(QStringLiteral("goods_id")).toLongLong(), shampoo);
    EXPECT_EQ(rows[1].value(QStringLiteral("order_id")).toString(), QStringLiteral("50304180509"));
    EXPECT_DOUBLE_EQ(rows[1].value(QStringLiteral("amount")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows[1].value(QStringLiteral("subtotal")).toDouble(), 25);
    // Stock follows the lines.
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select amount from goods where goods_id=:g"), {{QStringLiteral("g"), towel}}).toDouble(),
        8);
}

// The PreparedOrder pointer lets the test see what the receipt is filled with. 25.00 at ratio 10
// earns 2.5 points, which added to the member's earlier 7.5 makes an addup of 10. The balance goes
// from 100 to 75, and no cash is recorded.
TEST_F(Settlement, MemberPaysFromTheCard) {
    test::addMember(db(), QStringLiteral("M100"), 100, 7.5);
    OrderRecorder recorder(db(), ShopRules::load(db()));
    PreparedOrder written;
    const RecordResult r = recorder.settle(memberSale(QStringLiteral("M100"), 25), {}, &written);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // What the receipt is filled with.
    EXPECT_EQ(written.orderId, r.orderId);
    EXPECT_DOUBLE_EQ(written.points, 2.5);
    EXPECT_DOUBLE_EQ(written.split.card, 25);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select balance from member where card_id='M100'")).toDouble(), 75);
    // 25.00 at ratio 10 earns 2.5 points, fraction kept.
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select addup from member where card_id='M100'")).toDouble(), 10);
    EXPECT_EQ(value(QStringLiteral("select buy_times from member where card_id='M100'")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select discount from member where card_id='M100'")).toInt(), 95);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select cash from orderlist")).toDouble(), 0);
    EXPECT_EQ(value(QStringLiteral("select card_id from orderlist")).toString(), QStringLiteral("M100"));
}

// With 10 on the card and a card payment of 10, the balance reaches 0 and the remaining 15 of the
// 25.00 payable is stored as cash.
TEST_F(Settlement, CardBalanceShortPaysTheRestInCash) {
    test::addMember(db(), QStringLiteral("M10"), 10);
    const RecordResult r = settle(memberSale(QStringLiteral("M10"), 10));
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select balance from member")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select cash from orderlist")).toDouble(), 15);
}

// Each label stores the other payment of 20 in yinlian and leaves 5 as cash. The label decides
// whether the same 20 also goes into weixin or zhifb; 银联支付 fills neither.
TEST_F(Settlement, OtherMeansAreStoredByLabel) {
    struct Case {
        QString label;
        double weixin;
        double zhifb;
    };
    const Case cases[] = {
        {QStringLiteral("银联支付"), 0, 0}, {QStringLiteral("微信支付"), 20, 0}, {QStringLiteral("支付宝支付"), 0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        Sale s = sale25();
        s.other = 20;
        s.meansLabel = c.label;
        const RecordResult r = settle(s);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        db::Query q(db());
        q.setSql(QStringLiteral("select * from orderlist where order_id=:id"));
        q.bind(QStringLiteral("id"), r.orderId);
        q.open();
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("yinlian")).toDouble(), 20);
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("cash")).toDouble(), 5);
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("weixin")).toDouble(), c.weixin);
        EXPECT_DOUBLE_EQ(q.value(QStringLiteral("zhifb")).toDouble(), c.zhifb);
    }
}

// One sale is credited to 小王 and one has no salesperson. Only the first adds its 25.00 to 小王's
// amount, 小李 stays at 0, and the unassigned order stores sales_id -1.
TEST_F(Settlement, SalesPersonIsCreditedWithThePayable) {
    const qint64 id = test::addSalesPerson(db(), QStringLiteral("小王"));
    const qint64 other = test::addSalesPerson(db(), QStringLiteral("小李"));
    Sale s = sale25();
    s.salesId = id;
    ASSERT_TRUE(settle(s).ok);
    ASSERT_TRUE(settle(sale25()).ok);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select amount from sales where sales_id=:i"), {{QStringLiteral("i"), id}}).toDouble(),
        25);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select amount from sales where sales_id=:i"), {{QStringLiteral("i"), other}}).toDouble(),
        0);
    EXPECT_EQ(
        value(QStringLiteral("select group_concat(sales_id) from (select sales_id from orderlist order by order_id)"))
            .toString(),
        QStringLiteral("%1,-1").arg(id));
}

// Card text without a confirmed member is stored on the order as typed, but every member's balance
// and counters stay as the snapshot had them.
TEST_F(Settlement, UnconfirmedCardIsStoredAsTypedAndCreditsNobody) {
    test::addMember(db(), QStringLiteral("M100"), 100);
    const Snapshot before = snapshot();
    Sale s = sale25();
    s.cardText = QStringLiteral("M100");
    ASSERT_TRUE(settle(s).ok);
    EXPECT_EQ(value(QStringLiteral("select card_id from orderlist")).toString(), QStringLiteral("M100"));
    EXPECT_EQ(snapshot().member, before.member);
}

// The card number holds quotes and SQL-like text. Only that member's balance falls from 50 to 25
// while OTHER keeps 50, so the number is passed as a bound value.
TEST_F(Settlement, CardNumbersAreBoundNotSpliced) {
    const QString card = QStringLiteral("O'B1' or '1'='1");
    test::addMember(db(), card, 50);
    test::addMember(db(), QStringLiteral("OTHER"), 50);
    ASSERT_TRUE(settle(memberSale(card, 25)).ok);
    EXPECT_DOUBLE_EQ(
        value(QStringLiteral("select balance from member where card_id=:c"), {{QStringLiteral("c"), card}}).toDouble(),
        25);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select balance from member where card_id='OTHER'")).toDouble(), 50);
}

// A counted-card member starts with count 10 and count_spent 1. The use line carries 3 in its
// fifth field, and afterwards the member reads 7/4. The line's goods id of -1 is stored as it
// stands.
TEST_F(Settlement, CountedCardUseTakesUses) {
    test::addMember(db(), QStringLiteral("C1"), 0);
    db().exec(QStringLiteral("update member set cardtype=-1,count=10,count_spent=1 where card_id='C1'"));
    BasketLine use;
    use.caption = QStringLiteral("次卡消费");
    use.subs = {QStringLiteral("次卡消费"), QStringLiteral("0"),    QString(),           QStringLiteral("100"),
                QStringLiteral("3"),        QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0.00"),
                QStringLiteral("-1"),       QStringLiteral("0"),    QStringLiteral("0"), QStringLiteral("-1"),
                QStringLiteral("-1")};
    Sale s;
    s.lines = {use};
    s.cardText = QStringLiteral("C1");
    s.member = SaleMember{QStringLiteral("C1"), 100, false};
    s.cika = true;
    ASSERT_TRUE(settle(s).ok);
    EXPECT_EQ(value(QStringLiteral("select count||'/'||count_spent from member")).toString(), QStringLiteral("7/4"));
    EXPECT_EQ(value(QStringLiteral("select goods_id from order_detail")).toInt(), -1);
}

// Counters that are NULL count as zero. After one sale, buy_times is 1 and addup is the 2.5 points
// that 25.00 earns at ratio 10.
TEST_F(Settlement, EmptyCountersOfAnOldMemberRowStillCount) {
    test::addMember(db(), QStringLiteral("OLD"), 30);
    db().exec(QStringLiteral("update member set buy_times=NULL,addup=NULL,count=NULL,count_spent=NULL"));
    ASSERT_TRUE(settle(memberSale(QStringLiteral("OLD"), 0)).ok);
    EXPECT_EQ(value(QStringLiteral("select buy_times from member")).toInt(), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("select addup from member")).toDouble(), 2.5);
}

// Three sales in the same fixed second end in 09, 10 and 11. One second later the clock reads :10,
// which is taken, so the fourth sale moves on to 12.
TEST_F(Settlement, TwoSalesInOneSecondGetDifferentNumbers) {
    const RecordResult first = settle(sale25());
    const RecordResult second = settle(sale25());
    const RecordResult third = settle(sale25());
    ASSERT_TRUE(first.ok && second.ok && third.ok);
    EXPECT_EQ(first.orderId, QStringLiteral("50304180509"));
    EXPECT_EQ(second.orderId, QStringLiteral("50304180510"));
    EXPECT_EQ(third.orderId, QStringLiteral("50304180511"));
    // A sale in the next second moves past the numbers already taken.
    Clock::advance(1);
    const RecordResult fourth = settle(sale25());
    EXPECT_EQ(fourth.orderId, QStringLiteral("50304180512"));
    EXPECT_EQ(value(QStringLiteral("select count(distinct order_id) from orderlist")).toInt(), 4);
}

// Counts the statements that look a receipt number up.
int receiptProbesDuring(db::Connection& c, const std::function<void()>& work) {
    int probes = 0;
    // With SQLITE_TRACE_STMT the callback runs as each statement starts, and its last argument is
    // the statement's SQL text. Statements that look orderlist up by order_id are counted into
    // `probes`.
    sqlite3_trace_v2(
        c.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void* sql) {
            if (QByteArray(static_cast<const char*>(sql)).contains("from orderlist where order_id"))
                ++*static_cast<int*>(count);
            return 0;
        },
        &probes);
    work();
    // A mask of 0 removes the callback before `probes`, a local whose address it holds, goes out
    // of scope.
    sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
    return probes;
}

// Sixty sales all fall in 18:05:09. The numbers run from 180509 to 180559 at index 50, and to
// 180608 at index 59, because 09 plus 59 seconds is 18:06:08. Exactly one lookup per sale shows
// the recorder goes on from its last number instead of searching up from the clock.
TEST_F(Settlement, ManySalesASecondGoOnFromTheLastNumberWithOneLookEach) {
    OrderRecorder recorder(db(), ShopRules::load(db()));
    QStringList ids;
    const int probes = receiptProbesDuring(db(), [&] {
        for (int i = 0; i < 60; ++i)
            ids.append(recorder.settle(sale25()).orderId);
    });
    // Sixty sales within the one second 18:05:09: the numbers run on through the next minute.
    EXPECT_EQ(ids.first(), QStringLiteral("50304180509"));
    EXPECT_EQ(ids[50], QStringLiteral("50304180559"));
    EXPECT_EQ(ids.last(), QStringLiteral("50304180608"));
    EXPECT_EQ(value(QStringLiteral("select count(distinct order_id) from orderlist")).toInt(), 60);
    EXPECT_EQ(probes, 60);
    // Once the clock has caught up, the number is the clock's again.
    Clock::advance(120);
    EXPECT_EQ(recorder.settle(sale25()).orderId, QStringLiteral("50304180709"));
}

// The stored numbers are 180509, 180510, 183000 and the next day's 50305000000. The sale gets
// 50304183001, one past the day's highest, within three lookups instead of one for every second
// from 180509.
TEST_F(Settlement, ANumberTakenElsewhereIsPassedWithoutTryingEverySecond) {
    // Another till on this file (or an earlier run) took numbers ahead of this till's clock.
    for (const char* id : {"50304180509", "50304180510", "50304183000", "50305000000"})
        db().exec(QStringLiteral("insert into orderlist(order_id,total_money) values(:i,1)"),
                  {{QStringLiteral("i"), QString::fromLatin1(id)}});
    int probes = receiptProbesDuring(db(), [&] { EXPECT_EQ(settle(sale25()).orderId, QStringLiteral("50304183001")); });
    EXPECT_LE(probes, 3);
    // At the end of a day the search goes on into the next.
    db().exec(QStringLiteral("insert into orderlist(order_id,total_money) values('50304235959',1)"));
    // At 23:59:59 with 235959 taken, the search crosses into 2015-03-05. There 50305000000 is
    // taken too, so 50305000001 is used.
    Clock::setFixed(localTime(2015, 3, 4, 23, 59, 59));
    probes = receiptProbesDuring(db(), [&] { EXPECT_EQ(settle(sale25()).orderId, QStringLiteral("50305000001")); });
    EXPECT_LE(probes, 5);
}

// Each case pushes one value past its limit. Every case must fail with a message that starts with
// 结算失败 and contains 不能超过, and must leave the tables as the snapshot found them.
TEST_F(Settlement, NothingBeyondTheLimitsIsStored) {
    const Snapshot before = snapshot();
    const struct {
        const char* name;
        std::function<void(Sale&)> change;
    } cases[] = {
        {"a line amount of 1e20",
         [](Sale& s) { s.lines[0].set(Sub::Amount, QStringLiteral("100000000000000000000")); }},
        {"a quantity of 100000", [](Sale& s) { s.lines[0].set(Sub::Quantity, QStringLiteral("100000")); }},
        {"a payable that is no number", [](Sale& s) { s.payable = std::numeric_limits<double>::infinity(); }},
        {"a card payment of 1e20", [](Sale& s) { s.card = 1e20; }},
        {"an other payment of 1e10", [](Sale& s) { s.other = 1e10; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sale s = sale25();
        c.change(s);
        const RecordResult r = settle(s);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("结算失败"))) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QStringLiteral("不能超过"))) << r.message.toStdString();
        EXPECT_TRUE(before == snapshot());
    }
}

// 2020 gives the leading digit 0, so the number must stay an 11-character string. Both the order
// and its line are found under 00102030405.
TEST_F(Settlement, NumberOfA2020SaleKeepsItsLeadingZero) {
    Clock::setFixed(localTime(2020, 1, 2, 3, 4, 5));
    const RecordResult r = settle(sale25());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.orderId, QStringLiteral("00102030405"));
    EXPECT_EQ(r.orderId.size(), 11);
    EXPECT_EQ(value(QStringLiteral("select count(*) from orderlist where order_id=:i"),
                    {{QStringLiteral("i"), QStringLiteral("00102030405")}})
                  .toInt(),
              1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from order_detail where order_id='00102030405'")).toInt(), 1);
}

// The upload callback is asked while orderlist is still empty, that is, before the order row is
// written. Its answer, -1 here, is stored in the send column.
TEST_F(Settlement, UploadAnswerIsStoredAsSend) {
    QString seen;
    const RecordResult r = settle(sale25(), [&](const PreparedOrder& order) {
        seen = order.orderId;
        EXPECT_EQ(value(QStringLiteral("select count(*) from orderlist")).toInt(), 0); // asked before writing
        return -1;
    });
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(seen, r.orderId);
    EXPECT_EQ(value(QStringLiteral("select send from orderlist")).toInt(), -1);
}

// Each trigger aborts a different step of one member sale that has a salesperson and three lines:
// the order row, the third line by its barcode 6903, the member update and the salesperson update.
// Each abort must give a message starting with 结算失败 that carries the trigger's text, leave the
// snapshot unchanged and leave no transaction open.
TEST_F(Settlement, AFailingStatementLeavesNothingOfTheSale) {
    test::addMember(db(), QStringLiteral("M100"), 100);
    const qint64 salesId = test::addSalesPerson(db(), QStringLiteral("小王"));
    struct Case {
        const char* name;
        const char* trigger;
    };
    const Case cases[] = {
        {"order row", "CREATE TRIGGER fail BEFORE INSERT ON orderlist BEGIN SELECT RAISE(ABORT,'磁盘出错'); END"},
        {"third line", "CREATE TRIGGER fail BEFORE INSERT ON order_detail WHEN NEW.barcode='6903' "
                       "BEGIN SELECT RAISE(ABORT,'磁盘出错'); END"},
        {"member", "CREATE TRIGGER fail BEFORE UPDATE ON member BEGIN SELECT RAISE(ABORT,'磁盘出错'); END"},
        {"sales person", "CREATE TRIGGER fail BEFORE UPDATE ON sales BEGIN SELECT RAISE(ABORT,'磁盘出错'); END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execScript(QString::fromUtf8(c.trigger));
        const Snapshot before = snapshot();
        Sale s = memberSale(QStringLiteral("M100"), 10);
        s.salesId = salesId;
        s.lines.push_back(
            test::saleLine({QStringLiteral("6901"), QStringLiteral("洗发水"), 30, 1, 0, QString::number(shampoo)}));
        s.lines.push_back(
            test::saleLine({QStringLiteral("6903"), QStringLiteral("牙刷"), 5, 1, 0, QStringLiteral("99")}));
        const RecordResult r = settle(s);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.message.contains(QStringLiteral("磁盘出错"))) << r.message.toStdString();
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("结算失败"))) << r.message.toStdString();
        EXPECT_TRUE(before == snapshot());
        EXPECT_FALSE(db().inTransaction());
        // The trigger is dropped so that the next case can create its own under the same name.
        db().execScript(QStringLiteral("DROP TRIGGER fail"));
    }
    // The same basket settles once the fault is gone.
    Sale s = memberSale(QStringLiteral("M100"), 10);
    s.salesId = salesId;
    EXPECT_TRUE(settle(s).ok);
}

// The card payment of 25 is checked against the balance at settling time, now 5. A card number
// with no member row is refused with the number in the message. Neither attempt stores anything.
TEST_F(Settlement, CardPaymentNoLongerCoveredOrCardGoneStoresNothing) {
    test::addMember(db(), QStringLiteral("M100"), 100);
    // The console took the balance down to 5 after the card was read at the till.
    db().exec(QStringLiteral("update member set balance=5"));
    const Snapshot before = snapshot();
    RecordResult r = settle(memberSale(QStringLiteral("M100"), 25));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("卡付不能大于卡余额"))) << r.message.toStdString();
    EXPECT_TRUE(before == snapshot());

    r = settle(memberSale(QStringLiteral("GONE"), 0));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QStringLiteral("GONE"))) << r.message.toStdString();
    EXPECT_TRUE(before == snapshot());
}
