#pragma once
// Timers on a hand-driven clock: advance() fires what falls due, in order of due time.

#include <algorithm>
#include <functional>
#include <map>

#include "trade/TradeTimers.h"

class FakeTimers : public TradeTimers {
public:
    TimerId performAfterDelay(double seconds, std::function<void()> fn) override {
        timers[next] = {now + seconds, 0, std::move(fn)};
        return next++;
    }
    TimerId scheduleRepeating(double interval, std::function<void()> fn) override {
        timers[next] = {now + interval, interval, std::move(fn)};
        return next++;
    }
    void invalidate(TimerId id) override { timers.erase(id); }

    // Moves the clock, firing what falls due in order of due time.
    void advance(double seconds) {
        const double until = now + seconds;
        while (true) {
            auto due = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it) {
                if (it->second.at <= until && (due == timers.end() || it->second.at < due->second.at)) {
                    due = it;
                }
            }
            if (due == timers.end()) {
                break;
            }
            now = due->second.at;
            auto fn = due->second.fn;
            if (due->second.interval > 0) {
                due->second.at += due->second.interval;
            } else {
                timers.erase(due);
            }
            fn();
        }
        // A timer's work may have advanced the clock itself (time passing while an alert waits):
        // that is kept; only a step asked backwards sets the clock back.
        now = seconds < 0 ? until : std::max(now, until);
    }

    struct Timer {
        double at;
        double interval;
        std::function<void()> fn;
    };
    std::map<TimerId, Timer> timers;
    TimerId next = 1;
    double now = 0;
};
