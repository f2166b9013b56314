// The cloud API on loopback: it writes down every request and answers as the test scripts it,
// for each path a queue of answers and then a standing one. Orders sent to "/common/order/add"
// are kept by their `order_id`, as the real service keeps them: an order sent twice is one order.
#pragma once

#include "fakeserver.h"

#include <QJsonObject>
#include <QStringList>

#include <deque>
#include <map>
#include <vector>

namespace shop::fake {

struct Answer {
    enum class Kind {
        Reply, // `status` and `body`
        Stall, // nothing for `stallMs`, then the reply
        Drop,  // the request is taken (an order is kept), then the connection drops mid-answer
    };
    Kind kind = Kind::Reply;
    int status = 200;
    QByteArray body;
    int stallMs = 0;

    static Answer json(const QByteArray& body, int status = 200) { return {Kind::Reply, status, body, 0}; }
    static Answer success() { return json(R"({"success":"true"})"); }
    static Answer failure() { return json(R"({"success":"false"})"); }
    static Answer stall(int ms) { return {Kind::Stall, 200, R"({"success":"true"})", ms}; }
    static Answer drop() { return {Kind::Drop, 200, {}, 0}; }
};

struct Request {
    QString method;
    QString path;
    QByteArray body;
    QByteArray contentType; // empty when the client sent none
    QByteArray agent;

    // The body as a JSON object (empty when it is not one).
    QJsonObject json() const;
    // The members' names in the order the body has them.
    QStringList memberNames() const;
    // A member's value, which must be a string: a non-string value gives "<not a string>".
    QString field(const QString& name) const;
};

class FakeCloudApi : public FakeServer {
public:
    explicit FakeCloudApi(bool tls = false, int port = 0);
    ~FakeCloudApi() override;

    // The standing answer of `path` (replacing the default).
    void answer(const QString& path, const Answer& answer);
    // An answer for the next request to `path`, before the standing one.
    void answerOnce(const QString& path, const Answer& answer);

    std::vector<Request> requests(const QString& path = {}) const;
    int count(const QString& path) const;
    // Waits until `path` has had `n` requests; false when that took longer than `ms`.
    bool waitFor(const QString& path, int n, int ms = 5000) const;
    void clear();

    // Orders kept, by order_id.
    std::map<QString, QJsonObject> orders() const;
    // The credentials handed out by "/oss/sts/GetFederationToken".
    void setCredentials(const QString& id, const QString& secret, const QString& token);

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    Answer nextAnswer(const QString& path);

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Request> requests_;
    std::map<QString, std::deque<Answer>> once_;
    std::map<QString, Answer> standing_;
    std::map<QString, QJsonObject> orders_;
};

// The path under which the fake API serves a member's QR picture.
QString memberQrPath(const QString& card);

} // namespace shop::fake
