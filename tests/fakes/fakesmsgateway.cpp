/*
 * Emulates an SMS gateway on loopback. POSTs to "/sk/<operation>" carry GB18030 form fields, and
 * the answer is "result=<code>" followed by name=value lines encoded the same way. Login exchanges
 * user and password for a session token, and every other operation needs a live session. handle()
 * records each body and applies the operation under one mutex; sends can be scripted, are limited
 * by the balance, and are repeated only once for each (user, key, batch). Tests then read back the
 * sends, counts, bodies and passwords.
 */
#include "fakesmsgateway.h"

#include "platform/textcodec.h"

#include <QRegularExpression>

#include <algorithm>

namespace shop::fake {

namespace {

// Pairs with no "=" or with an empty name are dropped, and a repeated name keeps its last value.
// Only values are percent-decoded, and "+" stays "+".
std::map<QByteArray, QByteArray> formFields(const std::string& body) {
    std::map<QByteArray, QByteArray> fields;
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0)
            fields[pair.left(equals)] = QByteArray::fromPercentEncoding(pair.mid(equals + 1));
    }
    return fields;
}

// For example, answer(0, {{"session", "s1"}}) gives "result=0\nsession=s1\n".
std::string answer(int result, const std::vector<std::pair<QByteArray, QString>>& values = {}) {
    QByteArray out = "result=" + QByteArray::number(result) + "\n";
    for (const auto& [name, value] : values)
        out += name + '=' + toGb18030(value).toPercentEncoding() + '\n';
    return out.toStdString();
}

} // namespace

FakeSmsGateway::FakeSmsGateway(int port) : FakeServer(false, port) {
    server().Post(R"(/sk/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
        handle(request.matches[1].str(), request, response);
    });
    serve();
}

FakeSmsGateway::~FakeSmsGateway() {
    shutDown();
}

QString FakeSmsGateway::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void FakeSmsGateway::addAccount(const QString& user, const QString& pass, int balance) {
    std::lock_guard lock(mutex_);
    accounts_[user] = {pass, balance};
}

void FakeSmsGateway::scriptSends(const std::vector<int>& codes) {
    std::lock_guard lock(mutex_);
    scripted_.assign(codes.begin(), codes.end());
}

void FakeSmsGateway::setDelay(int ms) {
    std::lock_guard lock(mutex_);
    delayMs_ = ms;
}

void FakeSmsGateway::stallSends(int ms) {
    std::lock_guard lock(mutex_);
    stallSendsMs_ = ms;
}

void FakeSmsGateway::handle(const std::string& operation, const httplib::Request& request,
                            httplib::Response& response) {
    // The delay comes before anything is recorded. If the server is shutting down, the request is
    // neither recorded nor answered.
    int delay = 0;
    {
        std::lock_guard lock(mutex_);
        delay = delayMs_;
    }
    if (delay > 0 && !pause(std::chrono::milliseconds(delay)))
        return;
    auto fields = formFields(request.body);
    // fields[] inserts an empty entry for a missing name, so an absent field reads as empty.
    const auto field = [&](const char* name) { return fromGb18030(fields[name]); };
    std::string out;
    {
        std::lock_guard lock(mutex_);
        bodies_.push_back(QByteArray::fromStdString(request.body));
        const auto session = sessions_.find(fields["session"]);
        const bool in = session != sessions_.end();
        if (operation == "login") {
            ++logins_;
            const auto account = accounts_.find(field("user"));
            // A wrong user or password gives 1001. Each login gets a new token "s1", "s2", …, and
            // earlier sessions stay valid.
            if (account == accounts_.end() || account->second.first != field("pass")) {
                out = answer(1001);
            } else {
                const QByteArray token = "s" + QByteArray::number(nextToken_++);
                sessions_[token] = account->first;
                out = answer(0, {{"session", QString::fromLatin1(token)}});
            }
        } else if (!in) {
            // Every operation but login lands here without a session, including unknown ones,
            // which therefore get 1002 rather than 404.
            out = answer(1002); // no such session
        } else if (const auto first = keyed_.find({session->second, fields["key"], fields["batch"]});
                   operation == "send" && !fields["key"].isEmpty() && first != keyed_.end()) {
            // A batch asked again: its first answer, and nothing goes out.
            ++repeats_;
            // Applies only to a send with a non-empty key. The same key with another batch is a
            // new send. A repeat is neither recorded in sent_ nor charged.
            out = first->second;
        } else if (operation == "send") {
            Sent sent;
            sent.user = session->second;
            sent.kind = fields["kind"].toInt();
            sent.mobiles = field("mobiles").split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
            sent.content = field("content");
            // Scripted codes are used in order, one per send, even for a send with no numbers or
            // no content. Once they run out, an empty number list or empty content gives -2.
            if (!scripted_.empty()) {
                sent.result = scripted_.front();
                scripted_.pop_front();
            } else if (sent.mobiles.isEmpty() || sent.content.isEmpty()) {
                sent.result = -2;
            }
            // Each number takes 10 tenths of the balance; the numbers past it are refused.
            int& balance = accounts_[session->second].second;
            QStringList accepted = sent.result == 0 ? sent.mobiles : QStringList();
            QStringList refused = sent.result == 0 ? QStringList() : sent.mobiles;
            if (sent.result == 0 && accepted.size() * 10 > balance) {
                refused = accepted.mid(std::max(balance, 0) / 10);
                accepted = accepted.first(std::max(balance, 0) / 10);
                sent.result = 7061;
            }
            balance -= 10 * int(accepted.size());
            sent.received = accepted;
            out = answer(sent.result, {{"accepted", accepted.join(QStringLiteral("\r\n"))},
                                       {"refused", refused.join(QStringLiteral("\r\n"))}});
            sent_.push_back(sent);
            // Only keyed sends are remembered, and their answer is kept whatever its result.
            if (!fields["key"].isEmpty())
                keyed_[{session->second, fields["key"], fields["batch"]}] = out;
        } else if (operation == "balance") {
            out = answer(0, {{"balance", QString::number(accounts_[session->second].second)}});
        } else if (operation == "password") {
            accounts_[session->second].first = field("pass");
            out = answer(0);
        } else if (operation == "check") {
            const QString content = field("content");
            out =
                content.contains(QStringLiteral("违禁")) ? answer(5, {{"reason", QStringLiteral("违禁")}}) : answer(0);
        } else if (operation == "logout") {
            // After logout the token gives 1002.
            ++logouts_;
            sessions_.erase(session);
            out = answer(0);
        } else {
            response.status = 404;
            return;
        }
    }
    // waitForSends() wakes after any operation, and its predicate decides whether enough sends are
    // in.
    sentOne_.notify_all();
    int stall = 0;
    {
        std::lock_guard lock(mutex_);
        // By this point the send has already been recorded and charged.
        stall = operation == "send" ? stallSendsMs_ : 0;
    }
    // The send is taken; its answer is lost on the way back.
    if (stall > 0 && !pause(std::chrono::milliseconds(stall)))
        return;
    response.set_content(out, "text/plain; charset=GB18030");
}

std::vector<FakeSmsGateway::Sent> FakeSmsGateway::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

// Repeated batches are not in sent_, so they do not count toward n.
bool FakeSmsGateway::waitForSends(int n, int ms) const {
    std::unique_lock lock(mutex_);
    return sentOne_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return int(sent_.size()) >= n; });
}

int FakeSmsGateway::repeats() const {
    std::lock_guard lock(mutex_);
    return repeats_;
}

// Only accepted numbers count. A number accepted by two sends with this exact content counts 2.
std::map<QString, int> FakeSmsGateway::received(const QString& content) const {
    std::lock_guard lock(mutex_);
    std::map<QString, int> counts;
    for (const Sent& s : sent_)
        if (s.content == content)
            for (const QString& number : s.received)
                ++counts[number];
    return counts;
}

int FakeSmsGateway::logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
}

int FakeSmsGateway::logouts() const {
    std::lock_guard lock(mutex_);
    return logouts_;
}

std::vector<QByteArray> FakeSmsGateway::bodies() const {
    std::lock_guard lock(mutex_);
    return bodies_;
}

// Reflects changes made by the "password" operation; an unknown user gives an empty string.
QString FakeSmsGateway::password(const QString& user) const {
    std::lock_guard lock(mutex_);
    const auto a = accounts_.find(user);
    return a == accounts_.end() ? QString() : a->second.first;
}

} // namespace shop::fake
