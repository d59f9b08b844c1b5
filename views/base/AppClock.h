#pragma once
// The one clock of the application: the time of day, and one-shot and repeating timers on the main
// run loop (the views' timers, the count-downs, the auto-lock check). It is also the heartbeat's trade
// timers, so that one object drives every timer of the program. PlatformAppClock runs on the real
// clock and run loop; tests drive a fake by hand.

#include <chrono>
#include <ctime>

#include "trade/TradeTimers.h"

class AppClock : public TradeTimers {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using SteadyPoint = std::chrono::steady_clock::time_point;
    virtual TimePoint now() const = 0;
    // A reading that only moves forward with the passing of time, whatever is done to the wall
    // clock: for spans that setting the clock must neither stretch nor cut (the auto-lock).
    virtual SteadyPoint steadyNow() const = 0;
};

// A moment of the clock as local wall-clock time, the form the server's clock offset applies to.
inline std::chrono::local_seconds localTimeOf(AppClock::TimePoint moment) {
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(moment);
    std::tm tm{};
    localtime_r(&t, &tm);
    return local_days{year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday} + hours{tm.tm_hour} +
           minutes{tm.tm_min} + seconds{tm.tm_sec};
}
