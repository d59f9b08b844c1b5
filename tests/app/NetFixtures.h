#pragma once
// Network stand-ins the window tests share: a port that refuses, and a transport whose clock a test
// moves on.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "net/PlatformNetTransport.h"

// A loopback port that refuses every connect: bound but not listening, and held for the test's
// length so that no other listener on the machine can take it meanwhile.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no loopback port";
        }
        port_ = ntohs(address.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// The platform's transport on a clock that a test moves on: a connection's time-out of a request in
// flight comes when the test says, not after seconds of waiting.
class ShiftedTransport : public PlatformNetTransport {
public:
    std::int64_t now() override { return PlatformNetTransport::now() + shift; }
    std::atomic<std::int64_t> shift{0};
};

// The same on a clock that stands still until the test moves it on, for tests where no time-out may
// come by itself, not even while a busy machine is slow to carry a long answer. (The quote
// connection ends a refused attempt a few seconds on, by this clock: a test that waits for that
// takes the moving one.)
class StillTransport : public ShiftedTransport {
public:
    std::int64_t now() override { return start_ + shift; }

private:
    const std::int64_t start_ = PlatformNetTransport::now();
};
