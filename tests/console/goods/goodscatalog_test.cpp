/*
 * Exercises GoodsCatalog and its free functions against a temporary shop database: stock entry and
 * restock with cost averaging, editing, services, deletion, clearing stock, categories, and the
 * statements behind the goods page and the lookup box. The Catalogue fixture enters goods through
 * enterStock with a fixed date. It also opens a second connection to the same dat.db that plays
 * the till: its order_detail inserts fire the trigger that lowers stock and counts the sale. Tests
 * run such sales between reading a good and writing it, so the catalogue's writes must work from
 * the row as it stands at write time.
 */
#include "console/goods/goodscatalog.h"
#include "db/textscramble.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace shop;
using namespace shop::console;

namespace {

// Every write gets this date, so stored in_date values can be compared with "2026-12-12".
const QDate kToday(2026, 12, 12);

class Catalogue : public ::testing::Test {
protected:
    // The name is 品 followed by the barcode, the price is always 9.5, and the return value is the
    // new goods_id.
    qint64 good(const QString& barcode, double amount = 10, const QString& category = {}, double cost = 5) {
        StockEntry e;
        e.barcode = barcode;
        e.name = QStringLiteral("品") + barcode;
        e.class_name = category;
        e.cost = cost;
        e.price = 9.5;
        e.quantity = amount;
        return catalog.enterStock(e, kToday);
    }
    // A sale line as the till writes it (its trigger takes the stock down and counts it sold).
    void sell(db::Connection& c, qint64 id, double amount) {
        // The amount and goods id are bound; order 'A1' and subtotal 0 are fixed because only the
        // trigger's effect on stock matters here.
        c.exec(QStringLiteral("insert into order_detail(order_id,goods_id,amount,subtotal)values('A1',:g,:a,0)"),
               {{QStringLiteral("g"), id}, {QStringLiteral("a"), amount}});
    }
    QVariant column(qint64 id, const QString& column) {
        // The column name is appended as SQL text, so only the fixed column names used in these
        // tests are passed; the id is bound.
        return shop.db().scalar(QStringLiteral("select ") + column + QStringLiteral(" from goods where goods_id=:g"),
                                {{QStringLiteral("g"), id}});
    }
    // Barcodes the page's statement lists for `filter`.
    QStringList listed(const CatalogueFilter& filter) {
        // catalogueSelect returns the statement and its parameters as a pair; the barcodes come
        // back in the statement's own order.
        const auto [sql, params] = catalogueSelect(filter);
        db::Query q(shop.db());
        q.setSql(sql);
        q.bindAll(params);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out.append(q.value(QStringLiteral("barcode")).toString());
        return out;
    }
    // Opening a separate connection makes its writes come from another connection, the way the
    // till's writes would.
    std::unique_ptr<db::Connection> till() {
        return db::Connection::open(shop.path(QStringLiteral("dat.db")), db::databasePassword());
    }

    test::TempShop shop;
    GoodsCatalog catalog{shop.db()};
};

// Each row of the table works the weighted formula (oldCost×oldStock + cost×quantity) / (oldStock
// + quantity). For example, (10×30 + 12×10) / 40 = 10.5. A negative old stock counts as 0, and a
// zero divisor falls back to the typed cost. The result is rounded to four places: (1×1 + 2×2) / 3
// gives 1.6667.
TEST(AverageCost, WeighsOldAndNewStock) {
    struct Case {
        double oldCost, oldStock, cost, quantity, expected;
    } cases[] = {
        {10, 30, 12, 10, 10.5}, // the shop's own example
        {10, -5, 12, 10, 12},   // a negative stock counts as none
        {0, 0, 7.25, 4, 7.25},  // a new item keeps its cost
        {10, 0, 12, 0, 12},     // nothing to average over: the cost as typed
        {10, 3, 12, -3, 12},    // old stock + quantity = 0: no division by zero
        {1, 3, 2, 0, 1},        // quantity 0 keeps the old cost
        {1, 1, 2, 2, 1.6667},   // to the ten-thousandth
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(averageCost(c.oldCost, c.oldStock, c.cost, c.quantity), c.expected)
            << c.oldCost << " " << c.oldStock << " " << c.cost << " " << c.quantity;
}

// Surrounding spaces are trimmed, and anything that is not a whole number (a decimal, empty text,
// letters) is stored as 0.
TEST(WholeRatio, StoresOnlyWholeNumbers) {
    EXPECT_EQ(wholeRatio(QStringLiteral("3")), 3);
    EXPECT_EQ(wholeRatio(QStringLiteral(" 12 ")), 12);
    EXPECT_EQ(wholeRatio(QStringLiteral("2.5")), 0);
    EXPECT_EQ(wholeRatio(QString()), 0);
    EXPECT_EQ(wholeRatio(QStringLiteral("abc")), 0);
}

// Quotes, percent and underscore signs, an emoji and SQL comment marks in every text field must
// come back unchanged. The only exception is the barcode, which is stored trimmed.
TEST_F(Catalogue, EntersAGoodWithEveryValueBound) {
    StockEntry e;
    e.barcode = QStringLiteral(" 69'%_😀 ");
    e.name = QStringLiteral("O'Neil \"牛奶\" 100%");
    e.goods_no = QStringLiteral("N'1");
    e.guige = QStringLiteral("1L");
    e.class_name = QStringLiteral("乳'品");
    e.remark = QStringLiteral("备注;--");
    e.cost = 3.1234;
    e.price = 5.5;
    e.price2 = 5;
    e.quantity = 12.5;
    e.addup_rate = 2;
    e.special = true;
    const qint64 id = catalog.enterStock(e, kToday);
    const auto item = catalog.find(id);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->barcode, QStringLiteral("69'%_😀"));
    EXPECT_EQ(item->name, e.name);
    EXPECT_EQ(item->goods_no, e.goods_no);
    EXPECT_EQ(item->class_name, e.class_name);
    EXPECT_EQ(item->remark, e.remark);
    EXPECT_DOUBLE_EQ(item->costprice, 3.1234);
    EXPECT_DOUBLE_EQ(item->amount, 12.5);
    EXPECT_DOUBLE_EQ(item->addup_rate, 2);
    EXPECT_TRUE(item->special);
    EXPECT_EQ(item->g_type, kGoodType);
    EXPECT_EQ(column(id, QStringLiteral("in_date")).toString(), QStringLiteral("2026-12-12"));
    EXPECT_EQ(catalog.findByBarcode(QStringLiteral("69'%_😀"))->goods_id, id);
}

// The till sells 10 of the 30 before the restock runs, so the average must use the 20 still in
// stock: (10×20 + 13×10) / 30 = 11. Stock ends at 20 + 10 = 30, and the hidden good is shown
// again.
TEST_F(Catalogue, RestockAveragesTheStockReadInItsOwnTransactionAndBringsAHiddenGoodBack) {
    const qint64 id = good(QStringLiteral("A"), 30, {}, 10);
    shop.db().exec(QStringLiteral("update goods set hide=-1 where goods_id=:g"), {{QStringLiteral("g"), id}});
    // The till sells 10 between the window's check and the owner's "商品入库": 20 left at cost 10.
    auto other = till();
    sell(*other, id, 10);
    StockEntry e;
    e.restockId = id;
    e.barcode = QStringLiteral("A");
    e.cost = 13;
    e.quantity = 10;
    e.average = true;
    catalog.enterStock(e, kToday);
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("amount")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("costprice")).toDouble(), 11); // (10×20 + 13×10) / 30
    EXPECT_EQ(column(id, QStringLiteral("hide")).toInt(), 0);
}

// With keepStoredCost set, the entry's cost is ignored and 8.5 stays, while the quantity is still
// added: 5 + 5 = 10.
TEST_F(Catalogue, RestockWithoutCostRightsKeepsTheStoredCost) {
    const qint64 id = good(QStringLiteral("B"), 5, {}, 8.5);
    StockEntry e;
    e.restockId = id;
    e.barcode = QStringLiteral("B");
    e.keepStoredCost = true;
    e.quantity = 5;
    catalog.enterStock(e, kToday);
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("costprice")).toDouble(), 8.5);
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("amount")).toDouble(), 10);
}

// The edit applies the owner's changes as differences on top of the row as it is now, so a till
// sale of 2 made while the window was open is kept. Stock becomes 28 + (typed − loaded), for
// example 28 + (50 − 30) = 48. Sold becomes 2 + (typed − loaded sold), for example 2 + 5 = 7. A
// cost of 0 or below keeps the stored 4.
TEST_F(Catalogue, EditCountsStockAndSoldAsTheOwnersChangeOverTheTillsSales) {
    struct Case {
        double typedAmount, typedSold, cost;
        double expectedAmount, expectedSold, expectedCost;
    } cases[] = {
        {30, 0, 0, 28, 2, 4},     // nothing changed by the owner: the till's sale of 2 stays; cost 0 keeps 4
        {50, 0, 6.5, 48, 2, 6.5}, // stock typed 30 → 50 while 2 were sold: 48
        {30, 5, -1, 28, 7, 4},    // sold typed 0 → 5 adds to the till's 2; a negative cost keeps 4
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own good (C1, C2, C3), so the cases do not affect each other.
        const qint64 id = good(QStringLiteral("C%1").arg(++n), 30, {}, 4);
        const auto loaded = catalog.find(id);
        auto other = till();
        sell(*other, id, 2); // while the edit window is open
        GoodsEdit e;
        e.goods_id = id;
        e.name = QStringLiteral("新名");
        e.price = 28;
        e.cost = c.cost;
        e.amount = c.typedAmount;
        e.loadedAmount = loaded->amount;
        e.sold = c.typedSold;
        e.loadedSold = loaded->sold;
        catalog.saveEdit(e, kToday);
        EXPECT_DOUBLE_EQ(column(id, QStringLiteral("amount")).toDouble(), c.expectedAmount) << n;
        EXPECT_DOUBLE_EQ(column(id, QStringLiteral("sold")).toDouble(), c.expectedSold) << n;
        EXPECT_DOUBLE_EQ(column(id, QStringLiteral("costprice")).toDouble(), c.expectedCost) << n;
        EXPECT_DOUBLE_EQ(column(id, QStringLiteral("price")).toDouble(), 28) << n;
        EXPECT_EQ(column(id, QStringLiteral("name")).toString(), QStringLiteral("新名")) << n;
    }
}

// Saving an id that has no row must throw DbError rather than pass as an update of zero rows.
TEST_F(Catalogue, EditOfADeletedItemSaysSoInsteadOfSucceeding) {
    GoodsEdit e;
    e.goods_id = 4242;
    EXPECT_THROW(catalog.saveEdit(e, kToday), db::DbError);
}

// A service's stock is forced back to kServiceStock on every save, even after it has been changed
// directly. Its cost stays NULL, and saving with its goods_id set updates the same row and returns
// that id.
TEST_F(Catalogue, ServiceItemsAlwaysHoldTheServiceStock) {
    ServiceItem s;
    s.barcode = QStringLiteral("S'1");
    s.name = QStringLiteral("洗车");
    s.price = 30;
    s.addup_rate = 3;
    const qint64 id = catalog.saveService(s, kToday);
    shop.db().exec(QStringLiteral("update goods set amount=5 where goods_id=:g"), {{QStringLiteral("g"), id}});
    s.goods_id = id;
    s.price = 35;
    EXPECT_EQ(catalog.saveService(s, kToday), id);
    const auto item = catalog.find(id);
    EXPECT_EQ(item->g_type, kServiceType);
    EXPECT_DOUBLE_EQ(item->amount, kServiceStock);
    EXPECT_DOUBLE_EQ(item->price, 35);
    EXPECT_TRUE(column(id, QStringLiteral("costprice")).isNull());
}

// A good with a sale line is only hidden (hide −1) and keeps its goods_price periods. A good
// without sales is deleted together with its periods. DeleteResult counts one of each.
TEST_F(Catalogue, DeletingHidesSoldItemsAndRemovesTheRestWithTheirPeriods) {
    const qint64 sold = good(QStringLiteral("D1")), unsold = good(QStringLiteral("D2"));
    sell(shop.db(), sold, 1);
    for (qint64 id : {sold, unsold})
        shop.db().exec(QStringLiteral("insert into goods_price(goods_id,price,price2,from_time,to_time)"
                                      "values(:g,1,1,'08:00:00','09:00:00')"),
                       {{QStringLiteral("g"), id}});
    const DeleteResult r = catalog.remove({sold, unsold});
    EXPECT_EQ(r.hidden, 1);
    EXPECT_EQ(r.removed, 1);
    EXPECT_EQ(column(sold, QStringLiteral("hide")).toInt(), -1);
    EXPECT_FALSE(catalog.find(unsold));
    EXPECT_EQ(shop.db()
                  .scalar(QStringLiteral("select count(*) from goods_price where goods_id=:g"),
                          {{QStringLiteral("g"), unsold}})
                  .toInt(),
              0);
    EXPECT_EQ(
        shop.db()
            .scalar(QStringLiteral("select count(*) from goods_price where goods_id=:g"), {{QStringLiteral("g"), sold}})
            .toInt(),
        1);
}

// The sale arrives through the till connection after the good was made, so remove must check for
// sale lines when it runs and hide the good instead of deleting it.
TEST_F(Catalogue, DeletionRacingASaleHidesTheGood) {
    const qint64 id = good(QStringLiteral("R"));
    // The till's sale line lands after the owner saw the good unsold, before the deletion runs.
    auto other = till();
    sell(*other, id, 1);
    EXPECT_EQ(catalog.remove({id}).hidden, 1);
    EXPECT_EQ(column(id, QStringLiteral("hide")).toInt(), -1);
}

// BEGIN IMMEDIATE on the till holds the write lock until the thread commits after 400 ms.
// enterStock has to wait for that lock instead of throwing, and its result must include the till's
// sale: 10 − 1 + 5 = 14. The thread is joined before the row is checked.
TEST_F(Catalogue, AnOpenTillTransactionMakesASaveWaitNotFail) {
    const qint64 id = good(QStringLiteral("W"), 10);
    auto other = till();
    other->execScript(QStringLiteral("BEGIN IMMEDIATE"));
    sell(*other, id, 1);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other->execScript(QStringLiteral("COMMIT"));
    });
    StockEntry e;
    e.restockId = id;
    e.barcode = QStringLiteral("W");
    e.quantity = 5;
    e.keepStoredCost = true;
    EXPECT_NO_THROW(catalog.enterStock(e, kToday));
    release.join();
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("amount")).toDouble(), 14);
}

// Stock is cleared for hidden goods as well as shown ones, while the service keeps kServiceStock.
TEST_F(Catalogue, ClearingStockZeroesEveryGoodButNoService) {
    const qint64 a = good(QStringLiteral("Z1"), 7);
    const qint64 b = good(QStringLiteral("Z2"), 3);
    shop.db().exec(QStringLiteral("update goods set hide=-1 where goods_id=:g"), {{QStringLiteral("g"), b}});
    ServiceItem s;
    s.barcode = QStringLiteral("ZS");
    const qint64 svc = catalog.saveService(s, kToday);
    catalog.clearStock();
    EXPECT_DOUBLE_EQ(column(a, QStringLiteral("amount")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(column(b, QStringLiteral("amount")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(column(svc, QStringLiteral("amount")).toDouble(), kServiceStock);
}

// Each filter is given as type, scope, category, a low-stock flag and its limit. Hidden G6 and the
// service never appear among goods. Uncategorised covers both an empty class_name (G4) and NULL
// (G5). Low stock with limit 3 includes amounts equal to 3: G1 (2), G3 (1) and G4 (3). Services
// are listed only under their own type, and none is uncategorised.
TEST_F(Catalogue, FiltersListEachNodeAndTheLowStock) {
    good(QStringLiteral("G1"), 2, QStringLiteral("饮料"));
    good(QStringLiteral("G2"), 20, QStringLiteral("饮料"));
    good(QStringLiteral("G3"), 1, QStringLiteral("O'Brien"));
    good(QStringLiteral("G4"), 3, {});
    const qint64 nul = good(QStringLiteral("G5"), 9, {});
    shop.db().exec(QStringLiteral("update goods set class_name=null where goods_id=:g"), {{QStringLiteral("g"), nul}});
    const qint64 hidden = good(QStringLiteral("G6"), 1, QStringLiteral("饮料"));
    shop.db().exec(QStringLiteral("update goods set hide=-1 where goods_id=:g"), {{QStringLiteral("g"), hidden}});
    ServiceItem s;
    s.barcode = QStringLiteral("S1");
    s.class_name = QStringLiteral("饮料");
    catalog.saveService(s, kToday);
    using Scope = CatalogueFilter::Scope;
    struct Case {
        CatalogueFilter filter;
        const char* expected;
    } cases[] = {
        {{kGoodType, Scope::All, {}, false, 0}, "G1,G2,G3,G4,G5"},
        {{kGoodType, Scope::Category, QStringLiteral("饮料"), false, 0}, "G1,G2"},
        {{kGoodType, Scope::Category, QStringLiteral("O'Brien"), false, 0}, "G3"},
        {{kGoodType, Scope::Uncategorised, {}, false, 0}, "G4,G5"},
        {{kGoodType, Scope::All, {}, true, 3}, "G1,G3,G4"},
        {{kGoodType, Scope::Category, QStringLiteral("饮料"), true, 3}, "G1"},
        {{kServiceType, Scope::All, {}, false, 0}, "S1"},
        {{kServiceType, Scope::Category, QStringLiteral("饮料"), false, 0}, "S1"},
        {{kServiceType, Scope::Uncategorised, {}, false, 0}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.filter).join(u','), QString::fromUtf8(c.expected))
            << c.filter.category.toStdString() << int(c.filter.scope);
}

// For every statement, the plan SQLite reports must search by an index rather than scan the table.
TEST_F(Catalogue, LookupsUseIndexes) {
    const QStringList statements = {
        QStringLiteral("select * from goods where barcode=:b order by goods_id limit 1"),
        goodsQueryStep(0, QStringLiteral("x"), false).first,
        goodsQueryStep(1, QStringLiteral("x"), false).first,
        goodsQueryStep(2, QStringLiteral("x"), false).first,
        catalogueSelect({kGoodType, CatalogueFilter::Scope::Category, QStringLiteral("x"), false, 0}).first,
        QStringLiteral("select 1 from order_detail where goods_id=:id limit 1"),
    };
    for (const QString& sql : statements) {
        const QStringList plan = test::queryPlan(shop.db(), sql);
        EXPECT_TRUE(test::searchesByIndex(plan)) << sql.toStdString() << " → " << plan.join(u'|').toStdString();
    }
}

// found tries the steps in order (code, then goods number, then name) and returns the first step
// that lists anything. In a partial search, % and _ match only themselves: "0%" finds 100% but not
// 1000, and "_" finds a_b but not axb. The hidden 100% is still found. An exact "100" matches no
// barcode.
TEST_F(Catalogue, QueryFindsByCodeThenNumberThenNameHiddenGoodsTooWithWildcardsLiteral) {
    const qint64 a = good(QStringLiteral("100%"));
    good(QStringLiteral("1000"));
    const qint64 c = good(QStringLiteral("a_b"));
    good(QStringLiteral("axb"));
    shop.db().exec(QStringLiteral("update goods set hide=-1 where goods_id=:g"), {{QStringLiteral("g"), a}});
    shop.db().exec(QStringLiteral("update goods set goods_no='N''7' where goods_id=:g"), {{QStringLiteral("g"), c}});
    auto found = [&](const QString& text, bool partial) {
        for (int step = 0; step < kGoodsQuerySteps; ++step) {
            const auto [sql, params] = goodsQueryStep(step, text, partial);
            db::Query q(shop.db());
            q.setSql(sql);
            q.bindAll(params);
            q.open();
            QStringList out;
            for (; !q.eof(); q.next())
                out.append(q.value(QStringLiteral("barcode")).toString());
            if (!out.isEmpty())
                return out.join(u',');
        }
        return QString();
    };
    EXPECT_EQ(found(QStringLiteral("0%"), true), QStringLiteral("100%"));
    EXPECT_EQ(found(QStringLiteral("_"), true), QStringLiteral("a_b"));
    EXPECT_EQ(found(QStringLiteral("N'7"), false), QStringLiteral("a_b"));
    EXPECT_EQ(found(QStringLiteral("品axb"), false), QStringLiteral("axb"));
    EXPECT_EQ(found(QStringLiteral("100"), false), QString());
}

// A category saved with id 0 is added. Saving it again with a new name and c_type replaces the old
// name. The good keeps its class_name text, 零'食, through both the rename and the deletion of the
// category.
TEST_F(Catalogue, CategoriesKeepTheirItemsNamesWhenRenamedOrDeleted) {
    GoodsCatalog::Category cat{0, QStringLiteral("零'食"), 2.5, 0};
    catalog.saveCategory(cat);
    const qint64 id = good(QStringLiteral("K"), 1, QStringLiteral("零'食"));
    auto stored = catalog.category(QStringLiteral("零'食"));
    ASSERT_TRUE(stored);
    EXPECT_DOUBLE_EQ(stored->add_rate, 2.5);
    stored->class_name = QStringLiteral("小吃");
    stored->c_type = 1;
    catalog.saveCategory(*stored);
    EXPECT_FALSE(catalog.category(QStringLiteral("零'食")));
    EXPECT_EQ(catalog.categories(1).back().class_name, QStringLiteral("小吃"));
    EXPECT_EQ(column(id, QStringLiteral("class_name")).toString(), QStringLiteral("零'食"));
    catalog.deleteCategory(QStringLiteral("小吃"));
    EXPECT_FALSE(catalog.category(QStringLiteral("小吃")));
    EXPECT_EQ(column(id, QStringLiteral("class_name")).toString(), QStringLiteral("零'食"));
}

} // namespace
