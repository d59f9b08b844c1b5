/*
 * Checks the simulated market's clock at three levels: parsing a time of day, a clock built from a
 * start time and a caller's source of real time, and the program run with and without --clock. The
 * first two are called directly; for the third, marketClockOf starts the program, takes the quote
 * port from its second line and asks that port for the time. Dates compare as YYYYMMDD and times
 * as HHMMSS integers.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "tests/config/ConfigTestSupport.h"
#include "tests/tools/simbroker/BrokerProcess.h"
#include "tests/tools/simbroker/SiteClients.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using simbroker::SimClock;

TEST(SimBrokerClock, TimesOfDay) {
    const struct {
        const char* text;
        int seconds;  // -1: refused
    } cases[] = {
        {"09:30", 9 * 3600 + 30 * 60},
        {"9:30", 9 * 3600 + 30 * 60},
        {"14:59:30", 14 * 3600 + 59 * 60 + 30},
        {"00:00", 0},
        {"23:59:59", 86399},
        {"24:00", -1},
        {"12:60", -1},
        {"12:00:60", -1},
        {"1230", -1},
        {"12:3", -1},
        {"12:30:", -1},
        {":30", -1},
        {"12:30:00:00", -1},
        {"123:00", -1},
        {"ab:cd", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        const std::optional<int> parsed = simbroker::parseTimeOfDay(c.text);
        // No valid time is negative, so -1 can stand for a refusal and one comparison covers both
        // outcomes.
        EXPECT_EQ(parsed.value_or(-1), c.seconds) << c.text;
    }
}

TEST(SimBrokerClock, StartsAtTheGivenTimeOfDayAndRunsOn) {
    std::time_t real = std::chrono::system_clock::to_time_t(localTime(2026, 12, 14, 21, 5));
    // The lambda reads real by reference, so adding seconds to it moves the clock.
    const auto clock = simbroker::clockStartingAt(9 * 3600 + 45 * 60, [&] { return real; });
    auto reads = [&](std::int32_t date, std::int32_t time) {
        const SimClock now = clock();
        EXPECT_EQ(now.date, date);
        EXPECT_EQ(now.time, time);
    };
    reads(20261214, 94500);
    real += 90;
    reads(20261214, 94630);
    real += 15 * 3600;  // past midnight the date moves on
    // 09:46:30 and 15 hours make 24:46:30, which is 00:46:30 on the 15th; the integer drops the
    // leading zeros.
    reads(20261215, 4630);
}

// The market clock of a program started with the arguments.
SimClock marketClockOf(std::vector<std::string> args) {
    BrokerProcess broker(std::move(args));
    const std::string tradeLine = broker.line();
    const std::string quoteLine = broker.line();
    if (quoteLine.rfind("quote 127.0.0.1 ", 0) != 0) {
        ADD_FAILURE() << tradeLine << " / " << quoteLine;
        return {};
    }
    // The prefix checked above is 16 characters long, so the port starts at index 16.
    return sites::askServerClock(static_cast<std::uint16_t>(std::stoi(quoteLine.substr(16))));
}

TEST(SimBrokerClock, TheProgramsMarketStartsAtTheClockOptionOrFollowsTheLocalClock) {
    SimClock before = simbroker::wallClock();
    SimClock market = marketClockOf({"--clock", "10:30"});
    SimClock after = simbroker::wallClock();
    EXPECT_TRUE(market.date == before.date || market.date == after.date) << market.date;
    // It runs on from 10:30:00, however slowly this machine got here.
    EXPECT_GE(market.time, 103000);
    EXPECT_LT(market.time, 120000);

    before = simbroker::wallClock();
    market = marketClockOf({});
    after = simbroker::wallClock();
    // Across midnight the time falls back to 0, so the bounds hold only within one date.
    if (before.date == after.date) {
        EXPECT_EQ(market.date, before.date);
        EXPECT_GE(market.time, before.time);
        EXPECT_LE(market.time, after.time);
    }
}

TEST(SimBrokerClock, TheProgramRefusesABadClock) {
    BrokerProcess broker({"--clock", "25:00"});
    EXPECT_EQ(broker.line(), "");
    EXPECT_EQ(broker.exitStatus(), 2);
}

}  // namespace
