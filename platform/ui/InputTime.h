#pragma once
// When the user made an input event, on the one clock that the kit's input rules read (an alert's
// guard, a form's typed-ahead key), and the delayed calls of those rules. Both are the steady clock
// and a Qt timer unless a test installs its own.
//
// An event of the window system carries the moment its key or button went down, in milliseconds of
// the window system's own clock, and reaches us later, the more so when the run loop was busy. The
// offset between the two clocks is the least (our now - event time) seen over the events delivered:
// no event arrives before it was made, and the quickest deliveries come within a millisecond or so.
// An event's time read through it is thus never earlier than the moment it was made, and a key
// pressed before a box was shown but delivered after it still reads as pressed before.

#include <functional>

class QInputEvent;

namespace ui {

// Seconds on a monotonic clock.
using InputNow = std::function<double()>;
// Runs fn once, `seconds` from now, on the run loop.
using InputLater = std::function<void(double seconds, std::function<void()> fn)>;

// An empty function restores the steady clock, or the Qt timer. Installing a clock forgets the
// offset learnt against the former one.
void installInputClock(InputNow now, InputLater later = {});

double inputNow();
void inputLater(double seconds, std::function<void()> fn);

// The moment, on inputNow()'s clock, at which the event was made: through its window-system time for
// an event of the window system, else (an event the program sent, or one without a time) now.
double inputTimeOf(const QInputEvent& event);

}  // namespace ui
