/*
 * Implements the gateway client over one process-wide Session guarded by its mutex. SkInit logs in
 * to the first server that answers and stores that server's base address, the token and the HTTP
 * limits. Every later operation posts through call with that token. call builds the form body,
 * sends it and parses the name=value lines into a GatewayAnswer, which is marked answered only
 * when the first line carries a numeric result. Without an open session, the send, balance,
 * password and check functions return kSmsNoAnswer without contacting any server.
 */
#include "cloud/sms.h"

#include "cloud/http.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace shop::cloud {

namespace {

using FormFields = std::vector<std::pair<QByteArray, QByteArray>>;

// base, token and limits mean something only while open is true, and each public function holds
// mutex for its whole run, network calls included.
struct Session {
    std::mutex mutex; // one call at a time
    QString base;     // the server that took the login
    QByteArray token;
    HttpLimits limits;
    bool open = false;
};

// A function-local static, so the session is built on first use and the same object serves every
// thread.
Session& session() {
    static Session s;
    return s;
}

// answered stays false and result stays kSmsNoAnswer when the server was unreachable or its reply
// did not begin with a numeric result line.
struct GatewayAnswer {
    bool answered = false;
    int result = kSmsNoAnswer;
    std::map<QByteArray, QByteArray> values;
};

QString baseOf(const QString& server) {
    const QString s = server.trimmed();
    return s.contains(QStringLiteral("://")) ? s : QStringLiteral("http://") + s;
}

// A null pointer gives an empty field value instead of being dereferenced.
QByteArray bytesOf(const char* text) {
    return text ? QByteArray(text) : QByteArray();
}

GatewayAnswer call(const QString& base, const char* operation, const FormFields& fields, const HttpLimits& limits) {
    HttpRequest request;
    request.method = "POST";
    request.url = base + QStringLiteral("/sk/") + QLatin1String(operation);
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded; charset=GB18030"}};
    for (const auto& [name, value] : fields) {
        if (!request.body.isEmpty())
            request.body += '&';
        // Only values are percent-encoded; names are written as they are given.
        request.body += name + '=' + value.toPercentEncoding();
    }
    const HttpReply reply = httpRequest(request, limits);
    GatewayAnswer answer;
    if (!reply.ok())
        return answer;
    const QList<QByteArray> lines = reply.body.split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        // Lines with no '=' or starting with '=' are skipped, and a repeated name keeps its last
        // value; values are percent-decoded but left in the gateway's text encoding.
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            answer.values[line.left(equals)] = QByteArray::fromPercentEncoding(line.mid(equals + 1));
    }
    // An answer of this protocol begins with its result.
    bool isNumber = false;
    // The first line must itself be the result line. A reply whose result comes later, or whose
    // value is not an integer, counts as no answer, and every parsed value is dropped.
    const int result = lines.value(0).trimmed().startsWith("result=") ? answer.values["result"].toInt(&isNumber) : 0;
    if (!isNumber)
        return GatewayAnswer{};
    answer.answered = true;
    answer.result = result;
    return answer;
}

// Copies `bytes` into a buffer of `*length` bytes and sets `*length` to what was written.
void giveBack(const QByteArray& bytes, char* buffer, int* length) {
    // A null buffer or length, or a length of zero or less, writes nothing and reports 0 when the
    // length pointer exists.
    if (!buffer || !length || *length <= 0) {
        if (length)
            *length = 0;
        return;
    }
    // Example: 12 bytes into a 100-byte buffer copy 12, put a zero at index 12 and report 12; 150
    // bytes copy only the first 100, with no zero, and report 100.
    const int n = int(std::min<qsizetype>(*length, bytes.size()));
    std::memcpy(buffer, bytes.constData(), size_t(n));
    if (n < *length)
        buffer[n] = '\0';
    *length = n;
}

// The logout answer is ignored, so the local state is cleared even when the server did not answer.
void closeSession(Session& s) {
    if (s.open)
        call(s.base, "logout", {{"session", s.token}}, s.limits);
    s.open = false;
    s.token.clear();
    s.base.clear();
}

} // namespace

int SkInit(const char* servers, const char* user, const char* pass, int, const char*, int, const char*, const char*) {
    Session& s = session();
    const std::lock_guard lock(s.mutex);
    // Any earlier session is logged out first, so a failed SkInit leaves no session open.
    closeSession(s);
    s.limits = HttpLimits::forApi(CloudConfig::load());
    const QStringList list = QString::fromLatin1(bytesOf(servers)).split(u';', Qt::SkipEmptyParts);
    for (const QString& server : list) {
        if (server.trimmed().isEmpty())
            continue;
        const QString base = baseOf(server);
        const GatewayAnswer answer = call(base, "login", {{"user", bytesOf(user)}, {"pass", bytesOf(pass)}}, s.limits);
        // Only servers that give no answer are skipped. The first server that answers ends the
        // search, and its refusal code is returned as it is without trying the rest.
        if (!answer.answered)
            continue;
        if (answer.result == 0) {
            s.base = base;
            // A success without a session line still opens the session, with an empty token.
            s.token = answer.values.count("session") ? answer.values.at("session") : QByteArray();
            s.open = true;
        }
        return answer.result;
    }
    // Reached when the list is empty or when no server answered.
    return kSmsNoAnswer;
}

namespace {

int multiSend(FormFields fields, const char* mobiles, const char* content, char* accepted, char* refused,
              int* acceptedLength, int* refusedLength) {
    Session& s = session();
    const std::lock_guard lock(s.mutex);
    GatewayAnswer answer;
    // Without a session nothing is sent and answer stays empty, so both lengths are set to 0 and
    // kSmsNoAnswer is returned.
    if (s.open) {
        // The token goes first, ahead of the caller's kind, key and batch fields; mobiles and
        // content come last.
        fields.insert(fields.begin(), {"session", s.token});
        fields.push_back({"mobiles", bytesOf(mobiles)});
        fields.push_back({"content", bytesOf(content)});
        answer = call(s.base, "send", fields, s.limits);
    }
    giveBack(answer.values["accepted"], accepted, acceptedLength);
    giveBack(answer.values["refused"], refused, refusedLength);
    return answer.result;
}

} // namespace

int SkMultiSend(int kind, const char*, const char*, const char* mobiles, const char* content, char* accepted,
                char* refused, int* acceptedLength, int* refusedLength) {
    return multiSend({{"kind", QByteArray::number(kind)}}, mobiles, content, accepted, refused, acceptedLength,
                     refusedLength);
}

int SkMultiSendBatch(const char* key, int batch, int kind, const char* mobiles, const char* content, char* accepted,
                     char* refused, int* acceptedLength, int* refusedLength) {
    return multiSend({{"kind", QByteArray::number(kind)}, {"key", bytesOf(key)}, {"batch", QByteArray::number(batch)}},
                     mobiles, content, accepted, refused, acceptedLength, refusedLength);
}

int SkQueryAccu(int* balance) {
    Session& s = session();
    const std::lock_guard lock(s.mutex);
    if (!s.open)
        return kSmsNoAnswer;
    GatewayAnswer answer = call(s.base, "balance", {{"session", s.token}}, s.limits);
    // The balance is written only on a result of 0; a missing or non-numeric balance value reads
    // as 0.
    if (balance && answer.answered && answer.result == 0)
        *balance = answer.values["balance"].toInt();
    return answer.result;
}

int SkModifyPwd(const char* password) {
    Session& s = session();
    const std::lock_guard lock(s.mutex);
    if (!s.open)
        return kSmsNoAnswer;
    return call(s.base, "password", {{"session", s.token}, {"pass", bytesOf(password)}}, s.limits).result;
}

int SkCheckContent(const char* content, char* reason, int reasonSize) {
    Session& s = session();
    const std::lock_guard lock(s.mutex);
    // The reason is emptied up front so callers see an empty text on the early return too.
    if (reason && reasonSize > 0)
        reason[0] = '\0';
    if (!s.open)
        return kSmsNoAnswer;
    GatewayAnswer answer = call(s.base, "check", {{"session", s.token}, {"content", bytesOf(content)}}, s.limits);
    if (reason && reasonSize > 0) {
        // At most reasonSize - 1 bytes are kept to leave room for the terminator; with the default
        // of 256, a longer reason is cut to 255 bytes.
        const QByteArray text = answer.values["reason"].left(reasonSize - 1);
        std::memcpy(reason, text.constData(), size_t(text.size()));
        reason[text.size()] = '\0';
    }
    return answer.result;
}

int SkLogout() {
    Session& s = session();
    const std::lock_guard lock(s.mutex);
    closeSession(s);
    return 0;
}

bool smsSessionOpen() {
    Session& s = session();
    const std::lock_guard lock(s.mutex);
    return s.open;
}

} // namespace shop::cloud
