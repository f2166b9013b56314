// The cloud API's envelope: a request is one JSON object whose every value is a string, its
// members in the order the call names them (QJsonObject would sort them); the answer is one JSON
// object whose `success` reads "true" (a JSON true or the string) when the call went through.
#pragma once

#include "cloud/cloudconfig.h"
#include "cloud/http.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <utility>
#include <vector>

namespace shop::cloud {

// `text` as a JSON string, quotes included, escaped as JSON requires (plain runs copied whole).
void appendJsonString(QByteArray& out, const QString& text);
// The same for text that is UTF-8 already (a column as the engine holds it).
void appendJsonUtf8(QByteArray& out, const char* text, qsizetype size);

// A request's members, in order.
using Fields = std::vector<std::pair<QString, QString>>;

// The JSON text of `fields`: {"name":"value",…} in the given order, UTF-8.
QByteArray envelope(const Fields& fields);

// A member's value as text: a string as it is, true/false, a number in its shortest form, empty
// for null or a missing member.
QString valueText(const QJsonValue& value);

// Money as the cloud is sent it: rounded to the cent, then in its shortest form ("12.5", "25",
// "-3.2", "0").
QString decimalText(double value);
// Yuan as whole fen ("1250" for 12.5).
QString fenText(double yuan);

// What came back from a call.
struct CloudAnswer {
    HttpReply::Outcome outcome = HttpReply::Outcome::NoAnswer;
    bool readable = false; // the body was a JSON object
    QJsonObject object;

    // The server answered (whatever it said): not a time-out, a refused connection or a stop.
    bool answered() const { return outcome == HttpReply::Outcome::Answered || outcome == HttpReply::Outcome::Refused; }
    // `success` reads "true" in a readable 2xx answer.
    bool success() const;
    QString text(const QString& member) const { return valueText(object.value(member)); }
};

// Reads an answer's body: a JSON object or nothing readable.
CloudAnswer readAnswer(const HttpReply& reply);

// Calls to the cloud API at the configured address.
class CloudApi {
public:
    // The limits of the configuration.
    explicit CloudApi(CloudConfig config);
    CloudApi(CloudConfig config, HttpLimits limits);

    // Posts `fields` to the base address + `path`.
    CloudAnswer post(const QString& path, const Fields& fields) const;
    // GET of the base address + `path`.
    CloudAnswer get(const QString& path) const;

    const CloudConfig& config() const { return config_; }
    HttpLimits& limits() { return limits_; }
    const HttpLimits& limits() const { return limits_; }

private:
    CloudConfig config_;
    HttpLimits limits_;
};

// The console's online check: GET "/common/shop/check_network" answers `success` "1".
bool CheckNetwork();

} // namespace shop::cloud
