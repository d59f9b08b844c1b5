#pragma once
// One pending call of a view on the application clock: scheduling again replaces it, and it is
// cancelled when the view goes, so that no timer outlives the object it calls.

#include <functional>
#include <utility>

#include "views/base/AppClock.h"

namespace views_trade_detail {

class TimerSlot {
public:
    explicit TimerSlot(AppClock& clock) : clock_(clock) {}
    ~TimerSlot() { cancel(); }
    TimerSlot(const TimerSlot&) = delete;
    TimerSlot& operator=(const TimerSlot&) = delete;

    // Runs fn once after the delay, in place of what was pending. fn may destroy the slot's owner.
    void schedule(double seconds, std::function<void()> fn) {
        cancel();
        id_ = clock_.performAfterDelay(seconds, [this, fn = std::move(fn)] {
            id_ = 0;
            fn();
        });
    }
    void cancel() {
        if (id_ != 0) {
            clock_.invalidate(std::exchange(id_, 0));
        }
    }
    bool pending() const { return id_ != 0; }

private:
    AppClock& clock_;
    AppClock::TimerId id_ = 0;
};

}  // namespace views_trade_detail
