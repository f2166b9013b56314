// The year page "年统计": a year's takings, gross profit, number of sales and margin, the number
// of members, and the year's top-ups with what was given on them. "本年度" is the clock's year;
// the list runs from 2014 to the clock's year.
#pragma once

#include "console/stats/statsreader.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace shop::console {

struct YearFigures;
class TDM;

class YearPage : public QWidget {
    Q_OBJECT
public:
    YearPage(TDM& dm, QWidget* parent = nullptr);

    QComboBox* yearCbx;
    QPushButton* sumBtn;    // 统计汇总
    QPushButton* reportBtn; // 详细报表
    QGroupBox* statsBox;    // 统计
    QLabel* takingsLbl;
    QLabel* profitLbl;
    QLabel* salesLbl;
    QLabel* marginLbl;
    QLabel* membersLbl;
    QLabel* rechargeLbl;
    QLabel* giftsLbl;

    void niantongjiBtnClick();
    void reportBtnClick(); // the year report, month by month
    // The year the list stands for.
    int chosenYear() const;
    int pendingReads() const { return reader_.pending(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFigures(const YearFigures& figures);

    StatsReader reader_;
};

// The label texts of a year's figures, in the order of the page.
QStringList yearTexts(const YearFigures& figures);

} // namespace shop::console
