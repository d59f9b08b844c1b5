#pragma once
// The socket side of a simulated server: a listening socket on a numeric loopback address served by
// one thread, which accepts connections, reads what arrives and hands each connection's bytes to the
// owner. A listener of either protocol can stand on it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace simbroker {

class ListenerCore {
public:
    struct Connection {
        int fd = -1;  // the owner closes it and sets -1 to drop the connection
        std::vector<std::uint8_t> in;
    };
    // Runs on the serving thread with the bytes received so far in `in`.
    using OnData = std::function<void(Connection&)>;

    ListenerCore() = default;
    ~ListenerCore();
    ListenerCore(const ListenerCore&) = delete;
    ListenerCore& operator=(const ListenerCore&) = delete;

    // Binds, listens and starts serving (port 0 picks a free one); false with an error text.
    bool start(const std::string& host, std::uint16_t port, OnData onData, std::string& error);
    void stop();
    std::uint16_t port() const { return port_; }
    std::size_t connectionsAccepted() const { return accepted_; }

private:
    void serve();

    OnData onData_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> accepted_{0};
};

}  // namespace simbroker
