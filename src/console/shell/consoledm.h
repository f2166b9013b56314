// The console's data module: the one connection to the shop's dat.db, the table views and
// queries every page of the console works through, the two calculated fields, the top-up of
// the tables older files lack, the network check and the shop's id.
#pragma once

#include "console/grid/dataset.h"
#include "db/connection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace shop::console {

class CloudCalls;

class TDM {
public:
    // Opens AppPath() + "dat.db" with the shop's key. A missing file says "数据库文件不存在"; a
    // file that does not open with the key, holds no shop or is of a newer layout is named in
    // an error box. Neither creates nor changes a file, and nothing is returned. A file of an
    // older layout shows "数据库升级中..." while it is brought up to date.
    static std::unique_ptr<TDM> DataModuleCreate(CloudCalls& cloud);
    // The module over an open connection: tops up the tables, opens the views, asks `cloud`
    // (when given) whether the network is there and reads the shop's id.
    TDM(std::unique_ptr<db::Connection> connection, CloudCalls* cloud);
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    db::Connection& connection() { return *connection_; }

    // Creates `services` and `goods_price` when the file lacks them. Each on its own: a failing
    // one does not keep the other from being made. Returns the errors, in words (the caller
    // shows them).
    QStringList updateDatabase();
    // Opens the views that start with the program and are closed.
    void opendatabase();

    // A column the current layout's shop_info has and older files lack.
    static bool hasCurrentLayout(db::Connection& connection);

    bool NetOnline = false;
    QString ShopId;
    // The period of the sales staff's takings (`benyue`), chosen on their page.
    QDate benyueFrom;
    QDate benyueTo;

    // Table views. The small ones open at start-up; the member, goods, stock-change and sales
    // staff views open when their page first needs them (ensureOpen), so that an idle console
    // does not hold a hundred thousand members.
    Dataset shopInfo;
    Dataset seller;
    Dataset memberTbl;
    Dataset g_classTbl;
    Dataset settingTbl;
    Dataset discountTbl;
    Dataset salesTbl;
    Dataset yidongTbl;
    Dataset mtypeTbl;
    Dataset goods1tbl;
    Dataset goods2Tbl;
    Dataset barcodeTable;

    // Queries whose text their users set.
    db::Query ZQuery;
    db::Query goodsQuery;
    db::Query priceQry;
    db::Query tempQuery;
    db::Query dayQry;
    db::Query monthQry;
    db::Query reportQuery;
    db::Query orderdetailQuery;
    db::Query kucunQry;
    db::Query leibieQuery;

    // The calculated fields: points still to spend, and a sales person's takings in the period.
    static double jfremain(double addup, double exchange) { return addup - exchange; }
    double benyue(qint64 salesId);

private:
    std::unique_ptr<db::Connection> connection_;
};

} // namespace shop::console
