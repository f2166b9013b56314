/*
 * Checks how the till decides that the cloud is reachable, using endpoints it starts on loopback.
 * probeAt rewrites the shop's cloud.ini so that its probe address names one of these endpoints.
 * TDM::CheckOnline and a TDM's NetOnline then read that file, while cloud::probeConnection is
 * given an address directly. The timed tests require quick answers, and they require a silent
 * endpoint to be given up close to the configured connect time-out.
 */
#include "cloud/cloudconfig.h"
#include "cloud/netprobe.h"
#include "db/shopsetup.h"
#include "support/shopfixture.h"
#include "till/startup/tdm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>

#include <httplib.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace shop;

namespace {
// The shop's probe address: the loopback port `port`, with a connect time-out when above 0.
void probeAt(const QString& folder, int port, int connectTimeout = 0) {
    // Opening write-only truncates the file, so each call replaces all of it and drops any earlier
    // connect_timeout. The folder is joined to the name as it is, so it must end in a separator.
    QFile ini(folder + QStringLiteral("cloud.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[cloud]\n");
    if (connectTimeout > 0)
        ini.write("connect_timeout=" + QByteArray::number(connectTimeout) + "\n");
    ini.write("probe=http://127.0.0.1:" + QByteArray::number(port) + "/\n");
}

// A web server on loopback that answers every request with "ok".
class WebServer {
public:
    // Binding before the thread starts makes port() valid as soon as the constructor returns;
    // serving_ then runs the accept loop until stop().
    WebServer() {
        server_.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // stop() must come first, because it ends listen_after_bind, and join waits for that to
    // return.
    ~WebServer() {
        server_.stop();
        serving_.join();
    }
    int port() const { return port_; }

private:
    httplib::Server server_;
    std::thread serving_;
    int port_ = 0;
};

// A server on loopback that greets each connection with `greeting` (not HTTP) and closes it.
class GreetingServer {
public:
    // The system picks a free loopback port for port 0, and getsockname reads it back. The thread
    // accepts exactly one connection, so each instance serves a single probe. An empty greeting
    // gives a connection that closes without sending a byte.
    explicit GreetingServer(QByteArray greeting) : greeting_(std::move(greeting)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        serving_ = std::thread([this] {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client >= 0) {
                ::send(client, greeting_.constData(), size_t(greeting_.size()), MSG_NOSIGNAL);
                ::close(client);
            }
        });
    }
    // Shutting the listening socket down makes a waiting accept fail, so the thread ends and the
    // join returns even when no client ever came.
    ~GreetingServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        serving_.join();
    }
    int port() const { return port_; }

private:
    QByteArray greeting_;
    int fd_ = -1;
    int port_ = 0;
    std::thread serving_;
};

// A port on loopback that nothing listens on.
int closedPort() {
    // The system hands out a free port here, so the number returned has no listener once probe is
    // closed.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed when `probe` goes
}

QString local(const char* scheme, int port) {
    return QStringLiteral("%1://127.0.0.1:%2/").arg(QLatin1String(scheme)).arg(port);
}
} // namespace

TEST(NetProbe, AFreshShopIsOffline) {
    test::TempShop shop;
    // .invalid is a name reserved never to resolve, so a new shop counts as offline without using
    // the network.
    EXPECT_TRUE(cloud::CloudConfig::load().probeUrl.contains(QStringLiteral(".invalid")));
    EXPECT_FALSE(till::TDM::CheckOnline());
}

TEST(NetProbe, OnlineWhenTheProbeAddressAnswers) {
    test::TempShop shop;
    WebServer server;
    probeAt(shop.folder(), server.port());
    EXPECT_TRUE(till::TDM::CheckOnline());
}

// Each GreetingServer accepts only one connection, so each appears in one case only. No shop is
// needed, since the address is passed directly.
TEST(NetProbe, OnlyAWebServersAnswerCountsForAPlainAddress) {
    WebServer web;
    GreetingServer mail("220 mail.example ESMTP\r\n");
    GreetingServer tlsOnly("");
    const int nothing = closedPort();
    struct Case {
        QString url;
        bool online;
    };
    const Case cases[] = {
        {local("http", web.port()), true},
        {local("http", mail.port()), false},    // answers, but not as a web server
        {local("http", nothing), false},        // refused
        {local("https", tlsOnly.port()), true}, // a TLS address counts once the connection stands
        {local("https", nothing), false},
        {local("ftp", web.port()), false},
        {QStringLiteral("not an address"), false},
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        // Every case, failures included, must end within a second, so none of them may be decided
        // by waiting out a time-out.
        EXPECT_EQ(cloud::probeConnection(c.url, 2), c.online) << c.url.toStdString();
        EXPECT_LT(timer.elapsed(), 1000) << c.url.toStdString();
    }
}

TEST(NetProbe, AProbeThatNeverAnswersGivesUpWithinTheTimeOut) {
    test::TempShop shop;
    // A listening socket that accepts nothing and answers nothing.
    QTcpServer silent;
    // The system completes connections into the backlog even though nothing accepts them, so the
    // probe connects and then never gets an answer.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    probeAt(shop.folder(), silent.serverPort(), 1);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(till::TDM::CheckOnline());
    EXPECT_GE(timer.elapsed(), 900);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(NetProbe, TheDataModuleProbesInTheBackgroundAndKeepsTheAnswer) {
    test::TempShop shop;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    probeAt(shop.folder(), silent.serverPort(), 2);
    QElapsedTimer timer;
    timer.start();
    till::TDM offline(db::openShopDatabase(shop.path(QStringLiteral("dat.db"))));
    // Made without waiting for a probe that takes seconds to give up.
    EXPECT_LT(timer.elapsed(), 1500);
    // The first call waits for the background probe to end; the second call gives the answer that
    // was kept.
    EXPECT_FALSE(offline.NetOnline());
    EXPECT_GE(timer.elapsed(), 1900); // the answer waited for the probe
    EXPECT_FALSE(offline.NetOnline());

    WebServer server;
    probeAt(shop.folder(), server.port());
    till::TDM online(db::openShopDatabase(shop.path(QStringLiteral("dat.db"))));
    EXPECT_TRUE(online.NetOnline());
    // With false as the second argument, NetOnline is false even though the probe address answers.
    till::TDM withoutProbe(db::openShopDatabase(shop.path(QStringLiteral("dat.db"))), false);
    EXPECT_FALSE(withoutProbe.NetOnline());
}
