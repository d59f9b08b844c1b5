#pragma once
// What a connection needs of the platform: a run-loop TCP socket, the address resolver, posting to
// the main run loop, delayed calls and the clock. The platform layer implements it; tests use a fake
// with a hand-driven clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class NetSocketDelegate {
public:
    virtual ~NetSocketDelegate() = default;
    virtual void onSocketConnect(const std::string& host, std::uint16_t port) = 0;
    virtual void onSocketRead(std::span<const std::uint8_t> data) = 0;
    virtual void onSocketDisconnect() = 0;
    // The peer refused the connect (a reset, not silence); onSocketDisconnect follows.
    virtual void onSocketConnectRefused() {}
};

class NetSocket {
public:
    virtual ~NetSocket() = default;
    // Starts connecting to a numeric IPv4 or IPv6 address or a host name; false when it cannot start.
    virtual bool connectTo(const std::string& address, std::uint16_t port, int timeoutSeconds) = 0;
    // Queues bytes for writing, with no time-out. The socket wipes them once written or dropped.
    virtual void write(std::vector<std::uint8_t> bytes) = 0;
    // Asks for the next chunk of received bytes, with no time-out.
    virtual void readMore() = 0;
    // Closes after pending writes; the delegate hears onSocketDisconnect.
    virtual void disconnect() = 0;
};

class NetTransport {
public:
    virtual ~NetTransport() = default;
    virtual std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) = 0;
    // The numeric address to connect to (the last IPv6 address of the host when it has one, else
    // an IPv4 address); the empty text when the host cannot be resolved.
    virtual std::string getProperIPWithAddress(const std::string& host, std::uint16_t port) = 0;
    // Runs the task on the main run loop; callable from any thread.
    virtual void postToMain(std::function<void()> task) = 0;
    // Runs the task on the main run loop after the current callback, in order with what is posted
    // there (main thread only).
    virtual void callSoon(std::function<void()> task) = 0;
    // Runs the task on the main run loop after the delay in seconds; never after the transport is gone.
    virtual void callAfter(double seconds, std::function<void()> task) = 0;
    // Seconds since the epoch.
    virtual std::int64_t now() = 0;
};
