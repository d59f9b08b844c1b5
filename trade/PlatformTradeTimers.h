#pragma once
// The trade timers over the main run loop. Destroying it cancels everything pending.

#include "platform/RunLoop.h"
#include "trade/TradeTimers.h"

class PlatformTradeTimers : public TradeTimers {
public:
    TimerId performAfterDelay(double seconds, std::function<void()> fn) override {
        return loop_.performAfterDelay(seconds, std::move(fn));
    }
    TimerId scheduleRepeating(double intervalSeconds, std::function<void()> fn) override {
        return loop_.scheduleRepeating(intervalSeconds, std::move(fn));
    }
    void invalidate(TimerId id) override {
        loop_.cancel(id);
        loop_.invalidateTimer(id);
    }

private:
    MainLoopTarget loop_;
};
