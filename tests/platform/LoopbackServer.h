#pragma once
// A blocking TCP listener on a loopback address for socket tests. The test's peer logic runs on a
// std::thread with plain POSIX calls while the client under test runs on the main loop.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class LoopbackServer {
public:
    // family AF_INET for 127.0.0.1, AF_INET6 for ::1; backlog as for listen(2).
    explicit LoopbackServer(int family, int backlog = 8) : family_(family) {
        fd_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            return;
        }
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_storage addr{};
        socklen_t len = 0;
        if (family == AF_INET) {
            auto& a = reinterpret_cast<sockaddr_in&>(addr);
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            len = sizeof a;
        } else {
            auto& a = reinterpret_cast<sockaddr_in6&>(addr);
            a.sin6_family = AF_INET6;
            a.sin6_addr = in6addr_loopback;
            len = sizeof a;
        }
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, backlog) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(addr).sin_port
                                        : reinterpret_cast<sockaddr_in6&>(addr).sin6_port);
    }
    ~LoopbackServer() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    std::string address() const { return family_ == AF_INET ? "127.0.0.1" : "::1"; }
    int listener() const { return fd_; }

    // The next connection, or -1 when none comes within the time-out.
    int acceptOne(int timeoutMs = 5000) const {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) {
            return -1;
        }
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

    // Accepts one connection on a thread of its own, hands it to peer and closes it afterwards.
    std::thread serveOne(std::function<void(int fd)> peer) const {
        return std::thread([this, peer = std::move(peer)] {
            int fd = acceptOne();
            if (fd >= 0) {
                peer(fd);
                ::close(fd);
            }
        });
    }

    // Reads until the peer closes or the time-out passes.
    static std::vector<std::uint8_t> readToEnd(int fd, int timeoutMs = 5000) {
        std::vector<std::uint8_t> out;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1) {
                return out;
            }
            std::uint8_t buf[4096];
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                return out;
            }
            out.insert(out.end(), buf, buf + n);
        }
    }

    static void sendText(int fd, const std::string& text) {
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    }

private:
    int family_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Whether this machine has IPv6 on loopback (some CI containers have not).
inline bool loopbackIPv6Available() {
    LoopbackServer probe(AF_INET6);
    return probe.ok();
}
