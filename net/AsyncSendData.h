#pragma once
// One entry of a connection's send queue: who asked, and the framed packet.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

class AsyncSendData {
public:
    AsyncSendData(std::int16_t objIndex, std::int16_t reqIndex, std::vector<std::uint8_t> data)
        : nobjIndex(objIndex), nreqIndex(reqIndex), senddata(std::move(data)) {}

    std::int16_t nobjIndex = 0;  // window index of the sending view
    std::int16_t nreqIndex = 0;  // request index chosen by the sender
    bool bsended = false;        // written to the socket
    // The user confirmed it (an order, a cancel, a transfer): it goes out before what the program
    // asks by itself.
    bool confirmed = false;
    // The customer waits on it (the lookup of a code just typed): a request the program asks by
    // itself gives way to it as to a confirmed one, though it keeps its own place in the queue.
    bool awaited = false;
    std::vector<std::uint8_t> senddata;
    // Trade requests kept across a relogin: where the 20-byte request head starts in senddata and
    // the key the body after it was encrypted under, so that the request can be moved to the new
    // session and key before it goes out again.
    bool resealable = false;
    std::size_t headOffset = 0;
    std::array<std::uint8_t, 24> sealKey{};
};

// The request indexes of a send queue, first to last (the status sheet and tests read them).
inline std::vector<std::int16_t> requestIndexes(const std::deque<AsyncSendData>& queue) {
    std::vector<std::int16_t> out;
    out.reserve(queue.size());
    for (const auto& entry : queue) {
        out.push_back(entry.nreqIndex);
    }
    return out;
}

// Takes every request out of a send queue under its lock and clears the in-flight mark: what a
// connection does when nothing queued can go out on it any more (a tunnel that will not open).
inline std::deque<AsyncSendData> takeAllRequests(std::mutex& lock, std::deque<AsyncSendData>& queue,
                                                 std::atomic<bool>& inFlight) {
    std::deque<AsyncSendData> taken;
    std::lock_guard guard(lock);
    taken.swap(queue);
    inFlight = false;
    return taken;
}
