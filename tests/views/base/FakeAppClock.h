#pragma once
// The application clock on a hand-driven time: it stands still until advance() moves it, firing
// the timers that fall due in order of due time. setWallClock moves the wall clock alone, as a user
// or a time service setting the clock does; the steady reading and the timers do not notice.

#include <chrono>

#include "tests/trade/FakeTimers.h"
#include "views/base/AppClock.h"

class FakeAppClock : public AppClock {
public:
    explicit FakeAppClock(TimePoint start) : start_(start) {}

    TimePoint now() const override {
        return start_ +
               std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(timers_.now));
    }
    SteadyPoint steadyNow() const override {
        return SteadyPoint(
            std::chrono::duration_cast<SteadyPoint::duration>(std::chrono::duration<double>(timers_.now)));
    }
    void setWallClock(TimePoint moment) { start_ += moment - now(); }
    TimerId performAfterDelay(double seconds, std::function<void()> fn) override {
        return timers_.performAfterDelay(seconds, std::move(fn));
    }
    TimerId scheduleRepeating(double intervalSeconds, std::function<void()> fn) override {
        return timers_.scheduleRepeating(intervalSeconds, std::move(fn));
    }
    void invalidate(TimerId id) override { timers_.invalidate(id); }

    void advance(double seconds) { timers_.advance(seconds); }
    std::size_t pendingTimers() const { return timers_.timers.size(); }

private:
    TimePoint start_;
    FakeTimers timers_;
};
