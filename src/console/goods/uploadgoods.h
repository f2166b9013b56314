// "上报库存": every goods and service item (hidden ones too), in table order, with its stock, to
// the cloud API.
#pragma once

#include "cloud/tableupload.h"

#include <QDate>
#include <QWidget>

namespace shop::console {

// The address under the cloud API's base.
inline constexpr char16_t kGoodsUploadPath[] = u"/common/goods/batch_upload_goods";

// The stock upload of the shop `shopId` to the API at `apiBase`, dated `day` ("in_date").
cloud::TableUpload goodsUpload(const QString& apiBase, const QString& shopId, const QDate& day);

// The button: uploads under the progress window, dated by the program's clock, and says how it
// ended ("商品库存信息已上报到云数据库").
void uploadGoods(QWidget* parent, const QString& databasePath, const QString& apiBase, const QString& shopId,
                 cloud::UploadPost post);

} // namespace shop::console
