// Holding (F11) and recalling (F12) sales on the real till window, keyed in as a cashier does.
#include "../keyedsale.h"
#include "platform/shopfolder.h"
#include "support/saledata.h"
#include "till/held/guadanform.h"
#include "till/held/heldstore.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTableWidget>

using namespace shop;
using namespace shop::till;

namespace {

// HeldWindow seeds three goods (6903 with a special price), the member card VIP01 with a balance,
// and a sales person whose number is set to S7. It then starts the till, so each test begins on an
// empty sale screen with these rows in place.
class HeldWindow : public test::KeyedSale {
protected:
    void SetUp() override {
        test::addGoods(db(), {.barcode = QStringLiteral("6901"), .name = QStringLiteral("毛巾"), .price = 12.5});
        test::addGoods(db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("牙刷"), .price = 4});
        // 6903 is listed at 30 and given a special price of 25; the held list later shows ￥30.00
        // as that sale's amount.
        const qint64 special =
            test::addGoods(db(), {.barcode = QStringLiteral("6903"), .name = QStringLiteral("洗发水"), .price = 30});
        test::addSpecialPrice(db(), special, 25);
        // The balance of 50 is seeded so the recall test can check that the balance stays empty
        // after a held sale comes back.
        test::addMember(db(), {.card = QStringLiteral("VIP01"),
                               .name = QStringLiteral("张三"),
                               .discount = 90,
                               .addup = 120,
                               .balance = 50});
        // The id is kept so the cases can compare the form's sales_id and the stored order's
        // sales_id with it.
        salesId = test::addSalesPerson(db(), QStringLiteral("小王"));
        // sales_No is set to S7 because keySalesPerson types that code, not the id.
        db().exec(QStringLiteral("update sales set sales_No='S7' where sales_id=:id"),
                  {{QStringLiteral("id"), salesId}});
        // The till is started only after all rows exist.
        start();
    }

    // F11 answered with `yes`.
    void hold(bool yes = true) {
        // The answer is queued before the key is pressed, so the confirmation raised by F11 takes
        // it from the seam instead of waiting on a real dialog.
        till.seam.answers.push_back(yes);
        press(Qt::Key_F11);
    }
    // A new HeldStore over AppPath() is built at each call, so each check goes through a fresh
    // store.
    held::HeldStore store() { return held::HeldStore(AppPath()); }
    // Gives the texts of column c of the recall list, top row first. Every row must have an item
    // in that column.
    static QStringList column(const TguadanForm& w, int c) {
        QStringList texts;
        for (int r = 0; r < w.gdListView->rowCount(); ++r)
            texts.append(w.gdListView->item(r, c)->text());
        return texts;
    }

    // Stays 0 until SetUp stores the seeded sales person's id.
    qint64 salesId = 0;
};

} // namespace

// Three sales of one item each are held a minute apart. They are then recalled through the real
// window.
TEST_F(HeldWindow, ThreeHoldsShowNewestFirstAndTheMiddleOneComesBackAlone) {
    const char* codes[] = {"6901", "6902", "6903"};
    QStringList serials, dates;
    for (const char* code : codes) {
        ringUp(QString::fromLatin1(code));
        // The time is read before the hold and prepended, so dates runs newest first like the
        // list. Clock::advance(60) keeps the minute-precision texts distinct.
        dates.prepend(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        hold();
        ASSERT_TRUE(form().basket().isEmpty());
        // OrderSerial read after the hold is the held sale's serial; prepending matches the list's
        // newest-first order.
        serials.prepend(form().OrderSerial);
        EXPECT_EQ(form().liushuiLbl->text(), QStringLiteral("小票流水号：") + form().OrderSerial);
        // After each hold the cursor is back in the barcode field, ready for the next sale.
        EXPECT_EQ(focused(), form().barcodeinputEdit);
        Clock::advance(60);
    }
    // Each of the three holds asked the same confirmation question once.
    EXPECT_EQ(till.seam.texts(), QStringList(3, QStringLiteral("是否进行挂单操作？")));
    // The seam is cleared so the check at the end sees only what the recall steps produced.
    till.seam.clear();

    whenOpened<TguadanForm>(
        [this] { press(Qt::Key_F12); },
        [&](TguadanForm& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("取单"));
            EXPECT_EQ(w.size(), QSize(596, 220));
            EXPECT_EQ(w.pos().y(), form().frameGeometry().y() + 150);
            // The window is centred across the main frame and sits 150 below its top. For example,
            // with frame x 100 and width 1000: 100 + (1000 - 596) / 2 = 302.
            EXPECT_EQ(w.pos().x(), form().frameGeometry().x() + (form().frameGeometry().width() - w.width()) / 2);
            QStringList headers;
            for (int c = 0; c < 6; ++c)
                headers.append(w.gdListView->horizontalHeaderItem(c)->text());
            EXPECT_EQ(headers,
                      (QStringList{QStringLiteral("流水号"), QStringLiteral("日期"), QStringLiteral("金额"),
                                   QStringLiteral("收银员"), QStringLiteral("销售"), QStringLiteral("会员卡")}));
            EXPECT_EQ(column(w, 0), serials);
            EXPECT_EQ(column(w, 2),
                      (QStringList{QStringLiteral("￥30.00"), QStringLiteral("￥4.00"), QStringLiteral("￥12.50")}));
            EXPECT_EQ(column(w, 1), dates);
            // On opening, the top row, the newest hold, is selected.
            EXPECT_EQ(w.selectedSerial(), serials[0]);
            QStringList panels;
            for (QLabel* panel : w.statusBar->findChildren<QLabel*>())
                panels.append(panel->text());
            EXPECT_EQ(panels, (QStringList{QStringLiteral("按ESC退出"), QStringLiteral("按箭头键↑↓选择条目"),
                                           QStringLiteral("按回车键确定选择")}));
            press(Qt::Key_Down);
            press(Qt::Key_Down);
            // From row 0, two Downs reach row 2. The third Down stays there, and Up lands on row
            // 1, the 6902 sale.
            press(Qt::Key_Down); // stops at the last row
            press(Qt::Key_Up);
            EXPECT_EQ(w.selectedSerial(), serials[1]);
            press(Qt::Key_Return);
            EXPECT_EQ(w.result(), QDialog::Accepted);
        });
    ASSERT_EQ(form().basket().size(), 1);
    EXPECT_EQ(cell(0, Sub::Name), QStringLiteral("牙刷"));
    EXPECT_TRUE(form().printBtn->isEnabled());
    EXPECT_EQ(form().realmoneyEdit->text(), QStringLiteral("4.00"));
    // A recalled sale has its basket file removed from the store.
    EXPECT_FALSE(QFile::exists(store().basketPath(serials[1])));

    // The other two stay, in order; Escape closes without recalling.
    whenOpened<TguadanForm>([this] { press(Qt::Key_F12); },
                            [&](TguadanForm& w) {
                                // The two remaining holds keep their newest-first order.
                                EXPECT_EQ(column(w, 0), (QStringList{serials[0], serials[2]}));
                                press(Qt::Key_Escape);
                                EXPECT_EQ(w.result(), QDialog::Rejected);
                            });
    EXPECT_EQ(form().basket().size(), 1);
    // The list file now holds only the two holds that were not recalled.
    EXPECT_EQ(store().entries().entries.size(), 2u);
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

// Each case keys a different kind of sale, holds it and recalls it. It then settles the sale to
// check that card and sales person reach the stored order.
TEST_F(HeldWindow, EachKindOfBasketComesBackLineForLineAndSettlesToTheHeldCard) {
    // A receipt to take a piece back from.
    ringUp(QStringLiteral("6901"));
    ringUp(QStringLiteral("6901"));
    // A settled receipt of two 6901s is needed so the return case has a source order to point at.
    ASSERT_TRUE(settleWithCash(QStringLiteral("50")));
    const QString receipt = lastOrderId();
    Clock::advance(5);

    // card is the expected held card; salesPerson is the expected sales_id, where -1 means none
    // was keyed.
    const struct {
        const char* what;
        std::function<void()> keys;
        QString card;
        int salesPerson;
    } cases[] = {
        {"plain",
         [this] {
             ringUp(QStringLiteral("6901"));
             ringUp(QStringLiteral("6902"));
         },
         {},
         -1},
        {"special price", [this] { ringUp(QStringLiteral("6903")); }, {}, -1},
        {"a return line",
         [&] {
             ringUp(QStringLiteral("6902"));
             // A keyed 6902 line is copied and rewritten into a return of one 6901 at 12.50
             // against the receipt. It is then appended beside the original line.
             BasketLine back = form().basket().line(0);
             back.caption = QStringLiteral("6901");
             back.set(Sub::GoodsId, QString::number(db().scalar(QStringLiteral("select goods_id from goods where "
                                                                               "barcode='6901'"))
                                                        .toLongLong()));
             back.set(Sub::Quantity, QStringLiteral("-1"));
             back.set(Sub::Amount, QStringLiteral("-12.50"));
             back.set(Sub::UnitPrice, QStringLiteral("12.50"));
             back.mark = LineMark::Return;
             back.srcOrderId = receipt;
             form().basket().append(back);
             // GoodsCount() is called after the direct append; the case's total is read only after
             // this call.
             form().GoodsCount();
         },
         {},
         -1},
        {"a member",
         [this] {
             // The card is typed in lower case, while the list and the form are expected to show
             // VIP01.
             keyCard(QStringLiteral("vip01"));
             ringUp(QStringLiteral("6901"));
         },
         QStringLiteral("VIP01"), -1},
        {"a member and a sales person",
         [this] {
             keyCard(QStringLiteral("VIP01"));
             ringUp(QStringLiteral("6903"));
             keySalesPerson(QStringLiteral("S7"));
         },
         QStringLiteral("VIP01"), int(salesId)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.keys();
        // Lines, total, points and discount are captured before the hold so the recall can be
        // compared field by field.
        const std::vector<BasketLine> lines = form().basket().lines();
        const QString total = form().realmoneyEdit->text();
        const QString points = form().addupEdit->text();
        const QString discount = form().disRateEdit->text();
        hold();
        ASSERT_TRUE(form().basket().isEmpty());
        // Holding clears the member state and the sales person as well as the basket.
        EXPECT_FALSE(form().ismember);
        EXPECT_EQ(form().sales_id, -1);

        whenOpened<TguadanForm>([this] { press(Qt::Key_F12); },
                                [&](TguadanForm& w) {
                                    ASSERT_EQ(w.gdListView->rowCount(), 1);
                                    EXPECT_EQ(w.gdListView->item(0, 4)->text(),
                                              c.salesPerson > 0 ? QString::number(c.salesPerson) : QString());
                                    EXPECT_EQ(w.gdListView->item(0, 5)->text(), c.card);
                                    press(Qt::Key_Return);
                                });
        // The recalled basket must equal the held one line for line, return marks and source order
        // included.
        EXPECT_EQ(form().basket().lines(), lines);
        EXPECT_EQ(form().realmoneyEdit->text(), total);
        EXPECT_EQ(form().cardNoEdit->text(), c.card);
        EXPECT_EQ(form().ismember, !c.card.isEmpty());
        EXPECT_EQ(form().addupEdit->text(), points);
        EXPECT_EQ(form().disRateEdit->text(), discount);
        EXPECT_EQ(form().sales_id, c.salesPerson);
        // Balance, card payment and birthday are not held.
        EXPECT_TRUE(form().yuEEdit->text().isEmpty());
        EXPECT_FALSE(form().kafuEdit->isEnabled());
        EXPECT_EQ(form().kayuE, 0);

        // There is only one member, so buy_times must rise by exactly one when the sale carried
        // the card, and stay unchanged otherwise.
        const double boughtBefore = db().scalar(QStringLiteral("select buy_times from member")).toDouble();
        ASSERT_TRUE(settleWithCash(QStringLiteral("100")));
        db::Query order(db());
        order.setSql(QStringLiteral("select card_id,sales_id,total_money from orderlist order by rowid desc limit 1"));
        order.open();
        EXPECT_EQ(order.value(0).toString(), c.card);
        EXPECT_EQ(order.value(1).toInt(), c.salesPerson);
        // The stored total is formatted with two decimals to compare with the field text; for
        // example, 4 becomes "4.00".
        EXPECT_EQ(QString::number(order.value(2).toDouble(), 'f', 2), total);
        EXPECT_EQ(db().scalar(QStringLiteral("select buy_times from member")).toDouble(),
                  boughtBefore + (c.card.isEmpty() ? 0 : 1));
        // The clock is advanced between cases so their serials and times differ.
        Clock::advance(5);
    }
    // No message across all cases may contain the failure word; on failure, every message text is
    // printed.
    EXPECT_TRUE(till.seam.texts().filter(QStringLiteral("失败")).isEmpty())
        << till.seam.texts().join(u'\n').toStdString();
}

// Two holds made within one second get distinct 11-character numbers. Both survive a restart of
// the till.
TEST_F(HeldWindow, HeldSalesOutliveTheTill) {
    ringUp(QStringLiteral("6901"));
    keyCard(QStringLiteral("VIP01"));
    hold();
    ringUp(QStringLiteral("6902"));
    hold(); // the same second: the next one
    const std::vector<held::HeldEntry> entries = store().entries().entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].no.size(), 11);
    EXPECT_EQ(entries[1].no.size(), 11);
    EXPECT_NE(entries[0].no, entries[1].no);

    // The form is dropped and started again, so only what the store wrote to disk remains.
    till.form.reset();
    start();
    whenOpened<TguadanForm>([this] { press(Qt::Key_F12); },
                            [&](TguadanForm& w) {
                                ASSERT_EQ(w.gdListView->rowCount(), 2);
                                // Down moves to the older hold, the 6901 sale with the card.
                                press(Qt::Key_Down);
                                press(Qt::Key_Return);
                            });
    ASSERT_EQ(form().basket().size(), 1);
    EXPECT_EQ(cell(0, Sub::Name), QStringLiteral("毛巾"));
    EXPECT_EQ(form().cardNoEdit->text(), QStringLiteral("VIP01"));
    // The held card brings back the member state as well as the card text.
    EXPECT_TRUE(form().ismember);
}

// The older hold's basket file is deleted while its list entry stays. A sale is then keyed on the
// screen to see that a failed recall leaves it alone.
TEST_F(HeldWindow, ABrokenBasketFileIsNamedTheScreenStaysAndDeleteStillRemovesIt) {
    ringUp(QStringLiteral("6901"));
    hold();
    const QString broken = form().OrderSerial;
    Clock::advance(60);
    ringUp(QStringLiteral("6902"));
    hold();
    const QString good = form().OrderSerial;
    // Only the basket file goes; the list entry for the broken serial still exists.
    QFile::remove(store().basketPath(broken));
    ringUp(QStringLiteral("6903")); // a sale on the screen meanwhile
    till.seam.clear();

    whenOpened<TguadanForm>([this] { press(Qt::Key_F12); },
                            [&](TguadanForm& w) {
                                press(Qt::Key_Down);
                                // Down selects the older hold, whose file was removed.
                                ASSERT_EQ(w.selectedSerial(), broken);
                                press(Qt::Key_Return);
                                // The window stays with the entry; the sale screen is untouched.
                                EXPECT_EQ(w.result(), 0);
                                EXPECT_TRUE(w.isVisible());
                                ASSERT_EQ(till.seam.messages.size(), 1);
                                // The single message names the serial that could not be read.
                                EXPECT_TRUE(till.seam.lastText().contains(broken));
                                EXPECT_EQ(w.gdListView->rowCount(), 2);
                                EXPECT_EQ(form().basket().size(), 1);
                                // The 6903 sale keyed before opening is still the only line.
                                EXPECT_EQ(cell(0, Sub::Name), QStringLiteral("洗发水"));
                                // "删除" from the list's menu (the menu key on the row) takes it away.
                                const QPoint at = w.gdListView->visualItemRect(w.gdListView->item(1, 0)).center();
                                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at,
                                                          w.gdListView->viewport()->mapToGlobal(at));
                                QApplication::sendEvent(w.gdListView->viewport(), &menuKey);
                                // The menu must be shown before its delete action can be clicked
                                // at its geometry.
                                ASSERT_TRUE(QTest::qWaitForWindowExposed(w.listMenu));
                                QTest::mouseClick(w.listMenu, Qt::LeftButton, {},
                                                  w.listMenu->actionGeometry(w.deleteAction).center());
                                EXPECT_EQ(w.gdListView->rowCount(), 1);
                                // After the deletion, only the good hold is left, and it is
                                // selected.
                                EXPECT_EQ(w.selectedSerial(), good);
                                w.reject();
                            });
    ASSERT_EQ(store().entries().entries.size(), 1u);
    // Deleting through the menu also removed the broken entry from the stored list.
    EXPECT_EQ(store().entries().entries[0].no, good);
}

// The list file is cut off partway through its last item. Opening the recall window must warn once
// and still offer the entry that can be read.
TEST_F(HeldWindow, ADamagedListIsSaidOnceAndTheReadableSalesRecall) {
    ringUp(QStringLiteral("6901"));
    hold();
    const QString first = form().OrderSerial;
    Clock::advance(60);
    ringUp(QStringLiteral("6902"));
    hold();
    QFile list(store().listPath());
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QByteArray bytes = list.readAll();
    list.close();
    // The bytes are cut 12 past the start of the last "<item", which leaves that entry unfinished.
    bytes.truncate(bytes.lastIndexOf("<item") + 12);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write(bytes);
    list.close();
    till.seam.clear();

    whenOpened<TguadanForm>([this] { press(Qt::Key_F12); },
                            [&](TguadanForm& w) {
                                // The warning comes while the window opens, before any key is
                                // pressed.
                                ASSERT_EQ(till.seam.messages.size(), 1);
                                EXPECT_EQ(till.seam.messages[0].kind, ui::MessageKind::Warning);
                                // The message names the list file.
                                EXPECT_TRUE(till.seam.lastText().contains(QStringLiteral("hlist.xml")));
                                ASSERT_EQ(w.gdListView->rowCount(), 1);
                                press(Qt::Key_Return);
                            });
    EXPECT_EQ(cell(0, Sub::Name), QStringLiteral("毛巾"));
    // Recalling the readable sale adds no second message.
    EXPECT_EQ(till.seam.messages.size(), 1);
    // The recalled hold's basket file is removed as in a normal recall.
    EXPECT_FALSE(QFile::exists(store().basketPath(first)));
}
