// What the return window reads: an earlier receipt's lines with what may still be taken back of
// each, the receipt's member, sales person and card-paid part; goods by code or id; and the
// member a return is made for. Every value is bound.
#pragma once

#include "db/connection.h"
#include "till/basket/basketline.h"
#include "till/returns/returnrow.h"
#include "till/settle/returnlimit.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace shop::till {

struct LoadedReceipt {
    std::vector<ReturnRow> rows; // unchecked, in the receipt's order; lines of deleted goods left out
    QString cardId;
    QString salesNo;
    int salesId = -1;
    double kafu = 0; // total_money − yinlian − cash
};

// The member of a return, as the sale screen shows it.
struct ReturnMember {
    QString cardId; // as stored
    double jifen = 0;
    double balance = 0;
    QString discount; // as stored
    QString mtype;
};

class ReturnsLookup {
public:
    explicit ReturnsLookup(db::Connection& connection);
    ~ReturnsLookup();
    ReturnsLookup(const ReturnsLookup&) = delete;
    ReturnsLookup& operator=(const ReturnsLookup&) = delete;

    // Receipt `receipt` with each line at what it may still give back: what it sold less what
    // was returned since and what `pending` (lines in the basket or held) takes back; a line of
    // an earlier return gives back nothing. Nothing when the receipt has no lines.
    std::optional<LoadedReceipt> loadReceipt(const QString& receipt, const std::vector<BasketLine>& pending);

    // Goods whose barcode is `barcode`, hidden ones too unless `visibleOnly`.
    std::vector<ReturnGoods> goodsByBarcode(const QString& barcode, bool visibleOnly);
    std::optional<ReturnGoods> goodsById(qint64 goodsId);

    // The member of card `card`, found without regard to letter case.
    std::optional<ReturnMember> member(const QString& card);

    // The statements of loading a receipt, each meant to find its rows through an index.
    static QStringList receiptStatements();

private:
    std::optional<double> specialPrice(qint64 goodsId);
    std::vector<ReturnGoods> fetchGoods(db::Query& query);

    db::Connection& connection_;
    db::Query lines_;
    db::Query head_;
    db::Query tejia_;
    db::Query byBarcode_;
    db::Query visibleByBarcode_;
    db::Query byId_;
    ReturnLimit limit_;
};

} // namespace shop::till
