// The till window driven as a cashier drives it: keys typed into the focused field (through the
// window's key filter), clicks where the cashier clicks, message boxes and modal windows that
// take the desktop's focus while they are up.
#include "../salewindow.h"
#include "db/textscramble.h"
#include "platform/textcodec.h"
#include "till/dialogs/discountform.h"
#include "till/held/heldstore.h"
#include "till/inputpriceform.h"
#include "till/pickergrid.h"
#include "till/receipt/receiptfile.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

using namespace shop;
using namespace shop::till;
using test::addGoods;

namespace {

// Formats a rectangle as "x,y WxH" for failure messages; a rect at (10,20) that is 300 by 200
// reads "10,20 300x200".
std::string rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Every helper acts through focused() and form() from test::SaleWindow, so keys land on whichever
// widget holds focus at that moment, as a cashier's keys would.
class ReviewWindow : public test::SaleWindow {
protected:
    // The cashier types `text` into the focused field and presses Enter.
    void typeAndEnter(const QString& text) {
        // ASSERT_NE inside a void helper returns only from the helper, so the calling test keeps
        // running after a failure here.
        QWidget* field = focused();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // A key pressed wherever the focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* field = focused();
        ASSERT_NE(field, nullptr);
        QTest::keyClick(field, key, modifiers);
    }
    // A scan: the code typed into the barcode field, then Enter.
    void scanTyped(const QString& code) {
        // setFocus after the click makes the barcode field the focused widget even when the click
        // alone does not move focus, so typeAndEnter types into it.
        QTest::mouseClick(form().barcodeinputEdit, Qt::LeftButton);
        form().barcodeinputEdit->setFocus();
        typeAndEnter(code);
    }
    // The main window active again, as the desktop makes it when a box over it has closed.
    void backToTheWindow() {
        // Fails the test when the form does not become active, so later key clicks never go to a
        // window that is already gone.
        QApplication::setActiveWindow(&form());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    }
    // Each message box takes the desktop's focus while it is up, as a real one does; `seen`
    // runs while it is up.
    void messageBoxesTakeTheFocus(std::function<void()> seen = {}) {
        // Replaces any earlier handler. `seen` is captured by value so it outlives the argument.
        // The local QDialog is parented to the form and destroyed when each call returns.
        till.seam.onMessage = [this, seen](const ui::RecordingSeam::Message& message) {
            QDialog box(&form());
            box.setWindowTitle(message.title);
            box.show();
            QApplication::setActiveWindow(&box);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            if (seen)
                seen();
            box.hide();
        };
    }
};

// ---- The goods picker is put away before the item it offered is added -------------------------

TEST_F(ReviewWindow, GoodsPickerIsPutAwayBeforeTheChosenItemIsAdded) {
    // A null settingSql means no extra setting. A price of 0 leads to the price window, and a
    // stock of 0 with zeromsg=-1 leads to a warning message.
    const struct {
        const char* what;
        double price;
        double stock;
        const char* settingSql;
    } cases[] = {
        {"an item without a price opens the price window", 0, 10, nullptr},
        {"an item out of stock warns", 3.5, 0, "update setting set zeromsg=-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh window, so the grid, basket and seam handlers of one case do
        // not carry into the next.
        till.form.reset();
        // Only the three items below exist in each case.
        db().exec(QStringLiteral("delete from goods"));
        // Both barcodes begin with "6901", so the scan of "6901" with "mohu=1" given to start
        // matches two items and shows the picker grid.
        addGoods(db(), {.barcode = QStringLiteral("69011"),
                        .name = QStringLiteral("散装花生"),
                        .price = c.price,
                        .stock = c.stock});
        addGoods(db(), {.barcode = QStringLiteral("69012"),
                        .name = QStringLiteral("散装瓜子"),
                        .price = c.price,
                        .stock = c.stock});
        // No stock is given here, and the price is 2, so the later scans of 7001 ring up without a
        // price window.
        addGoods(db(), {.barcode = QStringLiteral("7001"), .name = QStringLiteral("矿泉水"), .price = 2});
        start("mohu=1\n", c.settingSql);
        PickerGrid& grid = *form().listGrid;
        // Sticky: once either callback sees the grid visible, the flag stays true.
        bool gridShownMeanwhile = false;
        messageBoxesTakeTheFocus([&] { gridShownMeanwhile = gridShownMeanwhile || grid.isVisible(); });
        // This runs only if the chosen item opens a dialog. It types 12.5, walks Enter through the
        // amount field to the OK button, and returns the result the window's caller receives.
        till.seam.modals.push_back([&](QDialog& dialog) {
            gridShownMeanwhile = gridShownMeanwhile || grid.isVisible();
            // A reference dynamic_cast throws std::bad_cast if some other dialog arrives, so an
            // unexpected window fails the test.
            auto& window = dynamic_cast<TinputPriceForm&>(dialog);
            window.show();
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            QTest::keyClicks(window.priceEdit, QStringLiteral("12.5"));
            QTest::keyClick(window.priceEdit, Qt::Key_Return);
            QTest::keyClick(window.amountEdit, Qt::Key_Return);
            QTest::keyClick(window.okBtn, Qt::Key_Return);
            window.hide();
            return window.result();
        });

        scanTyped(QStringLiteral("6901"));
        ASSERT_TRUE(grid.isVisible());
        ASSERT_EQ(focused(), &grid);
        QTest::keyClick(&grid, Qt::Key_Down);
        QTest::keyClick(&grid, Qt::Key_Return);
        // The grid must already be hidden by the time the warning or the price window is up.
        EXPECT_FALSE(gridShownMeanwhile);
        backToTheWindow();
        ASSERT_EQ(form().basket().size(), 1);
        EXPECT_EQ(cell(0, Sub::Name), QStringLiteral("散装瓜子"));
        EXPECT_FALSE(grid.isVisible());
        EXPECT_EQ(focused(), form().barcodeinputEdit);

        // The next scans ring up over a basket that nothing covers.
        scanTyped(QStringLiteral("7001"));
        scanTyped(QStringLiteral("7001"));
        EXPECT_FALSE(grid.isVisible());
        ASSERT_EQ(form().basket().size(), 2);
        EXPECT_EQ(cell(1, Sub::Quantity), QStringLiteral("2"));
        // The handler captures this iteration's grid and flag by reference, so it is cleared
        // before they go out of scope.
        till.seam.onMessage = nullptr;
    }
}

// ---- F4, "统计" and "日统计表 F4"; F11 ---------------------------------------------------------

TEST_F(ReviewWindow, DailySummaryAsksTheViewPasswordAndHoldingAsksFirst) {
    // A priced item, so each case except F11Empty has a basket of one line.
    addGoods(db(), {.barcode = QStringLiteral("6901"), .price = 10});
    enum class How { F4, AltF4, ToolBar, Menu, F11, F11Empty };
    // The key's box has three blanks after its title, the tool bar's and the menu's two.
    const QString password = QStringLiteral("请输入查看密码   ");
    const QString menuPassword = QStringLiteral("请输入查看密码  ");
    // The summary opens: its window's title among what was shown.
    const QString summaryMissing = QStringLiteral("日统计表");
    const QString holdQuestion = QStringLiteral("是否进行挂单操作？");
    // `typed` is queued as the password input and `answer` as the yes/no reply. `inputs` are the
    // expected input titles, and `messages` the expected message texts followed by modal titles.
    const struct {
        const char* what;
        How how;
        bool needpsw;
        std::optional<QString> typed;
        std::optional<bool> answer;
        QStringList inputs;
        QStringList messages;
    } cases[] = {
        {"F4 without the password setting", How::F4, false, std::nullopt, std::nullopt, {}, {summaryMissing}},
        {"F4 with the right password",
         How::F4,
         true,
         QStringLiteral("1234"),
         std::nullopt,
         {password},
         {summaryMissing}},
        {"F4 with a wrong password",
         How::F4,
         true,
         QStringLiteral("4321"),
         std::nullopt,
         {password},
         {QStringLiteral("密码错误！")}},
        {"F4 with the password box cancelled", How::F4, true, std::nullopt, std::nullopt, {password}, {}},
        {"Alt+F4 is not the summary", How::AltF4, true, std::nullopt, std::nullopt, {}, {}},
        {"the tool bar's 统计",
         How::ToolBar,
         true,
         QStringLiteral("1234"),
         std::nullopt,
         {menuPassword},
         {summaryMissing}},
        {"the menu's 日统计表 F4 with a wrong password",
         How::Menu,
         true,
         QStringLiteral("12"),
         std::nullopt,
         {menuPassword},
         {QStringLiteral("密码错误！")}},
        {"the menu's 日统计表 F4", How::Menu, false, std::nullopt, std::nullopt, {}, {summaryMissing}},
        {"F11 answered yes", How::F11, false, std::nullopt, true, {}, {holdQuestion}},
        {"F11 answered no", How::F11, false, std::nullopt, false, {}, {holdQuestion}},
        {"F11 on an empty basket", How::F11Empty, false, std::nullopt, std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        till.form.reset();
        // needpsw is -1 or 0. viewpsw holds db::ShowStr of "1234", so typing 1234 is the right
        // password and 4321 or 12 are wrong.
        db().exec(
            QStringLiteral("update setting set needpsw=:n,viewpsw=:p"),
            {{QStringLiteral("n"), c.needpsw ? -1 : 0}, {QStringLiteral("p"), db::ShowStr(QStringLiteral("1234"))}});
        start();
        // F11Empty skips the scan so F11 meets an empty basket.
        if (c.how != How::F11Empty)
            scanTyped(QStringLiteral("6901"));
        // Drops what the scan recorded and any queued replies, so only the dialogs this key raises
        // are counted.
        till.seam.clear();
        till.seam.inputs.clear();
        till.seam.answers.clear();
        // The cancelled case queues nothing; its expectations show the password box counted in
        // inputTitles with no message after it.
        if (c.typed)
            till.seam.inputs.push_back(c.typed);
        if (c.answer)
            till.seam.answers.push_back(*c.answer);
        switch (c.how) {
        case How::F4:
            press(Qt::Key_F4);
            break;
        case How::AltF4:
            press(Qt::Key_F4, Qt::AltModifier);
            break;
        case How::ToolBar: {
            // findChild matches the action's objectName; widgetForAction then gives the tool
            // button, so the press arrives as a real mouse click.
            QAction* tool = form().toolBar->findChild<QAction*>(QStringLiteral("统计"));
            ASSERT_NE(tool, nullptr);
            QWidget* button = form().toolBar->widgetForAction(tool);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        case How::Menu: {
            QTest::mouseClick(form().menuBtn, Qt::LeftButton);
            QMenu& menu = *form().mainMenu;
            // The menu must be exposed before actionGeometry gives a point that a click can land
            // on.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
            QAction* entry = nullptr;
            for (QAction* action : menu.actions())
                if (action->text() == QStringLiteral("日统计表 F4"))
                    entry = action;
            ASSERT_NE(entry, nullptr);
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(entry).center());
            break;
        }
        case How::F11:
        case How::F11Empty:
            press(Qt::Key_F11);
            break;
        }
        EXPECT_EQ(till.seam.inputTitles, c.inputs);
        // The summary shows up as a modal title, 日统计表, appended after the message texts.
        EXPECT_EQ(till.seam.texts() + till.seam.modalTitles, c.messages);
        for (const ui::RecordingSeam::Message& m : till.seam.messages) {
            EXPECT_EQ(m.title, QStringLiteral("提示"));
            // The hold question is the only Question; the password error is a Notice.
            EXPECT_EQ(m.kind, m.text == holdQuestion ? ui::MessageKind::Question : ui::MessageKind::Notice);
        }
        // Every answer prepared was asked for, and nothing of the sale is lost on the way (a held
        // sale leaves the screen for the list of held sales).
        EXPECT_TRUE(till.seam.inputs.empty());
        EXPECT_TRUE(till.seam.answers.empty());
        const bool wasHeld = c.how == How::F11 && c.answer == true;
        // || binds tighter than ?:, so the basket is empty when F11Empty or the sale was held, and
        // has one line otherwise.
        EXPECT_EQ(form().basket().size(), c.how == How::F11Empty || wasHeld ? 0 : 1);
        // Held entries are removed after counting, so each case starts with none held.
        held::HeldStore store(till.shop.folder());
        const std::vector<held::HeldEntry> entries = store.entries().entries;
        EXPECT_EQ(entries.size(), wasHeld ? 1u : 0u);
        for (const held::HeldEntry& entry : entries)
            store.remove(entry.no);
    }
}

// ---- Receipt bytes: only the template's own control characters reach the printer -------------

TEST_F(ReviewWindow, ControlCharactersOfNamesAndTextsNeverReachTheReceiptBytes) {
    // ESC p 0 60 255 opens the drawer, ESC i cuts the paper, a line feed breaks the line, BEL
    // rings, FS switches the character set: each hidden in a text that goes onto the receipt.
    const QString esc(QChar(0x1B));
    // Built from QChar so the NUL byte stays inside the string, where a string literal would end
    // at it.
    const QString nul(QChar(0x00));
    const QString pulse = esc + u'p' + nul + u'<' + QChar(0xFF);
    db().exec(QStringLiteral("update seller set seller=:n where seller='收银员'"),
              {{QStringLiteral("n"), QStringLiteral("收银") + esc + QStringLiteral("i员")}});
    db().exec(QStringLiteral("update shop_info set print_title=:t,welcome_str=:w"),
              {{QStringLiteral("t"), QStringLiteral("百货") + pulse + QStringLiteral("小店")},
               {QStringLiteral("w"), QStringLiteral("欢迎") + QChar(0x07) + QStringLiteral("光临") + QChar(0x7F)}});
    addGoods(db(), {.barcode = QStringLiteral("6901"),
                    .name = QStringLiteral("可乐") + pulse + QStringLiteral("\n雪碧\t大瓶\r"),
                    .price = 10});
    // Expected on the receipt as 李娜, with the CR LF dropped.
    db().exec(QStringLiteral("insert into sales(sales_No,sales_name,amount) values('01',:n,0)"),
              {{QStringLiteral("n"), QStringLiteral("李\r\n娜")}});
    // The 0x1C byte is dropped, leaving 金&卡.
    test::addMember(db(), {.card = QStringLiteral("C1"),
                           .name = QStringLiteral("王芳"),
                           .discount = 100,
                           .mtype = QStringLiteral("金") + QChar(0x1C) + QStringLiteral("&卡")});
    // The extra receipt text adds CR LF and a form feed; expected as "地址：幸福路p<ÿ8号\n电话12345\n",
    // with CR LF reduced to a line feed and the form feed dropped.
    QFile extra(till.shop.path(QStringLiteral("小票自定义.txt")));
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.write((QStringLiteral("地址：幸福路") + pulse + QStringLiteral("8号\r\n电话\f12345\n")).toUtf8());
    extra.close();
    start("dayin=1\n");

    // The sale as the cashier makes it: card, item, sales person, cash, Page Down.
    form().cardNoEdit->setFocus();
    typeAndEnter(QStringLiteral("C1"));
    ASSERT_TRUE(form().ismember);
    ASSERT_EQ(focused(), form().barcodeinputEdit);
    typeAndEnter(QStringLiteral("6901"));
    // Return on the empty barcode field moves focus to the sales field, as the assertion after it
    // requires.
    press(Qt::Key_Return);
    ASSERT_EQ(focused(), form().salesEdit);
    typeAndEnter(QStringLiteral("01"));
    ASSERT_EQ(focused(), form().receivemoneyEdit);
    typeAndEnter(QStringLiteral("20"));
    // Page Down settles the sale; exactly one orderlist row proves the sale was saved once.
    press(Qt::Key_PageDown);
    ASSERT_EQ(db().scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 1);

    QFile output(receiptFilePath(till.shop.folder()));
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    const QByteArray bytes = output.readAll();
    // One drawer pulse, where the file begins; one cut, in the last line.
    EXPECT_EQ(bytes.count(QByteArray("\x1B")), 2);
    EXPECT_TRUE(bytes.startsWith(drawerPulse() + '\n'));
    EXPECT_TRUE(bytes.endsWith(paperCut() + '\n'));
    // Between them nothing but printable text and line breaks.
    const QByteArray body =
        bytes.mid(drawerPulse().size() + 1, bytes.size() - drawerPulse().size() - 1 - paperCut().size() - 1);
    for (const char byte : body) {
        const auto b = static_cast<unsigned char>(byte);
        // Bytes at 0x80 and above pass, so GB18030 multi-byte characters are allowed. CR, tab,
        // other control bytes and 0x7F fail.
        ASSERT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "byte " << int(b);
    }
    // The text checks below run on the decoded body, not on raw bytes.
    const QString text = fromGb18030(body);
    const QString name = QStringLiteral("可乐p<") + QChar(0xFF) + QStringLiteral("雪碧 大瓶");
    for (const QString& expected :
         {QStringLiteral("收银员:收银i员"), QStringLiteral("百货p<") + QChar(0xFF) + QStringLiteral("小店"), name,
          QStringLiteral("销售:李娜"), QStringLiteral("会员类型:金&卡"), QStringLiteral("欢迎光临"),
          QStringLiteral("地址：幸福路p<") + QChar(0xFF) + QStringLiteral("8号\n电话12345\n")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // The item's name is one whole line of its own: no line feed of the name split it.
    const QStringList lines = text.split(u'\n');
    // Exactly one trimmed line equals the whole name, so the name was neither split nor repeated.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.trimmed() == name; }), 1);
}

// ---- Hostile settings: clamped, and the window wholly on a screen that exists -----------------

TEST_F(ReviewWindow, HostileSettingsLeaveTheWindowWhollyOnTheScreen) {
    // One item, so every case ends by proving the window still takes a scan.
    addGoods(db(), {.barcode = QStringLiteral("6901"), .price = 10});
    const struct {
        const char* ini;
        bool centred; // no screen holds the saved place
    } cases[] = {
        {"color=2147483647\n", true},
        {"left1=99999999\ntop1=10\nwidth=2147483647\n", true},
        {"left1=3000\ntop1=2000\n", true},
        {"left1=-2147483648\ntop1=-5000\nwidth=-5\nHeight=2147483647\n", true},
        {"left1=700\ntop1=700\nwidth=990\nHeight=700\n", false},
        {"left1=-300\ntop1=-20\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        till.form.reset();
        start(c.ini);
        // The color=2147483647 case must come back inside 0..255.
        EXPECT_GE(form().settings().color, 0);
        EXPECT_LE(form().settings().color, 255);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // frameGeometry includes the window frame, so the whole window with its frame must lie
        // within the available area.
        const QRect window = form().frameGeometry();
        EXPECT_TRUE(screen.contains(window)) << rectText(window) << " on " << rectText(screen);
        // As wide as it was made to be, or as the screen allows around its frame.
        EXPECT_GE(form().width(), std::min(945, screen.width() - (window.width() - form().width())));
        if (c.centred) {
            // Two pixels of slack allow for rounding when centring.
            EXPECT_LE(std::abs(window.center().x() - screen.center().x()), 2);
            EXPECT_LE(std::abs(window.center().y() - screen.center().y()), 2);
        }
        // The cashier works in it as ever.
        scanTyped(QStringLiteral("6901"));
        EXPECT_EQ(form().basket().size(), 1);
        EXPECT_EQ(focused(), form().barcodeinputEdit);
    }
}

// ---- A discount never raises what the customer pays -------------------------------------------

TEST_F(ReviewWindow, DiscountNeverRaisesWhatTheCustomerPays) {
    using Keys = std::function<void(TdiscountForm&)>;
    // The cashier types into the focused field of the discount window and presses Enter.
    const auto typeInto = [](QLineEdit* field, const char* text) {
        // Focuses and types without Enter, so the window reacts to the keys alone.
        field->setFocus();
        QTest::keyClicks(field, QString::fromUtf8(text));
    };
    // Enter walks discountEdit, disEdit2, realMoneyEdit and then okBtn, as a cashier confirms.
    const auto enterToConfirm = [](TdiscountForm& d) {
        d.discountEdit->setFocus();
        QTest::keyClick(d.discountEdit, Qt::Key_Return);
        QTest::keyClick(d.disEdit2, Qt::Key_Return);
        QTest::keyClick(d.realMoneyEdit, Qt::Key_Return);
        QTest::keyClick(d.okBtn, Qt::Key_Return);
    };
    // The expected warning, with the amount after the discount first and the current amount
    // second.
    const auto raises = [](const char* after, const char* now) {
        return QStringLiteral("打折后实收金额为%1，高于打折前的%2，请修改")
            .arg(QString::fromUtf8(after), QString::fromUtf8(now));
    };
    struct Item {
        const char* barcode;
        double price;
        // Passed to addGoods unchanged; A1 is the only item with -1.
        int ifdis;
        std::optional<double> special;
    };
    const struct {
        const char* what;
        std::vector<Item> items;
        const char* settingSql;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* before;
        Keys keys;
        QStringList messages;
        const char* after;
        // Cases that omit it keep nullptr; only the last case types a card.
        const char* card = nullptr; // a member's card typed first
    } cases[] = {
        {"rate 80 after spend-and-save: 290.90 would be more than 271.20",
         {{"A1", 289.70, -1, {}}, {"B1", 1.50, 0, {}}},
         "update setting set manjian=-1,man=100,jian=10",
         Qt::Key_F6,
         Qt::NoModifier,
         "271.20",
         [&](TdiscountForm& d) {
             // The figures fit 289.70 kept whole plus 1.50 at 80 = 1.20, giving 290.90 against
             // 271.20 (291.20 less 10 for each full 100). The rate is refused and both fields are
             // emptied.
             typeInto(d.discountEdit, "80");
             EXPECT_TRUE(d.discountEdit->text().isEmpty());
             EXPECT_TRUE(d.disEdit2->text().isEmpty());
             // Confirming what is left (nothing) closes the window and changes nothing.
             enterToConfirm(d);
             EXPECT_EQ(d.result(), QDialog::Rejected);
         },
         {raises("290.90", "271.20")},
         "271.20"},
        {"rate 90 on a special price of 2.50 (list 3.00); 80 is taken",
         {{"S1", 3.00, 0, 2.50}},
         "update setting set alldiscountex=-1",
         Qt::Key_F6,
         Qt::NoModifier,
         "2.50",
         [&](TdiscountForm& d) {
             // 3.00 at 90 is 2.70, above the special 2.50, so 90 is refused; 3.00 at 80 is 2.40,
             // which is taken.
             typeInto(d.discountEdit, "90");
             typeInto(d.discountEdit, "80");
             EXPECT_EQ(d.realMoneyEdit->text(), QStringLiteral("2.40"));
             enterToConfirm(d);
         },
         {raises("2.70", "2.50")},
         "2.40"},
        {"a rate below what spend-and-save leaves is taken",
         {{"P1", 150, 0, {}}, {"P2", 150, 0, {}}},
         "update setting set manjian=-1,man=100,jian=10",
         Qt::Key_F6,
         Qt::NoModifier,
         "270.00",
         [&](TdiscountForm& d) {
             // 300 less 30 is 270.00; 300 at 85 is 255.00, lower, so it is taken.
             typeInto(d.discountEdit, "85");
             enterToConfirm(d);
         },
         {},
         "255.00"},
        {"a payable typed above what is paid now, then one beyond any amount",
         {{"P1", 100, 0, {}}},
         "update setting set manjian=-1,man=100,jian=10",
         Qt::Key_F6,
         Qt::NoModifier,
         "90.00",
         [&](TdiscountForm& d) {
             // 100 less 10 is 90.00, so a typed 95 draws the warning. 10000000 is over 9999999.99
             // and is refused with focus kept. Escape then leaves 90.00.
             typeInto(d.realMoneyEdit, "95");
             QTest::keyClick(d.realMoneyEdit, Qt::Key_Return);
             EXPECT_EQ(d.realMoneyEdit->text(), QStringLiteral("95")); // kept for the cashier to mend
             d.realMoneyEdit->selectAll();
             QTest::keyClicks(d.realMoneyEdit, QStringLiteral("10000000"));
             QTest::keyClick(d.realMoneyEdit, Qt::Key_Return);
             EXPECT_EQ(d.realMoneyEdit->text(), QStringLiteral("10000000"));
             EXPECT_EQ(QApplication::focusWidget(), d.realMoneyEdit);
             QTest::keyClick(d.realMoneyEdit, Qt::Key_Escape);
         },
         {raises("95.00", "90.00"), QStringLiteral("金额不能超过9999999.99元，请重新输入")},
         "90.00"},
        {"a line discount that would lose spend-and-save",
         {{"L1", 60, 0, {}}, {"L2", 40, 0, {}}},
         "update setting set manjian=-1,man=50,jian=5",
         Qt::Key_Slash,
         Qt::KeypadModifier,
         "90.00",
         [&](TdiscountForm& d) {
             // Keypad slash opens the single-line form. The figures fit 60 plus 40 at 80 = 92.00
             // with no spend-and-save, against 90.00.
             EXPECT_EQ(d.windowTitle(), QStringLiteral("折扣[单品]"));
             typeInto(d.discountEdit, "80");
             QTest::keyClick(d.discountEdit, Qt::Key_Escape);
         },
         {raises("92.00", "90.00")},
         "90.00"},
        {"the points policy's rate of 95 is not put in where spend-and-save took more",
         {{"M1", 200, 0, {}}},
         "update setting set discount_policy=-1,manjian=-1,man=100,jian=10",
         Qt::Key_F6,
         Qt::NoModifier,
         "180.00",
         [&](TdiscountForm& d) {
             // The member's rate of 95 on 200 gives 190, above the 180.00 after spend-and-save, so
             // it is left out and explained in infoLbl.
             EXPECT_TRUE(d.discountEdit->text().isEmpty());
             EXPECT_EQ(d.infoLbl->text(), QStringLiteral("说明：积分政策折扣率95会使实收金额高于打折前，未自动设置"));
             enterToConfirm(d);
             EXPECT_EQ(d.result(), QDialog::Rejected);
         },
         {},
         "180.00",
         "VIP95"},
    };
    // A member with 3,500 points: the points tiers give 95.
    test::addMember(db(), {.card = QStringLiteral("VIP95"), .name = QStringLiteral("李明"), .addup = 3500});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        till.form.reset();
        db().exec(QStringLiteral("delete from goods"));
        // Special prices are cleared with the goods, so an old tejia row cannot change this case's
        // totals.
        db().exec(QStringLiteral("delete from tejia"));
        for (const Item& item : c.items) {
            const qint64 id =
                addGoods(db(), {.barcode = QString::fromUtf8(item.barcode), .price = item.price, .ifdis = item.ifdis});
            if (item.special)
                test::addSpecialPrice(db(), id, *item.special);
        }
        start("", c.settingSql);
        if (c.card) {
            form().cardNoEdit->setFocus();
            typeAndEnter(QString::fromUtf8(c.card));
            ASSERT_TRUE(form().ismember);
        }
        for (const Item& item : c.items)
            scanTyped(QString::fromUtf8(item.barcode));
        // Checks the starting total, so any change seen later comes from the discount window.
        ASSERT_EQ(form().realmoneyEdit->text(), QString::fromUtf8(c.before));
        // Captures `c` by reference, which stays valid because the handler runs within this
        // iteration.
        till.seam.modals.push_back([&](QDialog& dialog) {
            auto& d = dynamic_cast<TdiscountForm&>(dialog);
            d.show();
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            c.keys(d);
            d.hide();
            return d.result();
        });
        press(c.key, c.modifiers);
        EXPECT_TRUE(till.seam.modals.empty()) << "the discount window did not open";
        till.seam.modals.clear();
        backToTheWindow();
        // texts() holds only message texts here; no modal titles are compared.
        EXPECT_EQ(till.seam.texts(), c.messages);
        EXPECT_EQ(form().realmoneyEdit->text(), QString::fromUtf8(c.after));
    }
}

} // namespace
