/*
 * Lets a test drive socket code without a network or a clock. The transport creates sockets that
 * all record into its one log, and it queues posted tasks until runPending() is called. Failed
 * connects and lookups are chosen beforehand through its public fields. The sockets never report a
 * connection or data themselves; a test does that through their delegate.
 */
#pragma once
// A hand-driven transport for net/: sockets that record what they are asked, and run-loop tasks the
// test runs when it chooses.

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/NetTransport.h"

// Held by the transport, not the sockets, so it can still be read after they are destroyed; the
// transport must outlive them.
struct SocketLog {
    std::vector<std::string> connects;  // "address port"
    std::vector<std::vector<std::uint8_t>> writes;
    int destroyed = 0;
};

class LoggingSocket : public NetSocket {
public:
    LoggingSocket(NetSocketDelegate& delegate, SocketLog& log, bool accept)
        : delegate(delegate), log_(log), accept_(accept) {}
    ~LoggingSocket() override { ++log_.destroyed; }
    bool connectTo(const std::string& address, std::uint16_t port, int) override {
        log_.connects.push_back(address + " " + std::to_string(port));
        return accept_;
    }
    void write(std::vector<std::uint8_t> bytes) override { log_.writes.push_back(std::move(bytes)); }
    void readMore() override {}
    // Reports back inside the call itself, not through the task queue, so the delegate runs before
    // disconnect() returns.
    void disconnect() override { delegate.onSocketDisconnect(); }
    NetSocketDelegate& delegate;

private:
    SocketLog& log_;
    bool accept_;
};

class LoggingTransport : public NetTransport {
public:
    std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) override {
        // The number of sockets so far is the new one's index: with refused = {0} the first
        // connect fails and the second succeeds.
        auto socket =
            std::make_unique<LoggingSocket>(delegate, log, refused.empty() || !refused.count(sockets.size()));
        sockets.push_back(socket.get());
        return socket;
    }
    std::string getProperIPWithAddress(const std::string& host, std::uint16_t) override {
        return resolved ? host : "";
    }
    void postToMain(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    void callSoon(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    // The delay is dropped, so a delayed task runs in posting order among the others.
    void callAfter(double, std::function<void()> task) override { tasks.push_back(std::move(task)); }
    std::int64_t now() override { return 0; }
    void runPending() {
        while (!tasks.empty()) {
            // Taken off the queue before it runs, because a task may post more. Those run in this
            // same call, so a task that always reposts itself would keep it from returning.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    SocketLog log;
    bool resolved = true;
    std::set<std::size_t> refused;        // the sockets, by creation order, whose connect fails
    std::vector<LoggingSocket*> sockets;  // valid until destroyed
    std::deque<std::function<void()>> tasks;
};

class CountingOwner : public NetSocketDelegate {
public:
    void onSocketConnect(const std::string&, std::uint16_t) override { ++connects; }
    void onSocketRead(std::span<const std::uint8_t>) override { ++reads; }
    void onSocketDisconnect() override { ++disconnects; }
    int connects = 0;
    int reads = 0;
    int disconnects = 0;
};
