// The report preview's find box, and Qt's own Chinese texts in its dialogs.
#include "platform/recordingseam.h"
#include "report/qtchinese.h"
#include "report/reportpreview.h"
#include "support/consolefixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::report;

namespace {

// Five orders a page: A1–A5, A6–A10, A11–A12.
PreparedReport twelveOrders() {
    // A 10 mm band in 50 mm of content fits five rows a page, so twelve rows make three pages. Any
    // failure is recorded, and an empty report is returned.
    TemplateError error;
    const auto layout = parseTemplate(R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="销售员报表">
  <page width="100" height="60" left="5" top="5" right="5" bottom="5"/>
  <band kind="masterData" height="10" dataset="Dataset1">
    <text x="0" y="0" w="90" h="10">单号[Dataset1."order_id"]</text>
  </band>
</report>
)",
                                      QStringLiteral("t.rpt"), error);
    EXPECT_TRUE(layout.has_value()) << error.message().toStdString();
    ReportData data;
    ReportDataset orders{QStringLiteral("Dataset1"), {QStringLiteral("order_id")}, {}};
    for (int i = 1; i <= 12; ++i)
        orders.rows.push_back({QStringLiteral("A%1").arg(i)});
    data.add(orders);
    auto prepared = prepareReport(*layout, data, QStringLiteral("t.rpt"), error);
    EXPECT_TRUE(prepared.has_value()) << error.message().toStdString();
    return prepared.value_or(PreparedReport{});
}

} // namespace

// The search ignores letter case and looks through each page's texts, "单号" prefix included. A new
// text is looked for from the current page on. Pressing Enter again with the same text moves on
// from the next page and wraps after the last, so "A7" found on page 2 stays on page 2.
TEST(ReportPreviewFind, EnterGoesToEachPageHoldingTheTextInTurn) {
    // The seam records the messages the preview would show, so they can be checked without a
    // dialog.
    ui::RecordingSeam seam;
    ReportPreview preview(twelveOrders());
    ASSERT_EQ(preview.report().pages.size(), 3u);
    preview.addFind();
    ASSERT_NE(preview.findEdit, nullptr);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    QPrintPreviewWidget* view = preview.pages();
    ASSERT_NE(view, nullptr);
    // The view lays its pages out after being shown, so the test waits for all three before
    // reading currentPage, which counts from 1.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->pageCount() == 3; }));
    EXPECT_EQ(view->currentPage(), 1);

    // "a1" (any letter case) is on each page: A1; A10; A11 and A12. Enter goes round them.
    preview.findEdit->setFocus();
    QTest::keyClicks(preview.findEdit, QStringLiteral("a1"));
    const struct {
        const char* typed; // replaces the box's text; null: Enter again
        int page;
    } steps[] = {{nullptr, 1}, {nullptr, 2}, {nullptr, 3}, {nullptr, 1}, {"A7", 2}, {nullptr, 2}, {"单号A12", 3}};
    for (const auto& step : steps) {
        if (step.typed) {
            preview.findEdit->selectAll();
            // typeText is used here because "单号" cannot be sent as Latin-1 key clicks.
            test::typeText(preview.findEdit, QString::fromUtf8(step.typed));
        }
        QTest::keyClick(preview.findEdit, Qt::Key_Return);
        EXPECT_EQ(view->currentPage(), step.page) << (step.typed ? step.typed : "again");
    }
    EXPECT_TRUE(seam.messages.isEmpty());

    // Not there: said, and the page stays.
    preview.findEdit->selectAll();
    QTest::keyClicks(preview.findEdit, QStringLiteral("B9"));
    QTest::keyClick(preview.findEdit, Qt::Key_Return);
    // A failed search names the text inside Chinese quotes, and the current page is kept.
    EXPECT_EQ(seam.lastText(), QStringLiteral("没有找到“B9”"));
    EXPECT_EQ(view->currentPage(), 3);
}

// The box exists only after addFind: the member stays null and no child named "findEdit" exists.
TEST(ReportPreviewFind, OnlyAskedForItHasTheBox) {
    ReportPreview preview(twelveOrders());
    EXPECT_EQ(preview.findEdit, nullptr);
    EXPECT_EQ(preview.findChild<QLineEdit*>(QStringLiteral("findEdit")), nullptr);
}

// installQtChinese returns null when the translation file is missing.
TEST(QtChinese, StandardButtonsReadInChinese) {
    QTranslator* translator = installQtChinese(*QCoreApplication::instance());
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm is missing: scripts/install-deps installs it";
    {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Close);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        EXPECT_EQ(box.button(QDialogButtonBox::Close)->text(), QStringLiteral("关闭"));
    }
    // The translator is removed before it is deleted, and the English button below shows that the
    // removal took effect.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_NE(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
}
