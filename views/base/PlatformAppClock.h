#pragma once
// The application clock over the system clock and the main run loop. Destroying it cancels every
// pending call and timer.

#include "trade/PlatformTradeTimers.h"
#include "views/base/AppClock.h"

class PlatformAppClock : public AppClock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    SteadyPoint steadyNow() const override { return std::chrono::steady_clock::now(); }
    TimerId performAfterDelay(double seconds, std::function<void()> fn) override {
        return timers_.performAfterDelay(seconds, std::move(fn));
    }
    TimerId scheduleRepeating(double intervalSeconds, std::function<void()> fn) override {
        return timers_.scheduleRepeating(intervalSeconds, std::move(fn));
    }
    void invalidate(TimerId id) override { timers_.invalidate(id); }

private:
    PlatformTradeTimers timers_;
};
