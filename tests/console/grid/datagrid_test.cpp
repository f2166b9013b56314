/*
 * Tests DataGrid over a Dataset of the member table: sorting by title clicks, the row header,
 * footer totals after a filter, check-box columns, spreadsheet export, the context-menu hook and
 * multi-row selection. SetUp stores five members with chosen names, buy counts, balances and
 * statuses, opens the dataset and shows a grid with five columns and a footer. Filters and sorts
 * act on the dataset and the grid's model follows them, so each test reads its results back
 * through the model, footerTexts or the exported sheet.
 */
#include "console/grid/datagrid.h"
#include "support/saledata.h"
#include "support/shopfixture.h"
#include "support/xlsxreader.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        // A status of -1 is what the check-box column shows as ticked; 0 shows unticked.
        struct Member {
            const char16_t* card;
            const char16_t* name;
            double balance;
            int buyTimes;
            int status;
        };
        // Balances that sort differently as text; names whose pinyin order is 阿 李 王 张 赵.
        const Member members[] = {{u"A01", u"张三", 100, 3, -1},
                                  {u"A02", u"李四", 9.5, 1, 0},
                                  {u"A03", u"赵六", 20, 7, -1},
                                  {u"A04", u"阿明", 1000.25, 2, -1},
                                  {u"A05", u"王五", 0, 0, 0}};
        for (const Member& m : members) {
            test::addMember(shop.db(), QString::fromUtf16(m.card), m.balance);
            shop.db().exec(QStringLiteral("update member set name=:n,buy_times=:b,status=:s where card_id=:c"),
                           {{QStringLiteral("n"), QString::fromUtf16(m.name)},
                            {QStringLiteral("b"), m.buyTimes},
                            {QStringLiteral("s"), m.status},
                            {QStringLiteral("c"), QString::fromUtf16(m.card)}});
        }
        members_.setTable(QStringLiteral("member"));
        members_.open();
        // Each column gives field, title and width. Balance adds a display format, and status adds
        // a flag that shows it as a check box.
        grid = std::make_unique<DataGrid>(
            members_,
            QList<GridColumn>{{QStringLiteral("card_id"), QStringLiteral("会员卡号"), 90},
                              {QStringLiteral("name"), QStringLiteral("姓名"), 80},
                              {QStringLiteral("buy_times"), QStringLiteral("消费次数"), 70},
                              {QStringLiteral("balance"), QStringLiteral("卡余额"), 90, QStringLiteral("￥#0.00")},
                              {QStringLiteral("status"), QStringLiteral("有效"), 50, {}, true}});
        // A fixed label, a count whose format puts the number at #, and two sums; the status
        // column has no footer item and shows empty.
        grid->setFooter({{QStringLiteral("card_id"), FooterItem::Kind::Text, QStringLiteral("合计:")},
                         {QStringLiteral("name"), FooterItem::Kind::Count, {}, QStringLiteral("会员数:#")},
                         {QStringLiteral("buy_times"), FooterItem::Kind::Sum},
                         {QStringLiteral("balance"), FooterItem::Kind::Sum}});
        grid->resize(600, 300);
        grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    // A column as shown, top to bottom.
    QStringList column(int c) {
        QStringList out;
        for (int r = 0; r < grid->model().rowCount(); ++r)
            out.append(grid->model().displayText(r, c));
        return out;
    }

    // Clicks the middle of a title section, in header viewport coordinates, which the grid takes
    // as a sort request.
    void clickTitle(int c) {
        QHeaderView* header = grid->view()->horizontalHeader();
        const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    test::TempShop shop;
    Dataset members_{shop.db(), QStringLiteral("memberTbl")};
    std::unique_ptr<DataGrid> grid;
};

} // namespace

TEST_F(Grid, ClickingATitleSortsMoneyAsNumbersAndNamesInChineseOrder) {
    // As text, 1000.25 would sort before 20.00; as numbers the order is 0, 9.5, 20, 100, 1000.25.
    clickTitle(3);
    EXPECT_EQ(column(3), (QStringList{QStringLiteral("￥0.00"), QStringLiteral("￥9.50"), QStringLiteral("￥20.00"),
                                      QStringLiteral("￥100.00"), QStringLiteral("￥1000.25")}));
    // A second click on the same title reverses the order.
    clickTitle(3);
    EXPECT_EQ(column(3).first(), QStringLiteral("￥1000.25"));

    clickTitle(1);
    EXPECT_EQ(column(1), (QStringList{QStringLiteral("阿明"), QStringLiteral("李四"), QStringLiteral("王五"),
                                      QStringLiteral("张三"), QStringLiteral("赵六")}));
    // The chosen record stays chosen through the sort.
    EXPECT_EQ(members_.value(members_.current(), QStringLiteral("card_id")).toString(), QStringLiteral("A01"));
    // The view's current row is read again because the sort has moved A01.
    const int shown = grid->view()->currentIndex().row();
    EXPECT_EQ(grid->model().displayText(shown, 0), QStringLiteral("A01"));
}

TEST_F(Grid, TheNarrowRowHeaderCarriesNoNumbersThatItWouldCut) {
    const QHeaderView* rows = grid->view()->verticalHeader();
    for (int r = 0; r < grid->model().rowCount(); ++r)
        EXPECT_TRUE(grid->model().headerData(r, Qt::Vertical, Qt::DisplayRole).toString().isEmpty()) << r;
    EXPECT_EQ(grid->model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              grid->model().columns()[0].title);
    // At 14 pixels or less there is no room for a number, which is why the header stays empty.
    EXPECT_LE(rows->width(), 14);
    // A grid that makes room numbers its lines from 1 in the order shown, and they fit.
    grid->showRowNumbers();
    grid->show();
    QApplication::processEvents();
    const QString last = grid->model().headerData(grid->model().rowCount() - 1, Qt::Vertical, Qt::DisplayRole).toString();
    EXPECT_EQ(last, QString::number(grid->model().rowCount()));
    // Room for six digits.
    EXPECT_GE(rows->width(), rows->fontMetrics().horizontalAdvance(QStringLiteral("999999")));
}

TEST_F(Grid, FooterCountsAndSumsTheRowsShownAfterAFilter) {
    // All five members: buy counts 3+1+7+2+0 = 13 and balances 100+9.5+20+1000.25+0 = 1129.75,
    // shown in the balance column's format.
    EXPECT_EQ(grid->footerTexts(), (QStringList{QStringLiteral("合计:"), QStringLiteral("会员数:5"),
                                                QStringLiteral("13"), QStringLiteral("￥1129.75"), QString()}));
    members_.setFilter([](const Dataset& d, int row) { return d.value(row, QStringLiteral("status")).toInt() == -1; });
    // The filter keeps status -1, which is A01, A03 and A04: 3+7+2 = 12 and 100+20+1000.25 =
    // 1120.25.
    EXPECT_EQ(grid->footerTexts(), (QStringList{QStringLiteral("合计:"), QStringLiteral("会员数:3"),
                                                QStringLiteral("12"), QStringLiteral("￥1120.25"), QString()}));
    EXPECT_EQ(grid->model().rowCount(), 3);
}

TEST_F(Grid, CheckBoxesShowMinusOneAsTickedAndStoreMinusOne) {
    const QModelIndex cell = grid->model().index(1, 4); // 李四, not valid
    EXPECT_EQ(grid->model().data(cell, Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid->model().data(grid->model().index(0, 4), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_FALSE(grid->model().flags(cell) & Qt::ItemIsUserCheckable); // read-only until editing is on
    grid->setReadOnly(false);
    // Ticking stores -1, the same value the column reads as ticked.
    ASSERT_TRUE(grid->model().setData(cell, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(shop.db().scalar(QStringLiteral("select status from member where card_id='A02'")).toInt(), -1);
}

TEST_F(Grid, ExportWritesWhatIsShownAndNumbersStayNumbers) {
    members_.setFilter([](const Dataset& d, int row) { return d.value(row, QStringLiteral("status")).toInt() == -1; });
    clickTitle(3);
    clickTitle(3); // the largest balance first
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("会员.xlsx"));
    // An empty string means success; a failure returns the error text, as the end of this test
    // shows.
    ASSERT_EQ(grid->exportTo(path), QString());
    const test::XlsxSheet sheet(path);
    ASSERT_TRUE(sheet.ok());
    EXPECT_EQ(sheet.rowCount(), 5); // titles, three members, the footer
    EXPECT_EQ(sheet.cell(QStringLiteral("A1")).value, QVariant(QStringLiteral("会员卡号")));
    EXPECT_EQ(sheet.cell(QStringLiteral("D1")).value, QVariant(QStringLiteral("卡余额")));
    const struct {
        const char* card;
        double balance;
    } rows[] = {{"A04", 1000.25}, {"A01", 100}, {"A03", 20}};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 2);
        EXPECT_EQ(sheet.cell(u'A' + n).value, QVariant(QString::fromLatin1(rows[i].card)));
        const test::XlsxCell balance = sheet.cell(u'D' + n);
        ASSERT_EQ(balance.value.typeId(), QMetaType::Double) << n.toStdString();
        EXPECT_DOUBLE_EQ(balance.value.toDouble(), rows[i].balance);
        // The currency sign goes quoted into the cell's number format, and the value stays a plain
        // double.
        EXPECT_EQ(balance.numberFormat, QStringLiteral("\"￥\"#0.00"));
        // Ticked boxes export as a text value, not as -1.
        EXPECT_EQ(sheet.cell(u'E' + n).value, QVariant(QStringLiteral("是")));
    }
    EXPECT_EQ(sheet.cell(QStringLiteral("C2")).value.typeId(), QMetaType::Double);
    EXPECT_EQ(sheet.cell(QStringLiteral("A5")).value, QVariant(QStringLiteral("合计:")));
    EXPECT_DOUBLE_EQ(sheet.cell(QStringLiteral("B5")).value.toDouble(), 3);
    // The count's label sits in its number format, so the cell holds just the number 3.
    EXPECT_EQ(sheet.cell(QStringLiteral("B5")).numberFormat, QStringLiteral("\"会员数:\"#"));
    EXPECT_DOUBLE_EQ(sheet.cell(QStringLiteral("D5")).value.toDouble(), 1120.25);

    // A folder that cannot be written says so and leaves nothing behind.
    EXPECT_FALSE(grid->exportTo(folder.filePath(QStringLiteral("missing/x.xlsx"))).isEmpty());
}

TEST_F(Grid, RightClickFillsTheMenuThroughTheHookWithTheRowUnderThePointer) {
    int hookedRow = -2;
    // The hook receives the menu and the model row under the pointer; -2 marks that it has not
    // run.
    grid->setContextMenuHook([&](QMenu& menu, int row) {
        hookedRow = row;
        menu.addAction(QStringLiteral("充值"));
    });
    QStringList entries;
    QObject::connect(grid.get(), &DataGrid::contextMenuReady, [&](QMenu* menu) {
        for (QAction* a : menu->actions())
            entries.append(a->text());
        // Queued, so the close runs from the event loop after this slot returns rather than inside
        // the signal.
        QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
    });
    QTableView* view = grid->view();
    // The pointer is at the centre of row 2's name cell, so the hook must report row 2.
    const QPoint at = view->visualRect(grid->model().index(2, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    EXPECT_EQ(hookedRow, 2);
    // The hook's action is the only entry in this grid's menu.
    EXPECT_EQ(entries, QStringList{QStringLiteral("充值")});
}

TEST_F(Grid, ShiftAndControlClicksSelectSeveralRows) {
    grid->setMultiSelect(true);
    QTableView* view = grid->view();
    auto rowPoint = [&](int r) { return view->visualRect(grid->model().index(r, 1)).center(); };
    // A plain click picks row 0, shift extends the selection to row 2, and control adds row 4
    // without dropping the range.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowPoint(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(4));
    EXPECT_EQ(grid->selectedRows(), (std::vector<int>{0, 1, 2, 4}));
}
