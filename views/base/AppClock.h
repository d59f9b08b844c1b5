#pragma once
// The one clock of the application: the time of day, and one-shot and repeating timers on the main
// run loop (the views' timers, the count-downs, the auto-lock check). It is also the heartbeat's trade
// timers, so that one object drives every timer of the program. PlatformAppClock runs on the real
// clock and run loop; tests drive a fake by hand.

#include <chrono>

#include "trade/TradeTimers.h"

class AppClock : public TradeTimers {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    virtual TimePoint now() const = 0;
};
