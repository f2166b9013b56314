// What a receipt still gives back after its history (earlier returns, return lines waiting in
// the basket or held, a receipt that is itself a return), and the settlement's own check of it;
// points taken back as they were earned. On real shop files.
#include "db/schema.h"
#include "platform/clock.h"
#include "support/queryplan.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "till/returns/returnslookup.h"
#include "till/settle/orderrecorder.h"
#include "till/settle/returnlimit.h"
#include "till/shopgoods.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace shop;
using namespace shop::till;

namespace {

const QDateTime kSold(QDate(2025, 5, 1), QTime(10, 0), QTimeZone(8 * 3600));

class ReturnShop {
public:
    ReturnShop() {
        Clock::setFixed(kSold.toUTC());
        towel = test::addGoods(
            shop.db(),
            {.barcode = QStringLiteral("6901"), .name = QStringLiteral("毛巾"), .price = 10, .addupRate = 10});
        brush = test::addGoods(
            shop.db(),
            {.barcode = QStringLiteral("6902"), .name = QStringLiteral("牙刷"), .price = 5, .addupRate = 0.5});
        test::addMember(shop.db(), QStringLiteral("M1"), 0);
    }

    // A sale of 3 towels and 2 brushes; its receipt number.
    // `birthday`: the member has a birthday today, as the card lookup found.
    QString sellTowelsAndBrushes(bool member = false, bool birthday = false) {
        Sale sale;
        sale.lines = {test::saleLine({QStringLiteral("6901"), QStringLiteral("毛巾"), 10, 3, -1, QString::number(towel),
                                      QStringLiteral("10")}),
                      test::saleLine({QStringLiteral("6902"), QStringLiteral("牙刷"), 5, 2, -1, QString::number(brush),
                                      QStringLiteral("0.5")})};
        sale.payable = 40;
        sale.cashier = QStringLiteral("收银员");
        if (member) {
            sale.cardText = QStringLiteral("M1");
            sale.member = SaleMember{QStringLiteral("M1"), 100, birthday};
        }
        return settle(sale);
    }

    // Takes back `quantities` (goods id -> pieces) of `receipt`, as the return window loads it.
    Sale returning(const QString& receipt, const std::map<qint64, double>& quantities, bool member = false) {
        std::optional<LoadedReceipt> loaded = ReturnsLookup(shop.db()).loadReceipt(receipt, {});
        EXPECT_TRUE(loaded);
        Sale sale;
        sale.cashier = QStringLiteral("收银员");
        for (ReturnRow& row : loaded->rows) {
            const auto wanted = quantities.find(row.goodsId.toLongLong());
            if (wanted == quantities.end())
                continue;
            // The settlement is asked for more than the window would offer.
            row.returnable = 1e9;
            EXPECT_EQ(changeReturnQuantity(row, QString::number(wanted->second)), QuantityChange::Applied);
            row.checked = true;
            sale.lines.push_back(returnBasketLine(row));
            sale.payable -= row.amount.toDouble();
        }
        if (member) {
            sale.cardText = QStringLiteral("M1");
            sale.member = SaleMember{QStringLiteral("M1"), 100, false};
        }
        return sale;
    }

    QString settle(const Sale& sale, QString* message = nullptr) {
        Clock::advance(60);
        const RecordResult result = OrderRecorder(shop.db(), ShopRules::load(shop.db())).settle(sale);
        if (message)
            *message = result.message;
        return result.ok ? result.orderId : QString();
    }

    double offered(const QString& receipt, qint64 goodsId, const std::vector<BasketLine>& pending = {}) {
        const std::optional<LoadedReceipt> loaded = ReturnsLookup(shop.db()).loadReceipt(receipt, pending);
        double quantity = 0;
        for (const ReturnRow& row : loaded->rows)
            if (row.goodsId.toLongLong() == goodsId)
                quantity += row.quantity.toDouble();
        return quantity;
    }

    int orders() { return shop.db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }
    double addup() {
        return shop.db().scalar(QStringLiteral("select addup from member where card_id='M1'")).toDouble();
    }

    test::TempShop shop;
    qint64 towel = 0, brush = 0;
};

} // namespace

TEST(ReturnHistory, EachReceiptGivesBackWhatItSoldLessWhatCameBack) {
    const struct {
        const char* what;
        double returnedBefore; // towels taken back by settled returns
        double waiting;        // towels on return lines in the basket or held
        double offered;        // towels the window offers
        double attempt;        // towels a return then tries to take back
        bool settles;
    } cases[] = {
        {"no history", 0, 0, 3, 3, true},
        {"partly returned", 1, 0, 2, 3, false},
        {"partly returned, the rest", 1, 0, 2, 2, true},
        {"wholly returned", 3, 0, 0, 1, false},
        {"waiting in the basket or held", 0, 2, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReturnShop s;
        const QString receipt = s.sellTowelsAndBrushes();
        ASSERT_FALSE(receipt.isEmpty());
        if (c.returnedBefore > 0) {
            ASSERT_FALSE(s.settle(s.returning(receipt, {{s.towel, c.returnedBefore}})).isEmpty());
        }
        const std::vector<BasketLine> waiting =
            c.waiting > 0 ? s.returning(receipt, {{s.towel, c.waiting}}).lines : std::vector<BasketLine>{};
        EXPECT_EQ(s.offered(receipt, s.towel, waiting), c.offered);
        EXPECT_EQ(s.offered(receipt, s.brush, waiting), 2);

        const int before = s.orders();
        const double stock =
            s.shop.db()
                .scalar(QStringLiteral("select amount from goods where goods_id=:g"), {{QStringLiteral("g"), s.towel}})
                .toDouble();
        QString message;
        const QString id = s.settle(s.returning(receipt, {{s.towel, c.attempt}}), &message);
        EXPECT_EQ(!id.isEmpty(), c.settles) << message.toStdString();
        EXPECT_EQ(s.orders(), before + (c.settles ? 1 : 0));
        const double restocked =
            s.shop.db()
                .scalar(QStringLiteral("select amount from goods where goods_id=:g"), {{QStringLiteral("g"), s.towel}})
                .toDouble() -
            stock;
        EXPECT_EQ(restocked, c.settles ? c.attempt : 0);
        if (!c.settles) {
            EXPECT_TRUE(message.contains(returnExceedsSoldMessage())) << message.toStdString();
        } else {
            // The return lines name the receipt they came from.
            EXPECT_EQ(s.shop.db()
                          .scalar(QStringLiteral("select count(*) from order_detail where order_id=:o and "
                                                 "src_order_id=:r and amount<0"),
                                  {{QStringLiteral("o"), id}, {QStringLiteral("r"), receipt}})
                          .toInt(),
                      1);
        }
    }
}

TEST(ReturnHistory, AReturnReceiptGivesNothingBack) {
    ReturnShop s;
    const QString receipt = s.sellTowelsAndBrushes();
    const QString returned = s.settle(s.returning(receipt, {{s.towel, 1}}));
    ASSERT_FALSE(returned.isEmpty());
    const std::optional<LoadedReceipt> loaded = ReturnsLookup(s.shop.db()).loadReceipt(returned, {});
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->rows.size(), 1u);
    EXPECT_EQ(loaded->rows[0].quantity, QStringLiteral("0"));
    EXPECT_EQ(loaded->rows[0].amount, QStringLiteral("0.00"));
    EXPECT_TRUE(returnBasketLines(loaded->rows).empty());
    // Its own receipt still gives back the other two.
    EXPECT_EQ(s.offered(receipt, s.towel), 2);
}

// A returned line carries the member price the basket would give its goods: the special price
// (the first when there are two), else a second price above 0, else none.
TEST(ReturnHistory, ReceiptLinesCarryTheGoodsMemberPrice) {
    ReturnShop s;
    const qint64 soap = test::addGoods(
        s.shop.db(), {.barcode = QStringLiteral("6903"), .name = QStringLiteral("香皂"), .price = 8, .price2 = 6.5});
    test::addSpecialPrice(s.shop.db(), s.towel, 8.8);
    test::addSpecialPrice(s.shop.db(), s.towel, 7.7);
    Sale sale;
    sale.lines = {test::saleLine({QStringLiteral("6901"), QStringLiteral("毛巾"), 10, 1, -1, QString::number(s.towel)}),
                  test::saleLine({QStringLiteral("6902"), QStringLiteral("牙刷"), 5, 1, -1, QString::number(s.brush)}),
                  test::saleLine({QStringLiteral("6903"), QStringLiteral("香皂"), 8, 1, -1, QString::number(soap)})};
    sale.payable = 23;
    sale.cashier = QStringLiteral("收银员");
    const QString receipt = s.settle(sale);
    ASSERT_FALSE(receipt.isEmpty());

    const std::optional<LoadedReceipt> loaded = ReturnsLookup(s.shop.db()).loadReceipt(receipt, {});
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->rows.size(), 3u);
    EXPECT_EQ(loaded->rows[0].specialPrice, QStringLiteral("8.80"));
    EXPECT_EQ(loaded->rows[1].specialPrice, QString());
    EXPECT_EQ(loaded->rows[2].specialPrice, QStringLiteral("6.50"));
    EXPECT_EQ(returnBasketLine(loaded->rows[0]).sub(Sub::MemberPrice), QStringLiteral("8.80"));
}

TEST(ReturnHistory, PointsComeOffAsTheyWereEarned) {
    const struct {
        const char* what;
        const char* setting; // the shop's points rules
        const char* birthday;
        double earned; // 3 towels at 10 a point, brushes at 0.5 earn nothing
    } cases[] = {
        {"a plain day", "update setting set holidaydouble=0,birthdouble=0", "", 3},
        {"a double-points holiday",
         "update setting set holidaydouble=-1,holidayfrom='2025-05-01',"
         "holidayto='2025-05-01',birthdouble=0",
         "", 6},
        {"the member's birthday", "update setting set holidaydouble=0,birthdouble=-1", "5月1日", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReturnShop s;
        s.shop.db().exec(QString::fromLatin1(c.setting));
        s.shop.db().exec(QStringLiteral("update member set birthday=:b"),
                         {{QStringLiteral("b"), QString::fromUtf8(c.birthday)}});
        const QString receipt = s.sellTowelsAndBrushes(true, *c.birthday != 0);
        ASSERT_FALSE(receipt.isEmpty());
        EXPECT_DOUBLE_EQ(s.addup(), c.earned);
        // Taken back on a plain day: the towels take off what they earned, the brushes nothing.
        Clock::setFixed(kSold.addDays(3).toUTC());
        ASSERT_FALSE(s.settle(s.returning(receipt, {{s.towel, 3}, {s.brush, 2}}, true)).isEmpty());
        EXPECT_DOUBLE_EQ(s.addup(), 0);
    }
}

TEST(ReturnHistory, AnOlderFileGetsTheReturnColumnAndItsIndex) {
    test::TempShop shop;
    db::Connection& c = shop.db();
    // The layout before returns named their receipts.
    c.execScript(QStringLiteral(
        "DROP INDEX order_detail_src; CREATE TABLE od AS SELECT detail_id,order_id,goods_id,"
        "barcode,amount,subtotal FROM order_detail; DROP TABLE order_detail; "
        "ALTER TABLE od RENAME TO order_detail; CREATE INDEX order_detail_order ON order_detail(order_id); "
        "PRAGMA user_version=3"));
    EXPECT_EQ(db::upgradeSchema(c), db::kSchemaVersion - 3);
    EXPECT_TRUE(db::columnNames(c, QStringLiteral("order_detail")).contains(QStringLiteral("src_order_id")));
    EXPECT_EQ(c.scalar(QStringLiteral("select count(*) from sqlite_master where name='order_detail_src'")).toInt(), 1);
    // Loading a receipt reads through indexes only, also on a file brought up to date.
    for (const QString& sql : ReturnsLookup::receiptStatements()) {
        const QStringList plan = test::queryPlan(c, sql);
        EXPECT_TRUE(plan.filter(QStringLiteral("SCAN")).isEmpty()) << plan.join(u'\n').toStdString();
        EXPECT_FALSE(plan.filter(QStringLiteral("INDEX")).isEmpty()) << sql.toStdString();
    }
}
