/*
 * Tests the label window and addGoodsLabels. The first test queues a handler for the TbarcodeForm
 * dialog, then opens it from the ribbon. Inside the dialog it types a label, deletes, tries an add
 * without a count, previews and clears, checking the barcode table each time. The second test
 * calls addGoodsLabels with queued prompt answers and checks the stored label count and the
 * message shown.
 */
#include "console/grid/datagrid.h"
#include "console/labels/barcodeform.h"
#include "support/consolefixture.h"
#include "support/consolepages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

// Counts rows in barcode, the table the window's buttons add to and delete from.
int labelCount(test::ConsoleFixture& console) {
    return console.shop.db().scalar(QStringLiteral("select count(*) from barcode")).toInt();
}

} // namespace

TEST(LabelWindow, LabelsAreTypedListedDeletedAndPreviewed) {
    test::ConsoleFixture console(false);
    console.startAsAdmin();
    QStringList seen;
    // The dialog is modal, so the test acts inside this handler, which must be queued before the
    // ribbon press on 253.
    console.seam.modals.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TbarcodeForm&>(dialog);
        test::showModal(form);
        EXPECT_TRUE(form.emptyLbl->isVisible());
        form.codeEdit->setFocus();
        // Typed lower case, the code is listed as AB-12; the price "5.5x" is shown as ￥5.50.
        test::typeText(form.codeEdit, QStringLiteral("ab-12"));
        QTest::keyClick(form.codeEdit, Qt::Key_Return);
        EXPECT_TRUE(form.nameEdit->hasFocus());
        test::typeText(form.nameEdit, QStringLiteral("毛巾"));
        QTest::keyClick(form.nameEdit, Qt::Key_Return);
        test::typeText(form.priceEdit, QStringLiteral("5.5x"));
        QTest::keyClick(form.priceEdit, Qt::Key_Return);
        test::typeText(form.countEdit, QStringLiteral("3"));
        QTest::keyClick(form.countEdit, Qt::Key_Return);
        // Return in the count field moves focus to the add button, which space then presses.
        EXPECT_TRUE(form.addBtn->hasFocus());
        QTest::keyClick(form.addBtn, Qt::Key_Space);
        // A count of 3 gives three identical grid lines, captured here and compared after the
        // dialog closes.
        seen = test::gridLines(*form.grid);
        EXPECT_FALSE(form.emptyLbl->isVisible());
        EXPECT_TRUE(form.codeEdit->text().isEmpty());

        // One row goes, not the ones that look the same.
        test::clickGridLine(*form.grid, QStringLiteral("AB-12"));
        QTest::mouseClick(form.delBtn, Qt::LeftButton);
        EXPECT_EQ(labelCount(console), 2);

        // Without a count nothing is added.
        form.codeEdit->setFocus();
        test::typeText(form.codeEdit, QStringLiteral("X1"));
        // The count field is empty after the previous add, so nothing is stored and the last
        // message asks for a count.
        QTest::mouseClick(form.addBtn, Qt::LeftButton);
        EXPECT_EQ(labelCount(console), 2);
        EXPECT_EQ(console.seam.lastText(), QStringLiteral("请输入增加条数"));

        QTest::mouseClick(form.layouts[2], Qt::LeftButton);
        // Preview opens a second modal; the wait polls until its title is recorded as the second
        // one.
        console.seam.modals.push_back([](QDialog& preview) {
            EXPECT_EQ(preview.windowTitle(), QStringLiteral("条码打印"));
            return 0;
        });
        QTest::mouseClick(form.previewBtn, Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return console.seam.modalTitles.size() == 2; }));

        // Clear empties the whole table and the empty-list label shows again.
        QTest::mouseClick(form.clearBtn, Qt::LeftButton);
        EXPECT_EQ(labelCount(console), 0);
        EXPECT_TRUE(form.emptyLbl->isVisible());
        return 0;
    });
    test::pressRibbon(*console.form, QStringLiteral("条码打印"));
    EXPECT_EQ(console.seam.modalTitles.value(0), QStringLiteral("条码打印"));
    EXPECT_EQ(seen, QStringList({QStringLiteral("AB-12|毛巾|￥5.50"), QStringLiteral("AB-12|毛巾|￥5.50"),
                                 QStringLiteral("AB-12|毛巾|￥5.50")}));
}

TEST(LabelWindow, GoodsLabelsFollowStockOrTheAnswer) {
    test::ConsoleFixture console(false);
    const GoodsLabel towel{QStringLiteral("6901"), QStringLiteral("毛巾"), 5, 7.5};
    const GoodsLabel soap{QStringLiteral("6902"), QStringLiteral("香皂"), 3, 6.5};
    const GoodsLabel none{QStringLiteral("6903"), QStringLiteral("旧货"), 3, -1};
    // The last GoodsLabel value is stock. A lone good's prompt left unanswered keeps the stock
    // count: 7.5 gives 8. "2" gives 2, "0" gives 0, and a non-number gives 0 with an error.
    // Several goods are not prompted: 8 + 6 + 0 = 14.
    const struct {
        std::vector<GoodsLabel> goods;
        std::optional<QString> answer;
        int labels;
        const char16_t* message;
    } cases[] = {
        {{towel}, std::nullopt, 8, u"已添加到待打印条码中，请在“条码打印”中打印出来"},
        {{soap}, QStringLiteral("2"), 2, u"已添加到待打印条码中，请在“条码打印”中打印出来"},
        {{soap}, QStringLiteral("0"), 0, u"已添加到待打印条码中，请在“条码打印”中打印出来"},
        {{soap}, QStringLiteral("两"), 0, u"数量输入不正确，请返回"},
        {{towel, soap, none}, std::nullopt, 14, u"已添加到待打印条码中，请在“条码打印”中打印出来"},
    };
    for (const auto& c : cases) {
        // Each case starts with an empty table, a cleared record of prompts and messages, and its
        // own queued answer.
        console.shop.db().exec(QStringLiteral("delete from barcode"));
        console.seam.clear();
        console.seam.inputs = {c.answer};
        addGoodsLabels(console.shop.db(), c.goods, nullptr);
        EXPECT_EQ(labelCount(console), c.labels);
        EXPECT_EQ(console.seam.lastText(), QString::fromUtf16(c.message));
        // Only a single good leads to a prompt.
        EXPECT_EQ(console.seam.inputTitles.size(), c.goods.size() == 1 ? 1 : 0);
    }
}
