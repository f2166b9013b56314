// The day's takings as the till sees them: the orders and the goods sold on one day, for every
// cashier or one, and the totals by means of payment. Orders are found by their date range, so
// the index on the order date is used; every value is bound.
#pragma once

#include "db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace shop::till {

struct SummaryOrder {
    QString orderId;
    double totalMoney = 0;
    double cash = 0;
    double yinlian = 0;
    double weixin = 0;
    double zhifb = 0;
    double kafu = 0; // paid from the stored value: total − cash − other means
    QString cardId;
    QString salesNo;
    QString seller;
};

struct SummaryGoods {
    QString barcode; // empty for goods deleted since
    QString name;
    QString className;
    double shuliang = 0;
    double jine = 0;
};

struct DayFigures {
    QDate day;
    QString cashier; // empty: every cashier
    std::vector<SummaryOrder> orders;
    std::vector<SummaryGoods> goods;
    double pieces = 0;
    double money = 0;
    double cash = 0;
    double yinlian = 0;
    double kafu = 0;
    double weixin = 0;
    double zhifb = 0;
};

class DaySummaryQuery {
public:
    explicit DaySummaryQuery(db::Connection& connection);

    // The figures of `day`; `cashier` empty for every cashier. Reads them as of one moment.
    DayFigures run(const QDate& day, const QString& cashier);

    // Returns (orders with a negative total) of `day`, every cashier's.
    int returnsOn(const QDate& day);

    // The statements `run` makes, with the cashier filter or without (query plans, benchmark).
    static QStringList statements(bool oneCashier);
    // The parameters of those statements for `day` and `cashier`.
    static db::Params params(const QDate& day, const QString& cashier);
    // The same statements with the day written "date(order_date)=:day", which reads every order
    // (for comparison); their parameters lack `next`.
    static QStringList dateFormStatements(bool oneCashier);

private:
    db::Connection& connection_;
};

} // namespace shop::till
