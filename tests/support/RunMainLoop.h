#pragma once
// Waits on the main run loop, for tests and benchmarks: the program itself never runs the loop
// from inside its own work.

#include <functional>

// Runs the main loop until done() answers true or the time-out passes; answers done()'s last value.
// Never call it from a callback that the loop is running.
bool runMainLoopUntil(const std::function<bool()>& done, double timeoutSeconds);

// Runs the main loop for the given time (for tests that check that nothing happens).
void runMainLoopFor(double seconds);
