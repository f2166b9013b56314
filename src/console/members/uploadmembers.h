// "会员同步到云端": every member, in table order, to the cloud API's member list of the shop.
#pragma once

#include "cloud/tableupload.h"

#include <QWidget>

namespace shop::console {

// The address under the cloud API's base.
inline constexpr char16_t kMemberUploadPath[] = u"/common/member/batch_add_member2";

// The member upload of the shop `shopId` to the API at `apiBase`.
cloud::TableUpload memberUpload(const QString& apiBase, const QString& shopId);

// The button: uploads under the progress window and says how it ended ("会员信息已上报到云数据库").
void uploadMembers(QWidget* parent, const QString& databasePath, const QString& apiBase, const QString& shopId,
                   cloud::UploadPost post);

} // namespace shop::console
