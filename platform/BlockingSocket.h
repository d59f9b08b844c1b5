#pragma once
// A TCP socket for threads that may wait: connect, write and read, each wait bounded by a time-out.
// Never use it on the main run loop.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class BlockingSocket {
public:
    BlockingSocket() = default;
    ~BlockingSocket() { reset(); }
    BlockingSocket(const BlockingSocket&) = delete;
    BlockingSocket& operator=(const BlockingSocket&) = delete;
    BlockingSocket(BlockingSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    BlockingSocket& operator=(BlockingSocket&& other) noexcept;

    // Connects to a numeric address; an empty socket when no connect completes in time.
    static BlockingSocket connectNumeric(const std::string& address, bool ipv6, std::uint16_t port,
                                         double timeoutSeconds);
    // Connects to a host as the connections do: the resolver's address, else (no answer) the NAT64
    // form of a dotted quad and then the quad itself. `connectSeconds`, when given, receives the time
    // the connect took after the lookup.
    static BlockingSocket connectHost(const std::string& host, std::uint16_t port, double timeoutSeconds,
                                      double* connectSeconds = nullptr);

    bool isOpen() const { return fd_ >= 0; }
    int get() const { return fd_; }
    void reset();

    bool waitWritable(double timeoutSeconds) const;
    bool waitReadable(double timeoutSeconds) const;
    // Writes every byte, each wait for room bounded by the time-out; false when it cannot.
    bool writeAll(std::span<const std::uint8_t> bytes, double timeoutSeconds) const;
    // One read of at most `max` bytes once data is there: the count, 0 when the peer has closed, -1 when
    // nothing came in time or the read failed.
    long receive(std::uint8_t* into, std::size_t max, double timeoutSeconds) const;

private:
    explicit BlockingSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
};
