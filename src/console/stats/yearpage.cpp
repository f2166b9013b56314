/*
 * Shows one year's totals as seven labels in a group box, with a year list whose first entry
 * stands for the clock's current year. Showing the page or pressing sumBtn reads
 * SalesStatements::year for chosenYear() through reader_. The answer goes to showFigures, which
 * writes the texts from yearTexts into the labels. reportBtn asks runReport for the year report of
 * the same chosen year.
 */
#include "console/stats/yearpage.h"

#include "console/grid/displayformat.h"
#include "console/shell/consoledm.h"
#include "console/stats/salesstatements.h"
#include "console/stats/statsview.h"
#include "platform/clock.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop::console {

namespace {
constexpr int kFirstYear = 2014;

// Fixed two decimals with no thousands separator: 1234.5 gives ￥1234.50.
QString money(double value) {
    return QStringLiteral("￥") + QString::number(value, 'f', 2);
}
} // namespace

QStringList yearTexts(const YearFigures& f) {
    // A year without takings has no margin to speak of: 0.00%, not the last year's figure.
    const double margin = f.takings != 0 ? f.profit / f.takings * 100 : 0;
    // The order here must match the label array in showFigures, which pairs texts and labels by
    // position; example: takings 2000 and profit 500 give a margin of 25.00%.
    return {QStringLiteral("年销售额: ") + money(f.takings),
            QStringLiteral("年毛利润: ") + money(f.profit),
            QStringLiteral("销售单数: ") + QString::number(f.sales),
            QStringLiteral("年利润率: ") + formatNumber(margin, QStringLiteral("#,##0.00")) + u'%',
            QStringLiteral("会员总数: ") + QString::number(f.members),
            QStringLiteral("累计充值: ") + money(f.recharge),
            QStringLiteral("充值赠送: ") + money(f.gifts)};
}

YearPage::YearPage(TDM& dm, QWidget* parent) : QWidget(parent), reader_(dm.connection().path(), this) {
    setObjectName(QStringLiteral("niantongjiSheet"));
    yearCbx = new QComboBox(this);
    yearCbx->addItem(QStringLiteral("本年度"));
    // Entries after 本年度 run from kFirstYear up to the clock's year, so index 1 is 2014.
    for (int year = kFirstYear; year <= Clock::today().year(); ++year)
        yearCbx->addItem(QString::number(year));
    sumBtn = new QPushButton(QStringLiteral("统计汇总"), this);
    reportBtn = new QPushButton(QStringLiteral("详细报表"), this);
    statsBox = new QGroupBox(QStringLiteral("统计"), this);
    auto* labels = new QVBoxLayout(statsBox);
    // Each label is made through its member pointer, so the members and the layout hold the same
    // widgets, each at three points above the default font size.
    for (QLabel** label : {&takingsLbl, &profitLbl, &salesLbl, &marginLbl, &membersLbl, &rechargeLbl, &giftsLbl}) {
        *label = new QLabel(statsBox);
        QFont font = (*label)->font();
        font.setPointSize(font.pointSize() + 3);
        (*label)->setFont(font);
        labels->addWidget(*label);
    }
    labels->addStretch();
    // Fills the labels with zero figures before any read answers, so the box is never blank.
    showFigures(YearFigures{});

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("年度："), this));
    bar->addWidget(yearCbx);
    bar->addWidget(sumBtn);
    bar->addWidget(reportBtn);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(statsBox);
    layout->addStretch();
    statsBox->setMinimumWidth(420);

    connect(sumBtn, &QPushButton::clicked, this, &YearPage::niantongjiBtnClick);
    connect(reportBtn, &QPushButton::clicked, this, &YearPage::reportBtnClick);
}

int YearPage::chosenYear() const {
    // Index 0 (本年度) and -1 (nothing chosen) both mean the clock's year; any other entry is the
    // year read from its text.
    return yearCbx->currentIndex() <= 0 ? Clock::today().year() : yearCbx->currentText().toInt();
}

void YearPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    niantongjiBtnClick();
}

void YearPage::niantongjiBtnClick() {
    const int year = chosenYear();
    reader_.read<YearFigures>([year](db::Connection& c) { return SalesStatements::year(c, year); },
                              [this](YearFigures figures) { showFigures(figures); });
}

void YearPage::reportBtnClick() {
    ReportRequest request{ShopReport::Year, {}, {}, {}};
    request.year = chosenYear();
    runReport(reader_, this, request);
}

void YearPage::showFigures(const YearFigures& figures) {
    const QStringList texts = yearTexts(figures);
    // Same order as yearTexts returns; the loop runs over the seven texts.
    QLabel* const labels[] = {takingsLbl, profitLbl, salesLbl, marginLbl, membersLbl, rechargeLbl, giftsLbl};
    for (int i = 0; i < texts.size(); ++i)
        labels[i]->setText(texts[i]);
}

} // namespace shop::console
