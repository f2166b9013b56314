/*
 * Tests the time-window prices of goods from storage to till to console. It covers the
 * PricePeriods overlap rules, how stored period times are read and written, and the bound, indexed
 * period search. It also covers how the till's lookup and basket price scanned items inside and
 * outside a period, and the console price page with its add/edit window, context menu and
 * spreadsheet export. The Periods fixture gives each test a temporary shop database with a catalog
 * and a period store over it. PricePage drives the whole console through a GoodsConsole whose seam
 * records messages, answers confirmations, supplies file names and runs queued scripts on modal
 * windows as they open.
 */
#include "console/goods/addpriceform.h"
#include "console/goods/goodscatalog.h"
#include "console/goods/pricepage.h"
#include "console/goods/priceperiods.h"
#include "console/grid/datagrid.h"
#include "platform/clock.h"
#include "support/consolepages.h"
#include "support/goodsconsole.h"
#include "support/queryplan.h"
#include "support/shopfixture.h"
#include "support/xlsxreader.h"
#include "till/basket/addgoods.h"
#include "till/basket/basketmodel.h"
#include "till/basket/recount.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// Parses only the strict HH:mm:ss form, so every literal passed here must be zero-padded; anything
// else gives an invalid QTime rather than a lenient reading.
QTime t(const char* text) {
    return QTime::fromString(QString::fromLatin1(text), QStringLiteral("HH:mm:ss"));
}

class Periods : public ::testing::Test {
protected:
    // Enters one stock item with price 10 and member price 9 and returns the id the catalog
    // assigns; the name is a fixed prefix plus the code, which the search test uses when it
    // matches by name.
    qint64 item(const QString& code) {
        StockEntry e;
        e.barcode = code;
        e.name = QStringLiteral("品") + code;
        e.price = 10;
        e.price2 = 9;
        e.quantity = 5;
        return catalog.enterStock(e, QDate(2026, 12, 1));
    }
    // Saves a period at 6 with member price 5 and returns the store's verdict; save writes the new
    // id into p_id, and it is copied out only when the caller asks for it.
    PricePeriods::Refusal add(qint64 goods, const char* from, const char* to, qint64* id = nullptr) {
        PricePeriod p{0, goods, 6, 5, t(from), t(to)};
        const auto r = periods.save(p);
        if (id)
            *id = p.p_id;
        return r;
    }
    // Declared before catalog and periods so the database exists when those members, built in
    // declaration order, take shop.db().
    test::TempShop shop;
    GoodsCatalog catalog{shop.db()};
    PricePeriods periods{shop.db()};
};

// Periods that pass are stored, so each case is judged against the item's periods as the cases
// above left them. A start equal to an existing end, or an end equal to an existing start, counts
// as an overlap; one second apart does not.
TEST_F(Periods, ANewPeriodLiesBeforeOrAfterAllOfTheItemsPeriodsNeverBetween) {
    using R = PricePeriods::Refusal;
    struct Case {
        const char* from;
        const char* to;
        R expected;
    } cases[] = {
        {"12:00:00", "14:00:00", R::Overlap},           // touches the end of 08–12
        {"12:00:01", "14:00:00", R::None},              // just after
        {"07:00:00", "08:00:00", R::Overlap},           // touches the start
        {"06:00:00", "07:59:59", R::None},              // just before
        {"10:00:00", "11:00:00", R::Overlap},           // inside the span 06–14
        {"13:00:00", "13:00:00", R::StartNotBeforeEnd}, // start = end
        {"15:00:00", "14:59:59", R::StartNotBeforeEnd},
    };
    const qint64 a = item(QStringLiteral("A"));
    // ASSERT, so the cases never run against an item lacking its 08:00–12:00 period.
    ASSERT_EQ(add(a, "08:00:00", "12:00:00"), R::None);
    for (const Case& c : cases)
        EXPECT_EQ(add(a, c.from, c.to), c.expected) << c.from << "-" << c.to;
    // Another item's periods do not count.
    EXPECT_EQ(add(item(QStringLiteral("B")), "10:00:00", "11:00:00"), R::None);
    // A gap between two periods is refused too.
    const qint64 c = item(QStringLiteral("C"));
    add(c, "08:00:00", "09:00:00");
    add(c, "18:00:00", "19:00:00");
    // 12:00–13:00 meets neither 08–09 nor 18–19, yet it lies between them, so it is refused.
    EXPECT_EQ(add(c, "12:00:00", "13:00:00"), R::Overlap);
    // Six rows: A keeps 08:00–12:00, 12:00:01–14:00:00 and 06:00:00–07:59:59, B keeps one and C
    // keeps two; no refused save left a row behind.
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from goods_price")).toInt(), 6);
}

TEST_F(Periods, AChangedPeriodIsCheckedOnlyAgainstTheOthersAndStoredPadded) {
    const qint64 a = item(QStringLiteral("A"));
    qint64 first = 0;
    add(a, "08:00:00", "09:00:00", &first);
    add(a, "18:00:00", "19:00:00");
    // Carrying the first period's id makes save update that row rather than add one, and the row
    // being changed is left out of its own overlap check.
    PricePeriod p{first, a, 7.5, 7, QTime(8, 0), QTime(10, 30)};
    EXPECT_EQ(periods.save(p), PricePeriods::Refusal::None); // a later end, still before 18:00
    p = {first, a, 7.5, 7, QTime(17, 0), QTime(18, 30)};
    // 17:00–18:30 runs into the other period at 18:00.
    EXPECT_EQ(periods.save(p), PricePeriods::Refusal::Overlap);
    p = {first, a, 7.5, 7, QTime(20, 0), QTime(21, 0)};
    // 20:00–21:00 lies wholly after the other period's 19:00 end, so the move is accepted.
    EXPECT_EQ(periods.save(p), PricePeriods::Refusal::None);
    // Reads a column of the changed row straight from the table, bypassing the store, to see the
    // text actually written.
    const auto row = [&](const char* column) {
        return shop.db().scalar(QStringLiteral("select ") + QString::fromLatin1(column) +
                                    QStringLiteral(" from goods_price where p_id=:p"),
                                {{QStringLiteral("p"), first}});
    };
    // The times come back as padded HH:mm:ss text, and the price 7.5 has replaced the 6 that add
    // saved.
    EXPECT_EQ(row("from_time").toString(), QStringLiteral("20:00:00"));
    EXPECT_EQ(row("to_time").toString(), QStringLiteral("21:00:00"));
    EXPECT_DOUBLE_EQ(row("price").toDouble(), 7.5);
    // Changing it later but leaving it in place checks it against the others only.
    p = {first, a, 7.5, 7, QTime(19, 30), QTime(23, 0)};
    // The only other period is 18:00–19:00, and a 19:30 start lies after its end; overlapping its
    // own stored 20:00–21:00 does not count.
    EXPECT_EQ(periods.save(p), PricePeriods::Refusal::None);
}

// Text gives the time it names even without zero padding or with dots as separators; text that is
// out of range or not a time gives midnight.
TEST(PeriodTime, StoredTextIsReadLenientlyAndWrittenPadded) {
    struct Case {
        const char* stored;
        QTime time;
    } cases[] = {
        {"08:00:00", QTime(8, 0)}, {"8:00:00", QTime(8, 0)}, {"8:5", QTime(8, 5)},  {"1.2.3", QTime(1, 2, 3)},
        {"25:00:00", QTime(0, 0)}, {"", QTime(0, 0)},        {"noon", QTime(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(periodTime(QString::fromLatin1(c.stored)), c.time) << c.stored;
    // Writing pads each field to two digits, so 8:00:05 is written as 08:00:05.
    EXPECT_EQ(periodTimeText(QTime(8, 0, 5)), QStringLiteral("08:00:05"));
}

TEST_F(Periods, SearchBindsTheTextAndUsesIndexes) {
    // A quote and a percent sign in the codes show that the search text is bound as a parameter
    // and matched literally, not pasted into the SQL.
    const qint64 a = item(QStringLiteral("O'1"));
    const qint64 b = item(QStringLiteral("50%"));
    // Has no period, so it never appears; the search lists only goods with periods, which is why
    // the empty search gives two codes.
    item(QStringLiteral("500"));
    add(a, "08:00:00", "09:00:00");
    add(b, "08:00:00", "09:00:00");
    // Runs the SQL and parameters that periodSearch returns and joins the barcodes in the order
    // the query yields them.
    auto codes = [&](const QString& text, bool partial) {
        const auto [sql, params] = periodSearch(text, partial);
        db::Query q(shop.db());
        q.setSql(sql);
        q.bindAll(params);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out.append(q.value(QStringLiteral("barcode")).toString());
        return out.join(u',');
    };
    EXPECT_EQ(codes(QString(), false), QStringLiteral("O'1,50%"));
    // An exact search matches the whole barcode.
    EXPECT_EQ(codes(QStringLiteral("O'1"), false), QStringLiteral("O'1"));
    // An exact match on the name also finds the item; the name is item()'s prefix plus the code.
    EXPECT_EQ(codes(QStringLiteral("品50%"), false), QStringLiteral("50%"));
    // A partial search with a literal percent sign: 0% is a substring of 50% only.
    EXPECT_EQ(codes(QStringLiteral("0%"), true), QStringLiteral("50%"));
    // A lone quote as partial text finds the one code containing it.
    EXPECT_EQ(codes(QStringLiteral("'"), true), QStringLiteral("O'1"));
    // The plan for an exact search must name the period table's goods index and the goods indexes
    // on barcode, goods number and name, so each of those matches goes through its index.
    const QStringList plan = test::queryPlan(shop.db(), periodSearch(QStringLiteral("x"), false).first);
    EXPECT_TRUE(plan.join(u'|').contains(QStringLiteral("goods_price_goods"))) << plan.join(u'|').toStdString();
    for (const QString& index :
         {QStringLiteral("goods_barcode"), QStringLiteral("goods_goods_no"), QStringLiteral("goods_name")})
        EXPECT_TRUE(plan.join(u'|').contains(index)) << plan.join(u'|').toStdString();
}

// What the till charges for items entered here, by the clock in China.
TEST_F(Periods, TheTillFindsAndPricesWhatWasEnteredHere) {
    // G1 is an ordinary stock item whose period prices it at 6 and 5. SP has the same fields but
    // is marked special. SV is a service item. Neither SP nor SV has a period.
    StockEntry e;
    e.barcode = QStringLiteral("G1");
    e.name = QStringLiteral("面包");
    e.price = 10;
    e.price2 = 9;
    e.quantity = 5;
    const qint64 good = catalog.enterStock(e, QDate(2026, 12, 1));
    e.barcode = QStringLiteral("SP");
    e.special = true;
    catalog.enterStock(e, QDate(2026, 12, 1));
    ServiceItem s;
    s.barcode = QStringLiteral("SV");
    s.price = 30;
    s.price2 = 25;
    catalog.saveService(s, QDate(2026, 12, 1));
    PricePeriod p{0, good, 6, 5, QTime(8, 0), QTime(12, 0)};
    ASSERT_EQ(periods.save(p), PricePeriods::Refusal::None);

    till::GoodsLookup lookup(shop.db());
    till::BasketModel basket;
    // The callback always answers with no typed price and quantity.
    till::GoodsAdder adder(lookup, basket, [] { return std::optional<till::TypedPriceQuantity>(); });
    till::SaleTerms terms;
    terms.member = true;
    terms.memberDiscount = 80;
    // Empties the basket, looks the code up exactly, adds the single match on member terms,
    // recounts for a member and returns the first line's unit and member price. Any number of
    // matches other than one comes back as a count instead.
    auto scan = [&](const QString& code) {
        basket.clear();
        const auto rows = lookup.FindGoodsExact(code);
        if (rows.size() != 1)
            return QStringLiteral("found %1").arg(rows.size());
        adder.AddGoodsToBasket(rows.front(), terms);
        till::RecountInput input;
        input.member = true;
        till::GoodsCount(basket, input);
        const till::BasketLine& l = basket.line(0);
        return l.sub(till::Sub::UnitPrice) + u'/' + l.sub(till::Sub::MemberPrice);
    };
    struct Case {
        QTime utc;
        const char* code;
        const char* expected;
    } cases[] = {
        {QTime(3, 59, 59), "G1", "6.00/5.00"}, // 11:59:59 in China
        {QTime(4, 0, 0), "G1", "6.00/5.00"},   // 12:00:00: the end counts
        {QTime(4, 0, 1), "G1", "10.00/9.00"},  // 12:00:01: the item's own prices
        {QTime(4, 0, 1), "SV", "30.00/25.00"}, // a service item
        {QTime(4, 0, 1), "SP", "10.00/9.00"},  // special: no member discount
    };
    for (const Case& c : cases) {
        // The clock is fixed in UTC, and China is UTC+8: 03:59:59 UTC is 11:59:59 local, inside
        // 08:00–12:00, while 04:00:01 UTC is 12:00:01 local, one second past the end.
        Clock::setFixed(QDateTime(QDate(2026, 12, 12), c.utc, QTimeZone::utc()));
        EXPECT_EQ(scan(QString::fromLatin1(c.code)), QString::fromLatin1(c.expected))
            << c.code << " " << c.utc.toString().toStdString();
    }
    // Hidden: not found; restocked: found again.
    catalog.remove({good});
    EXPECT_EQ(scan(QStringLiteral("G1")), QStringLiteral("found 0"));
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select count(*) from goods_price")).toInt(), 0);
    StockEntry again;
    again.barcode = QStringLiteral("G2");
    again.price = 4;
    again.price2 = 3.5;
    again.quantity = 1;
    const qint64 g2 = catalog.enterStock(again, QDate(2026, 12, 1));
    // An order line now refers to G2, so the item has a sale on record before it is removed.
    shop.db().exec(QStringLiteral("insert into order_detail(order_id,goods_id,amount)values('X',:g,1)"),
                   {{QStringLiteral("g"), g2}});
    catalog.remove({g2});
    EXPECT_EQ(scan(QStringLiteral("G2")), QStringLiteral("found 0"));
    // Entering stock with restockId set to g2 brings that removed item back, now with prices 4 and
    // 3.5.
    again.restockId = g2;
    catalog.enterStock(again, QDate(2026, 12, 2));
    EXPECT_EQ(scan(QStringLiteral("G2")), QStringLiteral("4.00/3.50"));
}

TEST_F(Periods, OverlappingPeriodsOfOlderFilesGiveTheOneEnteredFirst) {
    const qint64 a = item(QStringLiteral("A"));
    // Entered by hand: 07:00–18:00 at 7 first, then 08:00–18:00 at 3. An index in another order
    // (as a hand-made one may be) must not change which one the till takes.
    shop.db().execScript(QStringLiteral("CREATE INDEX hand_made ON goods_price(goods_id, from_time DESC)"));
    // Rows go in directly, skipping save's overlap check, in this order; both cover 04:00 UTC,
    // which is 12:00 in China.
    const std::pair<double, const char*> rows[] = {{7, "07:00:00"}, {3, "08:00:00"}};
    for (const auto& [price, from] : rows)
        shop.db().exec(
            QStringLiteral("insert into goods_price(goods_id,price,price2,from_time,to_time)"
                           "values(:g,:p,:p,:f,'18:00:00')"),
            {{QStringLiteral("g"), a}, {QStringLiteral("p"), price}, {QStringLiteral("f"), QString::fromLatin1(from)}});
    Clock::setFixed(QDateTime(QDate(2026, 12, 12), QTime(4, 0), QTimeZone::utc()));
    till::GoodsLookup lookup(shop.db());
    // The lookup must return the row entered first, price 7, although the DESC index orders the
    // 08:00 row ahead of the 07:00 one.
    const auto price = lookup.timeWindowPrice(a);
    ASSERT_TRUE(price);
    EXPECT_DOUBLE_EQ(price->price, 7);
}

// Drives the price page inside a full console; every helper waits for the page's search before
// reading or clicking the grid.
class PricePage : public ::testing::Test {
protected:
    void open() {
        g.startAs(1); // open to every console user
        g.clickRibbon(QStringLiteral("时段价格"));
        // The page is reached through the console's form after the ribbon click; the ASSERT stops
        // the test before a null page is used.
        page = g.console.form->pricesheet_;
        ASSERT_TRUE(page);
        shown();
    }
    // Waits for the page's search to be shown.
    void shown() { ASSERT_TRUE(test::waitUntil([&] { return page->pendingWork() == 0; })); }
    // The grid's lines as "barcode price from-to", once the search is shown.
    QString lines() {
        // Waiting first keeps a search still running from giving a stale or empty grid.
        shown();
        const GridModel& m = page->DBGridEh1->model();
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out.append(m.displayText(r, 0) + u' ' + m.displayText(r, 3) + u' ' + m.displayText(r, 5) + u'-' +
                       m.displayText(r, 6));
        return out.join(u'|');
    }
    // Right-clicks the grid and chooses `item` from its menu.
    bool fromMenu(const QString& item) {
        shown();
        bool chosen = false;
        QTableView* view = page->DBGridEh1->view();
        // The menu is handled in a single-shot slot on contextMenuReady, and the click is deferred
        // with a zero timer so it runs once the menu is up. An entry that is missing or disabled
        // closes the menu unchosen.
        QObject::connect(
            page->DBGridEh1, &DataGrid::contextMenuReady, page,
            [&](QMenu* menu) {
                QTimer::singleShot(0, menu, [&, menu] {
                    for (QAction* a : menu->actions())
                        if (a->text() == item && a->isEnabled()) {
                            chosen = true;
                            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                            return;
                        }
                    menu->close();
                });
            },
            Qt::SingleShotConnection);
        const QPoint at = view->visualRect(view->model()->index(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        // Lets the deferred click or close, and the action it sets off, run before chosen is
        // returned.
        QCoreApplication::processEvents();
        return chosen;
    }
    void typeTime(QTimeEdit* edit, const char* text) {
        // Into the hour section, as a click there puts it, then the digits.
        edit->setFocus();
        // With the hour section selected, the digits fill hours, minutes and seconds in turn; the
        // colons are stripped, so 08:00:00 is typed as 080000.
        edit->setSelectedSection(QDateTimeEdit::HourSection);
        test::typeText(edit, QString::fromLatin1(text).remove(u':'));
    }

    test::GoodsConsole g;
    // Set by open(); null until then.
    pricesheet* page = nullptr;
};

TEST_F(PricePage, AddsAPeriodThroughTheWindowWithItsChecks) {
    const qint64 a = g.good(QStringLiteral("P'1"), 5);
    const qint64 twin1 = g.good(QStringLiteral("TW"), 5);
    // A second TW row inserted directly, so the code TW now matches two goods.
    g.console.shop.db().exec(QStringLiteral("insert into goods(barcode,name,g_type,hide)values('TW','旧双胞胎',1,-1)"));
    open();
    EXPECT_EQ(lines(), QString());
    // The window is modal, so its script is queued on the seam before the add button is clicked
    // and runs when the window opens.
    g.console.seam.modals.push_back(test::driving<TFrmAddPrice>([&](TFrmAddPrice& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("新增价格"));
        EXPECT_EQ(w.fromEdit->time(), QTime(0, 0));
        // Saving with no item chosen.
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("未找到此商品,请重新输入!"));
        EXPECT_EQ(QApplication::focusWidget(), w.barcodeEdit);
        test::typeText(w.barcodeEdit, QStringLiteral("nope"));
        QTest::keyClick(w.barcodeEdit, Qt::Key_Return);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("未找到此商品,请重新输入!"));
        // After a miss the typed code is left selected, so the next typing replaces it.
        EXPECT_EQ(w.barcodeEdit->selectedText(), QStringLiteral("nope"));
        // Two items share a code: the pick list chooses.
        test::retype(w.barcodeEdit, QStringLiteral("TW"));
        QTest::keyClick(w.barcodeEdit, Qt::Key_Return);
        EXPECT_TRUE(w.pickList->isVisible());
        EXPECT_EQ(w.pickList->rowCount(), 2);
        EXPECT_EQ(QApplication::focusWidget(), w.pickList);
        // Return on the pick list takes its current row, the TW item entered through the helper,
        // closes the list and moves focus to the price.
        QTest::keyClick(w.pickList, Qt::Key_Return);
        EXPECT_EQ(w.goodsId(), twin1);
        EXPECT_FALSE(w.pickList->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), w.priceEdit);
        // One item: chosen at once.
        test::retype(w.barcodeEdit, QStringLiteral("P'1"));
        QTest::keyClick(w.barcodeEdit, Qt::Key_Return);
        EXPECT_EQ(w.goodsId(), a);
        EXPECT_EQ(w.nameEdit->text(), QStringLiteral("品P'1"));
        // Prices are required numbers.
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("单价格式不正确,请重新输入!"));
        EXPECT_EQ(g.console.seam.messages.last().kind, ui::MessageKind::Warning);
        test::retype(w.priceEdit, QStringLiteral("6.5"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("会员价格式不正确,请重新输入!"));
        test::retype(w.price2Edit, QStringLiteral("6"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        // Both times start at midnight, so an untouched pair fails the start-before-end check.
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("开始时间不能大于等于截至时间!"));
        typeTime(w.fromEdit, "08:00:00");
        typeTime(w.toEdit, "12:00:00");
        EXPECT_EQ(w.toEdit->time(), QTime(12, 0));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
    }));
    QTest::mouseClick(page->addBtn, Qt::LeftButton);
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("保存成功!"));
    // The price column shows the currency format, and the times show the padded stored text.
    EXPECT_EQ(lines(), QStringLiteral("P'1 ￥6.50 08:00:00-12:00:00"));

    // A second period touching the first is refused and the window stays.
    g.console.seam.modals.push_back(test::driving<TFrmAddPrice>([&](TFrmAddPrice& w) {
        test::typeText(w.barcodeEdit, QStringLiteral("P'1"));
        QTest::keyClick(w.barcodeEdit, Qt::Key_Return);
        test::typeText(w.priceEdit, QStringLiteral("5"));
        test::typeText(w.price2Edit, QStringLiteral("5"));
        // A 12:00 start equals the first period's end, which the store refuses as an overlap.
        typeTime(w.fromEdit, "12:00:00");
        typeTime(w.toEdit, "14:00:00");
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("时间段重复!请检查!"));
        EXPECT_TRUE(w.isVisible());
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    }));
    QTest::mouseClick(page->addBtn, Qt::LeftButton);
    // Only the first period remains after the refused save and the cancel.
    EXPECT_EQ(g.console.shop.db().scalar(QStringLiteral("select count(*) from goods_price")).toInt(), 1);
}

TEST_F(PricePage, ChangesAnOlderUnpaddedPeriodSavingItPaddedAndDeletesIt) {
    const qint64 a = g.good(QStringLiteral("C1"), 5);
    // Inserted directly as unpadded text, bypassing save.
    g.console.shop.db().exec(QStringLiteral("insert into goods_price(goods_id,price,price2,from_time,to_time)"
                                            "values(:g,3,2,'8:00:00','9:30:00')"),
                             {{QStringLiteral("g"), a}});
    open();
    EXPECT_EQ(lines(), QStringLiteral("C1 ￥3.00 8:00:00-9:30:00")); // the stored text, raw
    g.console.seam.modals.push_back(test::driving<TFrmAddPrice>([&](TFrmAddPrice& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("修改价格"));
        // The edit window reads the unpadded text leniently into times.
        EXPECT_EQ(w.fromEdit->time(), QTime(8, 0));
        EXPECT_EQ(w.toEdit->time(), QTime(9, 30));
        EXPECT_EQ(QApplication::focusWidget(), w.priceEdit);
        test::retype(w.priceEdit, QStringLiteral("4"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
    }));
    // Double-clicking the C1 line opens the window in edit mode for that row, with focus on the
    // price.
    test::doubleClickLine(*page->DBGridEh1, QStringLiteral("C1"));
    // Saving rewrote both times padded as well as the price.
    EXPECT_EQ(lines(), QStringLiteral("C1 ￥4.00 08:00:00-09:30:00"));

    // The first confirmation is answered no and nothing is deleted; with the prepared answers used
    // up, the second confirmation goes through.
    g.console.seam.answers = {false};
    ASSERT_TRUE(fromMenu(QStringLiteral("删除价格")));
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("确定要删除该记录吗?"));
    EXPECT_FALSE(lines().isEmpty());
    ASSERT_TRUE(fromMenu(QStringLiteral("删除价格")));
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("删除成功!"));
    EXPECT_EQ(lines(), QString());
    // With the grid empty, the edit entry cannot be chosen.
    EXPECT_FALSE(fromMenu(QStringLiteral("修改价格")));
}

TEST_F(PricePage, ExportsPricesAsNumbersAndTimesAsTextThenOffersToOpenIt) {
    const qint64 a = g.good(QStringLiteral("X'1"), 5);
    PricePeriods periods(g.console.shop.db());
    PricePeriod p{0, a, 6.5, 6, QTime(8, 0), QTime(12, 0)};
    ASSERT_EQ(periods.save(p), PricePeriods::Refusal::None);
    open();
    QStringList opened;
    // Replaces the page's file opener so the test records the path instead of opening anything.
    page->openFile = [&](const QString& path) { opened.append(path); };
    const QString path = g.console.shop.path(QStringLiteral("时段价格"));
    // The chosen save name comes without an extension, and the export adds .xlsx.
    g.console.seam.files = {path};
    QTest::mouseClick(page->exportBtn, Qt::LeftButton);
    // The page then asks whether to open the file, and the recorded call to openFile shows that it
    // did.
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("数据已成功导出，是否打开Excel文件？"));
    EXPECT_EQ(opened, QStringList{path + QStringLiteral(".xlsx")});
    test::XlsxSheet sheet(path + QStringLiteral(".xlsx"));
    ASSERT_TRUE(sheet.ok());
    EXPECT_EQ(sheet.cell(QStringLiteral("A1")).value.toString(), QStringLiteral("条码"));
    EXPECT_EQ(sheet.cell(QStringLiteral("F1")).value.toString(), QStringLiteral("开始时间"));
    EXPECT_EQ(sheet.cell(QStringLiteral("A2")).value.toString(), QStringLiteral("X'1"));
    // Prices go out as numbers and times as text.
    EXPECT_EQ(sheet.cell(QStringLiteral("D2")).value.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(sheet.cell(QStringLiteral("D2")).value.toDouble(), 6.5);
    EXPECT_EQ(sheet.cell(QStringLiteral("F2")).value.toString(), QStringLiteral("08:00:00"));
    // No partial file is left beside the finished one.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".xlsx.part")));

    // A folder that cannot be written: said so, nothing offered.
    g.console.seam.clear();
    // A path under /proc cannot be created, so this export must fail.
    g.console.seam.files = {QStringLiteral("/proc/no-such-folder/prices.xlsx")};
    QTest::mouseClick(page->exportBtn, Qt::LeftButton);
    ASSERT_EQ(g.console.seam.messages.size(), 1);
    EXPECT_TRUE(g.console.seam.lastText().startsWith(QStringLiteral("导出失败")));
    // opened still holds only the first export's path.
    EXPECT_EQ(opened.size(), 1);
}

} // namespace
