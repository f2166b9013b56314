/*
 * Drives the goods console's browse page, query page and their edit, category and service windows
 * with simulated keys and clicks against a test database. It then checks the category tree, the
 * grids, the rights of each user level and the rows stored. Each fixture test seeds categories,
 * goods and services through the GoodsConsole helper `g`, then calls open(), which starts the
 * console at a level, clicks the browse ribbon and waits for the page's grids. Windows that open
 * modally are scripted first by pushing a driving callback onto seam.modals. Confirmation answers,
 * typed inputs and chosen files are queued on seam, and the texts it shows are read back from
 * seam. Calls to g.sell between reads stand for the till writing meanwhile, so the tests can check
 * that the page shows what another writer changed.
 */
#include "console/goods/classform.h"
#include "console/goods/goodseditform.h"
#include "console/goods/goodspage.h"
#include "console/goods/goodsquerypage.h"
#include "console/goods/svreditform.h"
#include "console/grid/datagrid.h"
#include "support/consolepages.h"
#include "support/goodsconsole.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;
using test::chooseFromMenu;
using test::clickLine;
using test::clickNode;
using test::shownCodes;

namespace {

// Fixture for the browse page: it holds the console harness and the page pointer that open() fills
// in.
class GoodsPage : public ::testing::Test {
protected:
    // Level 2 is the full-rights level in the rights test below, so it is the default. An ASSERT
    // failing here returns only from this helper, but the failure is still recorded for the test.
    void open(int level = 2) {
        g.startAs(level);
        g.clickRibbon(QStringLiteral("商品浏览"));
        // The page is looked up only after the ribbon click, because starting the console creates
        // no page (see StartUpReadsNoGoods).
        page = g.console.form->Goodsbrwsheet_;
        ASSERT_TRUE(page);
        ASSERT_EQ(g.console.form->currentPage(), page);
        // Grid reads run away from the window, so checks on rows must wait for them to settle.
        test::waitForGrids(*page);
    }
    // Flattens the tree in iteration order. Children are indented by two spaces, so one joined
    // string shows both order and nesting, e.g. "所有商品|  饮料".
    QStringList treeTexts() {
        QStringList out;
        for (QTreeWidgetItemIterator it(page->ClassTree); *it; ++it)
            out.append(QString((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0));
        return out;
    }
    // Chooses a line of the stock filter with the keyboard.
    void chooseStock(int index) {
        page->stockFilter->setFocus();
        QTest::keyClick(page->stockFilter, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(page->stockFilter, Qt::Key_Down);
        ASSERT_EQ(page->stockFilter->currentIndex(), index);
    }

    test::GoodsConsole g;
    // Null until open() has run.
    Goodsbrwsheet* page = nullptr;
};

// Seeding a good and starting the console must leave both goods tables closed and create no browse
// page; goods are read only when the page opens.
TEST_F(GoodsPage, StartUpReadsNoGoods) {
    g.good(QStringLiteral("A"), 1);
    g.startAs(2);
    EXPECT_FALSE(g.console.dm->goods1tbl.isOpen());
    EXPECT_FALSE(g.console.dm->goods2Tbl.isOpen());
    EXPECT_FALSE(g.console.form->Goodsbrwsheet_);
}

TEST_F(GoodsPage, TreeListsCategoriesUnderTheirRootsAndEachNodeItsItems) {
    g.category(QStringLiteral("饮料"), 0);
    // A name with an apostrophe checks that category text reaches the queries quoted.
    g.category(QStringLiteral("O'Brien"), 0);
    g.category(QStringLiteral("洗护"), 1);
    g.good(QStringLiteral("G1"), 20, QStringLiteral("饮料"));
    g.good(QStringLiteral("G2"), 20, QStringLiteral("O'Brien"));
    g.good(QStringLiteral("G3"), 20);
    // G4 is hidden (hide = -1), so it must appear neither under 饮料 nor under the goods root.
    const qint64 hidden = g.good(QStringLiteral("G4"), 20, QStringLiteral("饮料"));
    g.console.shop.db().exec(QStringLiteral("update goods set hide=-1 where goods_id=:g"),
                             {{QStringLiteral("g"), hidden}});
    g.service(QStringLiteral("S1"), QStringLiteral("洗护"));
    g.service(QStringLiteral("S2"));
    open();
    // Goods categories and then the uncategorised node sit under the goods root; the service
    // category and its own uncategorised node sit under the services root. G3 has no category and
    // S2 none either.
    EXPECT_EQ(treeTexts().join(u'|'),
              QStringLiteral("所有商品|  饮料|  O'Brien|  未分类商品|所有服务|  洗护|  未分类"));
    // Stacked page 0 holds the goods grid and page 1 the services grid; selecting a node switches
    // the page.
    EXPECT_EQ(page->gridPages->currentIndex(), 0);
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("G1,G2,G3"));
    // Each case names the node to click, the stacked page it must show and the codes expected in
    // that page's grid. The last case returns to the root to check it refills all goods.
    struct Case {
        const char* node;
        int gridPage;
        const char* codes;
    } cases[] = {
        {"饮料", 0, "G1"}, {"O'Brien", 0, "G2"}, {"未分类商品", 0, "G3"},     {"所有服务", 1, "S1,S2"},
        {"洗护", 1, "S1"}, {"未分类", 1, "S2"},  {"所有商品", 0, "G1,G2,G3"},
    };
    for (const Case& c : cases) {
        clickNode(page->ClassTree, QString::fromUtf8(c.node));
        EXPECT_EQ(page->gridPages->currentIndex(), c.gridPage) << c.node;
        DataGrid* grid = c.gridPage == 0 ? page->goods1dbGrid : page->goods2Grid;
        EXPECT_EQ(shownCodes(*grid), QString::fromUtf8(c.codes)) << c.node;
    }
    // Clicking the 服务管理 ribbon on an open page selects the services root and fills the services
    // grid.
    g.clickRibbon(QStringLiteral("服务管理"));
    EXPECT_EQ(page->ClassTree->currentItem()->text(0), QStringLiteral("所有服务"));
    EXPECT_EQ(shownCodes(*page->goods2Grid), QStringLiteral("S1,S2"));
}

TEST_F(GoodsPage, LowStockFilterMarksAndResetsWithTheNextNodeAndTheTillsSalesShow) {
    // The shop's low-stock threshold is 5 by default.
    g.category(QStringLiteral("饮料"), 0);
    // L1's stock of 5 equals the threshold and counts as low; L2's 6 does not, as the two
    // lowStockAt checks show.
    const qint64 a = g.good(QStringLiteral("L1"), 5, QStringLiteral("饮料"));
    g.good(QStringLiteral("L2"), 6, QStringLiteral("饮料"));
    g.good(QStringLiteral("L3"), 50);
    open();
    EXPECT_TRUE(page->lowStockAt(0));
    EXPECT_FALSE(page->lowStockAt(1));
    chooseStock(1);
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("L1"));
    // The till sells one of L2 meanwhile: the next read shows it low.
    g.sell(g.column(a, QStringLiteral("goods_id")).toLongLong() + 1, 1);
    clickNode(page->ClassTree, QStringLiteral("饮料"));
    EXPECT_EQ(page->stockFilter->currentIndex(), 0);
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("L1,L2"));
    chooseStock(1);
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("L1,L2"));
    // With the filter on again, L2 passes it and its row is marked low.
    EXPECT_TRUE(page->lowStockAt(1));
}

TEST_F(GoodsPage, GridsAreReadAwayFromTheWindowAndOnlyTheLatestRequestShows) {
    // Two categories make two neighbouring nodes that the keys can step through.
    g.category(QStringLiteral("饮料"), 0);
    g.category(QStringLiteral("零食"), 0);
    const qint64 a = g.good(QStringLiteral("A1"), 10, QStringLiteral("饮料"));
    const qint64 b = g.good(QStringLiteral("B1"), 10, QStringLiteral("零食"));
    // A catalogue large enough that its read takes a while.
    g.console.shop.db().exec(
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
                       "insert into goods(barcode,name,amount,class_name) select 'Z'||i,'品'||i,9,'' from n"));
    open();
    DataGrid* grid = page->goods1dbGrid;
    ASSERT_EQ(grid->model().rowCount(), 20002);
    // Every set of rows the grid is given, as it is given.
    QStringList shown;
    // Records the first three barcodes of every row set the grid takes, so a stale answer that
    // flashed by would be caught, not only the last one.
    QObject::connect(&grid->dataset(), &Dataset::reset, page, [&] {
        const int col = grid->model().columnOf(QStringLiteral("barcode"));
        QStringList codes;
        for (int r = 0; r < grid->model().rowCount() && r < 3; ++r)
            codes.append(grid->model().displayText(r, col));
        shown.append(codes.join(u','));
    });
    // One settled read of the root before recording, so that `shown` starts with only the key
    // moves.
    clickNode(page->ClassTree, QStringLiteral("所有商品"));
    test::waitForGrids(*page);
    shown.clear();
    // Two nodes down with the keys: the first read is still out when the second key comes.
    page->ClassTree->setFocus();
    // The first Down moves from the root to its first child, 饮料. While that read is out, the old
    // rows stay and the viewport shows the busy cursor.
    QTest::keyClick(page->ClassTree, Qt::Key_Down);
    EXPECT_EQ(page->pendingReads(), 1);
    EXPECT_EQ(grid->model().rowCount(), 20002); // the rows in front stay until the answer
    EXPECT_EQ(grid->view()->viewport()->cursor().shape(), Qt::BusyCursor);
    // The second Down reaches 零食 while the 饮料 read is still pending.
    QTest::keyClick(page->ClassTree, Qt::Key_Down);
    EXPECT_EQ(page->ClassTree->currentItem()->text(0), QStringLiteral("零食"));
    // The till sells meanwhile: its write goes through while the console reads.
    g.sell(a, 1);
    g.sell(b, 2);
    EXPECT_DOUBLE_EQ(g.column(b, QStringLiteral("amount")).toDouble(), 8);
    // Only the answer to the latest request, B1 under 零食, ends up in the grid.
    EXPECT_EQ(shownCodes(*grid), QStringLiteral("B1"));
    // The answer to "饮料" was dropped: the grid never showed it.
    EXPECT_FALSE(shown.contains(QStringLiteral("A1"))) << shown.join(u'|').toStdString();
    // With no read left pending, the busy cursor is gone.
    EXPECT_NE(grid->view()->viewport()->cursor().shape(), Qt::BusyCursor);
    // The next read shows the till's sale.
    clickNode(page->ClassTree, QStringLiteral("饮料"));
    EXPECT_EQ(shownCodes(*grid), QStringLiteral("A1"));
    const int sold = grid->model().columnOf(QStringLiteral("sold"));
    // A fresh read of 饮料 shows A1's sale of 1 in the sold column.
    EXPECT_EQ(grid->model().displayText(0, sold), QStringLiteral("1"));
}

TEST_F(GoodsPage, AGridReadThatFailsSaysSoAndLeavesTheGrid) {
    g.good(QStringLiteral("Q1"), 10);
    open();
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("Q1"));
    // Renaming the setting table makes the next grid read fail.
    g.console.shop.db().exec(QStringLiteral("alter table setting rename to setting_gone"));
    clickNode(page->ClassTree, QStringLiteral("未分类商品"));
    // The failed read leaves the earlier rows in place, shows exactly one message and restores the
    // cursor.
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("Q1"));
    EXPECT_EQ(g.console.seam.messages.size(), 1);
    EXPECT_NE(page->goods1dbGrid->view()->viewport()->cursor().shape(), Qt::BusyCursor);
    g.console.shop.db().exec(QStringLiteral("alter table setting_gone rename to setting"));
}

TEST_F(GoodsPage, RightsOfAPartialUserAgainstFullRights) {
    g.good(QStringLiteral("R1"), 10);
    g.service(QStringLiteral("RS"));
    // The same checks run for a partial user (1) and a full user (2).
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        if (level == 2) {
            // Resetting the form, data module and seam lets the level-2 pass start the console
            // afresh, with no messages left over from the first pass.
            g.console.form.reset();
            g.console.dm.reset();
            g.console.seam.clear();
        }
        open(level);
        const bool full = level == 2;
        const int cost = page->goods1dbGrid->model().columnOf(QStringLiteral("costprice"));
        // The cost column is hidden only from the partial user.
        EXPECT_EQ(page->goods1dbGrid->view()->isColumnHidden(cost), !full);
        EXPECT_EQ(page->editAct->isEnabled(), full);
        EXPECT_EQ(page->deleteAct->isEnabled(), full);
        EXPECT_EQ(page->clearAct->isEnabled(), full);
        // The spreadsheet action is hidden for both levels, while adding and deleting are open to
        // both.
        EXPECT_FALSE(page->excelAct->isVisible());
        EXPECT_EQ(page->importBtn->isEnabled(), full);
        EXPECT_EQ(page->exportBtn->isEnabled(), full);
        EXPECT_TRUE(page->addBtn->isEnabled());
        EXPECT_TRUE(page->deleteBtn->isEnabled());
        // 编辑 and a double-click open the edit window only with full rights, silently otherwise.
        clickLine(*page->goods1dbGrid, QStringLiteral("R1"));
        QTest::mouseClick(page->editBtn, Qt::LeftButton);
        test::doubleClickLine(*page->goods1dbGrid, QStringLiteral("R1"));
        g.clickRibbon(QStringLiteral("服务管理"));
        test::doubleClickLine(*page->goods2Grid, QStringLiteral("RS"));
        EXPECT_EQ(g.console.seam.modalTitles.join(u'|'),
                  full ? QStringLiteral("商品编辑|商品编辑|服务项目") : QString());
        EXPECT_TRUE(g.console.seam.messages.isEmpty());
        // chooseFromMenu returns whether the entry could be chosen; only the full user can choose
        // 库存清零.
        EXPECT_EQ(chooseFromMenu(page->moreBtn, QStringLiteral("库存清零")), full);
        g.console.seam.clear();
    }
}

TEST_F(GoodsPage, DeletingSelectedGoodsHidesTheSoldAndRemovesTheRest) {
    const qint64 sold = g.good(QStringLiteral("D1"), 10);
    const qint64 unsold = g.good(QStringLiteral("D2"), 10);
    g.good(QStringLiteral("D3"), 10);
    // Because D1 has been sold, deleting it only hides it, while the unsold D2 is removed
    // outright.
    g.sell(sold, 1);
    open(1); // deleting is open to every user
    clickLine(*page->goods1dbGrid, QStringLiteral("D1"));
    // Control-click adds D2 to the selection, so both rows are deleted together.
    clickLine(*page->goods1dbGrid, QStringLiteral("D2"), Qt::ControlModifier);
    // The first queued answer declines the confirmation, so all three rows stay.
    g.console.seam.answers = {false};
    QTest::mouseClick(page->deleteBtn, Qt::LeftButton);
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("是否确认删除选中数据？"));
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("D1,D2,D3"));
    // With no answer queued the confirmation goes through, and both selected rows leave the grid.
    QTest::mouseClick(page->deleteBtn, Qt::LeftButton);
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("D3"));
    EXPECT_EQ(g.column(sold, QStringLiteral("hide")).toInt(), -1);
    EXPECT_FALSE(g.column(unsold, QStringLiteral("goods_id")).isValid());
}

TEST_F(GoodsPage, PrintBarcodesKeepsLabelsForTheSelectedGoods) {
    // P1 has a stock of 2.5 and price 3.5; P2 has a stock of 3 and price 8.
    g.good(QStringLiteral("P1"), 2.5, {}, 5, 3.5);
    g.good(QStringLiteral("P2"), 3, {}, 5, 8);
    g.good(QStringLiteral("P3"), 40);
    open(1);
    auto labels = [&] {
        // Reads the label table grouped by goods number and price as "number/price×count". SQLite
        // prints the real 8 as 8.0.
        db::Query q(g.console.shop.db());
        q.setSql(QStringLiteral("select goods_No||'/'||price||'×'||count(*) from barcode group by goods_No,price "
                                "order by goods_No"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out.append(q.value(0).toString());
        return out.join(u',');
    };
    // Two goods: as many labels as each one's stock, halves to even, without a question.
    clickLine(*page->goods1dbGrid, QStringLiteral("P1"));
    clickLine(*page->goods1dbGrid, QStringLiteral("P2"), Qt::ControlModifier);
    ASSERT_TRUE(chooseFromMenu(page->moreBtn, QStringLiteral("打印条码")));
    EXPECT_EQ(labels(), QStringLiteral("P1/3.5×2,P2/8.0×3"));
    EXPECT_TRUE(g.console.seam.inputTitles.isEmpty());
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("已添加到待打印条码中，请在“条码打印”中打印出来"));
    // One good: the number is asked.
    clickLine(*page->goods1dbGrid, QStringLiteral("P3"));
    // A single good asks for a count. The queued "4" answers it, so P3 gets 4 labels rather than
    // its stock of 40.
    g.console.seam.inputs = {QStringLiteral("4")};
    ASSERT_TRUE(chooseFromMenu(page->moreBtn, QStringLiteral("打印条码")));
    EXPECT_EQ(g.console.seam.inputTitles.size(), 1);
    EXPECT_EQ(labels(), QStringLiteral("P1/3.5×2,P2/8.0×3,P3/9.5×4"));
    // Checks that the entry runs rather than showing the not-provided notice.
    EXPECT_NE(g.console.seam.lastText(), QStringLiteral("该功能尚未提供"));
}

TEST_F(GoodsPage, ServicesAreDeletedFromTheirOwnGrid) {
    // A good is seeded too, so the delete must leave the goods grid alone.
    g.good(QStringLiteral("X1"), 1);
    g.service(QStringLiteral("V1"));
    g.service(QStringLiteral("V2"));
    open();
    g.clickRibbon(QStringLiteral("服务管理"));
    clickLine(*page->goods2Grid, QStringLiteral("V2"));
    QTest::mouseClick(page->svcDeleteBtn, Qt::LeftButton);
    EXPECT_EQ(shownCodes(*page->goods2Grid), QStringLiteral("V1"));
    // g_type 1 marks services; one service remains after V2 is deleted.
    EXPECT_EQ(g.console.shop.db().scalar(QStringLiteral("select count(*) from goods where g_type=1")).toInt(), 1);
}

TEST_F(GoodsPage, ClearingStockAsksThenZeroesEveryGood) {
    const qint64 a = g.good(QStringLiteral("C1"), 10);
    open();
    // The first attempt is declined and the stock stays at 10; the second, with no answer queued,
    // zeroes it.
    g.console.seam.answers = {false};
    ASSERT_TRUE(chooseFromMenu(page->moreBtn, QStringLiteral("库存清零")));
    EXPECT_EQ(g.console.seam.lastText(),
              QStringLiteral("库存清零功能将把所有库存清零，此操作不可恢复，确认要进行此操作吗？"));
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("amount")).toDouble(), 10);
    ASSERT_TRUE(chooseFromMenu(page->moreBtn, QStringLiteral("库存清零")));
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("amount")).toDouble(), 0);
    // The page rereads after clearing, so the grid shows 0.
    test::waitForGrids(*page);
    const int col = page->goods1dbGrid->model().columnOf(QStringLiteral("amount"));
    EXPECT_EQ(page->goods1dbGrid->model().displayText(0, col), QStringLiteral("0"));
}

TEST_F(GoodsPage, CategoriesAreAddedEditedAndDeletedFromTheTreesMenu) {
    g.category(QStringLiteral("旧类"), 0);
    const qint64 a = g.good(QStringLiteral("K1"), 10, QStringLiteral("旧类"));
    open();
    // Add a service category; the window stays open for the next one.
    g.console.seam.modals.push_back(test::driving<TclassFrm>([](TclassFrm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("增加类别"));
        test::retype(w.nameEdit, QStringLiteral("美'容"));
        test::retype(w.rateEdit, QStringLiteral("2.5"));
        w.typeBox->setFocus();
        QTest::keyClick(w.typeBox, Qt::Key_Down);
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.nameEdit->text().isEmpty());
        QTest::keyClick(&w, Qt::Key_Escape);
    }));
    // The window's script is queued before the menu choice that opens it.
    ASSERT_TRUE(chooseFromMenu(page->classBtn, QStringLiteral("增加类别")));
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("已保存类别：美'容"));
    EXPECT_TRUE(g.catalog().category(QStringLiteral("美'容")));
    // The new category is the only service category, so it is the front of categories(1).
    EXPECT_EQ(g.catalog().categories(1).front().add_rate, 2.5);
    ASSERT_EQ(page->ClassTree->findItems(QStringLiteral("美'容"), Qt::MatchRecursive).size(), 1);
    EXPECT_EQ(page->ClassTree->findItems(QStringLiteral("美'容"), Qt::MatchRecursive).front()->parent()->text(0),
              QStringLiteral("所有服务"));

    // Rename the goods category: the item keeps the old name and shows under no category.
    clickNode(page->ClassTree, QStringLiteral("旧类"));
    g.console.seam.modals.push_back(test::driving<TclassFrm>([](TclassFrm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("编辑类别"));
        EXPECT_EQ(w.nameEdit->text(), QStringLiteral("旧类"));
        test::retype(w.nameEdit, QStringLiteral("新类"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
    }));
    ASSERT_TRUE(chooseFromMenu(page->classBtn, QStringLiteral("编辑类别")));
    EXPECT_EQ(g.column(a, QStringLiteral("class_name")).toString(), QStringLiteral("旧类"));
    clickNode(page->ClassTree, QStringLiteral("新类"));
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QString());

    // The uncategorised nodes are no category to edit or delete.
    clickNode(page->ClassTree, QStringLiteral("未分类商品"));
    ASSERT_TRUE(chooseFromMenu(page->classBtn, QStringLiteral("编辑类别")));
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("请先选择要编辑的类别"));
    ASSERT_TRUE(chooseFromMenu(page->classBtn, QStringLiteral("删除类别")));
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("请先选择要删除的类别"));
    // Roots have children: nothing to choose.
    clickNode(page->ClassTree, QStringLiteral("所有商品"));
    EXPECT_FALSE(chooseFromMenu(page->classBtn, QStringLiteral("删除类别")));

    // Deleting asks, and with no answer queued it goes through, removing the category and its tree
    // node.
    clickNode(page->ClassTree, QStringLiteral("新类"));
    ASSERT_TRUE(chooseFromMenu(page->classBtn, QStringLiteral("删除类别")));
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("确认要删除类别：新类吗？"));
    EXPECT_FALSE(g.catalog().category(QStringLiteral("新类")));
    EXPECT_TRUE(page->ClassTree->findItems(QStringLiteral("新类"), Qt::MatchRecursive).isEmpty());
}

TEST_F(GoodsPage, EditWindowSavesTheOwnersChangeOverTheTillsSaleAndKeepsTheCost) {
    // E1 starts with a stock of 30 and a cost of 4.
    const qint64 a = g.good(QStringLiteral("E1"), 30, {}, 4);
    open();
    g.console.seam.modals.push_back(test::driving<TgoodsEditForm>([&](TgoodsEditForm& w) {
        // The barcode cannot be changed while editing.
        EXPECT_FALSE(w.barcodeEdit->isEnabled());
        EXPECT_EQ(w.amountEdit->text(), QStringLiteral("30"));
        // The till sells 2 while the window is open, taking the stock to 28. The owner's 50 is
        // saved as a change of +20 on top of that, giving 48, and sold stays 2.
        g.sell(a, 2); // the till meanwhile
        test::retype(w.amountEdit, QStringLiteral("50"));
        test::retype(w.priceEdit, QStringLiteral("28"));
        // An empty cost field keeps the stored cost of 4.
        test::retype(w.costEdit, QString());
        // An apostrophe and a character outside the basic plane must be stored intact.
        test::retype(w.nameEdit, QStringLiteral("新'名😀"));
        QTest::mouseClick(w.okBtn, Qt::LeftButton);
    }));
    test::doubleClickLine(*page->goods1dbGrid, QStringLiteral("E1"));
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("amount")).toDouble(), 48);
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("sold")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("price")).toDouble(), 28);
    EXPECT_DOUBLE_EQ(g.column(a, QStringLiteral("costprice")).toDouble(), 4);
    EXPECT_EQ(g.column(a, QStringLiteral("name")).toString(), QStringLiteral("新'名😀"));
    test::waitForGrids(*page);
    const int col = page->goods1dbGrid->model().columnOf(QStringLiteral("amount"));
    EXPECT_EQ(page->goods1dbGrid->model().displayText(0, col), QStringLiteral("48"));
}

TEST_F(GoodsPage, AFailedEditKeepsTheWindowAndTheTyping) {
    const qint64 a = g.good(QStringLiteral("F1"), 3);
    // The trigger aborts every update of goods, so saving must fail.
    g.console.shop.db().execScript(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON goods BEGIN SELECT RAISE(ABORT,'locked by test'); END"));
    open();
    g.console.seam.modals.push_back(test::driving<TgoodsEditForm>([](TgoodsEditForm& w) {
        test::retype(w.nameEdit, QStringLiteral("改名"));
        QTest::mouseClick(w.okBtn, Qt::LeftButton);
        // After the failure the window stays open with the typed name; Cancel then closes it so
        // the modal returns.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.nameEdit->text(), QStringLiteral("改名"));
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
    }));
    clickLine(*page->goods1dbGrid, QStringLiteral("F1"));
    QTest::mouseClick(page->editBtn, Qt::LeftButton);
    ASSERT_FALSE(g.console.seam.messages.isEmpty());
    // The message carries both the page's own heading and SQLite's raised text, and the stored
    // name stays as seeded.
    EXPECT_TRUE(g.console.seam.messages.front().text.startsWith(QStringLiteral("编辑商品信息发生错误")));
    EXPECT_TRUE(g.console.seam.messages.front().text.contains(QStringLiteral("locked by test")));
    EXPECT_EQ(g.column(a, QStringLiteral("name")).toString(), QStringLiteral("品F1"));
}

TEST_F(GoodsPage, EditWindowLeavesAnEmptyStockWithANoticeOnceAndCancelAlwaysCloses) {
    g.good(QStringLiteral("Q1"), 3);
    open();
    g.console.seam.modals.push_back(test::driving<TgoodsEditForm>([&](TgoodsEditForm& w) {
        test::retype(w.amountEdit, QString());
        // Leaving the amount empty shows the notice once and puts focus back on the field.
        test::tabOut(w.amountEdit);
        EXPECT_EQ(g.console.seam.texts().join(u'|'), QStringLiteral("未填写入库数量，请返回"));
        EXPECT_EQ(QApplication::focusWidget(), w.amountEdit);
        // Typing letters into a number field does nothing.
        test::typeText(w.priceEdit, QStringLiteral("x-"));
        EXPECT_FALSE(w.priceEdit->text().contains(u'x'));
        // Focus goes back to the empty amount before Cancel. The message count staying at 1 shows
        // that Cancel closes without raising the notice again; processEvents lets the focus events
        // run first.
        w.amountEdit->setFocus();
        QTest::mouseClick(w.cancelBtn, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(g.console.seam.messages.size(), 1);
    }));
    clickLine(*page->goods1dbGrid, QStringLiteral("Q1"));
    QTest::mouseClick(page->editBtn, Qt::LeftButton);
}

TEST_F(GoodsPage, ServiceWindowAddsRefusesAGoodsCodeAndChangesTheItemAnExistingCodeNames) {
    g.good(QStringLiteral("G1"), 3);
    const qint64 s = g.service(QStringLiteral("S1"));
    open();
    g.clickRibbon(QStringLiteral("服务管理"));
    g.console.seam.modals.push_back(test::driving<TSvrEditForm>([&](TSvrEditForm& w) {
        // A goods barcode is refused as a service code, and the field is cleared.
        test::retype(w.codeEdit, QStringLiteral("G1"));
        test::tabOut(w.codeEdit);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("此编号与商品编号重复。"));
        EXPECT_TRUE(w.codeEdit->text().isEmpty());
        // An existing service code, once confirmed, loads that service (same id, stored name), so
        // saving updates it rather than adding a second S1.
        test::retype(w.codeEdit, QStringLiteral("S1"));
        test::tabOut(w.codeEdit);
        EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("此编号已存在，消费项目已经录入，是否重新录入？"));
        EXPECT_EQ(w.goodsId(), s);
        EXPECT_EQ(w.nameEdit->text(), QStringLiteral("服务S1"));
        test::retype(w.priceEdit, QStringLiteral("45"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
    }));
    QTest::mouseClick(page->svcAddBtn, Qt::LeftButton);
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("名称为\"服务S1\"的服务项目已保存。"));
    EXPECT_EQ(g.console.shop.db().scalar(QStringLiteral("select count(*) from goods where barcode='S1'")).toInt(), 1);
    EXPECT_DOUBLE_EQ(g.column(s, QStringLiteral("price")).toDouble(), 45);
    // A saved service carries kServiceStock as its amount.
    EXPECT_DOUBLE_EQ(g.column(s, QStringLiteral("amount")).toDouble(), kServiceStock);

    g.console.seam.modals.push_back(test::driving<TSvrEditForm>([&](TSvrEditForm& w) {
        // A new code with an apostrophe adds a second service.
        test::retype(w.codeEdit, QStringLiteral("S'2"));
        test::tabOut(w.codeEdit);
        test::retype(w.nameEdit, QStringLiteral("护理"));
        test::retype(w.rateEdit, QStringLiteral("2.5"));
        test::retype(w.priceEdit, QStringLiteral("60"));
        QTest::mouseClick(w.saveBtn, Qt::LeftButton);
    }));
    QTest::mouseClick(page->svcAddBtn, Qt::LeftButton);
    EXPECT_EQ(shownCodes(*page->goods2Grid), QStringLiteral("S1,S'2"));
    const auto added = g.catalog().findByBarcode(QStringLiteral("S'2"));
    ASSERT_TRUE(added);
    // A rate of 2.5 typed into the window leaves the stored addup_rate at 0.
    EXPECT_DOUBLE_EQ(added->addup_rate, 0); // a ratio of 2.5 earns no points here
    EXPECT_DOUBLE_EQ(added->amount, kServiceStock);
}

} // namespace

namespace {

TEST(GoodsQueryPage, FindsByCodeThenNumberThenNameHiddenGoodsTooAndEditsTheResult) {
    test::GoodsConsole g;
    // The "100%" good is hidden later, and "a_b" is given the goods number N'7 (written with a
    // doubled quote in SQL), so the search cases cover hidden rows, quotes and wildcard
    // characters.
    const qint64 hidden = g.good(QStringLiteral("100%"), 3);
    g.good(QStringLiteral("1000"), 3);
    const qint64 quoted = g.good(QStringLiteral("a_b"), 3);
    g.good(QStringLiteral("axb"), 3);
    g.console.shop.db().exec(QStringLiteral("update goods set hide=-1 where goods_id=:g"),
                             {{QStringLiteral("g"), hidden}});
    g.console.shop.db().exec(QStringLiteral("update goods set goods_no='N''7' where goods_id=:g"),
                             {{QStringLiteral("g"), quoted}});
    g.startAs(2);
    g.clickRibbon(QStringLiteral("商品查询"));
    goodsquerysheet* page = g.console.form->goodsquerysheet_;
    ASSERT_TRUE(page);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), page->searchEdit);
    struct Case {
        const char* text;
        bool partial;
        const char* found;
    } cases[] = {
        {"0%", true, "100%"},    {"_", true, "a_b"}, {"N'7", false, "a_b"},
        {"品axb", false, "axb"}, {"100", false, ""}, {"100", true, "100%,1000"},
    };
    for (const Case& c : cases) {
        // The checkbox is toggled with Space only when its state differs from the case.
        if (page->fuzzyChk->isChecked() != c.partial) {
            page->fuzzyChk->setFocus();
            QTest::keyClick(page->fuzzyChk, Qt::Key_Space);
        }
        test::retype(page->searchEdit, QString::fromUtf8(c.text));
        QTest::keyClick(page->searchEdit, Qt::Key_Return);
        // The reading label shows while the search is pending and is hidden once no work remains.
        EXPECT_TRUE(page->readingLabel->isVisible());
        ASSERT_TRUE(test::waitUntil([&] { return page->pendingWork() == 0; }));
        EXPECT_FALSE(page->readingLabel->isVisible());
        EXPECT_EQ(shownCodes(*page->resultGrid), QString::fromUtf8(c.found)) << c.text;
    }
    // A hidden good edited from here comes back.
    g.console.seam.modals.push_back(test::driving<TgoodsEditForm>([](TgoodsEditForm& w) {
        test::retype(w.priceEdit, QStringLiteral("12"));
        QTest::mouseClick(w.okBtn, Qt::LeftButton);
    }));
    test::doubleClickLine(*page->resultGrid, QStringLiteral("100%"));
    EXPECT_EQ(g.column(hidden, QStringLiteral("hide")).toInt(), 0);
    EXPECT_DOUBLE_EQ(g.column(hidden, QStringLiteral("price")).toDouble(), 12);
}

TEST(GoodsQueryPage, APartialUserIsRefused) {
    test::GoodsConsole g;
    g.startAs(1);
    g.clickRibbon(QStringLiteral("商品查询"));
    // A partial user gets the refusal text and no page is created.
    EXPECT_EQ(g.console.seam.texts().join(u'|'), QStringLiteral("您没有权限！"));
    EXPECT_FALSE(g.console.form->goodsquerysheet_);
}

TEST_F(GoodsPage, CatalogueImportRefusesABadFileWholeTakesAGoodOneAndExportsWhatItHolds) {
    g.good(QStringLiteral("OLD"), 3);
    open();
    const QString bad = g.console.shop.path(QStringLiteral("bad.csv")),
                  good = g.console.shop.path(QStringLiteral("good.csv"));
    // Thirty more refused lines, so the refusal list is long enough to be cut short.
    QByteArray many; // thirty items at a price below zero
    for (int i = 0; i < 30; ++i)
        many += "X" + QByteArray::number(i) + ",x,-1\n";
    // Both files are written before any import. The second entry deduces to the same pair type as
    // the first.
    for (const auto& [path, text] :
         {std::pair{bad, QByteArray("barcode,name,price\nN1,好茶,3\nOLD,重复,2\n") + many},
          {good, QByteArray("barcode,name,class_name,price,amount\nN1,\"茶, 'O'\",新类,3.5,12\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A bad file: the refused lines named (a long list cut short), nothing stored.
    g.console.seam.files = {bad};
    QTest::mouseClick(page->importBtn, Qt::LeftButton);
    test::waitForGrids(*page);
    const QString refusal = g.console.seam.lastText();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("没有导入任何商品：\n第3行"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("……另有 11 处"))) << refusal.toStdString();
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("OLD"));
    // The import button is enabled again after the refusal.
    EXPECT_TRUE(page->importBtn->isEnabled());
    // A good one: its category joins the tree and its item the grid.
    g.console.seam.files = {good};
    QTest::mouseClick(page->importBtn, Qt::LeftButton);
    test::waitForGrids(*page);
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("已导入 1 个商品和服务项目，新增 1 个类别"));
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("OLD,N1"));
    clickNode(page->ClassTree, QStringLiteral("新类"));
    EXPECT_EQ(shownCodes(*page->goods1dbGrid), QStringLiteral("N1"));
    // Out again: ".csv" added, every item in the file.
    const QString out = g.console.shop.path(QStringLiteral("商品"));
    g.console.seam.files = {out};
    QTest::mouseClick(page->exportBtn, Qt::LeftButton);
    test::waitForGrids(*page);
    EXPECT_EQ(g.console.seam.lastText(), QStringLiteral("导出成功。"));
    QFile written(out + QStringLiteral(".csv"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    // The name is written with CSV quoting again because it holds a comma.
    EXPECT_TRUE(text.contains(QStringLiteral("\"茶, 'O'\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("OLD,"))) << text.toStdString();
    // An export that cannot be written says so.
    g.console.seam.files = {g.console.shop.path(QStringLiteral("no/such/folder/x.csv"))};
    QTest::mouseClick(page->exportBtn, Qt::LeftButton);
    test::waitForGrids(*page);
    EXPECT_TRUE(g.console.seam.lastText().startsWith(QStringLiteral("无法写入文件"))) << g.console.seam.lastText().toStdString();
}

} // namespace
