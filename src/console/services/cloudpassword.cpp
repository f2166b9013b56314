#include "console/services/cloudpassword.h"

#include "db/textscramble.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace shop::console {

namespace {

// The word the cloud API expects from the console on this call.
constexpr char16_t kConsoleWord[] = u"mbrcs";

// A JSON string literal of `text`, escaped as the JSON writer does.
QString jsonString(const QString& text) {
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

} // namespace

QString passwordDigest(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString passwordRequest(const QString& shopId, const QString& digest) {
    // Written by hand: the JSON writer would sort the members by name.
    return QStringLiteral("{\"shopid\":%1,\"psw\":%2,\"pass\":%3,\"fendian\":\"0\"}")
        .arg(jsonString(shopId), jsonString(QString::fromUtf16(kConsoleWord)), jsonString(digest));
}

QString passwordPath() {
    // Kept scrambled, like the other addresses of the cloud API.
    static constexpr char16_t kStored[] = {0x75, 0x39, 0x35, 0x37, 0x37, 0x35, 0x34, 0x75, 0x29,
                                           0x32, 0x35, 0x2A, 0x75, 0x29, 0x3F, 0x2E, 0x05, 0x39,
                                           0x36, 0x35, 0x2F, 0x3E, 0x05, 0x2A, 0x29, 0x2D};
    return db::ShowStr(QString::fromUtf16(kStored, std::size(kStored)));
}

PasswordAnswer postPassword(CloudTransport& transport, const QString& apiBase, const QString& shopId,
                            const QString& digest) {
    const QString answer = transport.HttpPost(apiBase + passwordPath(), passwordRequest(shopId, digest));
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8());
    if (!document.isObject())
        return PasswordAnswer::NoAnswer;
    const QJsonValue success = document.object().value(QStringLiteral("success"));
    const bool stored = success.isBool() ? success.toBool() : success.toString() == QLatin1String("true");
    return stored ? PasswordAnswer::Stored : PasswordAnswer::Refused;
}

} // namespace shop::console
