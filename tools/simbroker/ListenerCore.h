#pragma once
// The socket side of a simulated server: a listening socket on a numeric loopback address served by
// one thread, which accepts connections, reads what arrives and hands each connection's bytes to the
// owner, with the writes and fault draws that both protocols' listeners use.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace simbroker {

class ListenerCore {
public:
    struct Connection {
        int fd = -1;       // drop() closes it and sets -1 to drop the connection
        std::string peer;  // the client's numeric address; the trade side keys its sessions by it
        std::vector<std::uint8_t> in;
        std::vector<std::uint8_t> held;  // a reply waiting to go out in front of the next one
    };
    // Runs on the serving thread with the bytes received so far in `in`.
    using OnData = std::function<void(Connection&)>;

    ListenerCore() = default;
    ~ListenerCore();
    ListenerCore(const ListenerCore&) = delete;
    ListenerCore& operator=(const ListenerCore&) = delete;

    // Whether `host` is an address a listener can take: numeric, IPv4 or IPv6, never a name.
    static bool numericAddress(const std::string& host);
    // Binds, listens and starts serving (port 0 picks a free one); false with an error text.
    bool start(const std::string& host, std::uint16_t port, OnData onData, std::string& error);
    void stop();
    std::uint16_t port() const { return port_; }
    std::size_t connectionsAccepted() const { return accepted_; }
    // For tests that wait by ordering rather than by time: a mark taken now is caught up once the
    // serving thread has read and handled (answered, held back or dropped) every byte that had reached
    // it when the mark was taken, however long the machine keeps it from running.
    std::uint64_t mark();
    bool caughtUp(std::uint64_t mark) const { return caughtUp_ >= mark; }

    // Writes from the serving thread; a peer that has gone is noticed by the next read.
    static void send(Connection& client, const std::uint8_t* data, std::size_t size);
    static void send(Connection& client, const std::vector<std::uint8_t>& bytes);
    // In pieces that end at `ends` and the rest, `pause` apart, so that the client reads them one by one.
    static void sendInPieces(Connection& client, const std::vector<std::uint8_t>& bytes,
                             std::initializer_list<std::size_t> ends, std::chrono::milliseconds pause);
    // Keeps `bytes` back; withHeld() puts them in front of a later reply, so that both go in one write.
    static void hold(Connection& client, const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> withHeld(Connection& client, std::vector<std::uint8_t> bytes);
    static void drop(Connection& client);
    // Sends `chunk` again and again, reading and dropping whatever the client sends, until the client
    // closes the connection (true: the connection is dropped) or the listener stops (false). Counts
    // the bytes sent in `sent`.
    bool flood(Connection& client, const std::vector<std::uint8_t>& chunk, std::atomic<std::uint64_t>& sent);

private:
    void serve();

    OnData onData_;
    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> accepted_{0};
    std::atomic<std::uint64_t> marks_{0};
    std::atomic<std::uint64_t> caughtUp_{0};
};

// The fault of each request: the next one a test injected, else the first of the chances that comes
// up. Seeded, so that a run with the same seed meets the same faults.
template <typename Fault>
class FaultSwitch {
public:
    void seed(std::uint64_t seed) {
        std::lock_guard lock(mutex_);
        rng_.seed(seed);
    }
    void inject(Fault fault) {
        std::lock_guard lock(mutex_);
        injected_.push_back(fault);
    }
    // One draw of a chance of its own, after any injected fault has been taken.
    bool chance(double probability) {
        std::lock_guard lock(mutex_);
        return std::uniform_real_distribution<double>(0, 1)(rng_) < probability;
    }
    // Draws only for chances above zero, so that unused kinds do not shift the draws of the others.
    Fault next(std::initializer_list<std::pair<double, Fault>> chances) {
        std::lock_guard lock(mutex_);
        if (!injected_.empty()) {
            const Fault fault = injected_.front();
            injected_.pop_front();
            return fault;
        }
        for (const auto& [probability, fault] : chances) {
            if (probability > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < probability) {
                return fault;
            }
        }
        return Fault::None;
    }

private:
    std::mutex mutex_;
    std::deque<Fault> injected_;
    std::mt19937_64 rng_;
};

// One item of a --faults list, "<prefix>KIND=VALUE", once its kind is looked up: `slot` is where its
// probability from 0 to 1 goes, nullptr for a kind the side does not know; "<prefix>delay=Nms" gives
// `delayMs` whole milliseconds instead. False, with the error, for an unknown kind, a missing value
// or a value out of its range.
bool takeFault(const std::string& item, const std::string& prefix, const std::string& kind, double* slot,
               int& delayMs, std::string& error);
// The error for a kind that neither side knows: one --faults list carries both sides' faults, so
// it names them all.
std::string unknownFault(const std::string& kind);

}  // namespace simbroker
