/*
 * A test fixture for the goods pages plus free helpers that act on them. GoodsConsole wraps a
 * ConsoleFixture, seeds goods, services and categories through a GoodsCatalog on the shop's
 * connection, and logs a user in. The helpers click grid lines, tree nodes and menu items, and
 * type into fields. Any helper that reads a grid first calls waitForGrids until the goods page
 * that owns the grid has no pending reads, so what it sees is the finished read.
 */
#include "support/goodsconsole.h"

#include "console/goods/goodspage.h"
#include "console/grid/datagrid.h"
#include "console/shell/ribbon.h"
#include "db/textscramble.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace shop::test {

// catalog_ uses console.shop.db(), which works only because console is declared before catalog_ in
// the class.
GoodsConsole::GoodsConsole() : console(false), catalog_(console.shop.db()) {}

void GoodsConsole::startAs(int level) {
    // Level 2 takes the admin start-up. Any other level creates a user at that level and logs in
    // with it.
    if (level == 2) {
        console.startAsAdmin();
        return;
    }
    console.addUser(QStringLiteral("店员"), QStringLiteral("1"), level);
    console.loginWith(QStringLiteral("1"), QStringLiteral("店员"));
    ASSERT_TRUE(console.start());
    console.form->show();
    QApplication::setActiveWindow(console.form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(console.form.get()));
    // console.seam is cleared only after the window is active, so later checks do not see what
    // start-up left in it.
    console.seam.clear();
}

void GoodsConsole::clickRibbon(const QString& text) {
    console::TmainForm& form = *console.form;
    QToolButton* button = form.ribbon->button(text);
    ASSERT_TRUE(button) << text.toStdString();
    // Unlike pressRibbon, this stops at the first matching tab and does not check that the button
    // is visible.
    for (int i = 0; i < form.ribbon->count(); ++i) {
        if (form.ribbon->widget(i)->isAncestorOf(button)) {
            QTest::mouseClick(form.ribbon->tabBar(), Qt::LeftButton, {}, form.ribbon->tabBar()->tabRect(i).center());
            break;
        }
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

qint64 GoodsConsole::good(const QString& barcode, double amount, const QString& category, double cost, double price) {
    console::StockEntry e;
    e.barcode = barcode;
    // The name is derived from the barcode, for example barcode "6901" gives "品6901". The stock
    // date below is fixed.
    e.name = QStringLiteral("品") + barcode;
    e.class_name = category;
    e.cost = cost;
    e.price = price;
    e.quantity = amount;
    return catalog_.enterStock(e, QDate(2026, 12, 1));
}

qint64 GoodsConsole::service(const QString& code, const QString& category) {
    console::ServiceItem s;
    s.barcode = code;
    s.name = QStringLiteral("服务") + code;
    s.class_name = category;
    s.price = 20;
    return catalog_.saveService(s, QDate(2026, 12, 1));
}

void GoodsConsole::category(const QString& name, int c_type) {
    catalog_.saveCategory({0, name, 1, c_type});
}

QVariant GoodsConsole::column(qint64 id, const QString& column) {
    // The column name is pasted into the SQL and only the id is bound, so `column` must be a
    // column name or an expression.
    return console.shop.db().scalar(QStringLiteral("select ") + column +
                                        QStringLiteral(" from goods where goods_id=:g"),
                                    {{QStringLiteral("g"), id}});
}

void GoodsConsole::sell(qint64 id, double amount) {
    // A separate connection opens dat.db, as the till does. The line goes into order 'T1' with
    // subtotal 0, and no orderlist row is written.
    auto till = db::Connection::open(console.shop.path(QStringLiteral("dat.db")), db::databasePassword());
    till->exec(QStringLiteral("insert into order_detail(order_id,goods_id,amount,subtotal)values('T1',:g,:a,0)"),
               {{QStringLiteral("g"), id}, {QStringLiteral("a"), amount}});
}

void waitForGrids(const QWidget& within) {
    const console::Goodsbrwsheet* page = nullptr;
    // The walk goes up from `within` itself to the first Goodsbrwsheet. For a widget on any other
    // page, the helper returns at once.
    for (const QObject* o = &within; o && !page; o = o->parent())
        page = qobject_cast<const console::Goodsbrwsheet*>(o);
    if (!page)
        return;
    QElapsedTimer waited;
    waited.start();
    // The wait is capped at 30 seconds; after that the assertion below reports the read that did
    // not end.
    while (page->pendingReads() > 0 && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(page->pendingReads(), 0) << "the grid's read did not end";
    QCoreApplication::processEvents();
}

QString shownCodes(const console::DataGrid& grid) {
    waitForGrids(grid);
    const console::GridModel& m = grid.model();
    const int col = m.columnOf(QStringLiteral("barcode"));
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out.append(m.displayText(r, col));
    return out.join(u',');
}

namespace {

QPoint lineCentre(const console::DataGrid& grid, const QString& code) {
    waitForGrids(grid);
    const console::GridModel& m = grid.model();
    const int col = m.columnOf(QStringLiteral("barcode"));
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.displayText(r, col) == code)
            return grid.view()->visualRect(m.index(r, col)).center();
    ADD_FAILURE() << "no line " << code.toStdString();
    // After the failure a default point (0,0) is returned, so the caller still clicks the
    // viewport's top-left corner.
    return {};
}

} // namespace

void clickLine(const console::DataGrid& grid, const QString& code, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, modifiers, lineCentre(grid, code));
}

void doubleClickLine(const console::DataGrid& grid, const QString& code) {
    const QPoint at = lineCentre(grid, code);
    // The plain click first makes the line current, and then the double-click arrives at the same
    // point.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, at);
}

void clickNode(QTreeWidget* tree, const QString& text) {
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // Exactly one node may match across all levels of the tree; none or several fail the
    // assertion.
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    tree->scrollToItem(items.front());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.front()).center());
}

bool chooseFromMenu(QToolButton* button, const QString& item) {
    bool chosen = false;
    // The menu runs its own event loop inside mouseClick, so the choice has to be queued before
    // the click. The timer fires from within that loop while `chosen` is still on this stack.
    QTimer::singleShot(0, button, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "no menu came down";
            return;
        }
        for (QAction* a : menu->actions()) {
            if (a->text() == item && a->isEnabled() && a->isVisible()) {
                chosen = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        // Closing the menu ends its loop, so mouseClick returns and `chosen` stays false.
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    return chosen;
}

void retype(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    // The selection is deleted with a key press, so the field is emptied the way a user would
    // empty it.
    QTest::keyClick(edit, Qt::Key_Backspace);
    // One key event per character, a character beyond the basic plane (an emoji) whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair goes in one key event with two-unit text. A high surrogate in the last
        // position goes to typeText alone.
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.mid(i, 2), Qt::NoModifier);
            ++i;
        } else {
            typeText(edit, QString(text[i]));
        }
    }
}

void tabOut(QWidget* from) {
    QTest::keyClick(from, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // A second round handles events posted while the first round ran, such as work triggered by
    // the focus change.
    QCoreApplication::processEvents();
}

} // namespace shop::test
