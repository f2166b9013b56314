// The sale entry windows on the real main window, offscreen: opened by their keys, driven
// through the seam as a cashier would work them.
#include "../basketlines.h"
#include "../shopgoods.h"
#include "support/tillfixture.h"
#include "till/dialogs/countform.h"
#include "till/dialogs/discountform.h"
#include "till/dialogs/goodsnumform.h"
#include "till/dialogs/goodsqueryform.h"
#include "till/dialogs/salesform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

using namespace shop;
using namespace shop::till;
using test::basketLine;
using test::LineTexts;

namespace {

// Each test gets a fresh TillFixture. form points into it and stays null until start runs.
class EntryWindows : public ::testing::Test {
protected:
    // Starts the till on the demo shop after `setUp` has changed its database.
    void start(const std::function<void(db::Connection&)>& setUp = {}) {
        // setUp edits the database before the till starts, so settings such as mindis or manjian
        // are in force when the main form reads them.
        if (setUp)
            setUp(till.dm->connection());
        till.startLoggedIn();
        form = till.form.get();
        // Clearing the seam drops any messages or windows recorded during start-up, so each test
        // sees only its own.
        till.seam.clear();
    }
    // Puts lines into the basket as the barcode field would and recounts.
    void fill(const std::vector<LineTexts>& lines) {
        // Lines go straight into the basket with no barcode lookup. Enabling printing, calling
        // GoodsCount and selecting row 0 leave the totals recounted and row 0 as the line the
        // quantity window works on.
        for (const LineTexts& texts : lines)
            form->basket().append(basketLine(texts));
        form->printBtn->setEnabled(true);
        form->GoodsCount();
        form->selectRow(0);
    }
    // Runs `open`, answering the window it opens with `drive`.
    template <typename Window> void open(const std::function<void()>& openIt, std::function<void(Window&)> drive) {
        // The queued handler is taken when the code under test shows a modal window. It checks the
        // window's type, lets drive act on it, and returns the result the window ended with, which
        // is 0 when it was left open.
        till.seam.modals.push_back([drive](QDialog& dialog) {
            auto* window = dynamic_cast<Window*>(&dialog);
            EXPECT_NE(window, nullptr) << dialog.windowTitle().toStdString();
            if (window)
                drive(*window);
            return dialog.result();
        });
        openIt();
        // A handler still queued means no modal window appeared. Clearing it keeps this drive from
        // answering a later window.
        EXPECT_TRUE(till.seam.modals.empty()) << "the window did not open";
        till.seam.modals.clear();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Keys are typed into the barcode field, so the shortcuts are tested as they arrive there.
        QTest::keyClick(form->barcodeinputEdit, Qt::Key(key), modifiers);
    }
    QString sub(int row, Sub s) { return form->basket().line(row).sub(s); }
    // Checks on Return moving focus, or on focus after leaving a field, need real focus, and only
    // an active window has it.
    static void showActive(QWidget& window) {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Gives the top-left that centres window over the frame of over. For example, a frame 1000
    // wide at x 0 and a window 980 wide give x = 10.
    static QPoint centredOn(const QWidget& over, const QWidget& window) {
        const QRect area = over.frameGeometry();
        return {area.x() + (area.width() - window.width()) / 2, area.y() + (area.height() - window.height()) / 2};
    }

    // Reads a single value from the till's own connection, so it sees what the windows wrote.
    QVariant value(const QString& sql) { return till.dm->connection().scalar(sql); }

    test::TillFixture till;
    TmainForm* form = nullptr;
};

// ---- goods query ----

TEST_F(EntryWindows, GoodsQueryFindsByPartOfTheBarcodeAndRingsTheItemUp) {
    // Fuzzy 777 matches barcode 6977701 only. 3400 holds 777 only in its name and loses to the
    // barcode match, and 5777 is hidden, hence one result.
    start([](db::Connection& c) {
        test::addGoods(c, {.barcode = QStringLiteral("6977701"), .name = QStringLiteral("苹果")});
        test::addGoods(c, {.barcode = QStringLiteral("3400"), .name = QStringLiteral("777号电池")});
        test::addGoods(c, {.barcode = QStringLiteral("5777"), .name = QStringLiteral("旧货"), .hide = -1});
    });
    // The cashier had already rung something up and moved on to the payment.
    till.ringUp(QStringLiteral("3400"));
    // Stage 2 is the payment stage. Picking goods from the query must bring the sale back to stage
    // 1.
    form->SaleStage = 2;
    open<TgoodsqueryForm>([this] { key(Qt::Key_F3); },
                          [this](TgoodsqueryForm& q) {
                              EXPECT_EQ(q.windowTitle(), QStringLiteral("商品查询"));
                              EXPECT_EQ(q.size(), QSize(980, 513));
                              EXPECT_EQ(q.pos(), centredOn(*form, q));
                              EXPECT_TRUE(q.mohuChk->isChecked());
                              // With the field empty, Return runs no search, so the tip label
                              // stays blank.
                              QTest::keyClick(q.queryEdit, Qt::Key_Return); // nothing typed: nothing happens
                              EXPECT_EQ(q.tipLbl->text(), QString());
                              QTest::keyClicks(q.queryEdit, QStringLiteral("777"));
                              QTest::keyClick(q.queryEdit, Qt::Key_Return);
                              EXPECT_EQ(q.tipLbl->text(), QStringLiteral("1项结果符合查询要求"));
                              EXPECT_EQ(q.model().rowCount(), 1);
                              // Return on the grid accepts, and the chosen row's barcode is placed
                              // in the barcode field.
                              QTest::keyClick(q.goodsqeyGrid, Qt::Key_Return);
                              EXPECT_EQ(q.result(), QDialog::Accepted);
                          });
    EXPECT_EQ(form->barcodeinputEdit->text(), QStringLiteral("6977701"));
    // Enter is pressed in the barcode field, which rings the item up.
    QCoreApplication::processEvents();
    // Without processing events, the Enter that follows in the barcode field would not yet have
    // added the second line.
    ASSERT_EQ(form->basket().size(), 2);
    EXPECT_EQ(form->basket().line(1).caption, QStringLiteral("6977701"));
    EXPECT_EQ(form->basket().line(1).sub(Sub::Name), QStringLiteral("苹果"));
    EXPECT_EQ(form->barcodeinputEdit->text(), QString());
    EXPECT_EQ(form->SaleStage, 1);
    // No message may appear on the way, since the item was found and rung up.
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

// findChild looks up the tool bar action by its object name. The query window opens from the tool
// bar just as it does from F3.
TEST_F(EntryWindows, GoodsQueryExactWithoutCaseQuotesLiterallyAndTheColumnTheCashierChose) {
    start([](db::Connection& c) {
        test::addGoods(
            c, {.barcode = QStringLiteral("ABC"), .goodsNo = QStringLiteral("N1"), .name = QStringLiteral("饼干")});
        test::addGoods(c, {.barcode = QStringLiteral("7001"), .name = QStringLiteral("100%果汁")});
    });
    form->show();
    QAction* tool = form->toolBar->findChild<QAction*>(QStringLiteral("查询"));
    ASSERT_NE(tool, nullptr);
    open<TgoodsqueryForm>([tool] { tool->trigger(); },
                          [this](TgoodsqueryForm& q) {
                              showActive(q);
                              // Quotes and percent signs are looked for as typed, without an error.
                              QTest::keyClicks(q.queryEdit, QStringLiteral("O'B%"));
                              // O'B% finds nothing and shows no message, so the quote and the
                              // percent sign reach the search as text.
                              q.queryBtn->click();
                              EXPECT_EQ(q.tipLbl->text(), QStringLiteral("0项结果符合查询要求"));
                              EXPECT_TRUE(till.seam.messages.isEmpty());
                              q.queryEdit->setText(QStringLiteral("%"));
                              q.queryBtn->click();
                              ASSERT_EQ(q.model().rowCount(), 1);
                              EXPECT_EQ(q.model().cellText(q.model().index(0, GoodsQueryModel::Barcode)),
                                        QStringLiteral("7001"));

                              // With fuzzy off, abc finds ABC regardless of case, and focus moves
                              // to the grid for the pick.
                              q.mohuChk->setChecked(false);
                              q.queryEdit->setText(QStringLiteral("abc"));
                              q.queryBtn->click();
                              EXPECT_EQ(q.tipLbl->text(), QStringLiteral("1项结果符合查询要求"));
                              EXPECT_EQ(QApplication::focusWidget(), q.goodsqeyGrid);
                              // The cashier moves to the name column and double clicks it.
                              const QModelIndex name = q.model().index(0, GoodsQueryModel::Name);
                              const QPoint at = q.goodsqeyGrid->visualRect(name).center();
                              // The single click makes the name cell current before the double
                              // click, so the text taken comes from the name column, not the
                              // barcode.
                              QTest::mouseClick(q.goodsqeyGrid->viewport(), Qt::LeftButton, {}, at);
                              QTest::mouseDClick(q.goodsqeyGrid->viewport(), Qt::LeftButton, {},
                                                 q.goodsqeyGrid->visualRect(name).center());
                          });
    // The text of the chosen column, here the name, is what lands in the barcode field.
    EXPECT_EQ(form->barcodeinputEdit->text(), QStringLiteral("饼干"));
}

// Escape from the grid rejects the window. Unlike the quantity window, the barcode field keeps its
// text.
TEST_F(EntryWindows, GoodsQueryEscapeTakesNothing) {
    start();
    form->barcodeinputEdit->setText(QStringLiteral("69"));
    open<TgoodsqueryForm>([this] { key(Qt::Key_F3); },
                          [](TgoodsqueryForm& q) {
                              q.queryEdit->setText(QStringLiteral("水"));
                              QTest::keyClick(q.queryEdit, Qt::Key_Return);
                              EXPECT_GT(q.model().rowCount(), 0);
                              QTest::keyClick(q.goodsqeyGrid, Qt::Key_Escape);
                              EXPECT_EQ(q.result(), QDialog::Rejected);
                          });
    EXPECT_EQ(form->barcodeinputEdit->text(), QStringLiteral("69"));
}

// ---- quantity ----

TEST_F(EntryWindows, QuantityScalesTheLineAndRecounts) {
    // Row 0, 1 × 9.00, becomes 2.5 → 22.50 and cost 12.50. With row 1's 2 × 5.00, the totals
    // become 4.5 pieces and 32.50.
    start();
    fill({{"9.00", "", "100", "1", "9.00"}, {"5.00", "", "100", "2", "10.00"}});
    form->barcodeinputEdit->setText(QStringLiteral("12"));
    open<TgoodsNumForm>([this] { key(Qt::Key_F7); },
                        [this](TgoodsNumForm& n) {
                            EXPECT_EQ(n.windowTitle(), QStringLiteral("商品数量"));
                            EXPECT_EQ(n.pos(), centredOn(*form, n));
                            // The label shows the selected line's name, price and current
                            // quantity, each on its own line.
                            EXPECT_EQ(n.goodsinfoLbl->text(), QStringLiteral("商品：测试商品\n单价：9.00\n数量：1"));
                            // Only digits and the point get in.
                            QTest::keyClicks(n.goodNumEdit, QStringLiteral("2a.5 "));
                            // The letter and the space are refused as they are typed, which leaves
                            // 2.5.
                            EXPECT_EQ(n.goodNumEdit->text(), QStringLiteral("2.5"));
                            QTest::keyClick(n.goodNumEdit, Qt::Key_Return);
                            EXPECT_EQ(n.result(), QDialog::Accepted);
                        });
    EXPECT_EQ(sub(0, Sub::Quantity), QStringLiteral("2.5"));
    EXPECT_EQ(sub(0, Sub::Amount), QStringLiteral("22.50"));
    EXPECT_EQ(sub(0, Sub::LineCost), QStringLiteral("12.50"));
    EXPECT_EQ(form->goodscountLbl->text(), QStringLiteral("4.5"));
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("32.50"));
    // The 12 typed before opening is cleared once the quantity is taken.
    EXPECT_EQ(form->barcodeinputEdit->text(), QString());
}

TEST_F(EntryWindows, QuantityZeroRemovesTheLineAndUnreadableTextIsRefused) {
    start();
    fill({{"9.00", "", "100", "1", "9.00"}});
    open<TgoodsNumForm>([this] { form->ChangeQuantity(); },
                        [this](TgoodsNumForm& n) {
                            n.goodNumEdit->setText(QStringLiteral("1..2"));
                            n.okBtn->click();
                            // 1..2 brings the format message and empties the field. The window
                            // stays open with result 0.
                            EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("数量格式不对，请重新填写")});
                            EXPECT_EQ(n.goodNumEdit->text(), QString());
                            EXPECT_EQ(n.result(), 0); // still open
                            n.okBtn->click();         // empty: nothing happens
                            EXPECT_EQ(n.result(), 0);
                            QTest::keyClicks(n.goodNumEdit, QStringLiteral("0"));
                            n.okBtn->click();
                        });
    // 0 removed the only line, so the totals fall to 0 and printing is disabled again.
    EXPECT_TRUE(form->basket().isEmpty());
    EXPECT_EQ(form->goodscountLbl->text(), QStringLiteral("0"));
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("0.00"));
    EXPECT_FALSE(form->printBtn->isEnabled());
}

TEST_F(EntryWindows, QuantityEscapeLeavesTheLineAndEmptiesTheBarcodeField) {
    start();
    fill({{"9.00", "", "100", "1", "9.00"}});
    const BasketLine before = form->basket().line(0);
    form->barcodeinputEdit->setText(QStringLiteral("69"));
    // Keypad * opens the quantity window as F7 does.
    open<TgoodsNumForm>([this] { key(Qt::Key_Asterisk, Qt::KeypadModifier); },
                        [](TgoodsNumForm& n) {
                            QTest::keyClicks(n.goodNumEdit, QStringLiteral("5"));
                            QTest::keyClick(n.goodNumEdit, Qt::Key_Escape);
                            EXPECT_EQ(n.result(), QDialog::Rejected);
                        });
    // Escape leaves the line exactly as it was. The barcode field is still emptied.
    EXPECT_EQ(form->basket().line(0), before);
    EXPECT_EQ(form->barcodeinputEdit->text(), QString());
}

TEST_F(EntryWindows, QuantityWindowOpensByDoubleClickAndMenuOnlyWithALine) {
    start();
    fill({{"9.00", "", "100", "1", "9.00"}});
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    const QRect first = form->ListView->visualRect(form->basket().index(0, 1));
    QTest::mouseClick(form->ListView->viewport(), Qt::LeftButton, {}, first.center());
    // The click selects the row, and the double click then opens the quantity window, the first of
    // the two titles.
    QTest::mouseDClick(form->ListView->viewport(), Qt::LeftButton, {}, first.center());
    QAction* menuEntry = nullptr;
    for (QAction* action : form->listMenu->actions())
        if (action->text() == QStringLiteral("修改数量"))
            menuEntry = action;
    ASSERT_NE(menuEntry, nullptr);
    menuEntry->trigger();
    EXPECT_EQ(till.seam.modalTitles, QStringList(2, QStringLiteral("商品数量")));
    // With no row selected, F7 and the menu entry open nothing, and the title count stays at 2.
    form->ListView->clearSelection();
    key(Qt::Key_F7);
    menuEntry->trigger();
    EXPECT_EQ(till.seam.modalTitles.size(), 2);
}

// ---- discount ----

TEST_F(EntryWindows, WholeOrderDiscountOfNinetyUnderALowestRateOfEighty) {
    // Lines of 60.00 and 2 × 20.00 give 100 before the discount. Each line takes the whole-order
    // rate: 60 → 54.00 and 40 → 36.00.
    start([](db::Connection& c) { c.exec(QStringLiteral("update setting set mindis=80")); });
    fill({{"60.00", "", "100", "1", "60.00"}, {"20.00", "", "100", "2", "40.00"}});
    open<TdiscountForm>([this] { key(Qt::Key_F6); },
                        [this](TdiscountForm& d) {
                            EXPECT_EQ(d.windowTitle(), QStringLiteral("折扣[整单]"));
                            const QRect main = form->frameGeometry();
                            // The window is centred across the main window but placed 150 below
                            // its top, not centred vertically.
                            EXPECT_EQ(d.pos(), QPoint(main.x() + (main.width() - d.width()) / 2, main.y() + 150));
                            EXPECT_DOUBLE_EQ(d.terms().zhekou_qian, 100);
                            // Without the points policy the rate field starts empty; compare the
                            // policy test further down.
                            EXPECT_EQ(d.discountEdit->text(), QString()); // nothing put in without the policy
                            QTest::keyClicks(d.discountEdit, QStringLiteral("9x05"));
                            // Of 9x05 only 90 remains: the letter and the final 5 are not taken.
                            // 90 on 100.00 gives 10.00 off and 90.00 payable, which mindis 80
                            // allows.
                            EXPECT_EQ(d.discountEdit->text(), QStringLiteral("90"));
                            EXPECT_EQ(d.disEdit2->text(), QStringLiteral("10.00"));
                            EXPECT_EQ(d.realMoneyEdit->text(), QStringLiteral("90.00"));
                            d.okBtn->click();
                            EXPECT_EQ(d.result(), QDialog::Accepted);
                        });
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(sub(row, Sub::Discount), QStringLiteral("90")) << row;
    EXPECT_EQ(sub(0, Sub::Amount), QStringLiteral("54.00"));
    EXPECT_EQ(sub(1, Sub::Amount), QStringLiteral("36.00"));
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("90.00"));
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

TEST_F(EntryWindows, DiscountBelowTheLowestRateIsRefused) {
    start([](db::Connection& c) { c.exec(QStringLiteral("update setting set mindis=80")); });
    fill({{"100.00", "", "100", "1", "100.00"}});
    open<TdiscountForm>([this] { form->DiscountBtn->click(); },
                        [this](TdiscountForm& d) {
                            const QStringList tooLow = {QStringLiteral("折扣过低，系统不允许，请修改")};
                            // 75 is under mindis 80 and is refused as it is typed. The rate and
                            // amount-off fields are emptied.
                            QTest::keyClicks(d.discountEdit, QStringLiteral("75"));
                            EXPECT_EQ(till.seam.texts(), tooLow);
                            EXPECT_EQ(d.discountEdit->text(), QString());
                            EXPECT_EQ(d.disEdit2->text(), QString());

                            // Reached through an amount: refused when the field is left.
                            showActive(d);
                            struct {
                                QLineEdit* field;
                                const char* typed;
                            } const throughAmounts[] = {{d.realMoneyEdit, "79"}, {d.disEdit2, "21"}};
                            for (const auto& t : throughAmounts) {
                                till.seam.clear();
                                t.field->setFocus();
                                QTest::keyClicks(t.field, QString::fromUtf8(t.typed));
                                QTest::keyClick(t.field, Qt::Key_Return);
                                EXPECT_EQ(till.seam.texts(), tooLow) << t.typed;
                                EXPECT_EQ(d.disEdit2->text(), QString()) << t.typed;
                                EXPECT_EQ(d.realMoneyEdit->text(), QString()) << t.typed;
                                EXPECT_EQ(QApplication::focusWidget(), d.realMoneyEdit) << t.typed;
                            }
                            d.okBtn->click(); // an empty payable closes and changes nothing
                            EXPECT_EQ(d.result(), QDialog::Rejected);
                        });
    // After the rejected window the line keeps rate 100 and its 100.00.
    EXPECT_EQ(sub(0, Sub::Discount), QStringLiteral("100"));
    EXPECT_EQ(sub(0, Sub::Amount), QStringLiteral("100.00"));
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("100.00"));
}

TEST_F(EntryWindows, DiscountPayableTypedWithTwoPointsOrAboveThePriceIsRefusedAndKept) {
    start();
    fill({{"100.00", "", "100", "1", "100.00"}});
    open<TdiscountForm>(
        [this] { key(Qt::Key_F6); },
        [this](TdiscountForm& d) {
            const struct {
                const char* typed;
                const char* message;
            } cases[] = {{"85.0.0", "实收金额格式不对，请重新填写"}, {"150", "实收金额不能高于折前金额，请修改"}};
            for (const auto& c : cases) {
                till.seam.clear();
                d.realMoneyEdit->setText(QString::fromUtf8(c.typed));
                d.okBtn->click();
                EXPECT_EQ(till.seam.texts(), QStringList{QString::fromUtf8(c.message)});
                EXPECT_EQ(d.realMoneyEdit->text(), QString::fromUtf8(c.typed));
                EXPECT_EQ(d.result(), 0);
            }
            QTest::keyClick(d.realMoneyEdit, Qt::Key_Escape);
        });
    EXPECT_EQ(sub(0, Sub::Amount), QStringLiteral("100.00"));
    EXPECT_EQ(sub(0, Sub::Discount), QStringLiteral("100"));
}

// The second line's sixth text, -1, marks goods that take no discount, so only 100.00 of the
// 110.00 can be discounted. A payable of 95 leaves 85 for the discountable part, a rate of 85,
// which is above mindis 80. Return moves focus from rate to amount off, then payable, then OK, and
// the payable is shown as 95.00 once left.
TEST_F(EntryWindows, PayableTypedAndLeftGivesTheRate) {
    start([](db::Connection& c) { c.exec(QStringLiteral("update setting set mindis=80")); });
    fill({{"100.00", "", "100", "1", "100.00"}, {"10.00", "", "100", "1", "10.00", "-1"}});
    open<TdiscountForm>([this] { key(Qt::Key_Minus, Qt::KeypadModifier); },
                        [](TdiscountForm& d) {
                            showActive(d);
                            QTest::keyClick(d.discountEdit, Qt::Key_Return);
                            EXPECT_EQ(QApplication::focusWidget(), d.disEdit2);
                            QTest::keyClick(d.disEdit2, Qt::Key_Return);
                            EXPECT_EQ(QApplication::focusWidget(), d.realMoneyEdit);
                            QTest::keyClicks(d.realMoneyEdit, QStringLiteral("95"));
                            QTest::keyClick(d.realMoneyEdit, Qt::Key_Return);
                            EXPECT_EQ(QApplication::focusWidget(), d.okBtn);
                            EXPECT_EQ(d.realMoneyEdit->text(), QStringLiteral("95.00"));
                            EXPECT_DOUBLE_EQ(d.dis_rate, 85);
                            QTest::keyClick(d.okBtn, Qt::Key_Return);
                            EXPECT_EQ(d.result(), QDialog::Accepted);
                        });
    EXPECT_EQ(sub(0, Sub::Discount), QStringLiteral("85"));
    EXPECT_EQ(sub(0, Sub::Amount), QStringLiteral("85.00"));
    // The line that takes no discount shows 100 and keeps its amount.
    EXPECT_EQ(sub(1, Sub::Discount), QStringLiteral("100"));
    EXPECT_EQ(sub(1, Sub::Amount), QStringLiteral("10.00"));
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("95.00"));
}

TEST_F(EntryWindows, RateZeroTakesEverythingDiscountableOff) {
    // "0" is the shop's way of giving goods away; the lowest rate does not hold it back.
    start([](db::Connection& c) { c.exec(QStringLiteral("update setting set mindis=80")); });
    // Rate 0 takes the whole 60.00 off the discountable line. The 20.00 line marked -1 keeps its
    // price, so 20.00 is payable.
    fill({{"60.00", "", "100", "1", "60.00"}, {"20.00", "", "100", "1", "20.00", "-1"}});
    open<TdiscountForm>([this] { key(Qt::Key_F6); },
                        [](TdiscountForm& d) {
                            QTest::keyClicks(d.discountEdit, QStringLiteral("0"));
                            EXPECT_EQ(d.disEdit2->text(), QStringLiteral("60.00"));
                            EXPECT_EQ(d.realMoneyEdit->text(), QStringLiteral("20.00"));
                            d.okBtn->click();
                        });
    EXPECT_EQ(sub(0, Sub::Discount), QStringLiteral("0"));
    EXPECT_EQ(sub(0, Sub::Amount), QStringLiteral("0.00"));
    EXPECT_EQ(sub(1, Sub::Discount), QStringLiteral("100"));
    EXPECT_EQ(sub(1, Sub::Amount), QStringLiteral("20.00"));
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("20.00"));
}

TEST_F(EntryWindows, WholeOrderDiscountChargesItsPayableAndTheChangeFollowsIt) {
    // Spend-and-save takes 5 off every 50: the recount after the discount would make 90.00 into
    // 85.00, but the discount's payable is what is charged, and the change is worked out on it.
    start([](db::Connection& c) { c.exec(QStringLiteral("update setting set manjian=-1,man=50,jian=5")); });
    fill({{"60.00", "", "100", "1", "60.00"}, {"40.00", "", "100", "1", "40.00"}});
    // Spend-and-save already applies before the discount: 100.00 less 5 for each of two 50s gives
    // 90.00.
    ASSERT_EQ(form->realmoneyEdit->text(), QStringLiteral("90.00"));
    form->receivemoneyEdit->setText(QStringLiteral("100"));
    open<TdiscountForm>([this] { key(Qt::Key_F6); },
                        [](TdiscountForm& d) {
                            QTest::keyClicks(d.discountEdit, QStringLiteral("90"));
                            d.okBtn->click();
                        });
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("90.00"));
    // Change is the 100 received less the 90.00 payable that the discount set.
    EXPECT_EQ(form->changeMoneyEdit->text(), QStringLiteral("10.00"));
    EXPECT_EQ(sub(0, Sub::Amount).toDouble() + sub(1, Sub::Amount).toDouble(), 90.0);
}

TEST_F(EntryWindows, SingleLineDiscountChangesOnlyThatLine) {
    start([](db::Connection& c) { c.exec(QStringLiteral("update setting set manjian=-1,man=50,jian=5")); });
    fill({{"60.00", "", "100", "1", "60.00"}, {"40.00", "", "100", "1", "40.00"}});
    // Selecting row 1 makes keypad / open the single-line window on the 40.00 line. zhekou_qian is
    // that line's 40, and nodis is 0 since the line takes discounts.
    form->selectRow(1);
    open<TdiscountForm>([this] { key(Qt::Key_Slash, Qt::KeypadModifier); },
                        [](TdiscountForm& d) {
                            EXPECT_EQ(d.windowTitle(), QStringLiteral("折扣[单品]"));
                            EXPECT_DOUBLE_EQ(d.terms().zhekou_qian, 40);
                            EXPECT_DOUBLE_EQ(d.terms().nodis, 0);
                            // 75 is as far as the line may go before the order pays more than
                            // the 90.00 it pays now with spend-and-save.
                            QTest::keyClicks(d.discountEdit, QStringLiteral("75"));
                            EXPECT_EQ(d.realMoneyEdit->text(), QStringLiteral("30.00"));
                            d.okBtn->click();
                        });
    // The other line keeps rate 100 and 60.00.
    EXPECT_EQ(sub(0, Sub::Discount), QStringLiteral("100"));
    EXPECT_EQ(sub(0, Sub::Amount), QStringLiteral("60.00"));
    EXPECT_EQ(sub(1, Sub::Discount), QStringLiteral("75"));
    EXPECT_EQ(sub(1, Sub::Amount), QStringLiteral("30.00"));
    // The plain sum of the lines: no spend-and-save comes off (a recount would make it 85.00).
    EXPECT_EQ(form->realmoneyEdit->text(), QStringLiteral("90.00"));
}

TEST_F(EntryWindows, ItemThatTakesNoDiscountOpensNoWindow) {
    start();
    // For a line marked -1, the discount menu entry shows a message instead of a window. The
    // barcode field is emptied all the same.
    fill({{"20.00", "", "100", "1", "20.00", "-1"}});
    form->barcodeinputEdit->setText(QStringLiteral("69"));
    QAction* menuEntry = nullptr;
    for (QAction* action : form->listMenu->actions())
        if (action->text() == QStringLiteral("修改折扣"))
            menuEntry = action;
    ASSERT_NE(menuEntry, nullptr);
    menuEntry->trigger();
    EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("本商品不参与打折。")});
    EXPECT_TRUE(till.seam.modalTitles.isEmpty());
    EXPECT_EQ(form->barcodeinputEdit->text(), QString());
}

// Each row builds its own fixture, because the policy setting and the login with 888 must be in
// place before start. With discount_policy on, the window opens with the member's rate from
// disRateEdit. 85 gives 15.00 off 100.00, while 100 leaves amount off empty, and OK writes the
// rate to the line.
TEST_F(EntryWindows, PointsPolicyPutsTheMembersRateIn) {
    const struct {
        const char* memberRate;
        const char* rate;
        const char* amountOff;
        const char* lineDiscount;
    } cases[] = {{"85", "85", "15.00", "85"}, {"100", "100", "", "100"}};
    for (const auto& c : cases) {
        test::TillFixture fresh;
        fresh.dm->connection().exec(QStringLiteral("update setting set discount_policy=-1"));
        fresh.loginWith(QStringLiteral("888"));
        ASSERT_TRUE(fresh.start());
        TmainForm& main = *fresh.form;
        main.basket().append(basketLine({"100.00", "", "100", "1", "100.00"}));
        main.GoodsCount();
        main.disRateEdit->setText(QString::fromUtf8(c.memberRate));
        fresh.seam.modals.push_back([&c](QDialog& dialog) {
            // The reference cast throws if any other kind of window opens here.
            auto& d = dynamic_cast<TdiscountForm&>(dialog);
            EXPECT_EQ(d.discountEdit->text(), QString::fromUtf8(c.rate));
            EXPECT_EQ(d.infoLbl->text(), QStringLiteral("说明：已根据积分政策自动设置折扣率"));
            EXPECT_EQ(d.disEdit2->text(), QString::fromUtf8(c.amountOff));
            d.okBtn->click();
            return d.result();
        });
        main.OpenDiscount(true);
        EXPECT_EQ(main.basket().line(0).sub(Sub::Discount), QString::fromUtf8(c.lineDiscount)) << c.memberRate;
    }
}

// ---- sales staff ----

TEST_F(EntryWindows, SalesPersonByCodeOrName) {
    start([](db::Connection& c) {
        // 07 is added with a quote in its name, written doubled in the SQL.
        c.exec(QStringLiteral("insert into sales(sales_No,sales_name,amount) values('07','O''Neil',0)"));
    });
    const struct {
        std::vector<const char*> typed;
        int salesId;
        const char* status3;
        const char* salesEdit;
        QStringList messages;
    } cases[] = {
        {{"02"}, 2, "销售:王芳", "02", {}},
        {{" 张伟 "}, 3, "销售:张伟", "03", {}},
        {{"O'Neil"}, 5, "销售:O'Neil", "07", {}},
        {{"99"}, -1, "销售:", "", {QStringLiteral("无此销售人员，请重新输入")}},
        // Found, then lost again to an unknown code: nobody is credited.
        {{"01", "x"}, -1, "销售:", "", {QStringLiteral("无此销售人员，请重新输入")}},
        {{}, -1, "销售:", "", {}},
    };
    // A code or a trimmed name finds the person. A code that matches nobody shows the message and
    // clears the choice, even after an earlier match. sales_id is set to 1 before each row so the
    // reset to -1 is visible. OK with nothing typed also leaves -1, without a message.
    for (const auto& c : cases) {
        till.seam.clear();
        form->sales_id = 1;
        open<TsalesForm>([this] { key(Qt::Key_F5); },
                         [&c](TsalesForm& s) {
                             EXPECT_EQ(s.windowTitle(), QStringLiteral("销售人员"));
                             for (const char* typed : c.typed) {
                                 s.nameCbx->setEditText(QString::fromUtf8(typed));
                                 QTest::keyClick(s.nameCbx, Qt::Key_Return);
                             }
                             if (c.salesId > 0) {
                                 EXPECT_TRUE(s.query);
                                 // mid(3) drops the three-character prefix of status3, which
                                 // leaves just the name.
                                 EXPECT_EQ(s.Label2->text(),
                                           QStringLiteral("销售人员姓名：") + QString::fromUtf8(c.status3).mid(3));
                             } else if (!c.typed.empty()) {
                                 EXPECT_EQ(s.nameCbx->currentText(), QString());
                                 EXPECT_EQ(s.Label2->text(), QStringLiteral("销售人员姓名："));
                             }
                             s.okBtn->click();
                         });
        EXPECT_EQ(form->sales_id, c.salesId) << c.status3;
        EXPECT_EQ(form->status3->text(), QString::fromUtf8(c.status3));
        EXPECT_EQ(form->salesEdit->text(), QString::fromUtf8(c.salesEdit));
        // salesLbl shows N/A whenever no one is credited.
        EXPECT_EQ(form->salesLbl->text(), c.salesId > 0 ? QString::fromUtf8(c.status3).mid(3) : QStringLiteral("N/A"));
        EXPECT_EQ(till.seam.texts(), c.messages);
    }
}

TEST_F(EntryWindows, SalesPersonChosenFromTheList) {
    start();
    open<TsalesForm>([this] { form->openSalesForm(); },
                     [](TsalesForm& s) {
                         QStringList names;
                         for (int i = 0; i < s.nameCbx->count(); ++i)
                             names.append(s.nameCbx->itemText(i));
                         EXPECT_EQ(names, (QStringList{QStringLiteral("李娜"), QStringLiteral("王芳"),
                                                       QStringLiteral("张伟"), QStringLiteral("刘洋")}));
                         // The fourth entry in the list is the person with id 4 and code 04.
                         s.nameCbx->setCurrentIndex(3);
                         // setCurrentIndex does not emit activated, which Qt sends only for user
                         // choices, so the test emits it to run the window's lookup.
                         emit s.nameCbx->activated(3);
                         QCoreApplication::processEvents();
                         EXPECT_TRUE(s.query);
                         // The close box counts as well as "确认".
                         s.reject();
                     });
    EXPECT_EQ(form->sales_id, 4);
    EXPECT_EQ(form->status3->text(), QStringLiteral("销售:刘洋"));
    EXPECT_EQ(form->salesEdit->text(), QStringLiteral("04"));
}

// ---- counted card ----

TEST_F(EntryWindows, CountedCardUseIsSettledAtOnce) {
    start();
    // The order count is read first so the one extra order can be checked.
    const int orders = value(QStringLiteral("select count(*) from orderlist")).toInt();
    // The card field finds a counted card and opens the window at once.
    open<TcountForm>(
        [this] {
            // The lower-case id is found as C0002 and, being a counted card, opens the window at
            // once.
            form->cardNoEdit->setText(QStringLiteral("c0002"));
            form->cardNoEditEnter();
        },
        [this](TcountForm& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("次卡消费"));
            EXPECT_EQ(w.pos(), centredOn(*form, w));
            EXPECT_EQ(w.cardLbl->text(), QStringLiteral("C0002"));
            EXPECT_EQ(w.nameLbl->text(), QStringLiteral("郑凯"));
            EXPECT_EQ(w.countLbl->text(), QStringLiteral("2"));
            EXPECT_EQ(w.spentLbl->text(), QStringLiteral("0"));
            EXPECT_EQ(w.timesEdit->text(), QStringLiteral("1"));
            w.timesEdit->selectAll();
            QTest::keyClicks(w.timesEdit, QStringLiteral("2.x"));
            // The point and the letter of 2.x are refused, since uses are whole numbers.
            EXPECT_EQ(w.timesEdit->text(), QStringLiteral("2"));
            w.okBtn->click();
        });
    // Nothing to pay: the use is recorded as a sale of its own, and the screen is ready for the next.
    EXPECT_EQ(value(QStringLiteral("select count(*) from orderlist")).toInt(), orders + 1);
    // The order's detail row takes the window's caption as its barcode, the uses as its amount and
    // -1 as goods_id.
    EXPECT_EQ(value(QStringLiteral(
                        "select barcode||'/'||cast(amount as integer)||'/'||goods_id from order_detail where order_id="
                        "(select max(order_id) from orderlist)"))
                  .toString(),
              QStringLiteral("次卡消费/2/-1"));
    // Two uses move from count to count_spent: 2/0 becomes 0/2.
    EXPECT_EQ(value(QStringLiteral("select count||'/'||count_spent from member where card_id='C0002'")).toString(),
              QStringLiteral("0/2"));
    EXPECT_TRUE(form->basket().isEmpty());
    EXPECT_FALSE(form->cika);
    EXPECT_EQ(form->status1->text(), QStringLiteral("处理完毕，等待下一位顾客"));
}

// Two bottles share one line of quantity 2. The card has 2 visits, and the first window adds one
// use as a second line without touching the card.
TEST_F(EntryWindows, CountedCardUseAfterGoodsWaitsForThePaymentAndTakesItsOwnUses) {
    start();
    till.ringUp(QStringLiteral("6921168509256"));
    till.ringUp(QStringLiteral("6921168509256")); // two bottles: the first line's quantity is 2
    till.attachMember(QStringLiteral("C0002"));
    open<TcountForm>([this] { form->openCountedCard(QStringLiteral("C0002")); },
                     [](TcountForm& w) { w.okBtn->click(); });
    // The water is still to be paid: the line is there and the sale waits for the cash.
    ASSERT_EQ(form->basket().size(), 2);
    // The use goes in as the second line and is selected. cika marks the sale as one with a card
    // use.
    EXPECT_EQ(form->basket().line(1), countedCardLine(1));
    EXPECT_EQ(form->selectedRow(), 1);
    EXPECT_TRUE(form->cika);
    EXPECT_EQ(value(QStringLiteral("select count from member where card_id='C0002'")).toInt(), 2);
    // The use waiting in the basket counts against the card: one visit is left to give.
    open<TcountForm>([this] { form->openCountedCard(QStringLiteral("C0002")); },
                     [](TcountForm& w) {
                         // Asking for 2 with 1 left brings the overdraw message and leaves the
                         // window open, so it is cancelled.
                         w.timesEdit->setText(QStringLiteral("2"));
                         w.okBtn->click();
                         w.cancelBtn->click();
                     });
    EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("剩余次数不足，此卡只剩1次，请返回")});
    EXPECT_EQ(form->basket().size(), 2);

    form->receivemoneyEdit->setText(QStringLiteral("10"));
    // printBtnClick returns true once the sale with 10 received has been settled.
    ASSERT_TRUE(form->printBtnClick());
    // One visit comes off the card, not the two bottles.
    EXPECT_EQ(value(QStringLiteral("select count||'/'||count_spent from member where card_id='C0002'")).toString(),
              QStringLiteral("1/1"));
}

// Each entry here is refused or empty and leaves the window open with its text kept. After
// cancelling, the basket is empty, no order is written and the card still has 2.
TEST_F(EntryWindows, CountedCardRefusesWrongNumbersAndMoreVisitsThanAreLeft) {
    start();
    till.attachMember(QStringLiteral("C0002"));
    const int orders = value(QStringLiteral("select count(*) from orderlist")).toInt();
    const struct {
        const char* typed;
        QStringList messages;
    } cases[] = {
        {"0", {QStringLiteral("输入错误，请返回")}},
        // Two visits left do not pay for three: the count would go below 0.
        {"3", {QStringLiteral("剩余次数不足，此卡只剩2次，请返回")}},
        {"", {}},
    };
    for (const auto& c : cases) {
        till.seam.clear();
        open<TcountForm>([this] { form->openCountedCard(QStringLiteral("C0002")); },
                         [&c](TcountForm& w) {
                             w.timesEdit->setText(QString::fromUtf8(c.typed));
                             w.okBtn->click();
                             EXPECT_EQ(w.result(), 0) << c.typed; // still open
                             EXPECT_EQ(w.timesEdit->text(), QString::fromUtf8(c.typed));
                             w.cancelBtn->click();
                         });
        EXPECT_EQ(till.seam.texts(), c.messages) << c.typed;
        EXPECT_TRUE(form->basket().isEmpty()) << c.typed;
        EXPECT_FALSE(form->cika);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from orderlist")).toInt(), orders);
    EXPECT_EQ(value(QStringLiteral("select count from member where card_id='C0002'")).toInt(), 2);
}

TEST_F(EntryWindows, CountedCardLeavingTheFieldWithZeroSendsTheCashierBack) {
    start();
    open<TcountForm>([this] { form->openCountedCard(QStringLiteral("C0002")); },
                     [this](TcountForm& w) {
                         showActive(w);
                         w.timesEdit->selectAll();
                         QTest::keyClicks(w.timesEdit, QStringLiteral("0"));
                         // Return on 0 gives the error, returns focus to the field and selects the
                         // 0 so it can be typed over.
                         QTest::keyClick(w.timesEdit, Qt::Key_Return);
                         EXPECT_EQ(till.seam.texts(), QStringList{QStringLiteral("输入错误，请返回")});
                         EXPECT_EQ(QApplication::focusWidget(), w.timesEdit);
                         EXPECT_EQ(w.timesEdit->selectedText(), QStringLiteral("0"));
                         // Going to "取消" is no reason to complain.
                         till.seam.clear();
                         // Moving focus to the cancel button must not raise the error.
                         w.cancelBtn->setFocus(Qt::MouseFocusReason);
                         EXPECT_TRUE(till.seam.messages.isEmpty());
                         w.cancelBtn->click();
                     });
    EXPECT_TRUE(form->basket().isEmpty());
}

// ---- keys ----

TEST_F(EntryWindows, KeysToolsAndMenusOpenTheirWindows) {
    // action finds a menu entry by its text among a widget's actions. Each trigger must open
    // exactly one modal window with the given title. No handler is queued here, so only the titles
    // are checked.
    start();
    fill({{"9.00", "", "100", "1", "9.00"}});
    auto action = [](QWidget* owner, const QString& text) {
        for (QAction* a : owner->actions())
            if (a->text() == text)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    const struct {
        std::function<void()> trigger;
        const char* title;
    } cases[] = {
        {[this] { key(Qt::Key_F3); }, "商品查询"},
        {[&] { action(form->mainMenu, QStringLiteral("商品查询 F3"))->trigger(); }, "商品查询"},
        {[this] { key(Qt::Key_F7); }, "商品数量"},
        {[this] { key(Qt::Key_F6); }, "折扣[整单]"},
        {[this] { key(Qt::Key_Slash, Qt::KeypadModifier); }, "折扣[单品]"},
        {[this] { key(Qt::Key_F5); }, "销售人员"},
    };
    for (const auto& c : cases) {
        till.seam.clear();
        c.trigger();
        EXPECT_EQ(till.seam.modalTitles, QStringList{QString::fromUtf8(c.title)});
    }
}

} // namespace
