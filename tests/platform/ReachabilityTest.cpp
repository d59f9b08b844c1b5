#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/support/RunMainLoop.h"

namespace {

TEST(Reachability, ReportsTheFirstStatusAndEveryChangeOnTheMainLoop) {
    // The probe's state is shared with the worker, which may outlive this test by one probe.
    static const std::vector<bool> answers = {true, true, false, false, false, true, true};
    auto probes = std::make_shared<std::atomic<std::size_t>>(0);
    auto probe = [probes](const std::string& host) {
        std::size_t i = (*probes)++;
        return host == "quote.example" && answers[std::min(i, answers.size() - 1)];
    };
    std::vector<int> reports;
    bool allOnMain = true;
    Reachability watch(
        "quote.example",
        [&](int status) {
            reports.push_back(status);
            allOnMain = allOnMain && isMainThread();
        },
        0.001, probe);
    EXPECT_EQ(watch.currentStatus(), 0);
    watch.start();
    ASSERT_TRUE(runMainLoopUntil([&] { return *probes > answers.size() + 2; }, 120));
    // Every change was posted before the probe after it began: let the loop deliver them all.
    ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
    watch.stop();
    EXPECT_EQ(reports, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(watch.currentStatus(), 1);
}

TEST(Reachability, StatusIsOneOnlyWhenTheHostCanBeReached) {
    EXPECT_TRUE(hostIsReachable("127.0.0.1"));
    EXPECT_FALSE(hostIsReachable(""));
    // A first report of "not reachable" is a report too, and it is 0.
    std::vector<int> reports;
    Reachability watch(
        "", [&](int status) { reports.push_back(status); }, 60, hostIsReachable);
    watch.start();
    ASSERT_TRUE(runMainLoopUntil([&] { return !reports.empty(); }, 5));
    EXPECT_EQ(reports, std::vector<int>{0});
}

TEST(Reachability, NoReportAfterItIsDestroyed) {
    // Reachable at first, then not: the change is reported only while the monitor lives.
    auto probes = std::make_shared<std::atomic<int>>(0);
    auto secondMayAnswer = std::make_shared<std::atomic<bool>>(false);
    std::vector<int> reports;
    auto watch = std::make_unique<Reachability>(
        "h", [&](int status) { reports.push_back(status); }, 0.001,
        [probes, secondMayAnswer](const std::string&) {
            int n = (*probes)++;
            while (n == 1 && !*secondMayAnswer) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return n == 0;
        });
    watch->start();
    ASSERT_TRUE(runMainLoopUntil([&] { return !reports.empty(); }, 5));
    *secondMayAnswer = true;
    // Without running the loop: once the third probe has begun, the change found by the second one
    // is waiting in the loop's queue.
    while (*probes < 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    watch.reset();
    runMainLoopFor(0.02);
    EXPECT_EQ(reports, std::vector<int>{1});
}

}  // namespace
