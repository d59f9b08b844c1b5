#pragma once
// The system clock moved on by a span that only grows: the timers run on the real run loop, and the
// readings (wall and steady) jump forward when advance() is called, so a test that drives the
// running program can let long idle spans pass (the trade panel's auto-lock) without waiting.

#include <atomic>

#include "views/base/PlatformAppClock.h"

class ShiftedAppClock : public PlatformAppClock {
public:
    TimePoint now() const override { return PlatformAppClock::now() + shift(); }
    SteadyPoint steadyNow() const override { return PlatformAppClock::steadyNow() + shift(); }

    void advance(double seconds) { shiftSeconds_ = shiftSeconds_ + seconds; }

private:
    std::chrono::microseconds shift() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::duration<double>(shiftSeconds_.load()));
    }

    std::atomic<double> shiftSeconds_ = 0;
};
