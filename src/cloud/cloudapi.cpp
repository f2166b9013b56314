/*
 * Builds the cloud's JSON requests by hand and reads its answers. Text is escaped byte by byte
 * into a JSON string, and envelope joins the fields that way in the caller's order. CloudApi::post
 * and get send one request through httpRequest with the object's limits, then pass the reply to
 * readAnswer, which keeps the body only when it parses as a JSON object. The number helpers format
 * values for requests and for reading answers.
 */
#include "cloud/cloudapi.h"

#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace shop::cloud {

void appendJsonUtf8(QByteArray& out, const char* utf8, qsizetype size) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Runs of plain bytes go in whole; only quotes, backslashes and control characters are escaped.
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto u = static_cast<unsigned char>(utf8[i]);
        // Every byte from 0x20 up except quote and backslash stays in the plain run, including
        // each byte of a multibyte UTF-8 sequence, so Chinese text is copied unchanged.
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(utf8 + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    out.append(utf8 + plainFrom, size - plainFrom);
    out += '"';
}

void appendJsonString(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    appendJsonUtf8(out, utf8.constData(), utf8.size());
}

namespace {

// The shortest text that reads back as `value` ("12.5", "25", "0.333333333333333").
QString shortest(double value) {
    // -0.0 also compares equal to zero, so it prints "0" and never "-0".
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QByteArray envelope(const Fields& fields) {
    QByteArray out = "{";
    for (const auto& [name, value] : fields) {
        // A comma goes before each member except the first; until the first member is added, out
        // holds only "{".
        if (out.size() > 1)
            out += ',';
        appendJsonString(out, name);
        out += ':';
        appendJsonString(out, value);
    }
    out += '}';
    return out;
}

QString valueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return shortest(value.toDouble());
    default:
        return {};
    }
}

QString decimalText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // The value is rounded to the cent before the shortest form is taken: 3.14159 becomes 314.159,
    // rounds to 314 and prints "3.14". NaN and infinities give "0".
    return shortest(std::round(value * 100) / 100);
}

QString fenText(double yuan) {
    if (!std::isfinite(yuan))
        return QStringLiteral("0");
    // 12.5 yuan becomes 1250 through llround, which rounds halves away from zero. A non-finite
    // amount gives "0".
    return QString::number(qint64(std::llround(yuan * 100)));
}

bool CloudAnswer::success() const {
    // A Refused reply fails here even when its body says true, since only Answered counts.
    return outcome == HttpReply::Outcome::Answered && readable && text(QStringLiteral("success")) == u"true";
}

CloudAnswer readAnswer(const HttpReply& reply) {
    CloudAnswer answer;
    answer.outcome = reply.outcome;
    // Unanswered replies are not parsed, so readable stays false and object stays empty.
    if (!reply.answered())
        return answer;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    // A valid JSON body that is an array or a bare value counts as unreadable.
    answer.readable = error.error == QJsonParseError::NoError && document.isObject();
    if (answer.readable)
        answer.object = document.object();
    return answer;
}

// limits_ reads config_, not the moved-from parameter; this works because config_ is declared
// before limits_ and so is initialized first.
CloudApi::CloudApi(CloudConfig config) : config_(std::move(config)), limits_(HttpLimits::forApi(config_)) {}

CloudApi::CloudApi(CloudConfig config, HttpLimits limits) : config_(std::move(config)), limits_(std::move(limits)) {}

CloudAnswer CloudApi::post(const QString& path, const Fields& fields) const {
    HttpRequest request;
    request.method = "POST";
    request.url = config_.apiBase + path;
    request.body = envelope(fields);
    return readAnswer(httpRequest(request, limits_));
}

CloudAnswer CloudApi::get(const QString& path) const {
    HttpRequest request;
    request.url = config_.apiBase + path;
    return readAnswer(httpRequest(request, limits_));
}

bool CheckNetwork() {
    // This check needs "1" rather than "true". A time-out, a refused call or an unreadable body
    // all give false.
    const CloudAnswer answer = CloudApi(CloudConfig::load()).get(QStringLiteral("/common/shop/check_network"));
    return answer.outcome == HttpReply::Outcome::Answered && answer.readable &&
           answer.text(QStringLiteral("success")) == u"1";
}

} // namespace shop::cloud
