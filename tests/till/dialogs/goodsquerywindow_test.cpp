// The goods query window over many rows, on the real main window offscreen and worked by keys:
// the first rows show at once, more arrive as the cashier pages down, the number found is
// counted on the side.
#include "../shopgoods.h"
#include "support/tillfixture.h"
#include "till/dialogs/goodsqueryform.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace shop;
using namespace shop::till;

namespace {

constexpr int kMatching = 260;

class GoodsQueryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        db::Connection& c = till.dm->connection();
        db::Transaction transaction(c);
        // Matching goods, with others and a hidden one in between.
        for (int i = 0; i < kMatching; ++i) {
            test::addGoods(c, {.barcode = QStringLiteral("5550%1").arg(i, 4, 10, QLatin1Char('0')),
                               .name = QStringLiteral("批量货%1").arg(i)});
            if (i % 50 == 0)
                test::addGoods(c, {.barcode = QStringLiteral("6%1").arg(i), .name = QStringLiteral("别的货")});
        }
        test::addGoods(c, {.barcode = QStringLiteral("55509999"), .name = QStringLiteral("停售"), .hide = -1});
        transaction.commit();
        till.startLoggedIn();
        till.form->show();
        QApplication::setActiveWindow(till.form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(till.form.get()));
    }

    // F3 in the barcode field opens the window; `drive` works it while it is up.
    void query(const std::function<void(TgoodsqueryForm&)>& drive) {
        till.seam.modals.push_back([drive](QDialog& dialog) {
            auto& window = dynamic_cast<TgoodsqueryForm&>(dialog);
            window.show();
            QApplication::setActiveWindow(&window);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
            drive(window);
            return dialog.result();
        });
        QTest::keyClick(till.form->barcodeinputEdit, Qt::Key_F3);
        EXPECT_TRUE(till.seam.modals.empty()) << "the window did not open";
    }

    static void typeAndEnter(TgoodsqueryForm& q, const QString& text) {
        QTest::keyClick(q.queryEdit, Qt::Key_A, Qt::ControlModifier); // what was typed before goes
        QTest::keyClicks(q.queryEdit, text);
        QTest::keyClick(q.queryEdit, Qt::Key_Return);
    }
    static QString barcodeAt(const TgoodsqueryForm& q, int row) {
        return q.model().cellText(q.model().index(row, GoodsQueryModel::Barcode));
    }
    static QString code(int i) { return QStringLiteral("5550%1").arg(i, 4, 10, QLatin1Char('0')); }

    test::TillFixture till{false};
};

} // namespace

TEST_F(GoodsQueryWindow, FirstRowsAtOnceMoreAsTheCashierPagesDownAndTheFullCount) {
    query([](TgoodsqueryForm& q) {
        typeAndEnter(q, QStringLiteral("5550"));
        // The first page shows at once; the number found follows when it has been counted.
        EXPECT_EQ(q.model().rowCount(), GoodsQueryModel::kFirstPage);
        EXPECT_EQ(q.tipLbl->text(), QStringLiteral("正在统计结果数……"));
        EXPECT_EQ(QApplication::focusWidget(), q.goodsqeyGrid);
        EXPECT_EQ(q.goodsqeyGrid->currentIndex().row(), 0);
        EXPECT_EQ(barcodeAt(q, 0), code(0));
        QTRY_COMPARE_WITH_TIMEOUT(q.tipLbl->text(), QStringLiteral("%1项结果符合查询要求").arg(kMatching), 10000);

        // Page Down to the bottom of what has been read brings the next page.
        for (int i = 0; i < 6 && q.model().rowCount() == GoodsQueryModel::kFirstPage; ++i)
            QTest::keyClick(q.goodsqeyGrid, Qt::Key_PageDown);
        EXPECT_EQ(q.model().rowCount(), GoodsQueryModel::kFirstPage + GoodsQueryModel::kPage);
        // End goes to the last row read, and more come; in the table's order, hidden goods left out.
        for (int i = 0; i < 5 && q.model().canFetchMore({}); ++i)
            QTest::keyClick(q.goodsqeyGrid, Qt::Key_End);
        ASSERT_EQ(q.model().rowCount(), kMatching);
        EXPECT_FALSE(q.model().canFetchMore({}));
        for (int row = 0; row < kMatching; ++row)
            ASSERT_EQ(barcodeAt(q, row), code(row)) << row;
        EXPECT_EQ(q.tipLbl->text(), QStringLiteral("%1项结果符合查询要求").arg(kMatching));

        QTest::keyClick(q.goodsqeyGrid, Qt::Key_Home);
        EXPECT_EQ(q.goodsqeyGrid->currentIndex().row(), 0);
        EXPECT_EQ(q.goodsqeyGrid->currentIndex().column(), int(GoodsQueryModel::Barcode));

        // Enter takes the row the cashier stands on.
        QTest::keyClick(q.goodsqeyGrid, Qt::Key_End);
        QTest::keyClick(q.goodsqeyGrid, Qt::Key_Up);
        EXPECT_EQ(q.goodsqeyGrid->currentIndex().row(), kMatching - 2);
        QTest::keyClick(q.goodsqeyGrid, Qt::Key_Return);
        EXPECT_EQ(q.result(), QDialog::Accepted);
    });
    EXPECT_EQ(till.form->barcodeinputEdit->text(), code(kMatching - 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(till.form->basket().size(), 1);
    EXPECT_EQ(till.form->basket().line(0).caption, code(kMatching - 2));
    EXPECT_TRUE(till.seam.messages.isEmpty());
}

TEST_F(GoodsQueryWindow, ListReadToItsEndBeforeTheCountCameGivesTheCountItself) {
    query([](TgoodsqueryForm& q) {
        typeAndEnter(q, QStringLiteral("5550"));
        EXPECT_EQ(q.tipLbl->text(), QStringLiteral("正在统计结果数……"));
        // No event is handled between the keys, so the count cannot have come back yet.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(q.goodsqeyGrid, Qt::Key_End);
        EXPECT_EQ(q.model().rowCount(), kMatching);
        EXPECT_EQ(q.tipLbl->text(), QStringLiteral("%1项结果符合查询要求").arg(kMatching));
        QTest::qWait(200); // the count, stopped, says nothing more
        EXPECT_EQ(q.tipLbl->text(), QStringLiteral("%1项结果符合查询要求").arg(kMatching));

        // A new search while a count runs: only the new one's number is shown.
        typeAndEnter(q, QStringLiteral("555001"));
        EXPECT_EQ(q.model().rowCount(), GoodsQueryModel::kFirstPage);
        EXPECT_EQ(barcodeAt(q, 0), code(100));
        QTRY_COMPARE_WITH_TIMEOUT(q.tipLbl->text(), QStringLiteral("100项结果符合查询要求"), 10000);

        // A search that fits in the first page is counted at once.
        typeAndEnter(q, QStringLiteral("5550025"));
        EXPECT_EQ(q.model().rowCount(), 10);
        EXPECT_EQ(q.tipLbl->text(), QStringLiteral("10项结果符合查询要求"));
        QTest::keyClick(q.goodsqeyGrid, Qt::Key_Escape);
    });
    EXPECT_TRUE(till.form->barcodeinputEdit->text().isEmpty());
    EXPECT_TRUE(till.seam.messages.isEmpty());
}
