#pragma once
// One-shot and repeating timers on the main run loop, for the heartbeat and the reconnection
// controller. The platform layer implements them; tests use a fake with a hand-driven clock.

#include <cstdint>
#include <functional>

class TradeTimers {
public:
    using TimerId = std::uint64_t;
    virtual ~TradeTimers() = default;
    // Runs fn once after the delay (seconds; 0 for the next turn of the loop).
    virtual TimerId performAfterDelay(double seconds, std::function<void()> fn) = 0;
    // Runs fn every interval, the first time one interval from now, until invalidated.
    virtual TimerId scheduleRepeating(double intervalSeconds, std::function<void()> fn) = 0;
    // Cancels a pending call or a repeating timer; unknown ids are ignored.
    virtual void invalidate(TimerId id) = 0;
};
