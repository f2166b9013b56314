// What the till tells the cloud and the SMS gateway after a sale: the member's QR code for the
// receipt, the member's purchase notice, the sale notice to the shop's WeChat account, the SMS
// to the owner about a large sale and the SMS to a member who paid from the card.
#pragma once

#include "cloud/cloudapi.h"
#include "db/connection.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace shop::cloud {

// "/wx/member/qrcode": shopid, card_id.
Fields memberQrFields(const QString& shopId, const QString& cardId);
// The address of the member's QR picture from the answer; empty when there is none.
QString memberQrUrl(const CloudAnswer& answer);

struct MemberPurchase {
    QString shopId;
    QString shopName;
    QString orderId;
    QString cardId;
    QString totalMoney; // the payable amount as shown
    double goodsNum = 0;
    double thisAddup = 0; // points earned by the sale
    double addup = 0;     // the member's points after the sale, as stored
    double balance = 0;   // the member's balance after the sale, as stored
};
// "/wx/member/order": shopid, shopname, order_id, card_id, total_money, goods_num, this_addup,
// addup, balance.
Fields memberPurchaseFields(const MemberPurchase& purchase);

struct SaleNotice {
    QString shopId;
    QString seller;
    QString salesName;
    QString orderId;
    QString cardId;
    QString sale; // the payable amount as shown
    double profit = 0;
};
// "/wx/msg/order": shopid, seller, sales_name, order_id, fendian, card_id, sale, profit.
Fields saleNoticeFields(const SaleNotice& notice);

// The orders of `day` and what they came to, through the index of the order dates.
struct DayTotals {
    int bishu = 0;
    double xiaoshou = 0;
};
DayTotals dayTotals(db::Connection& connection, const QDate& day);

// "订单通知:流水号…金额:…,收银员:…,今天累计销售…笔,销售额…".
QString ownerSmsText(const QString& orderId, const QString& payableText, const QString& cashier, const DayTotals& day);
// "会员消费提醒:您于…用卡预充值消费了￥…,流水号为…卡余额为:￥…,(…)".
QString memberSmsText(const QDateTime& now, const QString& payableText, const QString& orderId, double balance,
                      const QString& shopName);
// The owner hears of sales above `morethan`, compared to the cent.
bool aboveOwnerThreshold(double payable, int morethan);

} // namespace shop::cloud
