// The member card window and the new-member window on the real till, opened by their keys and
// worked from the keyboard.
#include "../side/sidewindow.h"

#include "platform/textcodec.h"
#include "till/membercard/cardinputform.h"
#include "till/membercard/memberaddform.h"
#include "till/pickergrid.h"
#include "till/receipt/receiptprinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

using namespace shop;
using namespace shop::till;

namespace {

// Fixture on top of SideWindow. It fills the shop with goods and members, opens the card window by
// a key press through open, and reads the window's info table and the basket.
class CardWindow : public test::SideWindow {
protected:
    // A plain item at 40, an item with a second price of 25, and an item with ifdis -1, which
    // later keeps 100/10.00 under the member's pricing.
    void goods() {
        test::addGoods(db(), {.barcode = QStringLiteral("6901"), .name = QStringLiteral("洗发水"), .price = 40});
        test::addGoods(
            db(), {.barcode = QStringLiteral("6902"), .name = QStringLiteral("护发素"), .price = 30, .price2 = 25});
        test::addGoods(
            db(), {.barcode = QStringLiteral("6903"), .name = QStringLiteral("特价毛巾"), .price = 10, .ifdis = -1});
    }
    // A member with discount 90 and 20 points already redeemed. Balance, status and end date come
    // from the caller.
    void member(const QString& card, double balance, int status = -1, const char* enddate = "2030-12-31",
                double addup = 120.5) {
        test::addMember(db(), {.card = card,
                               .name = QStringLiteral("张丽华"),
                               .tel = QStringLiteral("13800138000"),
                               .discount = 90,
                               .status = status,
                               .enddate = QString::fromUtf8(enddate),
                               .addup = addup,
                               .exchange = 20,
                               .balance = balance});
    }
    // Presses the key (F8 unless told otherwise) on the till and runs drive on the TcardinputForm
    // that opens.
    void openCard(std::function<void(TcardinputForm&)> drive, int key = Qt::Key_F8,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        open<TcardinputForm>([=, this] { press(key, modifiers); }, std::move(drive));
    }
    // Types into the card field (Chinese as an input method puts it in) and presses Enter.
    static void typeCard(TcardinputForm& w, const QString& text) {
        w.cardEdit->setFocus();
        w.cardEdit->clear();
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(w.cardEdit, text);
        else
            w.cardEdit->insert(text);
        QTest::keyClick(w.cardEdit, Qt::Key_Return);
    }
    // Column 1 holds the value. In these tests, rows 0, 2, 3, 5, 7 and 9 are the name, points,
    // balance, rate, birthday and status.
    static QString info(const TcardinputForm& w, int row) { return w.infoList->item(row, 1)->text(); }
    // Each basket line as "discount/amount", in basket order.
    QStringList amounts() {
        QStringList out;
        for (const BasketLine& line : form().basket().lines())
            out.append(line.sub(Sub::Discount) + u'/' + line.sub(Sub::Amount));
        return out;
    }
};

// Whole-order discount 8.5 is stacked on the member's 90. The member is found by telephone and
// confirmed with Space on the focused OK button. The lines become 40 × 76% = 30.40, then 25 at the
// member price, then 10 unchanged, for a total of 65.40. The card then pays its whole balance of
// 50.
TEST_F(CardWindow, ConfirmAppliesTheMemberAndPricesTheBasketWithTheWholeOrderDiscount) {
    goods();
    member(QStringLiteral("VIP01"), 50);
    startSide("", "update setting set alldiscount=-1,allzhekou=8.5,disdis=-1");
    scan(QStringLiteral("6901"));
    scan(QStringLiteral("6902"));
    scan(QStringLiteral("6903"));
    // A card amount typed before opening; the window empties it as it opens.
    form().kafuEdit->setText(QStringLiteral("5"));
    // The member-card key of the numeric pad.
    openCard(
        [&](TcardinputForm& w) {
            EXPECT_EQ(w.windowTitle(), QStringLiteral("会员卡"));
            EXPECT_EQ(form().kafuEdit->text(), QString());
            // A telephone number finds the member.
            typeCard(w, QStringLiteral("13800138000"));
            EXPECT_EQ(w.cardNo, QStringLiteral("VIP01"));
            // 120.5 earned less 20 redeemed leaves 100.5 points.
            EXPECT_EQ(info(w, 2), QStringLiteral("100.5"));
            EXPECT_EQ(info(w, 3), QStringLiteral("￥50.00"));
            EXPECT_EQ(info(w, 9), QStringLiteral("有效"));
            EXPECT_TRUE(w.okBtn->isEnabled());
            EXPECT_TRUE(w.payBtn->isEnabled());
            EXPECT_TRUE(w.exchangeBtn->isEnabled());
            EXPECT_EQ(QApplication::focusWidget(), w.okBtn);
            QTest::keyClick(w.okBtn, Qt::Key_Space);
            EXPECT_EQ(w.result(), QDialog::Accepted);
        },
        Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_TRUE(form().ismember);
    EXPECT_EQ(form().card_id, QStringLiteral("VIP01"));
    EXPECT_EQ(form().mem_tel, QStringLiteral("13800138000"));
    EXPECT_EQ(form().mnameEdit->text(), QStringLiteral("张丽华"));
    EXPECT_EQ(form().disRateEdit->text(), QStringLiteral("90"));
    // 8.5 stacked on 90 is 76.5, which goes to 76; the member price and the no-discount line
    // keep theirs.
    EXPECT_EQ(amounts(),
              (QStringList{QStringLiteral("76/30.40"), QStringLiteral("76/25.00"), QStringLiteral("100/10.00")}));
    EXPECT_EQ(form().realmoneyEdit->text(), QStringLiteral("65.40"));
    // The card pays what its balance covers; no sales staff: on to the cash.
    EXPECT_EQ(form().kafuEdit->text(), QStringLiteral("50.00"));
    EXPECT_EQ(focused(), form().receivemoneyEdit);
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

// Balance 500 against a 40 item at the member's 90, so the sale is 36.00. F8 in the card field
// pays by card and accepts the window. Since the card covers the sale, focus goes to print.
// PageDown then settles it with no cash or bank card, takes 500 down to 464, and empties the
// basket.
TEST_F(CardWindow, CardPaymentCoveringTheSaleIsSettledByPageDownWithoutCash) {
    goods();
    member(QStringLiteral("VIP01"), 500);
    startSide();
    scan(QStringLiteral("6901"));
    openCard([&](TcardinputForm& w) {
        // Typed in lower case yet finds VIP01, so the lookup ignores letter case.
        typeCard(w, QStringLiteral("vip01"));
        QTest::keyClick(w.cardEdit, Qt::Key_F8);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    EXPECT_EQ(form().realmoneyEdit->text(), QStringLiteral("36.00"));
    EXPECT_EQ(form().kafuEdit->text(), QStringLiteral("36.00"));
    EXPECT_EQ(form().status1->text(), QStringLiteral("已通过会员卡储值收款"));
    EXPECT_EQ(focused(), form().printBtn);
    press(Qt::Key_PageDown);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 1);
    // Joined into one string so a single comparison covers cash, yinlian and total_money.
    EXPECT_EQ(db().scalar(QStringLiteral("select cash||'/'||yinlian||'/'||total_money from orderlist")).toString(),
              QStringLiteral("0.0/0.0/36.0"));
    EXPECT_DOUBLE_EQ(db().scalar(QStringLiteral("select balance from member")).toDouble(), 464);
    EXPECT_TRUE(form().basket().isEmpty());
}

// A balance of 20 falls short of the sale. Paying takes all 20, focus goes to the cash received,
// and status1 does not claim the sale settled by card.
TEST_F(CardWindow, CardPaymentShortOfTheSaleTakesTheBalanceAndGoesToTheCash) {
    goods();
    member(QStringLiteral("VIP01"), 20);
    startSide();
    scan(QStringLiteral("6901"));
    openCard([&](TcardinputForm& w) {
        typeCard(w, QStringLiteral("VIP01"));
        w.payBtn->click();
    });
    EXPECT_EQ(form().kafuEdit->text(), QStringLiteral("20.00"));
    EXPECT_EQ(focused(), form().receivemoneyEdit);
    EXPECT_NE(form().status1->text(), QStringLiteral("已通过会员卡储值收款"));
}

// Each case resets the till form and the member table, adds one card and starts the till again. An
// invalid card blocks confirm and pay. A card that expired yesterday is reported and blocks
// confirm only. A card ending on the day itself passes. Space on OK accepts only when confirm is
// enabled; otherwise Escape closes the window.
TEST_F(CardWindow, InvalidAndExpiredCardsAreSaidAndCannotBeConfirmed) {
    const struct {
        const char* what;
        int status;
        const char* enddate;
        QStringList said;
        bool confirm, pay;
    } cases[] = {
        {"invalid", 0, "2030-12-31", {QStringLiteral("此会员卡目前状态为无效")}, false, false},
        {"expired yesterday", -1, "2025-06-29 00:00:00", {QStringLiteral("此会员卡已超过有效期")}, false, true},
        {"ends today", -1, "2025-06-30", {}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The form is dropped before the table changes, so startSide builds a new till that sees
        // this case's card.
        till.form.reset();
        db().exec(QStringLiteral("delete from member"));
        member(QStringLiteral("VIP01"), 20, c.status, c.enddate);
        startSide();
        openCard([&](TcardinputForm& w) {
            typeCard(w, QStringLiteral("VIP01"));
            EXPECT_EQ(till.seam.texts(), c.said);
            EXPECT_EQ(w.okBtn->isEnabled(), c.confirm);
            EXPECT_EQ(w.payBtn->isEnabled(), c.pay);
            // "确认" cannot be had by its key either.
            QTest::keyClick(w.okBtn, Qt::Key_Space);
            EXPECT_EQ(w.result(), c.confirm ? QDialog::Accepted : QDialog::Rejected);
            if (!c.confirm)
                QTest::keyClick(w.cardEdit, Qt::Key_Escape);
        });
        EXPECT_EQ(form().ismember, c.confirm);
    }
}

// Both members' names start with the typed character, so the chooser grid appears with two rows
// and takes focus. Down then Return picks VIP02, which has no balance, so pay stays disabled.
// Escape rejects the window, and the 69 typed into the barcode field beforehand is emptied as
// well.
TEST_F(CardWindow, SeveralMatchesOfferTheChooserAndEscapeEmptiesTheBarcodeField) {
    member(QStringLiteral("VIP01"), 0);
    test::addMember(
        db(), {.card = QStringLiteral("VIP02"), .name = QStringLiteral("张丽"), .tel = QStringLiteral("13900139000")});
    startSide();
    form().barcodeinputEdit->setFocus();
    QTest::keyClicks(form().barcodeinputEdit, QStringLiteral("69"));
    openCard([&](TcardinputForm& w) {
        typeCard(w, QStringLiteral("张"));
        ASSERT_TRUE(w.chooseGrid->isVisible());
        EXPECT_EQ(w.chooseGrid->rows().size(), 2u);
        EXPECT_EQ(QApplication::focusWidget(), w.chooseGrid);
        QTest::keyClick(w.chooseGrid, Qt::Key_Down);
        QTest::keyClick(w.chooseGrid, Qt::Key_Return);
        EXPECT_FALSE(w.chooseGrid->isVisible());
        EXPECT_EQ(w.cardNo, QStringLiteral("VIP02"));
        EXPECT_EQ(w.cardEdit->text(), QStringLiteral("VIP02"));
        EXPECT_FALSE(w.payBtn->isEnabled()); // no balance
        QTest::keyClick(w.okBtn, Qt::Key_Escape);
        EXPECT_EQ(w.result(), QDialog::Rejected);
    });
    EXPECT_FALSE(form().ismember);
    EXPECT_EQ(form().barcodeinputEdit->text(), QString());
}

// Each F7 asks once under the shown title; the step then checks the messages and the exchange
// column. 10.7 redeems 10, taking exchange from 20 to 30 and leaving 90.5 points. Non-numeric text
// is refused, and so is 91, which is above 90.5. A cancel changes nothing. 90 brings exchange to
// 120, which leaves 0.5.
TEST_F(CardWindow, RedeemingPointsTakesWholePointsWithinWhatTheCardHas) {
    member(QStringLiteral("VIP01"), 0); // 120.5 earned, 20 redeemed: 100.5
    startSide();
    openCard([&](TcardinputForm& w) {
        typeCard(w, QStringLiteral("VIP01"));
        const struct {
            std::optional<QString> typed;
            QStringList said;
            int exchange;
        } steps[] = {
            {QStringLiteral("10.7"), {}, 30},
            {QStringLiteral("九"), {QStringLiteral("数量输入不正确，请返回")}, 30},
            {QStringLiteral("91"), {QStringLiteral("可兑换积分不足")}, 30},
            {std::nullopt, {}, 30},
            {QStringLiteral("90"), {}, 120},
        };
        for (const auto& s : steps) {
            // Cleared for each step so its title and messages are compared on their own.
            till.seam.clear();
            till.seam.inputs.push_back(s.typed);
            QTest::keyClick(w.cardEdit, Qt::Key_F7);
            EXPECT_EQ(till.seam.inputTitles, QStringList{QStringLiteral("扣减积分    ")});
            EXPECT_EQ(till.seam.texts(), s.said);
            EXPECT_EQ(db().scalar(QStringLiteral("select exchange from member")).toInt(), s.exchange);
        }
        EXPECT_EQ(info(w, 2), QStringLiteral("0.5"));
    });
}

// With the PDF printer chosen, F2 prints the member's details to memberinfo.pdf in the shop
// folder. No memberinfo.txt or output.pdf is left behind. The text read back holds the heading,
// the labelled values and the print date.
TEST_F(CardWindow, PrintingTheMembersDataGoesToItsOwnPdfAndLeavesNoTextFile) {
    member(QStringLiteral("VIP01"), 88);
    db().exec(QStringLiteral("update member set addr='幸福路8号',remark='老顾客'"));
    // startSide's first argument is settings text; this line chooses printing to a PDF file.
    startSide("printer=打印到PDF文件\n");
    openCard([&](TcardinputForm& w) {
        // Leaving the field looks the card up as Enter does.
        QTest::keyClicks(w.cardEdit, QStringLiteral("vip01"));
        QTest::keyClick(w.cardEdit, Qt::Key_Tab);
        EXPECT_EQ(w.cardNo, QStringLiteral("VIP01"));
        QTest::keyClick(w.okBtn, Qt::Key_F2);
    });
    EXPECT_TRUE(till.seam.messages.isEmpty()) << till.seam.lastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(till.shop.path(QStringLiteral("memberinfo.txt"))));
    EXPECT_FALSE(QFileInfo::exists(till.shop.path(QStringLiteral("output.pdf"))));
    const QString pdf = till.shop.path(QStringLiteral("memberinfo.pdf"));
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // Read back, blanks run together.
    const QRegularExpression blanks(QStringLiteral(" +"));
    // The printout puts two blanks after each label. Collapsing runs of blanks lets the one-blank
    // forms below match.
    const QString text = test::pdfText(pdf).replace(blanks, QStringLiteral(" "));
    // Each expected string is NFKC-normalized before the search, which turns the full-width ￥ and
    // colon into their plain forms.
    for (const char* expected :
         {"会员信息", "姓名: 张丽华", "余额: ￥88.00", "地址: 幸福路8号", "打印日期：2025-06-30"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected).normalized(QString::NormalizationForm_KC)))
            << expected << '\n'
            << text.toStdString();
}

// An unknown number asks whether to add it, and a yes opens TmemberaddForm. There a number already
// used in another letter case is refused on Enter and cleared. Choosing the last card type fills
// its rate 88 and moves focus to the discount. After saving, the card window shows the new member.
// The stored row has both dates on the day, lunar -1, the chosen type and status -1.
TEST_F(CardWindow, AnUnknownCardIsAddedAndThenShown) {
    db().exec(QStringLiteral("insert into mtype(mtype,mrate) values('学生卡',88)"));
    member(QStringLiteral("OLD1"), 0);
    startSide();
    openCard([&](TcardinputForm& w) {
        // The queued yes answers the add-now question; the modal handler then works the add dialog
        // that follows it.
        till.seam.answers.push_back(true);
        till.seam.modals.push_back([&](QDialog& dialog) {
            auto& add = dynamic_cast<TmemberaddForm&>(dialog);
            // The handler receives the dialog before it is shown; showing and activating it lets
            // key clicks and focus checks behave as they do for a user.
            add.show();
            QApplication::setActiveWindow(&add);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&add));
            EXPECT_EQ(add.windowTitle(), QStringLiteral("会员录入"));
            EXPECT_EQ(add.mNoEdit->text(), QStringLiteral("NEW'7"));
            EXPECT_EQ(add.mdiccountEdit->text(), QStringLiteral("100"));
            EXPECT_TRUE(add.statusChk->isChecked());
            // A card number taken already, in another letter case, is refused on leaving it.
            add.mNoEdit->setFocus();
            add.mNoEdit->clear();
            QTest::keyClicks(add.mNoEdit, QStringLiteral("old1"));
            // The typing is upper-cased as it goes in.
            EXPECT_EQ(add.mNoEdit->text(), QStringLiteral("OLD1"));
            QTest::keyClick(add.mNoEdit, Qt::Key_Return);
            EXPECT_EQ(till.seam.lastText(), QStringLiteral("此会员卡编号已存在！"));
            EXPECT_EQ(add.mNoEdit->text(), QString());
            EXPECT_EQ(QApplication::focusWidget(), add.mNoEdit);
            QTest::keyClicks(add.mNoEdit, QStringLiteral("new'7"));
            QTest::keyClick(add.mNoEdit, Qt::Key_Return);
            QTest::keyClicks(add.nameEdit, QStringLiteral("O'Brien"));
            QTest::keyClick(add.nameEdit, Qt::Key_Return);
            QTest::keyClicks(add.telEdit, QStringLiteral("13700137000"));
            add.monthCbx->setCurrentIndex(8);
            add.dayCbx->setCurrentIndex(15);
            add.lunarChk->setChecked(true);
            add.mtypeCbx->setFocus();
            // The card types in table order; the last one added is the student card.
            EXPECT_EQ(add.mtypeCbx->itemText(add.mtypeCbx->count() - 1), QStringLiteral("学生卡"));
            const int student = add.mtypeCbx->count() - 1;
            add.mtypeCbx->setCurrentIndex(student);
            // setCurrentIndex does not emit activated, the user-choice signal the form reacts to,
            // so the signal is emitted by hand.
            emit add.mtypeCbx->activated(student);
            EXPECT_EQ(add.mdiccountEdit->text(), QStringLiteral("88"));
            EXPECT_EQ(QApplication::focusWidget(), add.mdiccountEdit);
            add.saveBtn->click();
            return dialog.result();
        });
        typeCard(w, QStringLiteral("new'7"));
        EXPECT_EQ(till.seam.texts().mid(0, 1),
                  QStringList{QStringLiteral("此会员卡尚未录入到数据库中，是否现在录入？")});
        EXPECT_EQ(till.seam.lastText(), QStringLiteral("会员卡资料录入保存成功"));
        EXPECT_EQ(w.cardNo, QStringLiteral("NEW'7"));
        EXPECT_EQ(info(w, 0), QStringLiteral("O'Brien"));
        EXPECT_EQ(info(w, 5), QStringLiteral("88"));
        EXPECT_EQ(info(w, 7), QStringLiteral("8月15日"));
    });
    EXPECT_EQ(db().scalar(QStringLiteral("select fromdate||'|'||enddate||'|'||lunar||'|'||mtype||'|'||status from "
                                         "member where card_id='NEW''7'"))
                  .toString(),
              QStringLiteral("2025-06-30 00:00:00|2025-06-30 00:00:00|-1|学生卡|-1"));
}

// A trigger aborts every member insert with its own message. The save fails with an error box
// carrying that text, and the fields keep their typing. Once the trigger is dropped, a number
// added meanwhile is refused at the save, and an empty number is asked for. The handler then
// returns without a save, so TAKEN is the only member left.
TEST_F(CardWindow, AFailedSaveShowsTheEnginesMessageAndKeepsTheTyping) {
    startSide();
    // raise(abort, …) makes SQLite abort the insert with that text as its error message.
    db().exec(QStringLiteral("create trigger refuse_members before insert on member begin "
                             "select raise(abort,'磁盘空间不足'); end"));
    open<TcardinputForm>([this] { press(Qt::Key_F8); },
                         [&](TcardinputForm& w) {
                             till.seam.answers.push_back(true);
                             till.seam.modals.push_back([&](QDialog& dialog) {
                                 auto& add = dynamic_cast<TmemberaddForm&>(dialog);
                                 add.nameEdit->setText(QStringLiteral("李四"));
                                 add.saveBtn->click();
                                 EXPECT_NE(dialog.result(), QDialog::Accepted);
                                 EXPECT_TRUE(till.seam.lastText().contains(QStringLiteral("磁盘空间不足")))
                                     << till.seam.lastText().toStdString();
                                 EXPECT_EQ(till.seam.messages.last().kind, ui::MessageKind::Error);
                                 // The typed x9, upper-cased.
                                 EXPECT_EQ(add.mNoEdit->text(), QStringLiteral("X9"));
                                 EXPECT_EQ(add.nameEdit->text(), QStringLiteral("李四"));
                                 // A number taken meanwhile (by the back office) is refused at the save as well.
                                 db().exec(QStringLiteral("drop trigger refuse_members"));
                                 test::addMember(db(), {.card = QStringLiteral("TAKEN")});
                                 add.mNoEdit->setText(QStringLiteral("taken"));
                                 add.saveBtn->click();
                                 EXPECT_EQ(till.seam.lastText(), QStringLiteral("此会员卡编号已存在！"));
                                 EXPECT_NE(dialog.result(), QDialog::Accepted);
                                 // Nothing typed as the card number: said, nothing saved.
                                 add.mNoEdit->clear();
                                 add.saveBtn->click();
                                 EXPECT_EQ(till.seam.lastText(), QStringLiteral("请输入会员卡编号"));
                                 return dialog.result();
                             });
                             typeCard(w, QStringLiteral("x9"));
                             EXPECT_FALSE(w.query);
                         });
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from member")).toInt(), 1);
}

} // namespace
