/*
 * Opens a TCP connection and moves bytes over it for a thread that may wait. The descriptor is
 * non-blocking, so the waiting happens in poll, through waitFor, where a time-out can bound it.
 * connectHost picks the address and hands it to connectNumeric; the object that comes back owns
 * the descriptor and closes it when destroyed or replaced. Failures are reported as an empty
 * socket, false or -1, without the reason.
 */
#include "platform/BlockingSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/Resolver.h"

namespace {

// Zero and negative values become 0, which makes poll look once and return; a negative number
// passed on to poll would wait without end.
int millis(double seconds) {
    return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0);
}

// Also true when poll reports just an error or hang-up, which it does unasked; the send, recv or
// SO_ERROR query that follows finds out what happened.
bool waitFor(int fd, short events, double timeoutSeconds) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&p, 1, millis(timeoutSeconds));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        return ready == 1;
    }
}

}  // namespace

BlockingSocket& BlockingSocket::operator=(BlockingSocket&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep -1.
    if (this != &other) {
        reset();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void BlockingSocket::reset() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Makes a second reset() do nothing; the system may soon give the same number to another
        // file.
        fd_ = -1;
    }
}

BlockingSocket BlockingSocket::connectNumeric(const std::string& address, bool ipv6, std::uint16_t port,
                                              double timeoutSeconds) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    if (ipv6) {
        auto& a = reinterpret_cast<sockaddr_in6&>(storage);
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        if (inet_pton(AF_INET6, address.c_str(), &a.sin6_addr) != 1) {
            return {};
        }
        length = sizeof a;
    } else {
        auto& a = reinterpret_cast<sockaddr_in&>(storage);
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) {
            return {};
        }
        length = sizeof a;
    }
    // Non-blocking from the start, so that connect returns at once and the wait for it can be
    // bounded.
    BlockingSocket sock(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock.isOpen()) {
        return {};
    }
    if (::connect(sock.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) {
        if (errno != EINPROGRESS) {
            return {};
        }
        // Writable says only that the attempt has ended; SO_ERROR says how, with 0 for an open
        // connection.
        int error = 0;
        socklen_t size = sizeof error;
        if (!waitFor(sock.get(), POLLOUT, timeoutSeconds) ||
            ::getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return {};
        }
    }
    return sock;
}

BlockingSocket BlockingSocket::connectHost(const std::string& host, std::uint16_t port, double timeoutSeconds,
                                           double* connectSeconds) {
    const ProperIP proper = getProperIPWithAddress(host, port);
    const auto start = std::chrono::steady_clock::now();
    BlockingSocket sock;
    if (!proper.address.empty()) {
        sock = connectNumeric(proper.address, proper.isIPv6, port, timeoutSeconds);
    } else if (const auto nat64 = nat64Address(host)) {
        // No lookup answer: an IPv6-only network may reach the IPv4 literal through NAT64.
        sock = connectNumeric(*nat64, true, port, timeoutSeconds);
        // Each try gets the full time-out, so the two together may take twice as long.
        if (!sock.isOpen()) {
            sock = connectNumeric(host, false, port, timeoutSeconds);
        }
    }
    if (sock.isOpen() && connectSeconds != nullptr) {
        *connectSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return sock;
}

bool BlockingSocket::waitWritable(double timeoutSeconds) const {
    return isOpen() && waitFor(fd_, POLLOUT, timeoutSeconds);
}

bool BlockingSocket::waitReadable(double timeoutSeconds) const {
    return isOpen() && waitFor(fd_, POLLIN, timeoutSeconds);
}

// After false, part of the bytes may already have been sent.
bool BlockingSocket::writeAll(std::span<const std::uint8_t> bytes, double timeoutSeconds) const {
    while (!bytes.empty()) {
        if (!waitWritable(timeoutSeconds)) {
            return false;
        }
        // Without MSG_NOSIGNAL, writing to a broken connection would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            return false;
        }
        // A send may take fewer bytes than offered: if 4 of 10 go out, the next round offers the
        // last 6.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// max must be above 0, since a read into no room returns 0, the same as a closed peer.
long BlockingSocket::receive(std::uint8_t* into, std::size_t max, double timeoutSeconds) const {
    for (;;) {
        if (!waitReadable(timeoutSeconds)) {
            return -1;
        }
        const ssize_t n = ::recv(fd_, into, max, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        return n < 0 ? -1 : static_cast<long>(n);
    }
}
