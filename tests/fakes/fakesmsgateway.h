// The SMS gateway on loopback, speaking the protocol of cloud/sms.h: accounts, sessions, and a
// record of every message sent. A test scripts the result codes of the next sends; without a
// script a send costs 10 tenths of the balance a number and numbers past the balance are refused.
// A send that names a key and batch is answered, when asked again under the same account, key and
// batch, from its first answer, and nothing goes out again.
#pragma once

#include "fakeserver.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace shop::fake {

class FakeSmsGateway : public FakeServer {
public:
    explicit FakeSmsGateway(int port = 0);
    ~FakeSmsGateway() override;

    // "127.0.0.1:port", as the till's server list names a gateway.
    QString address() const;

    void addAccount(const QString& user, const QString& pass, int balance = 1000);
    // Result codes of the next sends, in order; 0 once they run out.
    void scriptSends(const std::vector<int>& codes);
    // Each answer waits this long first.
    void setDelay(int ms);
    // Sends are taken at once but answered only after this long.
    void stallSends(int ms);

    struct Sent {
        QString user;
        int kind = 0;
        QStringList mobiles;
        QString content;
        int result = 0;
        QStringList received; // the numbers that got the text
    };
    std::vector<Sent> sent() const;
    bool waitForSends(int n, int ms = 5000) const;
    // Sends answered from an earlier answer of their key and batch.
    int repeats() const;
    // How often each number received `content`.
    std::map<QString, int> received(const QString& content) const;
    int logins() const;
    int logouts() const;
    // The request bodies as they came, for the encoding of the texts.
    std::vector<QByteArray> bodies() const;
    QString password(const QString& user) const;

private:
    void handle(const std::string& operation, const httplib::Request& request, httplib::Response& response);

    mutable std::mutex mutex_;
    mutable std::condition_variable sentOne_;
    std::map<QString, std::pair<QString, int>> accounts_; // user -> password, balance
    std::map<QByteArray, QString> sessions_;              // token -> user
    std::deque<int> scripted_;
    std::vector<Sent> sent_;
    std::map<std::tuple<QString, QByteArray, QByteArray>, std::string> keyed_; // account, key, batch -> answer
    int repeats_ = 0;
    std::vector<QByteArray> bodies_;
    int logins_ = 0;
    int logouts_ = 0;
    int delayMs_ = 0;
    int stallSendsMs_ = 0;
    int nextToken_ = 1;
};

} // namespace shop::fake
