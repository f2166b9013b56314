/*
 * Builds the upload of the member table to the cloud and starts it from the member page.
 * memberUpload pairs one fixed key list with two outputs: the select's column list and the JSON
 * object each row becomes. Column i of a row is therefore always written under key i. The head
 * carries the shop id, the count query sizes the progress, and uploadMembers hands the whole
 * description to the shared progress runner with the member texts.
 */
#include "console/members/uploadmembers.h"

#include "cloud/cloudapi.h"
#include "console/members/memberpage.h"
#include "console/members/uploadprogress.h"
#include "console/shell/cloudcalls.h"
#include "console/shell/consoledm.h"

namespace shop::console {

namespace {

// The members of each row, in the order the cloud reads them; the date-time ones by their dates.
const char* const kMemberKeys[] = {"name",      "card_id",  "tel",           "email",   "addr",   "birthday",
                                   "lunar",     "mtype",    "discount",      "enddate", "remark", "status",
                                   "buy_times", "exchange", "totalrecharge", "balance", "addup"};
// Position of "enddate" in kMemberKeys, counting from 0. The row writer also uses it as a column
// index, so reordering the keys means moving this number too.
constexpr int kEnddate = 9; // the one date-time member

// The keys are plain ASCII: they go in as they are, without escaping.
void appendKey(QByteArray& out, const char* key, bool first) {
    // A comma goes before every key but the first, giving {"name":…,"card_id":…}.
    if (!first)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

} // namespace

cloud::TableUpload memberUpload(const QString& apiBase, const QString& shopId) {
    cloud::TableUpload upload;
    upload.url = apiBase + QString::fromUtf16(kMemberUploadPath);
    QStringList columns;
    for (const char* key : kMemberKeys)
        columns << QString::fromLatin1(key);
    // The columns come out in key order, so row position i matches kMemberKeys[i]. Example:
    // "select name,card_id,tel,…,addup from member order by rowid".
    upload.select = QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from member order by rowid");
    upload.count = QStringLiteral("select count(*) from member");
    upload.head = "\"shopid\":";
    // The shop id goes through appendJsonString and is written as a JSON string, so quotes in it
    // are escaped; the head ends with a comma.
    cloud::appendJsonString(upload.head, shopId);
    upload.head += ',';
    upload.writeRow = [](QByteArray& out, const db::Query& row) {
        out += '{';
        for (int i = 0; i < int(std::size(kMemberKeys)); ++i) {
            appendKey(out, kMemberKeys[i], i == 0);
            // Only column 9 (enddate) goes through appendUploadDate. Every other column goes
            // through appendUploadText, and both read column i of the row.
            if (i == kEnddate)
                cloud::appendUploadDate(out, row, i);
            else
                cloud::appendUploadText(out, row, i);
        }
        out += '}';
    };
    return upload;
}

void uploadMembers(QWidget* parent, const QString& databasePath, const QString& apiBase, const QString& shopId,
                   cloud::UploadPost post) {
    runUploadWithProgress(parent, QStringLiteral("会员同步到云端"), databasePath, memberUpload(apiBase, shopId),
                          std::move(post), QStringLiteral("会员信息已上报到云数据库"),
                          QStringLiteral("会员信息上报失败："));
}

void MemberPage::upMemberBtnClick() {
    const CloudCalls cloud = CloudCalls::forShop();
    // The upload is given the database file's path rather than the page's connection; the post
    // goes through the console's cloud transport.
    uploadMembers(this, dm_.connection().path(), cloud.apiBase(), dm_.ShopId, transportPost(cloudTransport()));
}

} // namespace shop::console
