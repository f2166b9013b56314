// The bottom axis of an analysis chart shows every name whole: long names wrapped onto lines of
// their own, text that looks like markup shown as it is, never cut short to "…".
#include "console/services/chartpanel.h"
#include "support/shopfixture.h"

#include <QBarCategoryAxis>
#include <QChart>

#include <gtest/gtest.h>

using namespace shop;
using namespace shop::console;

namespace {

TEST(ChartLabels, LongNamesAreWrappedWholeAndNeverCutShort) {
    test::TempShop shop;
    ChartPanel panel(shop.db(), ChartPanel::Kind::Bars);
    panel.resize(900, 400);
    ChartData data;
    data.title = QStringLiteral("销售量分析");
    data.valueTitle = QStringLiteral("销售数量");
    data.labels = {QStringLiteral("农夫山泉饮用天然水550ml"), QStringLiteral("A&B <i>"), QStringLiteral("其他")};
    data.series = {ChartSeries{data.title, {30, 20, 10}}};
    panel.show(data);
    auto* axis = qobject_cast<QBarCategoryAxis*>(panel.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    EXPECT_FALSE(axis->truncateLabels());
    const QStringList shown = axis->categories();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("<br>"))) << shown[0].toStdString();
    EXPECT_EQ(QString(shown[0]).remove(QStringLiteral("<br>")), data.labels[0]);
    EXPECT_EQ(QString(shown[1]).remove(QStringLiteral("<br>")), QStringLiteral("A&amp;B &lt;i&gt;"));
    EXPECT_EQ(shown[2], QStringLiteral("其他"));
    // The figures grid keeps the plain names.
    EXPECT_EQ(panel.shown().labels, data.labels);
}

} // namespace
