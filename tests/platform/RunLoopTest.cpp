#include "platform/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "tests/support/RunMainLoop.h"

namespace {

// A call's due time is its delay from the moment it was made, so a busy machine may legitimately
// reorder calls whose due times are close. The test brackets each call's moment with the clock and
// checks the order only where the brackets settle it; on an idle machine that is every pair.
TEST(RunLoop, DelayedCallsRunInOrderOfDueTimeThenOfCalling) {
    using Clock = std::chrono::steady_clock;
    MainLoopTarget target;
    std::vector<int> order;
    const double delays[] = {0.030, 0.010, 0.020, 0.0, 0.010, 0.0};
    Clock::time_point earliest[6], latest[6];
    for (int i = 0; i < 6; ++i) {
        const auto delay =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delays[i]));
        earliest[i] = Clock::now() + delay - std::chrono::milliseconds(2);  // whole milliseconds
        target.performAfterDelay(delays[i], [&order, i] { order.push_back(i); });
        latest[i] = Clock::now() + delay + std::chrono::milliseconds(2);
    }
    EXPECT_TRUE(order.empty()) << "never run from the call that schedules";
    ASSERT_TRUE(runMainLoopUntil([&] { return order.size() == 6; }, 120));
    std::vector<int> position(6);
    for (int at = 0; at < 6; ++at) {
        position[static_cast<std::size_t>(order[static_cast<std::size_t>(at)])] = at;
    }
    int settled = 0;
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            // Surely due first, or due at the same time and made first.
            const bool first = latest[i] < earliest[j] || (i < j && delays[i] == delays[j]);
            if (i != j && first) {
                ++settled;
                EXPECT_LT(position[static_cast<std::size_t>(i)], position[static_cast<std::size_t>(j)])
                    << "call " << i << " is due before call " << j;
            }
        }
    }
    EXPECT_GE(settled, 2) << "the pairs of equal delay are always settled";
    EXPECT_EQ(target.pendingCalls(), 0u);
}

// Calls are made in the order of their due times, so that no delay of the machine can reorder them.
TEST(RunLoop, DelaysBecomeWholeMillisecondsForTimers) {
    const struct {
        double seconds;
        int milliseconds;
    } cases[] = {
        {0.0, 0},
        {-1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {0.0001, 1},
        {0.25, 250},
        {1.2345, 1235},
        {1e12, 2000000000},
        {std::numeric_limits<double>::infinity(), 2000000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toMilliseconds(c.seconds), c.milliseconds) << c.seconds;
    }
}

TEST(RunLoop, CancelledCallsNeverRun) {
    MainLoopTarget target;
    std::vector<std::string> ran;
    target.performAfterDelay(
        0.0, [&] { ran.push_back("refresh1"); }, "refresh");
    target.performAfterDelay(
        0.0, [&] { ran.push_back("focus"); }, "focus");
    auto a = target.performAfterDelay(0.01, [&] { ran.push_back("a"); });
    target.performAfterDelay(0.01, [&] { ran.push_back("b"); });
    target.cancel(a);
    target.cancel(a);  // twice is harmless
    target.cancelPrevious("refresh");
    target.performAfterDelay(
        0.02, [&] { ran.push_back("refresh2"); }, "refresh");
    target.performAfterDelay(0.03, [&] { ran.push_back("end"); });
    EXPECT_EQ(target.pendingCalls(), 4u);
    ASSERT_TRUE(runMainLoopUntil([&] { return !ran.empty() && ran.back() == "end"; }, 120));
    EXPECT_EQ(ran, (std::vector<std::string>{"focus", "b", "refresh2", "end"}));
}

// The refresh loop's habit: cancel the previous call of the target, then schedule the next one.
TEST(RunLoop, CancelPreviousKeepsOnePendingCallPerTarget) {
    MainLoopTarget target;
    MainLoopTarget other;
    int runs = 0, otherRuns = 0;
    for (int i = 0; i < 5; ++i) {
        target.cancelAllPrevious();
        target.performAfterDelay(0.01, [&] { ++runs; });
        other.performAfterDelay(0.01, [&] { ++otherRuns; });
    }
    EXPECT_EQ(target.pendingCalls(), 1u);
    ASSERT_TRUE(runMainLoopUntil([&] { return otherRuns == 5; }, 5));
    runMainLoopFor(0.02);
    EXPECT_EQ(runs, 1);
}

// Orderings, never the wall clock: the timer's first tick is due before the delayed call and destroys
// the target; a witness call due after the delayed call, and a post made after the dropped one, show
// that the loop has passed the point where the delayed call and the post would have run.
TEST(RunLoop, NothingRunsAfterTheTargetIsDestroyed) {
    int delayed = 0, ticks = 0, posted = 0;
    bool witnessed = false;
    auto target = std::make_unique<MainLoopTarget>();
    auto timer = target->scheduleRepeating(0.002, [&] {
        if (++ticks == 1) {
            target->post([&] { ++posted; });
            target.reset();
        }
    });
    target->performAfterDelay(0.02, [&] { ++delayed; });
    EXPECT_TRUE(target->isTimerValid(timer));
    MainLoopTarget witness;
    witness.performAfterDelay(0.03, [&] { postToMain([&] { witnessed = true; }); });
    ASSERT_TRUE(runMainLoopUntil([&] { return witnessed; }, 600));
    EXPECT_FALSE(target);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(delayed, 0);
    EXPECT_EQ(posted, 0);
}

TEST(RunLoop, CallsMayCancelThemselvesOrDestroyTheirTarget) {
    MainLoopTarget target;
    int ticks = 0;
    MainLoopTarget::CallId timer = 0;
    timer = target.scheduleRepeating(0.001, [&] {
        if (++ticks == 3) {
            target.invalidateTimer(timer);
        }
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return ticks == 3; }, 5));
    runMainLoopFor(0.02);
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(target.isTimerValid(timer));

    auto owned = std::make_unique<MainLoopTarget>();
    bool ranSecond = false;
    owned->performAfterDelay(0.0, [&] { owned.reset(); });
    owned->performAfterDelay(0.0, [&] { ranSecond = true; });
    auto repeating = std::make_unique<MainLoopTarget>();
    repeating->scheduleRepeating(0.001, [&] { repeating.reset(); });
    ASSERT_TRUE(runMainLoopUntil([&] { return !owned && !repeating; }, 5));
    runMainLoopFor(0.01);
    EXPECT_FALSE(ranSecond);
}

TEST(RunLoop, PostFromAnotherThreadRunsOnTheMainThread) {
    MainLoopTarget target;
    std::atomic<int> onMain{0}, total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                target.post([&] {
                    onMain += isMainThread() ? 1 : 0;
                    ++total;
                });
                postToMain([&] { ++total; });
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_TRUE(isMainThread());
    ASSERT_TRUE(runMainLoopUntil([&] { return total == 200; }, 5));
    EXPECT_EQ(onMain, 100);
}

TEST(RunLoop, RunUntilAnswersFalseAtTheTimeOut) {
    EXPECT_FALSE(runMainLoopUntil([] { return false; }, 0.01));
    EXPECT_TRUE(runMainLoopUntil([] { return true; }, 0));
}

}  // namespace
