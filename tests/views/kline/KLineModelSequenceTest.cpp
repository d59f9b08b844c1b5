// Long seeded sequences of what the page, the keys and the server can do to the chart model, in any
// order and with damaged values: the window invariant holds after every step and nothing the panes
// read is negative or not finite (the sanitizers catch any read past the bars).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "tests/views/kline/KLineTestBars.h"
#include "views/kline/KLineModel.h"

namespace {

// Draws every random choice of a run from one seeded engine, so the order of the calls decides the
// values: adding a draw anywhere changes all that follow. A seed repeats its run on the same
// build, but the distributions may give other numbers under another standard library.
class Steps {
public:
    explicit Steps(std::uint32_t seed) : random_(seed) {}

    // Both ends are included and lo must not exceed hi, so pick(0, 3) == 0 comes up one time in
    // four.
    std::int32_t pick(std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<>(lo, hi)(random_);
    }

    // Five draws in thirteen give a damaged price, the others one from 5.00 to 25.00. 3e38 is
    // still finite, but the sum of two such prices overflows a float, so it tests the averages and
    // ranges where a check of the single value would pass.
    float price() {
        switch (pick(0, 12)) {
            case 0:
                return NAN;
            case 1:
                return INFINITY;
            case 2:
                return 0;
            case 3:
                return -5;
            case 4:
                return 3e38f;
            default:
                return 5 + static_cast<float>(pick(0, 2000)) / 100;
        }
    }

    // The largest integer, a negative count and zero come up once in eleven each, to reach the
    // saturation and the floors of the volume scale.
    std::int32_t volume() {
        switch (pick(0, 10)) {
            case 0:
                return std::numeric_limits<std::int32_t>::max();
            case 1:
                return -pick(1, 1000);
            case 2:
                return 0;
            default:
                return pick(1, 5000000);
        }
    }

    std::vector<Analyse_Unit> bars(std::int32_t count) {
        // Five-minute bars of consecutive days, now and then out of order.
        std::vector<Analyse_Unit> out;
        // The loop adds five minutes before it stores a bar, so the first one ends five minutes
        // after this time.
        std::int32_t date = 20261201 + pick(0, 5), time = 570 + 5 * pick(1, 48);
        for (std::int32_t k = 0; k < count; ++k) {
            Analyse_Unit bar;
            time += 5;
            // 695 would be the first end after the morning, so it becomes 785; past 900 the next
            // day starts at 575.
            if (time == 695) {
                time = 785;
            } else if (time > 900) {
                time = 575;
                // A plain increment is enough: 600 bars cross at most 13 day ends, which keeps the
                // date within December.
                ++date;
            }
            // About one bar in 41 gets a date of its own, while the running date goes on unchanged
            // for the bars after it.
            bar.date = pick(0, 40) == 0 ? 20261201 + pick(0, 13) : date;
            bar.time = time;
            bar.openp = price();
            bar.highp = price();
            bar.lowp = price();
            bar.closep = price();
            bar.amount = static_cast<float>(pick(0, 1000000));
            bar.volumn = volume();
            out.push_back(bar);
        }
        return out;
    }

    SinHqInfo quote() {
        // 4e9 is beyond a 32-bit integer even before lots are turned into shares.
        SinHqInfo s = kline_test::snapshot(price(), price(), price(), static_cast<float>(pick(0, 1 << 30)),
                                           pick(0, 3) == 0 ? 4e9f : static_cast<float>(pick(0, 100000)));
        s.zsflag = pick(0, 4) == 0 ? 1 : 0;
        return s;
    }

private:
    std::mt19937 random_;
};

// The fatal checks only leave this function, so the caller has to ask for a fatal failure itself.
// They stand before the loop because it reads the bars by index and relies on the window lying
// within them.
void checkInvariants(const KLineModel& chart) {
    EXPECT_GE(chart.dPer(), 0);
    EXPECT_GE(chart.m_dWidth(), 0);
    EXPECT_GE(chart.m_fPerUnitHeight(), 0);
    EXPECT_GE(chart.m_MaxVol(), 0);
    EXPECT_TRUE(std::isfinite(chart.m_PricePerUnit()));
    EXPECT_TRUE(std::isfinite(chart.m_MaxZb()));
    EXPECT_TRUE(std::isfinite(chart.m_MinZb()));
    // While bars are awaited only the pitch and the scales are checked; the window and the cursor
    // are not held to the bars until a reply arrives.
    if (chart.waitingForBars()) {
        return;
    }
    const std::int32_t held = static_cast<std::int32_t>(chart.m_AnalyseData().size());
    ASSERT_EQ(chart.m_ReadNum(), held);
    ASSERT_GE(chart.m_LeftNum(), 0);
    ASSERT_GE(chart.m_DrawNum(), 0);
    ASSERT_LE(chart.m_LeftNum() + chart.m_DrawNum(), held);
    ASSERT_GE(chart.cursor(), 0);
    ASSERT_LE(chart.cursor(), std::max(held - 1, 0));
    if (held > 0) {
        EXPECT_GT(chart.fVolUnit(), 0);
    }
    for (std::int32_t k = chart.m_LeftNum(); k < chart.m_LeftNum() + chart.m_DrawNum(); ++k) {
        const Analyse_Unit& bar = chart.m_AnalyseData()[k];
        // Kind 0 places a volume and kind 1 a price. The bars may hold negative volumes, which
        // still must not give a negative height.
        const float h = chart.getYPos(static_cast<float>(bar.volumn), 0);
        ASSERT_TRUE(std::isfinite(h));
        ASSERT_GE(h, 0);
        // A low that is not finite has no position to check, but -5 and 3e38 pass this test and
        // must still land on a finite one.
        if (std::isfinite(bar.lowp)) {
            ASSERT_TRUE(std::isfinite(chart.getYPos(bar.lowp, 1)));
        }
    }
}

TEST(KLineModelSequence, AnyOrderOfLoadsPagesQuotesAndWindowsKeepsTheModelSound) {
    // How often each outcome came up: the sequences must reach every one of them.
    std::array<std::int32_t, 4> paged{};
    std::array<std::int32_t, 3> updated{};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        Steps steps(seed);
        kline_test::RecordingPage page;
        KLineModel chart(590, 600);
        chart.setDelegate(&page);
        for (int step = 0; step < 400; ++step) {
            // Eleven equally likely draws; the loads, the quotes and the windows have two labels
            // each and so come twice as often as the others.
            switch (steps.pick(0, 10)) {
                case 0:
                case 1: {
                    // Half of the loads replace bars still in place, the other half follow a
                    // reset.
                    if (steps.pick(0, 1) == 0) {
                        chart.resetForReload();
                    }
                    chart.setTheOffset(steps.pick(0, 2000));
                    chart.showAnalyse(steps.bars(steps.pick(0, 600)), steps.quote());
                    break;
                }
                case 2: {
                    chart.askForOlderBars();
                    const std::int32_t count = steps.pick(0, 3) == 0 ? 0 : steps.pick(1, 300);
                    // In half the replies the offset moves by exactly the number of bars sent;
                    // otherwise the gap is random and may even be negative, as in a reply that
                    // does not join on to the bars held.
                    const std::int32_t gap = steps.pick(0, 1) == 0 ? count : steps.pick(-50, 400);
                    const std::optional<std::int16_t> offset =
                        count == 0 && steps.pick(0, 1) == 0
                            ? std::nullopt
                            : std::optional<std::int16_t>(static_cast<std::int16_t>(chart.theOffset() - gap));
                    // The outcome's number is used as the index, so the enumerators have to stay
                    // within the array's four places; the three of the live update likewise.
                    ++paged[static_cast<int>(chart.takeMoreBars(steps.bars(count), offset))];
                    break;
                }
                case 3:
                case 4: {
                    // Mostly the newest bar's day, as the server's date is while the chart is current.
                    const bool current = !chart.m_AnalyseData().empty() && steps.pick(0, 3) != 0;
                    const std::int32_t date =
                        current ? chart.m_AnalyseData().back().date : 20261201 + steps.pick(0, 13);
                    ++updated[static_cast<int>(
                        chart.applyLiveQuote(steps.quote(), date, steps.pick(9, 15), steps.pick(0, 59)))];
                    break;
                }
                case 5:
                case 6:
                    if (!chart.waitingForBars()) {
                        // The start and the count reach beyond both ends on purpose. The window is
                        // settled by the first recalculation, and the scales that depend on it
                        // follow.
                        chart.setWindow(steps.pick(-20, chart.m_ReadNum() + 20), steps.pick(-5, 1200));
                        chart.calDataEx();
                        chart.calIt();
                        chart.calZB();
                    }
                    break;
                case 7:
                    // The periods used elsewhere run from 0 to 6, so -1 and 7 try a choice just
                    // outside them.
                    chart.changePeriod(steps.pick(-1, 7));
                    break;
                case 8:
                    chart.changeFq(steps.pick(-1, 3));
                    chart.changeZb(steps.pick(-1, 21));
                    break;
                case 9:
                    chart.setFrame(static_cast<float>(steps.pick(0, 1500)),
                                   static_cast<float>(steps.pick(0, 1200)));
                    break;
                default:
                    // The time-out may come with no request under way, just as a late timer would.
                    chart.pagingTimedOut();
                    break;
            }
            checkInvariants(chart);
            // The whole test stops here, since further steps on a broken window could read past
            // the bars and hide the first failure.
            if (testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
    // Without these counts a change to the generator could stop some outcome from ever occurring
    // while the test still passed.
    for (std::int32_t n : paged) {
        EXPECT_GT(n, 0);
    }
    for (std::int32_t n : updated) {
        EXPECT_GT(n, 0);
    }
}

}  // namespace
