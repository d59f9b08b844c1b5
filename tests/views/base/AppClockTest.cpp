/*
 * Checks delayed and repeating calls, wall time and steady time on a clock moved by hand and on
 * one served by the real main loop. With the fake, calls are queued through the AppClock reference
 * and time moves through the FakeAppClock object, so exact results can be expected. With the
 * platform clock, readings can only be bracketed between system readings, and queued calls run
 * while runMainLoopUntil waits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "tests/support/RunMainLoop.h"
#include "tests/views/base/FakeAppClock.h"
#include "views/base/PlatformAppClock.h"

namespace {

using namespace std::chrono;

TEST(FakeAppClock, StandsStillUntilMovedAndFiresInOrderOfDueTime) {
    const sys_seconds morning = sys_days{year{2026} / 12 / 14} + hours{1} + minutes{25};
    FakeAppClock clock(morning);
    AppClock& app = clock;
    std::vector<std::string> fired;
    app.performAfterDelay(0.5, [&] { fired.push_back("half"); });
    // The label takes the number of entries already recorded, so it shows the position in the
    // firing order, not a tick count.
    const auto tick =
        app.scheduleRepeating(1, [&] { fired.push_back("tick " + std::to_string(fired.size())); });
    const auto cancelled = app.performAfterDelay(0.2, [&] { fired.push_back("cancelled"); });
    app.performAfterDelay(0.1, [&] {
        fired.push_back("soon");
        app.performAfterDelay(0, [&] { fired.push_back("after soon"); });
    });
    app.invalidate(cancelled);
    EXPECT_EQ(app.now(), morning);

    clock.advance(2.5);
    // The nested zero-delay call falls due at 0.1 and so precedes "half" at 0.5. Ticks at 1 and 2
    // find three and four entries; the next, at 3, lies beyond 2.5.
    EXPECT_EQ(fired, (std::vector<std::string>{"soon", "after soon", "half", "tick 3", "tick 4"}));
    EXPECT_EQ(app.now(), morning + milliseconds{2500});
    app.invalidate(tick);
    clock.advance(10);
    EXPECT_EQ(fired.size(), 5u);
}

TEST(FakeAppClock, SettingTheWallClockMovesNeitherTheSteadyReadingNorTheTimers) {
    const sys_seconds morning = sys_days{year{2026} / 12 / 14} + hours{9};
    FakeAppClock clock(morning);
    AppClock& app = clock;
    int fired = 0;
    app.performAfterDelay(10, [&] { ++fired; });
    const AppClock::SteadyPoint start = app.steadyNow();

    clock.advance(4);
    clock.setWallClock(morning - hours{3});
    EXPECT_EQ(app.now(), morning - hours{3});
    EXPECT_EQ(app.steadyNow() - start, seconds{4});
    // Steady time reaches 4 + 5.5 = 9.5, just short of the 10 second delay, although the wall
    // clock was set back.
    clock.advance(5.5);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(app.now(), morning - hours{3} + milliseconds{5500});
    clock.advance(0.5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(app.steadyNow() - start, seconds{10});
}

TEST(PlatformAppClock, RunsOnTheSystemClockAndTheMainLoop) {
    const auto before = system_clock::now();
    std::vector<std::string> fired;
    {
        PlatformAppClock clock;
        const auto reading = clock.now();
        EXPECT_LE(before, reading);
        EXPECT_LE(reading, system_clock::now());
        const auto steadyBefore = steady_clock::now();
        const auto steady = clock.steadyNow();
        EXPECT_LE(steadyBefore, steady);
        EXPECT_LE(steady, steady_clock::now());

        const auto cancelled = clock.performAfterDelay(0, [&] { fired.push_back("cancelled"); });
        clock.performAfterDelay(0, [&] { fired.push_back("first"); });
        clock.performAfterDelay(0, [&] { fired.push_back("second"); });
        clock.invalidate(cancelled);
        ASSERT_TRUE(runMainLoopUntil([&] { return fired.size() >= 2; }, 30));
        EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
        // Still pending when the scope ends and destroys the clock; fired is declared outside, so
        // it can be checked afterwards.
        clock.performAfterDelay(0, [&] { fired.push_back("never"); });
    }
    // The clock went before its call could run.
    bool marker = false;
    MainLoopTarget loop;
    // Queued after "never" with the same zero delay, so once the marker runs, a surviving call
    // would have had its turn.
    loop.performAfterDelay(0, [&] { marker = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return marker; }, 30));
    EXPECT_EQ(fired.size(), 2u);
}

}  // namespace
