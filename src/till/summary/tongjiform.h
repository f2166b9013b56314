// The daily summary window "日统计表": the orders and the goods sold on one day, for every
// cashier or one, the totals by means of payment, the day-end printout, the SMS to the owner
// and the day-end report to the shop's WeChat account.
#pragma once

#include "till/summary/daysummary.h"
#include "till/summary/summarytexts.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace shop::till {

class CloudCalls;
class TextGrid;
class TmainForm;

class TtongjiForm : public QDialog {
    Q_OBJECT
public:
    explicit TtongjiForm(TmainForm& main);
    ~TtongjiForm() override;

    QComboBox* sellerCbx;
    QDateEdit* ritongjidate;
    QPushButton* queryBtn;
    QLineEdit* moneyEdit;
    QLineEdit* countEdit;
    QLineEdit* goodscountEdit;
    QLineEdit* xianjinEdit;
    QLineEdit* kafuEdit;
    QLineEdit* yinlianEdit;
    QLineEdit* wxpayEdt;
    QLineEdit* zfbpayEdt;
    QTabWidget* pages;
    TextGrid* orderGrid;   // "流水单"
    TextGrid* goodsGrid;   // "销售商品"
    QPushButton* sBitBtn1; // "打印"
    QPushButton* sBitBtn2; // "短信通知"
    QPushButton* sBitBtn3; // "微信通知"

    // "查询", Enter, and once when the window opens.
    void queryBtnClick();
    // "打印": writes "日统计.txt" and prints it unless printing is off.
    void sBitBtn1Click();
    // "短信通知": the figures shown to the owner's mobile.
    void sBitBtn2Click();
    // "微信通知": the day-end report of today to the cloud.
    void sBitBtn3Click();

    // The figures shown, with their day and cashier.
    const DayTexts& shown() const { return shown_; }

private:
    void showFigures(const DayFigures& figures);

    TmainForm& main_;
    DaySummaryQuery query_;
    std::shared_ptr<CloudCalls> calls_;
    DayTexts shown_;
};

} // namespace shop::till
