// The live update of the newest bar from the refresh timer's snapshots, on a fixed server clock.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "tests/views/kline/KLineTestBars.h"
#include "views/kline/KLineModel.h"

namespace {

using kline_test::dayBars;
using kline_test::snapshot;

constexpr float kWidth = 590, kHeight = 600;
// Dates are plain yyyymmdd integers. These two are a Monday and the Friday before it, so the
// previous trading day is not simply the date minus one.
constexpr std::int32_t kToday = 20261214, kYesterday = 20261211;

// The time is the bar's end in minutes after midnight, so 575 is 9:35. The open equals the low,
// 0.1 below the close, and the high is 0.1 above it; a close of 11.5 gives 11.4, 11.6 and 11.4 for
// open, high and low.
Analyse_Unit minuteBar(std::int32_t date, std::int32_t time, float close, float amount, std::int32_t volume) {
    Analyse_Unit bar;
    bar.date = date;
    bar.time = time;
    bar.openp = bar.lowp = close - 0.1f;
    bar.highp = close + 0.1f;
    bar.closep = close;
    bar.amount = amount;
    bar.volumn = volume;
    return bar;
}

// The bars of one day ending at first, first + length, ... up to last, the afternoon's first bar
// following the morning's last (11:30).
void addDay(std::vector<Analyse_Unit>& bars, std::int32_t date, std::int32_t length, std::int32_t first,
            std::int32_t last, float close, float amount, std::int32_t volume) {
    // A last below first adds no bar at all, which is how a day without bars is made.
    for (std::int32_t t = first; t <= last; t += length) {
        bars.push_back(minuteBar(date, t, close, amount, volume));
        // The jump needs a bar that ends exactly at 690, which holds for the lengths 5, 15, 30 and
        // 60 counted from 570. The loop then adds the length to 780, so the afternoon starts at
        // 785 for five minutes and at 840 for sixty.
        if (t == 690) {
            t = 780;
        }
    }
}

// Yesterday's whole day, then today's bars up to lastToday, each of today's with turnover 1000 and
// volume 200.
std::vector<Analyse_Unit> minuteBars(std::int32_t length, std::int32_t firstToday, std::int32_t lastToday) {
    // The bars go in oldest first, as the model takes the last one for the newest. At five minutes
    // yesterday gives 48 bars, 24 on each side of the break, with figures unlike today's so that a
    // sum running over into yesterday shows.
    std::vector<Analyse_Unit> bars;
    addDay(bars, kYesterday, length, firstToday, 900, 11.0f, 5000, 900);
    addDay(bars, kToday, length, firstToday, lastToday, 11.5f, 1000, 200);
    return bars;
}

// Indexes 0 to 3 are the 5, 15, 30 and 60 minute periods. The period is set before the bars are
// shown, so they are taken as minute bars rather than as the day bars a new chart starts with.
KLineModel minuteChart(std::int32_t periodIndex, const std::vector<Analyse_Unit>& bars) {
    KLineModel chart(kWidth, kHeight);
    chart.setFxtInfo(periodIndex, -1);
    chart.showAnalyse(bars, snapshot());
    return chart;
}

// 9:41 is minute 581, past the newest bar's end at 580, so a bar ending at 585 opens. 9:44 is
// minute 584, still inside that bar, so the second snapshot rewrites it instead of adding another.
TEST(KLineLiveUpdate, OpensANewFiveMinuteBarAt0941AndRebuildsItAt0944) {
    KLineModel chart = minuteChart(0, minuteBars(5, 575, 580));
    const std::size_t held = chart.m_AnalyseData().size();
    // Day totals: turnover 4000, 8 lots; bars 575 and 580 hold 2000 and 400 shares.
    EXPECT_EQ(chart.applyLiveQuote(snapshot(12.0f, 12.5f, 11.5f, 4000, 8), kToday, 9, 41),
              LiveUpdateResult::Appended);
    ASSERT_EQ(chart.m_AnalyseData().size(), held + 1);
    const Analyse_Unit& added = chart.m_AnalyseData().back();
    EXPECT_EQ(added.date, kToday);
    EXPECT_EQ(added.time, 585);
    // All four prices are the snapshot's current 12.0. Its 12.5 and 11.5 are the day's high and
    // low and must not leak into a bar that has only just opened.
    EXPECT_FLOAT_EQ(added.openp, 12.0f);
    EXPECT_FLOAT_EQ(added.highp, 12.0f);
    EXPECT_FLOAT_EQ(added.lowp, 12.0f);
    EXPECT_FLOAT_EQ(added.closep, 12.0f);
    // The bar gets the day's total less what today's other bars hold: 4000 - 2 x 1000 = 2000, and
    // 8 lots x 100 - 2 x 200 = 400 shares.
    EXPECT_FLOAT_EQ(added.amount, 2000);
    EXPECT_EQ(added.volumn, 400);
    EXPECT_EQ(chart.m_ReadNum(), static_cast<std::int32_t>(held + 1));
    // The cursor is an index, so held is the new last bar: it moves on with the newest bar.
    EXPECT_EQ(chart.cursor(), static_cast<std::int32_t>(held));
    EXPECT_EQ(chart.m_ZbData().size(), held + 1);  // the engine's records follow

    EXPECT_EQ(chart.applyLiveQuote(snapshot(12.3f, 12.5f, 11.5f, 4600, 10), kToday, 9, 44),
              LiveUpdateResult::Rebuilt);
    ASSERT_EQ(chart.m_AnalyseData().size(), held + 1);
    const Analyse_Unit& rebuilt = chart.m_AnalyseData().back();
    EXPECT_EQ(rebuilt.time, 585);
    // The high rises with the new price while the low keeps the 12.0 the bar opened at, so the
    // bar's own range builds up from snapshot to snapshot.
    EXPECT_FLOAT_EQ(rebuilt.highp, 12.3f);
    EXPECT_FLOAT_EQ(rebuilt.lowp, 12.0f);
    EXPECT_FLOAT_EQ(rebuilt.closep, 12.3f);
    // The bar being rebuilt is left out of the sum taken off: 4600 - 2000 = 2600. Counting its own
    // earlier 2000 as well would leave only 600.
    EXPECT_FLOAT_EQ(rebuilt.amount, 2600);
    EXPECT_EQ(rebuilt.volumn, 600);
    // The averages and the engine's inputs follow the rebuilt bar.
    EXPECT_NEAR(rebuilt.maFive, (11.5f * 2 + 11.0f * 2 + 12.3f) / 5, 1e-5);
    // The five bars are the rebuilt one, today's two and yesterday's last two: (400 + 1800 + 600)
    // / 5 = 560.
    EXPECT_FLOAT_EQ(chart.m_ZbData().back().vol_Five, (200 * 2 + 900 * 2 + 600) / 5.0f);
}

struct ClockCase {
    std::int32_t periodIndex;
    std::int32_t lastToday;  // the newest bar's end
    std::int32_t hour, minute;
    LiveUpdateResult result;
    std::int32_t newestTime;  // the newest bar's end afterwards
};

class MinuteClock : public testing::TestWithParam<ClockCase> {};

// The clock alone decides between adding and rebuilding here, since every case uses today's date
// and the same snapshot.
TEST_P(MinuteClock, AddsABarOnlyOnceTheNewestHasEndedAndNeverInTheBreak) {
    const ClockCase& c = GetParam();
    const std::int32_t length = c.periodIndex == 0   ? 5
                                : c.periodIndex == 1 ? 15
                                : c.periodIndex == 2 ? 30
                                                     : 60;
    // The first bar ends one length after 9:30, which is minute 570.
    const std::int32_t first = c.periodIndex == 0   ? 575
                               : c.periodIndex == 1 ? 585
                               : c.periodIndex == 2 ? 600
                                                    : 630;
    KLineModel chart = minuteChart(c.periodIndex, minuteBars(length, first, c.lastToday));
    const std::size_t held = chart.m_AnalyseData().size();
    // A turnover of 1e6 and 1e4 lots, or 1,000,000 shares, lie far above what any case's bars add
    // up to, so no case depends on the floor at zero.
    const LiveUpdateResult result =
        chart.applyLiveQuote(snapshot(12.0f, 12.5f, 11.5f, 1e6f, 1e4f), kToday, c.hour, c.minute);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(chart.m_AnalyseData().size(), held + (c.result == LiveUpdateResult::Appended ? 1 : 0));
    EXPECT_EQ(chart.m_AnalyseData().back().time, c.newestTime);
}

// A bar's end belongs to the next bar: at 9:45, minute 585, the bar ending at 585 is over and 590
// opens. The exceptions are 11:30 up to 12:59 and the time after 15:00, when no further bar is due
// and the last one is rebuilt. A new bar takes the end that covers the clock, so 9:58 gives 600
// and 13:06 gives 790.
INSTANTIATE_TEST_SUITE_P(Clock, MinuteClock,
                         testing::Values(ClockCase{0, 580, 9, 41, LiveUpdateResult::Appended, 585},
                                         ClockCase{0, 585, 9, 44, LiveUpdateResult::Rebuilt, 585},
                                         ClockCase{0, 585, 9, 45, LiveUpdateResult::Appended, 590},
                                         ClockCase{0, 580, 9, 58, LiveUpdateResult::Appended,
                                                   600},  // missed refreshes: no gap bars
                                         ClockCase{0, 690, 11, 29, LiveUpdateResult::Rebuilt, 690},
                                         ClockCase{0, 690, 11, 30, LiveUpdateResult::Rebuilt, 690},
                                         ClockCase{0, 690, 12, 15, LiveUpdateResult::Rebuilt, 690},
                                         ClockCase{0, 690, 12, 59, LiveUpdateResult::Rebuilt, 690},
                                         ClockCase{0, 690, 13, 0, LiveUpdateResult::Appended, 785},
                                         ClockCase{0, 690, 13, 6, LiveUpdateResult::Appended, 790},
                                         ClockCase{0, 900, 15, 30, LiveUpdateResult::Rebuilt, 900},
                                         ClockCase{0, 600, 9, 41, LiveUpdateResult::Rebuilt,
                                                   600},  // clock behind the newest bar
                                         ClockCase{3, 690, 12, 0, LiveUpdateResult::Rebuilt, 690},
                                         ClockCase{3, 690, 13, 0, LiveUpdateResult::Appended, 840},
                                         ClockCase{2, 660, 11, 15, LiveUpdateResult::Appended, 690},
                                         ClockCase{1, 675, 11, 29, LiveUpdateResult::Appended, 690}));

TEST(KLineLiveUpdate, NothingChangesWithoutTodaysFirstBarOrForALateSnapshot) {
    // Only yesterday's bars: no bar is opened for today.
    std::vector<Analyse_Unit> bars = minuteBars(5, 575, 0);
    // With no bar of today held, the newest bar is yesterday's 15:00 one, and today's totals must
    // not be written into it.
    KLineModel chart = minuteChart(0, bars);
    EXPECT_EQ(chart.applyLiveQuote(snapshot(), kToday, 9, 41), LiveUpdateResult::Ignored);
    EXPECT_EQ(chart.m_AnalyseData(), minuteChart(0, bars).m_AnalyseData());
    // A snapshot dated before the newest bar (a late reply around midnight).
    KLineModel today = minuteChart(0, minuteBars(5, 575, 600));
    // 14:00 is later than the newest bar's 10:00, so a comparison of times alone would let this
    // snapshot through; the date has to be compared first.
    EXPECT_EQ(today.applyLiveQuote(snapshot(), kYesterday, 14, 0), LiveUpdateResult::Ignored);
}

TEST(KLineLiveUpdate, DayTotalsBelowTheBarsHeldGiveZeroAndHugeVolumesSaturate) {
    KLineModel chart = minuteChart(0, minuteBars(5, 575, 590));  // 4 bars: 4000 turnover, 800 shares
    // 9:49 is still inside the bar ending at 590. The other three bars hold 3000 and 600 shares,
    // more than the day's 100 and 1 lot, so both differences are negative and are held at zero.
    EXPECT_EQ(chart.applyLiveQuote(snapshot(12.0f, 12.5f, 11.5f, 100, 1), kToday, 9, 49),
              LiveUpdateResult::Rebuilt);
    EXPECT_FLOAT_EQ(chart.m_AnalyseData().back().amount, 0);
    EXPECT_EQ(chart.m_AnalyseData().back().volumn, 0);
    EXPECT_EQ(chart.applyLiveQuote(snapshot(12.0f, 12.5f, 11.5f, 1e12f, 3e7f), kToday, 9, 51),
              LiveUpdateResult::Appended);
    // 3e7 lots are 3e9 shares, above the largest 32-bit integer of 2,147,483,647, so the count
    // stops there instead of overflowing in the conversion.
    EXPECT_EQ(chart.m_AnalyseData().back().volumn, std::numeric_limits<std::int32_t>::max());
    // The volume scale adds headroom above the largest bar, so a saturated volume could turn its
    // top negative if that step did not saturate too.
    EXPECT_GE(chart.m_MaxVol(), 0);
}

TEST(KLineLiveUpdate, AnIndexTakesItsVolumeFromTheTurnover) {
    KLineModel chart = minuteChart(0, minuteBars(5, 575, 580));
    SinHqInfo index = snapshot(3000.0f, 3010.0f, 2990.0f, 52000, 1);
    index.zsflag = 1;
    // For an index the bar's volume is its turnover divided by 100: 52000 - 2000 = 50000 gives
    // 500. The snapshot's own volume of 1 plays no part; taken as one lot it would fall below the
    // 400 shares held and give zero.
    ASSERT_EQ(chart.applyLiveQuote(index, kToday, 9, 41), LiveUpdateResult::Appended);
    EXPECT_FLOAT_EQ(chart.m_AnalyseData().back().amount, 50000);
    EXPECT_EQ(chart.m_AnalyseData().back().volumn, 500);
}

TEST(KLineLiveUpdate, ANewBarMovesAScrolledBackWindowToTheNewest) {
    std::vector<Analyse_Unit> bars = minuteBars(5, 575, 580);
    KLineModel chart = minuteChart(0, bars);
    // The window is put over the ten oldest of the 50 bars, with the cursor inside it, so both
    // have to move for the checks below to hold.
    chart.setWindow(0, 10);
    chart.calDataEx();
    chart.setCursor(3);
    ASSERT_EQ(chart.applyLiveQuote(snapshot(12.0f, 12.5f, 11.5f, 4000, 8), kToday, 9, 41),
              LiveUpdateResult::Appended);
    // The new bar is the 51st, so the ten-bar window now starts at 41 and the cursor stands on 50.
    // The number of bars shown is kept; only the place changes.
    EXPECT_EQ(chart.m_LeftNum() + chart.m_DrawNum(), chart.m_ReadNum());
    EXPECT_EQ(chart.m_DrawNum(), 10);
    EXPECT_EQ(chart.cursor(), chart.m_ReadNum() - 1);
}

// Only the last bar is dated today, and its round figures make an added amount easy to tell from a
// replaced one. The count must be at least one, because the last bar is written to.
std::vector<Analyse_Unit> endingToday(std::int32_t count) {
    std::vector<Analyse_Unit> bars = dayBars(count);
    bars.back().date = kToday;
    bars.back().amount = 10000;
    bars.back().volumn = 5000;
    return bars;
}

TEST(KLineLiveUpdate, TheDayBarTakesTheDaysFigures) {
    struct DayCase {
        bool index;
        float volume;
        std::int32_t barVolume;
    };
    // A stock's volume comes in lots and is multiplied by 100, an index's is taken as it is, and
    // 3e7 lots again run into the integer limit.
    for (const DayCase& d : {DayCase{false, 12345, 1234500}, DayCase{true, 12345, 12345},
                             DayCase{false, 3e7f, std::numeric_limits<std::int32_t>::max()}}) {
        KLineModel chart(kWidth, kHeight);
        chart.showAnalyse(endingToday(30), snapshot());
        SinHqInfo s = snapshot(40.5f, 41.0f, 38.0f, 777, d.volume);
        s.zsflag = d.index ? 1 : 0;
        ASSERT_EQ(chart.applyLiveQuote(s, kToday, 10, 0), LiveUpdateResult::Rebuilt);
        const Analyse_Unit& bar = chart.m_AnalyseData().back();
        EXPECT_FLOAT_EQ(bar.highp, 41.0f);
        EXPECT_FLOAT_EQ(bar.lowp, 38.0f);
        EXPECT_FLOAT_EQ(bar.closep, 40.5f);
        // The day's turnover replaces the bar's 10000 and is not added to it, so repeated
        // snapshots cannot count twice.
        EXPECT_FLOAT_EQ(bar.amount, 777);
        EXPECT_EQ(bar.volumn, d.barVolume);
    }
    // No trade yet: the prices stay; a bar of another day is never changed.
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(endingToday(30), snapshot());
    // This has to be a copy: a reference would follow the update and compare the bar with itself.
    const Analyse_Unit before = chart.m_AnalyseData().back();
    ASSERT_EQ(chart.applyLiveQuote(snapshot(0, 0.01f, 0, 10, 1), kToday, 9, 20), LiveUpdateResult::Rebuilt);
    EXPECT_FLOAT_EQ(chart.m_AnalyseData().back().highp, before.highp);
    EXPECT_FLOAT_EQ(chart.m_AnalyseData().back().lowp, before.lowp);
    EXPECT_FLOAT_EQ(chart.m_AnalyseData().back().closep, before.closep);
    EXPECT_EQ(chart.applyLiveQuote(snapshot(), kToday + 1, 9, 40), LiveUpdateResult::Ignored);
}

TEST(KLineLiveUpdate, WeekAndMonthBarsAddWhatChangedSinceThePreviousSnapshot) {
    for (std::int32_t period : {5, 6}) {
        KLineModel chart(kWidth, kHeight);
        chart.setFxtInfo(period, -1);
        // The snapshot given with the bars becomes the reference, taken as already contained in
        // the newest bar: 2000 of turnover and 10 lots.
        chart.showAnalyse(endingToday(30), snapshot(12.0f, 12.5f, 11.5f, 2000, 10));
        ASSERT_EQ(chart.applyLiveQuote(snapshot(12.0f, 12.5f, 11.5f, 2500, 12), kToday, 10, 0),
                  LiveUpdateResult::Rebuilt);
        // Only the growth is added: 10000 + (2500 - 2000) = 10500, and 5000 + (12 - 10) x 100 =
        // 5200.
        EXPECT_FLOAT_EQ(chart.m_AnalyseData().back().amount, 10500);
        EXPECT_EQ(chart.m_AnalyseData().back().volumn, 5200);
        EXPECT_FLOAT_EQ(chart.oriAmount(), 2500);
        // The reference moves on even when the bar is not today's.
        EXPECT_EQ(chart.applyLiveQuote(snapshot(12.0f, 12.5f, 11.5f, 2600, 13), kToday + 1, 10, 0),
                  LiveUpdateResult::Ignored);
        EXPECT_FLOAT_EQ(chart.oriAmount(), 2600);
        EXPECT_FLOAT_EQ(chart.oriVol(), 13);
    }
}

TEST(KLineLiveUpdate, IsOffWhilePagingWaitingForBarsOrOnTheBackwardAdjustment) {
    kline_test::RecordingPage page;
    std::vector<Analyse_Unit> bars = minuteBars(5, 575, 580);
    // The same snapshot and clock open a new bar in a chart that is ready, so each Ignored below
    // comes from the chart's state and not from the data.
    const SinHqInfo s = snapshot(12.0f, 12.5f, 11.5f, 4000, 8);

    KLineModel paging = minuteChart(0, bars);
    paging.setDelegate(&page);
    paging.askForOlderBars();
    EXPECT_EQ(paging.applyLiveQuote(s, kToday, 9, 41), LiveUpdateResult::Ignored);

    KLineModel backward = minuteChart(0, bars);
    backward.changeFq(2);
    EXPECT_EQ(backward.applyLiveQuote(s, kToday, 9, 41), LiveUpdateResult::Ignored);  // waiting for bars
    // Showing the bars ends the wait, so what blocks the update now is the adjustment alone.
    backward.showAnalyse(bars, snapshot());
    EXPECT_EQ(backward.applyLiveQuote(s, kToday, 9, 41), LiveUpdateResult::Ignored);
    EXPECT_EQ(backward.m_AnalyseData(), minuteChart(0, bars).m_AnalyseData());
    EXPECT_TRUE(backward.refreshAnalyse(s, kToday, 9, 41));  // the page is always told yes

    KLineModel empty(kWidth, kHeight);
    EXPECT_EQ(empty.applyLiveQuote(s, kToday, 9, 41), LiveUpdateResult::Ignored);
}

}  // namespace
