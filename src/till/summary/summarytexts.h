// The daily summary's figures as the window shows them, and what is made of the figures shown:
// the day-end printout "日统计.txt", the SMS to the owner and the day-end report to the cloud.
#pragma once

#include "till/summary/daysummary.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

namespace shop::till {

// The first entry of the cashier list: no cashier filter.
QString allCashiersText();

// "￥25.00": the totals.
QString yuanText(double value);
// "￥25.00" in the grids, empty for 0.
QString gridMoneyText(double value);

// The figures shown, with the day and the cashier they are for.
struct DayTexts {
    QDate day;
    QString cashierText; // allCashiersText() or the cashier's name
    QString count;       // countEdit: orders; empty when there are none
    QString goodsCount;  // goodscountEdit: pieces sold
    QString money;       // moneyEdit
    QString cash;        // xianjinEdit
    QString kafu;        // kafuEdit
    QString yinlian;     // yinlianEdit
    QString weixin;      // wxpayEdt
    QString zhifb;       // zfbpayEdt
};

DayTexts dayTexts(const DayFigures& figures, const QString& cashierText);

// The lines of "日统计.txt" (written with toGb18030Lines), the first the printer's initialise
// command; the cashier's name is made printable.
QStringList dayReportLines(const DayTexts& shown, const QTime& now);

// The SMS to the owner.
QString daySmsText(const DayTexts& shown, const QTime& now);

// The day-end report's body for "/wx/msg/day": every value a string, members in the order the
// cloud expects; amounts in their shortest decimal form.
QByteArray dayReportBody(const DayTexts& shown, const QString& shopId, const QString& shopName, const QString& seller,
                         int returns);
// A JSON object text with its members in the order given.
QByteArray orderedJson(const QList<std::pair<QString, QString>>& members);
// The cloud's answer says `success` is true.
bool answerSucceeded(const QString& body);

} // namespace shop::till
