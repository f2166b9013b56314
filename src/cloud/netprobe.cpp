#include "cloud/netprobe.h"

#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The probe speaks to the socket interface directly: it is one small request, and the HTTP
// library with its TLS and protocol libraries would cost every start of the till several
// megabytes and the time to load them.

namespace shop::cloud {

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

struct Addresses {
    addrinfo* list = nullptr;
    ~Addresses() {
        if (list)
            freeaddrinfo(list);
    }
};

// The name lookup has no time-out of its own: it runs on a thread of its own, which is left to
// finish by itself when the deadline passes first.
std::shared_ptr<Addresses> lookUp(const QByteArray& host, const QByteArray& port, Clock::time_point deadline) {
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<std::shared_ptr<Addresses>> result;
    };
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        auto found = std::make_shared<Addresses>();
        if (getaddrinfo(host.constData(), port.constData(), &hints, &found->list) != 0)
            found.reset();
        const std::lock_guard lock(lookup->mutex);
        lookup->result = std::move(found);
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->result.has_value(); }))
        return nullptr;
    return *lookup->result;
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

bool waitFor(int fd, short events, Clock::time_point deadline) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, millisecondsLeft(deadline));
        if (n > 0)
            return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A TCP connection to `address`, made within the deadline; -1 when none.
int connectTo(const addrinfo& address, Clock::time_point deadline) {
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return fd;
    int error = errno;
    if (error == EINPROGRESS && waitFor(fd, POLLOUT, deadline)) {
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
    }
    ::close(fd);
    return -1;
}

// Sends all of `bytes` within the deadline.
bool sendAll(int fd, const QByteArray& bytes, Clock::time_point deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN || !waitFor(fd, POLLOUT, deadline))
            return false;
    }
    return true;
}

// Reads until the answer's first five bytes have come: "HTTP/" for a web server.
bool answersHttp(int fd, Clock::time_point deadline) {
    QByteArray answer;
    while (answer.size() < 5) {
        char buffer[64];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN || !waitFor(fd, POLLIN, deadline))
            return false;
    }
    return answer.startsWith("HTTP/");
}

QByteArray headRequest(const QUrl& address) {
    QByteArray target = address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray host = address.host(QUrl::FullyEncoded).toUtf8();
    if (host.contains(':'))
        host = '[' + host + ']'; // an IPv6 address
    if (address.port() >= 0)
        host += ':' + QByteArray::number(address.port());
    return "HEAD " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
}

} // namespace

bool probeConnection(const QString& url, int connectTimeoutSeconds) {
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;
    const bool tls = scheme == u"https";
    const int port = address.port(tls ? 443 : 80);
    const auto start = Clock::now();
    const auto connectDeadline = start + std::chrono::seconds(std::max(1, connectTimeoutSeconds));
    const auto answerDeadline = start + 2 * std::chrono::seconds(std::max(1, connectTimeoutSeconds));

    const std::shared_ptr<Addresses> found =
        lookUp(address.host(QUrl::FullyEncoded).toUtf8(), QByteArray::number(port), connectDeadline);
    if (!found)
        return false;
    for (const addrinfo* a = found->list; a; a = a->ai_next) {
        const Socket socket(connectTo(*a, connectDeadline));
        if (socket.fd() < 0)
            continue;
        // An address that speaks TLS is reached once the connection stands; a plain one must
        // answer as a web server.
        if (tls)
            return true;
        return sendAll(socket.fd(), headRequest(address), answerDeadline) && answersHttp(socket.fd(), answerDeadline);
    }
    return false;
}

} // namespace shop::cloud
