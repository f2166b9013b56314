// The password of the shop's cloud back office: only its MD5 digest leaves the console, posted
// to the cloud API with the shop's id. The clear text is kept nowhere.
#pragma once

#include "console/shell/cloudcalls.h"

#include <QString>

namespace shop::console {

// The MD5 digest of the UTF-8 text as 32 upper-case hexadecimal digits.
QString passwordDigest(const QString& text);

// The request's JSON text: "shopid", "psw", "pass" (the digest), "fendian" ("0"), in that order,
// all strings.
QString passwordRequest(const QString& shopId, const QString& digest);

// Where the request goes, after the API's base address.
QString passwordPath();

enum class PasswordAnswer {
    Stored,   // "success" is true
    Refused,  // the cloud answered, without success
    NoAnswer, // nothing, or not a JSON object (no server, time-out)
};

// Posts the digest through `transport` (blocking: call it off the window's thread).
PasswordAnswer postPassword(CloudTransport& transport, const QString& apiBase, const QString& shopId,
                            const QString& digest);

} // namespace shop::console
