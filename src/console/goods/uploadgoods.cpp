/*
 * Describes the stock upload as a `cloud::TableUpload`: the address, the select and count
 * statements, a JSON head with the shop id and "fendian" "0", and a writer that turns each `goods`
 * row into one JSON object. `uploadGoods` runs that description under the progress window. The
 * page button takes the API base from `CloudCalls` and the shop id from the data module.
 */
#include "console/goods/uploadgoods.h"

#include "cloud/cloudapi.h"
#include "console/goods/goodspage.h"
#include "console/members/uploadprogress.h"
#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"
#include "platform/clock.h"

namespace shop::console {

namespace {

// Puts a comma before each key except the first in an object, which it recognises by `out` ending
// in '{'. For example, "{" becomes "{\"goods_id\":", and the next key adds ",\"barcode\":".
void appendKey(QByteArray& out, const char* key) {
    if (out.endsWith('{') == false)
        out += ',';
    // The keys are plain ASCII: they go in as they are, without escaping.
    out += '"';
    out += key;
    out += "\":";
}

} // namespace

cloud::TableUpload goodsUpload(const QString& apiBase, const QString& shopId, const QDate& day) {
    cloud::TableUpload upload;
    upload.url = apiBase + QString::fromUtf16(kGoodsUploadPath);
    upload.select = QStringLiteral("select goods_id,barcode,goods_no,name,costprice,price,guige,amount,class_name,"
                                   "price2,sold,addup_rate,ifdis,hide from goods order by rowid");
    upload.count = QStringLiteral("select count(*) from goods");
    upload.head = "\"shopid\":";
    cloud::appendJsonString(upload.head, shopId);
    upload.head += ",\"fendian\":\"0\",";
    QByteArray inDate;
    // The date is encoded once and captured by value, so every row carries the same "in_date".
    cloud::appendJsonString(inDate, day.toString(QStringLiteral("yyyy-MM-dd")));
    upload.writeRow = [inDate](QByteArray& out, const db::Query& row) {
        // Column numbers follow the select. These 11 keys take columns 0–10, `addup_rate` (11)
        // becomes "ifaddup", and "ifdis" and "hide" take 12 and 13.
        static const char* const plain[] = {"goods_id", "barcode", "goods_no",   "name",   "costprice", "price",
                                            "guige",    "amount",  "class_name", "price2", "sold"};
        out += '{';
        int column = 0;
        for (const char* key : plain) {
            appendKey(out, key);
            cloud::appendUploadText(out, row, column++);
        }
        appendKey(out, "ifaddup");
        // Any positive rate becomes "-1", otherwise "0"; for example, 0.5 gives "-1".
        out += row.doubleValue(column++) > 0 ? "\"-1\"" : "\"0\"";
        for (const char* key : {"ifdis", "hide"}) {
            appendKey(out, key);
            cloud::appendUploadText(out, row, column++);
        }
        appendKey(out, "in_date");
        out += inDate;
        out += '}';
    };
    return upload;
}

void uploadGoods(QWidget* parent, const QString& databasePath, const QString& apiBase, const QString& shopId,
                 cloud::UploadPost post) {
    runUploadWithProgress(parent, QStringLiteral("上报库存"), databasePath,
                          goodsUpload(apiBase, shopId, Clock::now().toLocalTime().date()), std::move(post),
                          QStringLiteral("商品库存信息已上报到云数据库"), QStringLiteral("商品库存信息上报失败："));
}

void Goodsbrwsheet::upStoreBtnClick() {
    const CloudCalls cloud = CloudCalls::forShop();
    uploadGoods(this, dm_.connection().path(), cloud.apiBase(), dm_.ShopId, transportPost(cloudTransport()));
}

} // namespace shop::console
