/*
 * Checks the indicator engine by running calZB on small made-up histories and comparing the
 * records and pane range it leaves in a ZbChartState with figures worked out here or with a
 * second, fresh run. The helpers build the bars, set up a chart with recognisable starting values,
 * run the engine and read results back through the table's member pointers. The tests go from
 * bookkeeping (when records are refilled, what a repeated run may keep) through the pane range and
 * the first bars of the indicators to histories whose divisors are zero. They share the helpers
 * but no chart.
 */
#include "views/kline/engine/ZbEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The engine writes this marker where an indicator has no value. It is a finite number, so it
// passes isfinite, and the tests have to look for it separately.
constexpr float M = MEANLESS_DATA;
// The order must match zbTable(), since these constants are used directly as zbIndex. The enum is
// unscoped so that they convert to the index type without a cast.
enum : std::int32_t {
    MACD,
    KDJ,
    RSI,
    BIAS,
    DMA,
    OBV,
    ROC,
    MTM,
    CR,
    DMI,
    BRAR,
    VR,
    TRIX,
    EMV,
    WR,
    CCI,
    PSY,
    DPO,
    BOLL,
    ASI,
    SAR
};

ZbBar bar(float open, float high, float low, float close, std::int32_t volume = 1000) {
    return {open, high, low, close, volume};
}

// Bars around the given closes: open at the previous close, high and low half a unit outside.
std::vector<ZbBar> fromCloses(const std::vector<float>& closes) {
    // For closes 8, 9 bar 1 opens at 8 with high 9.5, low 7.5 and volume 1100. Bar 0 opens at its
    // own close, so it closes exactly in the middle of its range. High and low are at least 1
    // apart, which keeps range divisors away from zero.
    std::vector<ZbBar> bars;
    for (std::size_t k = 0; k < closes.size(); ++k) {
        const float open = k == 0 ? closes[0] : closes[k - 1];
        bars.push_back(bar(open, std::max(open, closes[k]) + 0.5f, std::min(open, closes[k]) - 0.5f,
                           closes[k], 1000 + static_cast<std::int32_t>(k % 7) * 100));
    }
    return bars;
}

// A reproducible wavy series with bars of varying range.
std::vector<ZbBar> wavy(std::size_t count) {
    // Closes are rounded to cents and stay within 20 plus or minus 3.5. With fromCloses' margins
    // each price therefore lies well inside the price range of 1 to 100 that chartFor sets.
    std::vector<float> closes;
    for (std::size_t k = 0; k < count; ++k) {
        closes.push_back(std::round((20 + 3 * std::sin(k * 0.3) + 0.5 * std::sin(k * 1.7)) * 100) / 100);
    }
    return fromCloses(closes);
}

// The mean over bars first to last, both included, as an independent check on the engine's moving
// averages.
float meanClose(const std::vector<ZbBar>& bars, int first, int last) {
    float sum = 0;
    for (int k = first; k <= last; ++k) {
        sum += bars[k].closep;
    }
    return sum / static_cast<float>(last - first + 1);
}

// A negative draw shows the whole history. m_ZbData stays empty, so the first run has to fill it.
ZbChartState chartFor(const std::vector<ZbBar>& bars, std::int32_t index, std::int32_t left = 0,
                      std::int32_t draw = -1) {
    ZbChartState chart;
    chart.m_ReadNum = static_cast<std::int32_t>(bars.size());
    chart.zbIndex = index;
    chart.m_LeftNum = left;
    chart.m_DrawNum = draw < 0 ? chart.m_ReadNum : draw;
    // This price range is far wider than wavy's prices, so a pane that takes over the price scale
    // is recognised by 100 and 1.
    chart.m_MaxPrice = 100;
    chart.m_MinPrice = 1;
    // No real range is expected to come out as 123 and -123, so finding them after a run means
    // that the engine left the range alone.
    chart.m_MaxZb = 123;
    chart.m_MinZb = -123;
    return chart;
}

ZbChartState computed(const std::vector<ZbBar>& bars, std::int32_t index, std::int32_t left = 0,
                      std::int32_t draw = -1) {
    ZbChartState chart = chartFor(bars, index, left, draw);
    calZB(bars, chart);
    return chart;
}

// Reads through the field of the chart's current zbIndex, so that index must still be the one
// computed and which must be below its number of outputs. A missing record throws instead of
// reading past the end.
float output(const ZbChartState& chart, std::size_t bar, std::int32_t which) {
    return chart.m_ZbData.at(bar).*zbTable()[chart.zbIndex].fields[which];
}

TEST(ZbEngine, NewRecordReadsZeroEverywhere) {
    // The loop below walks the record as a plain row of floats starting at its first member. The
    // size check stops the build when a field is added or removed, so the count in the loop can't
    // fall behind.
    static_assert(sizeof(zb_Unit) == 34 * sizeof(float));
    const zb_Unit record;
    const float* field = &record.vol_Five;
    for (int i = 0; i < 34; ++i) {
        EXPECT_EQ(field[i], 0) << i;
    }
}

TEST(ZbEngine, TableNamesTheTwentyOneIndicators) {
    const char* names[] = {"MACD", "KDJ",  "RSI", "BIAS", "DMA", "OBV", "ROC", "MTM",  "CR",  "DMI", "BRAR",
                           "VR",   "TRIX", "EMV", "WR",   "CCI", "PSY", "DPO", "BOLL", "ASI", "SAR"};
    for (std::int32_t i = 0; i < kZbCount; ++i) {
        EXPECT_EQ(zbTable()[i].name, names[i]);
        // The long name has to begin with the short one, so comparing a prefix of the same length
        // is enough.
        EXPECT_EQ(zbTable()[i].longName.substr(0, zbTable()[i].name.size()), names[i]);
        for (std::int32_t o = 0; o < zbTable()[i].outputs; ++o) {
            EXPECT_NE(zbTable()[i].fields[o], nullptr);
            EXPECT_FALSE(zbTable()[i].labels[o].empty());
        }
    }
    // Two entries are pinned to their exact fields, because the loop above would not notice two
    // non-null pointers that had changed places.
    EXPECT_EQ(zbTable()[MACD].fields[1], &zb_Unit::macd_DEF);
    EXPECT_EQ(zbTable()[DMI].fields[3], &zb_Unit::zb_4);
}

TEST(ZbEngine, IndexOutsideTheTableChangesNothing) {
    // Covers the first index past the end, a negative one and one far outside.
    for (std::int32_t index : {21, -1, 1000}) {
        const std::vector<ZbBar> bars = wavy(30);
        ZbChartState chart = chartFor(bars, index);
        chart.m_ZbData.assign(5, zb_Unit{});  // fewer records than bars: still not refilled
        chart.m_ZbData[2].zb_1 = 42;
        chart.positionArray = {1, 0};
        calZB(bars, chart);
        EXPECT_EQ(chart.m_ZbData.size(), 5u);
        EXPECT_EQ(chart.m_ZbData[2].zb_1, 42);
        EXPECT_EQ(chart.m_MaxZb, 123);
        EXPECT_EQ(chart.m_MinZb, -123);
        EXPECT_EQ(chart.positionArray, (std::vector<std::int32_t>{1, 0}));
    }
}

// 40 records for 30 bars are enough and stay as they are, the surplus ones included. Cut down to
// 10 they are too few, and the list is rebuilt with one record per bar read.
TEST(ZbEngine, RecordsAreRefilledOnlyWhenTooFew) {
    const std::vector<ZbBar> bars = wavy(30);
    ZbChartState chart = chartFor(bars, RSI);
    chart.m_ZbData.assign(40, zb_Unit{});
    chart.m_ZbData[35].zb_5 = 7;  // beyond the bars and a field no indicator writes
    calZB(bars, chart);
    EXPECT_EQ(chart.m_ZbData.size(), 40u);
    EXPECT_EQ(chart.m_ZbData[35].zb_5, 7);
    chart.m_ZbData.resize(10);
    calZB(bars, chart);
    EXPECT_EQ(chart.m_ZbData.size(), 30u);
}

TEST(ZbEngine, SwitchingIndicatorsKeepsTheOtherFields) {
    const std::vector<ZbBar> bars = wavy(40);
    ZbChartState chart = chartFor(bars, RSI);
    calZB(bars, chart);
    const float rsi = chart.m_ZbData[30].rsi_RSI1;
    // Without this check the comparison after the switch could pass on a field that was 0 all
    // along.
    ASSERT_NE(rsi, 0);
    chart.zbIndex = MACD;
    calZB(bars, chart);
    EXPECT_EQ(chart.m_ZbData[30].rsi_RSI1, rsi);
    EXPECT_NE(chart.m_ZbData[30].macd_DIF, 0);
    // RSI and MACD both have fields of their own, so the general slot has never been written.
    EXPECT_EQ(chart.m_ZbData[30].zb_1, 0);
}

// The engine keeps each indicator's values between runs; whatever happened to the records in between,
// a run gives what a chart computing from scratch gives.
TEST(ZbEngine, RunsOverKeptValuesEqualAFreshComputation) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // the bars or the chart between the first and the second run.
        void (*between)(std::vector<ZbBar>&, ZbChartState&);
    } cases[] = {
        {"another indicator overwrote the general slots",
         [](std::vector<ZbBar>& bars, ZbChartState& c) {
             // OBV is the disturbing indicator, except when OBV itself is under test; then DMA
             // takes its place. Both write zb_1 and zb_2.
             c.zbIndex = c.zbIndex == OBV ? DMA : OBV;
             calZB(bars, c);
         }},
        {"the records were refilled",
         [](std::vector<ZbBar>&, ZbChartState& c) {
             // The record count stays the same, so its size alone does not tell that the values
             // are gone. SAR's flags are cleared as well and have to come back.
             c.m_ZbData.assign(c.m_ZbData.size(), zb_Unit{});
             c.positionArray.clear();
         }},
        {"the newest bar moved", [](std::vector<ZbBar>& bars, ZbChartState&) { bars.back().closep += 0.5f; }},
        {"fewer bars are read", [](std::vector<ZbBar>&, ZbChartState& c) { c.m_ReadNum -= 3; }},
        {"the window scrolled", [](std::vector<ZbBar>&, ZbChartState& c) { c.m_LeftNum = 2; }},
    };
    for (const Case& c : cases) {
        for (std::int32_t index = 0; index < kZbCount; ++index) {
            // The bars are made anew for each round, since one of the changes moves the last
            // close.
            std::vector<ZbBar> bars = wavy(60);
            ZbChartState chart = chartFor(bars, index, 30, 20);
            calZB(bars, chart);
            c.between(bars, chart);
            // Puts back the indicator under test, which the first case has replaced by another.
            chart.zbIndex = index;
            calZB(bars, chart);
            // The fresh chart takes over the window start and read count as the change left them.
            // Otherwise the scrolled window or the 57 bars left of 60 would be compared with a
            // different setup.
            ZbChartState fresh = chartFor(bars, index, chart.m_LeftNum, 20);
            fresh.m_ReadNum = chart.m_ReadNum;
            calZB(bars, fresh);
            // Stops at the read count: after it has dropped to 57, the first chart still holds 60
            // records while the fresh one has 57.
            for (std::int32_t k = 0; k < fresh.m_ReadNum; ++k) {
                for (std::int32_t o = 0; o < zbTable()[index].outputs; ++o) {
                    ASSERT_EQ(output(chart, k, o), output(fresh, k, o))
                        << c.name << " " << zbTable()[index].name;
                }
            }
            EXPECT_EQ(chart.m_MaxZb, fresh.m_MaxZb) << c.name << " " << zbTable()[index].name;
            EXPECT_EQ(chart.positionArray, fresh.positionArray) << c.name << " " << zbTable()[index].name;
        }
    }
}

// ---- The pane range ----

TEST(ZbPaneRange, NotSetWhenTheWindowStartsBeyondTheRecords) {
    for (std::int32_t index = 0; index < kZbCount; ++index) {
        // The window starts at 12 but only records 0 to 9 exist, so the starting range must
        // survive.
        const ZbChartState chart = computed(wavy(10), index, 12, 5);
        EXPECT_EQ(chart.m_MaxZb, 123) << index;
        EXPECT_EQ(chart.m_MinZb, -123) << index;
    }
}

struct WindowCase {
    std::int32_t index, left, draw;
};

class ZbPaneWindow : public ::testing::TestWithParam<WindowCase> {};

// The range starts from the record before the window (record 0 when the window starts at 0).
TEST_P(ZbPaneWindow, CoversTheRecordBeforeAndTheRecordsOnScreen) {
    const WindowCase c = GetParam();
    const std::vector<ZbBar> bars = wavy(80);
    const ZbChartState chart = computed(bars, c.index, c.left, c.draw);
    float top = -1e30f, bottom = 1e30f;
    // A window starting at 30 takes in record 29 as well.
    const std::int32_t first = std::max(c.left - 1, 0);
    // A window may reach past the history: 60 + 50 is cut to 80, so the last record used is 79.
    const std::int32_t end = std::min<std::int32_t>(c.left + c.draw, 80);
    for (std::int32_t k = first; k < end; ++k) {
        for (std::int32_t o = 0; o < zbTable()[c.index].outputs; ++o) {
            top = std::max(top, output(chart, k, o));
            bottom = std::min(bottom, output(chart, k, o));
        }
    }
    // Exact equality holds because the range is made of record values taken over unchanged.
    EXPECT_EQ(chart.m_MaxZb, top);
    EXPECT_EQ(chart.m_MinZb, bottom);
}

// These cover a start at 0 and at 1, windows running past the end, and the last bar alone, whose
// range comes from records 78 and 79. MACD, KDJ, BOLL and SAR have range rules of their own and
// are tested separately.
INSTANTIATE_TEST_SUITE_P(Windows, ZbPaneWindow,
                         ::testing::Values(WindowCase{RSI, 0, 20}, WindowCase{RSI, 30, 20},
                                           WindowCase{DMI, 60, 50}, WindowCase{CCI, 1, 10},
                                           WindowCase{CR, 70, 50}, WindowCase{ASI, 5, 3},
                                           WindowCase{BIAS, 79, 1}));

TEST(ZbPaneRange, KdjHoldsTheBarsShownAndTheSettledBarsAfterThem) {
    struct Case {
        // The first window ends at bar 49, yet its range runs on to record 56. The second starts
        // one record before its window and ends with it at 49. The third is cut to the 7 records
        // held.
        std::int32_t held, left, draw, first, last;  // records first to last make the range
    } cases[] = {
        {60, 0, 50, 0, 56},  // the first eight bars are shown: their lines stay inside the pane
        {60, 20, 30, 19, 49},
        {7, 0, 50, 0, 6},  // no bar with a full 9-bar window: the bars shown still make the range
    };
    for (const Case& c : cases) {
        const ZbChartState chart = computed(wavy(c.held), KDJ, c.left, c.draw);
        float top = -1e30f, bottom = 1e30f;
        for (std::int32_t k = c.first; k <= c.last; ++k) {
            for (std::int32_t o = 0; o < 3; ++o) {
                top = std::max(top, output(chart, k, o));
                bottom = std::min(bottom, output(chart, k, o));
            }
        }
        EXPECT_EQ(chart.m_MaxZb, top) << c.held << " " << c.left;
        EXPECT_EQ(chart.m_MinZb, bottom) << c.held << " " << c.left;
    }
}

TEST(ZbPaneRange, MacdSnapsSymmetrically) {
    struct Case {
        float top, bottom, expected;
    } cases[] = {{0.02f, -0.004f, 0.02f},    {0.3f, 0.1f, 0.5f},    {2.6f, -1, 3},
                 {-2.6f, -3.2f, 4},          {0.5f, 0, 1},          {0.25f, 0, 0.5f},
                 {0.2499f, 0, 0.3f},         {0.1f, 0, 0.3f},       {0.05f, 0, 0.1f},
                 {0.025f, 0, 0.05f},         {0.0026f, 0, 0.0026f}, {0.002f, 0, 0.003f},
                 {0.001f, -0.0002f, 0.003f}, {0.0009f, 0, 0.001f},  {0, 0, 0.001f}};
    // 0.0025f lies just below 0.0025 in double precision, so it snaps up.
    EXPECT_EQ(macdPaneTop(0.0025f, 0), 0.003f);
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(macdPaneTop(c.top, c.bottom), c.expected) << c.top << " " << c.bottom;
    }
    // A constant close leaves only the start values (at most 0.000016): the pane runs from -0.001 to 0.001.
    const ZbChartState chart = computed(fromCloses(std::vector<float>(30, 10)), MACD);
    EXPECT_FLOAT_EQ(chart.m_MaxZb, 0.001f);
    EXPECT_FLOAT_EQ(chart.m_MinZb, -0.001f);
}

TEST(ZbPaneRange, BollShowsTheBarsBeforeTheFirstWindowAndSharesThePriceScale) {
    const std::vector<ZbBar> bars = wavy(40);
    // The window covers bars 8 to 27, so bar 10 is on screen and bar 5 is not.
    ZbChartState chart = computed(bars, BOLL, 8, 20);
    EXPECT_EQ(chart.m_ZbData[10].zb_2, bars[10].highp);
    EXPECT_EQ(chart.m_ZbData[10].zb_3, bars[10].lowp);
    EXPECT_NE(chart.m_ZbData[5].zb_2, bars[5].highp);  // not on screen: keeps its band
    EXPECT_EQ(chart.m_MaxZb, 100);                     // the price pane's top is above every band
    EXPECT_EQ(chart.m_MinZb, 1);
    // With no bars at all the pane takes the price range.
    ZbChartState empty = computed({}, BOLL, 0, 0);
    EXPECT_EQ(empty.m_MaxZb, 100);
    EXPECT_EQ(empty.m_MinZb, 1);
}

// ---- First bars and worked examples of each indicator ----

TEST(ZbFirstBars, Macd) {
    // Equal closes leave the averages nothing to differ by, so only the start values show.
    const ZbChartState chart = computed(fromCloses({10, 10, 10}), MACD);
    EXPECT_FLOAT_EQ(chart.m_ZbData[0].macd_DIF, 0.00001f);
    EXPECT_FLOAT_EQ(chart.m_ZbData[0].macd_DEF, 0.00001f);
    EXPECT_EQ(chart.m_ZbData[0].macd_MACD, 0);
    EXPECT_EQ(chart.m_ZbData[1].macd_DIF, 0);
    // The old DEF keeps a weight of 0.8: 0.00001 * 0.8 + 0 * 0.2 = 0.000008. The bar drawn is
    // twice DIF minus DEF, 2 * (0 - 0.000008) = -0.000016.
    EXPECT_FLOAT_EQ(chart.m_ZbData[1].macd_DEF, 0.000008f);
    EXPECT_FLOAT_EQ(chart.m_ZbData[1].macd_MACD, -0.000016f);
}

TEST(ZbFirstBars, Kdj) {
    // Bar 0 without range: RSV 0. Bars 1 to 8 flat at 5: from bar 8 the 9-bar window has no range, RSV 50.
    std::vector<ZbBar> bars = {bar(5, 5, 5, 5)};
    for (int k = 1; k < 9; ++k) {
        bars.push_back(bar(5, 5, 5, 5));
    }
    ZbChartState chart = computed(bars, KDJ);
    EXPECT_EQ(chart.m_ZbData[0].kdj_RSV, 0);
    EXPECT_EQ(chart.m_ZbData[0].kdj_K, 0);
    EXPECT_EQ(chart.m_ZbData[0].kdj_D, 0);
    EXPECT_EQ(chart.m_ZbData[0].kdj_J, 0);
    EXPECT_EQ(chart.m_ZbData[8].kdj_RSV, 50);
    // 20 bars: bars 0 to 7 from their own range, from bar 8 from the 9-bar window.
    const std::vector<ZbBar> twenty = wavy(20);
    chart = computed(twenty, KDJ);
    const ZbBar& b3 = twenty[3];
    EXPECT_FLOAT_EQ(chart.m_ZbData[3].kdj_RSV, (b3.closep - b3.lowp) * 100 / (b3.highp - b3.lowp));
    // Bar 12 looks back over bars 4 to 12, nine bars with itself included. The starting values lie
    // outside any price here, so the first bar replaces both.
    float hh = 0, ll = 1e9f;
    for (int k = 4; k <= 12; ++k) {
        hh = std::max(hh, twenty[k].highp);
        ll = std::min(ll, twenty[k].lowp);
    }
    EXPECT_FLOAT_EQ(chart.m_ZbData[12].kdj_RSV, (twenty[12].closep - ll) * 100 / (hh - ll));
    // K moves a third of the way to the new RSV: from 50 with an RSV of 80 it goes to (2 * 50 +
    // 80) / 3 = 60.
    EXPECT_FLOAT_EQ(chart.m_ZbData[12].kdj_K,
                    (2 * chart.m_ZbData[11].kdj_K + chart.m_ZbData[12].kdj_RSV) / 3);
}

TEST(ZbFirstBars, KdjWithExactlyNineBarsUsesTheRunningExtremes) {
    // The 9-bar window equals the whole history, so bars 1 to 7 take the extremes from bar 0 on;
    // bar 0 still has no window and uses its own range.
    const std::vector<ZbBar> bars = wavy(9);
    const ZbChartState chart = computed(bars, KDJ);
    // Collects the extremes of bars 0 to 3, which is what bar 3 must use here. In the 20-bar
    // history above the same bar used its own range only.
    float hh = bars[0].highp, ll = bars[0].lowp;
    for (int k = 1; k <= 3; ++k) {
        hh = std::max(hh, bars[k].highp);
        ll = std::min(ll, bars[k].lowp);
    }
    EXPECT_FLOAT_EQ(chart.m_ZbData[3].kdj_RSV, (bars[3].closep - ll) * 100 / (hh - ll));
    EXPECT_FLOAT_EQ(chart.m_ZbData[0].kdj_RSV,
                    (bars[0].closep - bars[0].lowp) * 100 / (bars[0].highp - bars[0].lowp));
}

TEST(ZbFirstBars, Rsi) {
    // Without any change in price, gains and total movement are both 0, and the result is 0
    // instead of a division by zero.
    ZbChartState chart = computed(fromCloses(std::vector<float>(10, 8)), RSI);
    for (const zb_Unit& r : chart.m_ZbData) {
        EXPECT_EQ(r.rsi_RSI1, 0);
        EXPECT_EQ(r.rsi_RSI2, 0);
        EXPECT_EQ(r.rsi_RSI3, 0);
    }
    chart = computed(fromCloses({8, 9, 8.5f}), RSI);
    EXPECT_EQ(chart.m_ZbData[0].rsi_RSI1, 0);
    // The only move so far is a rise, so gains make up all the movement, whatever the period.
    EXPECT_EQ(chart.m_ZbData[1].rsi_RSI1, 100);
    EXPECT_EQ(chart.m_ZbData[1].rsi_RSI2, 100);
    EXPECT_EQ(chart.m_ZbData[1].rsi_RSI3, 100);
    // RSI1 smooths over 6 bars. The rise of 1 shrinks to 5/6 and the fall of 0.5 adds only to the
    // total movement, (5 + 0.5) / 6, which gives 5 / 5.5 * 100, about 90.9.
    EXPECT_FLOAT_EQ(chart.m_ZbData[2].rsi_RSI1, (5.0f / 6) * 100 / ((5.0f + 0.5f) / 6));
}

TEST(ZbFirstBars, BiasStartsWithEachFullWindow) {
    const ZbChartState chart = computed(wavy(20), BIAS);
    for (int k = 0; k < 20; ++k) {
        const zb_Unit& r = chart.m_ZbData[k];
        // Comparing the two conditions checks both directions: zero before the window of 6 is full
        // and not zero from bar 5 on. The second line does the same with 12 bars, and 20 bars are
        // too few for the third.
        EXPECT_EQ(r.bias_BIAS1 == 0, k < 5) << k;
        EXPECT_EQ(r.bias_BIAS2 == 0, k < 11) << k;
        EXPECT_EQ(r.bias_BIAS3, 0);
        EXPECT_EQ(r.bias_Twf, 0);
    }
}

TEST(ZbFirstBars, DmaBeforeFiftyBarsUsesTheClose) {
    const std::vector<ZbBar> bars = wavy(30);
    const ZbChartState chart = computed(bars, DMA);
    // The 10-bar average of bars 11 to 20, less the close that stands in for the long average. The
    // tolerance of 2e-6 is about one float step at prices between 16 and 32.
    EXPECT_NEAR(chart.m_ZbData[20].zb_1, meanClose(bars, 11, 20) - bars[20].closep, 2e-6);
    // With 9 bars the close stands in for both averages, so their difference is exactly 0.
    const ZbChartState few = computed(wavy(9), DMA);
    EXPECT_EQ(few.m_ZbData[8].zb_1, 0);
    EXPECT_EQ(few.m_ZbData[8].zb_2, 0);
}

TEST(ZbFirstBars, ChangeIndicatorsStartAtZero) {
    const std::vector<ZbBar> bars = wavy(30);
    for (std::int32_t index : {ROC, MTM, TRIX}) {
        const ZbChartState chart = computed(bars, index);
        // ROC and MTM compare with the close 12 bars back, so bars 0 to 11 have nothing to compare
        // with. TRIX only needs the bar before.
        const int zeros = index == TRIX ? 1 : 12;
        for (int k = 0; k < zeros; ++k) {
            EXPECT_EQ(chart.m_ZbData[k].zb_1, 0) << index << " " << k;
        }
        EXPECT_NE(chart.m_ZbData[zeros].zb_1, 0) << index;
    }
}

TEST(ZbFirstBars, DpoBeforeTheShiftUsesTheBarsOwnAverage) {
    const std::vector<ZbBar> bars = wavy(40);
    const ZbChartState chart = computed(bars, DPO);
    // Bar 10 has no bar 11 places back, so its own average over bars 0 to 10 is taken.
    EXPECT_NEAR(chart.m_ZbData[10].zb_1, bars[10].closep - meanClose(bars, 0, 10), 2e-6);
    // 11 bars back from bar 30: the 20-bar average of bar 19.
    EXPECT_NEAR(chart.m_ZbData[30].zb_1, bars[30].closep - meanClose(bars, 0, 19), 2e-6);
}

TEST(ZbFirstBars, WrCciPsyAndVr) {
    const std::vector<ZbBar> bars = wavy(30);
    const ZbBar& b = bars[3];
    ZbChartState chart = computed(bars, WR);
    EXPECT_FLOAT_EQ(chart.m_ZbData[3].zb_1, (b.highp - b.closep) * 100 / (b.highp - b.lowp));
    EXPECT_FLOAT_EQ(chart.m_ZbData[3].zb_2, (b.highp - b.closep) * 100 / (b.highp - b.lowp));
    EXPECT_EQ(computed(bars, CCI).m_ZbData[0].zb_1, 0);
    EXPECT_EQ(computed(bars, VR).m_ZbData[0].zb_1, 100);  // bar 0's volume counts as unchanged
    std::vector<float> rising;
    // Thirteen rising closes make twelve rises, just enough to fill the 12-bar count at bar 12.
    for (int k = 0; k < 13; ++k) {
        rising.push_back(10 + k * 0.1f);
    }
    chart = computed(fromCloses(rising), PSY);
    EXPECT_EQ(chart.m_ZbData[12].zb_1, 100);
    // The divisor is 12 even before twelve bars have passed: 5 rises by bar 5 give 5 * 100 / 12,
    // about 41.7.
    EXPECT_NEAR(chart.m_ZbData[5].zb_1, 5 * 100.0f / 12, 1e-5);
}

TEST(ZbFirstBars, ObvCountsMovesAboveACent) {
    const std::vector<ZbBar> bars = {bar(10, 10, 10, 10, 100), bar(10, 10.1f, 10, 10.005f, 200),
                                     bar(10, 10.5f, 10, 10.5f, 300), bar(10, 10.5f, 10, 10.2f, 400)};
    const ZbChartState chart = computed(bars, OBV);
    // Bar 1 moves by only 0.005, so its volume is not counted. Bar 2 rises and adds 300, bar 3
    // falls and takes off 400, which leaves -100.
    const float expected[] = {0, 0, 300, -100};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(chart.m_ZbData[k].zb_1, expected[k]) << k;
    }
    EXPECT_EQ(chart.m_ZbData[3].zb_2, -100);  // fewer than 30 bars: the average is OBV itself
}

TEST(ZbFirstBars, CrStartsFromTheBarsOwnMiddle) {
    const std::vector<ZbBar> bars = wavy(30);
    const ZbChartState chart = computed(bars, CR);
    // Bar 0 has no previous bar to take a middle from. Its high of 20.5 and low of 19.5 lie
    // equally far from 20, so CR starts at 100.
    const float mid = (bars[0].highp + bars[0].lowp) * 0.5f;
    EXPECT_FLOAT_EQ(chart.m_ZbData[0].zb_1, (bars[0].highp - mid) / (mid - bars[0].lowp) * 100);
    float sum = 0;
    for (int k = 0; k <= 3; ++k) {
        sum += chart.m_ZbData[k].zb_1;
    }
    // Until their windows fill, both averages run over the bars so far, here the four from 0 to 3.
    EXPECT_NEAR(chart.m_ZbData[3].zb_2, sum / 4, 1e-4);
    EXPECT_NEAR(chart.m_ZbData[3].zb_3, sum / 4, 1e-4);
}

TEST(ZbFirstBars, EmvAndAsiStartAtZero) {
    const std::vector<ZbBar> bars = wavy(30);
    EXPECT_EQ(computed(bars, EMV).m_ZbData[0].zb_1, 0);
    EXPECT_EQ(computed(bars, ASI).m_ZbData[0].zb_1, 0);
    // With no range and no change the ratios inside ASI would divide by zero; the index has to
    // stay at 0 on all bars.
    const ZbChartState flat = computed(std::vector<ZbBar>(20, bar(7, 7, 7, 7)), ASI);
    for (const zb_Unit& r : flat.m_ZbData) {
        EXPECT_EQ(r.zb_1, 0);
        EXPECT_EQ(r.zb_2, 0);
    }
}

// ---- DMI and SAR ----

TEST(ZbDmi, FourteenBarsOrFewerAreNotSmoothed) {
    // H, L, C chosen so that each bar's directional movement and true range are plain figures.
    const std::vector<ZbBar> bars = {bar(10, 12, 10, 10.5f), bar(11, 13, 11, 12), bar(12, 12.5f, 9, 9.5f),
                                     bar(10, 11, 9.5f, 10.5f), bar(10, 12, 10, 11)};
    // Bar 0 has no predecessor and uses its close: (12 - 10.5) / 2 = 75%. Bar 1 rises 1 above the
    // old high, and its true range reaches down to the previous close, 13 - 10.5 = 2.5, so it gets
    // 40. Bar 4 rises 1 over a range of 2, which gives 50.
    const float pdi[] = {75, 40, 0, 0, 50};
    // Bar 2 falls from a low of 11 to 9 with a true range of 12.5 - 9 = 3.5, so its value is 2 *
    // 100 / 3.5.
    const float mdi[] = {0, 0, 200 / 3.5f, 0, 0};
    // When just one side moves, the difference of the two equals their sum and DX is 100.
    const float dx[] = {100, 100, 100, M, 100};  // bar 3 has no movement either way: no DX
    const ZbChartState chart = computed(bars, DMI);
    for (int k = 0; k < 5; ++k) {
        EXPECT_FLOAT_EQ(chart.m_ZbData[k].zb_1, pdi[k]) << k;
        EXPECT_FLOAT_EQ(chart.m_ZbData[k].zb_2, mdi[k]) << k;
        EXPECT_FLOAT_EQ(chart.m_ZbData[k].zb_3, dx[k]) << k;  // fewer than 6 bars: ADX = DX
        EXPECT_FLOAT_EQ(chart.m_ZbData[k].zb_4, dx[k]) << k;  // and ADXR = ADX
    }
    EXPECT_FLOAT_EQ(chart.m_MaxZb, 100);  // the bar without DX stays out of the range
    EXPECT_FLOAT_EQ(chart.m_MinZb, 0);

    std::vector<ZbBar> fourteen = bars, fifteen;
    while (fourteen.size() < 14) {
        // Repeats the five bars in turn, so bars 0 to 4 stay the same and bar 4 can be compared
        // across all lengths.
        fourteen.push_back(bars[fourteen.size() % 5]);
    }
    fifteen = fourteen;
    fifteen.push_back(bars[4]);
    EXPECT_FLOAT_EQ(computed(fourteen, DMI).m_ZbData[4].zb_1, 50);
    // Bar 4 itself is unchanged; the length of the history alone decides whether it is smoothed.
    EXPECT_NE(computed(fifteen, DMI).m_ZbData[4].zb_1, 50);  // from 15 bars on, smoothed
}

TEST(ZbDmi, CloseInTheMiddleOfASingleBarHasNoDx) {
    // High minus close is 1.5 and close minus low 0.5. Only the larger side counts, so the other
    // output is 0.
    const ZbChartState below = computed({bar(11, 12, 10, 10.5f)}, DMI);
    EXPECT_FLOAT_EQ(below.m_ZbData[0].zb_1, 1.5f * 100 / 2);  // DMP = H - C over the bar's range
    EXPECT_EQ(below.m_ZbData[0].zb_2, 0);
    EXPECT_EQ(below.m_ZbData[0].zb_3, 100);
    // Both sides are 1 here and neither wins. DX would be 0 / 0, hence the marker, which must not
    // reach the pane range.
    const ZbChartState middle = computed({bar(11, 12, 10, 11)}, DMI);
    EXPECT_EQ(middle.m_ZbData[0].zb_1, 0);
    EXPECT_EQ(middle.m_ZbData[0].zb_2, 0);
    EXPECT_EQ(middle.m_ZbData[0].zb_3, M);
    EXPECT_EQ(middle.m_MaxZb, 0);
}

// Bar k runs from 10 + k to 11 + k, so highs and lows both rise by 1 a bar and no low falls back.
std::vector<ZbBar> risingBars(int count) {
    std::vector<ZbBar> bars;
    for (int k = 0; k < count; ++k) {
        bars.push_back(bar(10.5f + k, 11.0f + k, 10.0f + k, 10.8f + k));
    }
    return bars;
}

TEST(ZbSar, FewerThanFourBarsWriteNothing) {
    const std::vector<ZbBar> bars = risingBars(3);
    ZbChartState chart = chartFor(bars, SAR);
    chart.m_ZbData.assign(3, zb_Unit{});
    // The 5 is there to be found again: it shows that the record was not written, while the old
    // flags are cleared all the same.
    chart.m_ZbData[1].zb_1 = 5;
    chart.positionArray = {1, 1};
    calZB(bars, chart);
    EXPECT_EQ(chart.m_ZbData[1].zb_1, 5);
    EXPECT_EQ(chart.m_ZbData[0].zb_1, 0);
    EXPECT_TRUE(chart.positionArray.empty());
    EXPECT_EQ(chart.m_MaxZb, 0);  // an empty pane, not the previous range
    EXPECT_EQ(chart.m_MinZb, 0);
}

TEST(ZbSar, FourBarsStartAboveTheirHighestHigh) {
    const ZbChartState chart = computed(risingBars(4), SAR);
    for (int k = 0; k < 4; ++k) {
        // The highs are 11 to 14, and all four start bars carry the last of them.
        EXPECT_EQ(chart.m_ZbData[k].zb_1, 14) << k;
    }
    EXPECT_EQ(chart.positionArray, (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(chart.m_MaxZb, 100);  // the price pane's range is always inside
    EXPECT_EQ(chart.m_MinZb, 1);
}

TEST(ZbSar, RisingBarsAccelerateUpToTwoTenths) {
    const ZbChartState chart = computed(risingBars(30), SAR);
    EXPECT_EQ(chart.positionArray, std::vector<std::int32_t>(30, 0));
    // From the lowest low 10 towards the new high 15 with AF 0.04, then 16 with AF 0.06.
    EXPECT_FLOAT_EQ(chart.m_ZbData[4].zb_1, 10.2f);
    EXPECT_FLOAT_EQ(chart.m_ZbData[5].zb_1, 10.548f);
    for (int k = 5; k < 30; ++k) {
        const float previous = chart.m_ZbData[k - 1].zb_1;
        const float ep = 11.0f + k;
        // Solves the step SAR = previous + AF * (EP - previous) for AF, with the bar's own high as
        // EP because each bar makes a new one.
        const float af = (chart.m_ZbData[k].zb_1 - previous) / (ep - previous);
        // AF grows by 0.02 a bar, from 0.06 at bar 5 to 0.2 at bar 12, and stays there.
        EXPECT_NEAR(af, std::min(0.02f * (k - 2), 0.2f), 1e-4) << k;
    }
}

TEST(ZbSar, ALowBelowTheRisingLineReverses) {
    // The last rising bar has a high of 22, above the 21 of the bar that reverses. The expected 22
    // can therefore only come from the earlier bar.
    std::vector<ZbBar> bars = risingBars(12);
    bars.push_back(bar(20, 21, 12, 13));  // low far below the line
    bars.push_back(bar(13, 13.5f, 12.5f, 13));
    const ZbChartState chart = computed(bars, SAR);
    // The flag is 0 for the twelve rising bars and 1 from the reversal on.
    std::vector<std::int32_t> flags(12, 0);
    flags.push_back(1);
    flags.push_back(1);
    EXPECT_EQ(chart.positionArray, flags);
    EXPECT_EQ(chart.m_ZbData[12].zb_1, 22);  // the higher high of the bar and the one before
}

// ---- Histories that give zero divisors ----

struct History {
    const char* name;
    std::vector<ZbBar> bars;
};

// Each history upsets a different divisor or sum: ranges of 0, volumes of 0, prices of 0, too few
// bars, or input that is itself not finite.
std::vector<History> awkwardHistories() {
    std::vector<ZbBar> noVolume = wavy(60);
    for (ZbBar& b : noVolume) {
        b.volumn = 0;
    }
    std::vector<ZbBar> zeroPrices(40, bar(0, 0, 0, 0, 0));
    std::vector<ZbBar> openAtLow = wavy(40);
    for (ZbBar& b : openAtLow) {
        b.openp = b.lowp;
    }
    std::vector<ZbBar> badInput = wavy(40);
    badInput[20].closep = NAN;
    badInput[21].highp = INFINITY;
    badInput[5].highp = -INFINITY;  // BOLL shows the bar's own high before its first window
    return {{"flat", std::vector<ZbBar>(60, bar(10, 10, 10, 10, 500))},
            {"zero volume", noVolume},
            {"zero prices", zeroPrices},
            {"open at the low", openAtLow},
            {"single bar", {bar(10, 11, 9, 10.5f)}},
            {"single flat bar", {bar(10, 10, 10, 10, 0)}},
            {"non-finite input", badInput},
            {"empty", {}}};
}

TEST(ZbAwkwardHistories, NoIndicatorGivesANonFiniteValueOrRange) {
    for (const History& history : awkwardHistories()) {
        for (std::int32_t index = 0; index < kZbCount; ++index) {
            // The empty history still gets a window of one bar, so the range code also runs with a
            // window but no records.
            const std::int32_t draw =
                std::max<std::int32_t>(1, static_cast<std::int32_t>(history.bars.size()));
            const ZbChartState chart = computed(history.bars, index, 0, draw);
            for (std::size_t k = 0; k < chart.m_ZbData.size(); ++k) {
                for (std::int32_t o = 0; o < zbTable()[index].outputs; ++o) {
                    // The marker for no value passes here, being finite; what is ruled out is a
                    // NaN or an infinity that would spread through later sums.
                    ASSERT_TRUE(std::isfinite(output(chart, k, o)))
                        << history.name << " " << zbTable()[index].name << " bar " << k << " output " << o;
                }
            }
            EXPECT_TRUE(std::isfinite(chart.m_MaxZb) && std::isfinite(chart.m_MinZb))
                << history.name << " " << zbTable()[index].name;
            // The marker must not become the top of the pane, as it would flatten the real values.
            EXPECT_LT(chart.m_MaxZb, M) << history.name << " " << zbTable()[index].name;
            // Equality is allowed, since a history without movement can have a range of a single
            // value.
            EXPECT_GE(chart.m_MaxZb, chart.m_MinZb) << history.name << " " << zbTable()[index].name;
        }
    }
}

// Bars that do not move at all (a suspended stock): a spread or range of 0 in a divisor. CCI's mean
// deviation of 0 means the typical price lies on its mean (0); RSI and KDJ have their own rules; the
// ratios of WR, CR, BRAR and DMI have no value.
TEST(ZbAwkwardHistories, AFlatStretchShowsZeroOrNoValueByIndicator) {
    // 11.37 has no exact binary form, so sums and averages over these bars can leave small
    // remainders. The exact values expected below only come out if such a remainder is not taken
    // for movement.
    const ZbBar still = bar(11.37f, 11.37f, 11.37f, 11.37f, 500);
    const std::vector<ZbBar> flat(30, still);
    std::vector<ZbBar> flatAfterMoves = wavy(40);
    flatAfterMoves.insert(flatAfterMoves.end(), 30, still);
    const struct {
        std::int32_t index;
        std::int32_t output;
        float value;
        bool shortWindow;  // the value holds as well once the last 14 bars are flat
    } cases[] = {
        {CCI, 0, 0, true},   {WR, 0, M, true},   {WR, 1, M, true},   {RSI, 0, 0, false},
        {RSI, 1, 0, false},  {RSI, 2, 0, false}, {CR, 0, M, false},  {BRAR, 0, M, false},
        {BRAR, 1, M, false}, {DMI, 0, M, false}, {DMI, 1, M, false},
    };
    for (const auto& [name, bars] :
         {std::pair{"flat from the first bar", flat}, std::pair{"flat after moving bars", flatAfterMoves}}) {
        for (const auto& c : cases) {
            // The two histories are told apart by length, 30 bars against 70. After moving bars
            // only the cases marked shortWindow are checked.
            if (bars.size() != flat.size() && !c.shortWindow) {
                continue;
            }
            const ZbChartState chart = computed(bars, c.index);
            // In the longer history these are bars 60 to 69. The flat part starts at bar 40, so a
            // 14-bar window ending at bar 60 already lies wholly inside it.
            for (std::size_t k = bars.size() - 10; k < bars.size(); ++k) {
                EXPECT_EQ(output(chart, k, c.output), c.value)
                    << name << " " << zbTable()[c.index].name << " output " << c.output << " bar " << k;
            }
        }
        // A 9-bar window without range puts the close at its middle: RSV 50, which K and D approach.
        const ZbChartState kdj = computed(bars, KDJ);
        EXPECT_EQ(kdj.m_ZbData.back().kdj_RSV, 50) << name;
        // BOLL's bands close on the average.
        const ZbChartState boll = computed(bars, BOLL);
        EXPECT_FLOAT_EQ(boll.m_ZbData.back().zb_2, boll.m_ZbData.back().zb_1) << name;
        EXPECT_FLOAT_EQ(boll.m_ZbData.back().zb_3, boll.m_ZbData.back().zb_1) << name;
    }
}

TEST(ZbAwkwardHistories, ZeroDivisorsShowAsNoValue) {
    std::vector<ZbBar> openAtLow = wavy(30);
    for (ZbBar& b : openAtLow) {
        // Open minus low is now 0 on each bar, so the sum that BRAR's second output divides by is
        // 0 too.
        b.openp = b.lowp;
    }
    EXPECT_EQ(computed(openAtLow, BRAR).m_ZbData[29].zb_2, M);
    // A bar without volume drops out of the EMV average instead of spoiling it.
    std::vector<ZbBar> bars = wavy(40);
    // The result is read at bar 35, five bars after the one without volume.
    bars[30].volumn = 0;
    const ZbChartState emv = computed(bars, EMV);
    EXPECT_TRUE(std::isfinite(emv.m_ZbData[35].zb_1));
    EXPECT_NE(emv.m_ZbData[35].zb_1, M);
}

// The bars held and m_ReadNum disagree between a reset and the next load: the engine computes the bars
// that both count and leaves the other records alone.
TEST(ZbEngine, ComputesOnlyTheBarsThatReadNumAndTheListShare) {
    const std::vector<ZbBar> bars = wavy(40);
    for (std::int32_t index = 0; index < kZbCount; ++index) {
        // 37 is less than the 40 bars held and 45 is more, so each side is the smaller one once.
        for (std::int32_t readNum : {37, 45}) {
            ZbChartState chart = chartFor(bars, index, 0, 40);
            chart.m_ReadNum = readNum;
            calZB(bars, chart);
            // The record count follows m_ReadNum, not the bars. With 45, records 40 to 44 have no
            // bar behind them and must keep their zeros.
            ASSERT_EQ(chart.m_ZbData.size(), static_cast<std::size_t>(readNum));
            for (std::int32_t k = 0; k < readNum; ++k) {
                for (std::int32_t o = 0; o < zbTable()[index].outputs; ++o) {
                    const float v = output(chart, k, o);
                    EXPECT_TRUE(std::isfinite(v)) << zbTable()[index].name << " " << k;
                    if (k >= 40) {
                        EXPECT_EQ(v, 0) << zbTable()[index].name << " " << k;
                    }
                }
            }
        }
    }
}

// Histories longer than 32,767 bars are computed to the end.
TEST(ZbEngine, ComputesHistoriesBeyondSixteenBits) {
    const std::vector<ZbBar> bars = wavy(40000);
    for (std::int32_t index = 0; index < kZbCount; ++index) {
        // The window is put on the last 50 bars, so the range can only be made from records past
        // the 16-bit limit.
        const ZbChartState chart = computed(bars, index, 39950, 50);
        EXPECT_EQ(chart.m_ZbData.size(), 40000u);
        // Still finding 123 would mean that no range had been made for this window.
        EXPECT_NE(chart.m_MaxZb, 123) << zbTable()[index].name;
    }
    const ZbChartState bias = computed(bars, BIAS, 39950, 50);
    // The 6-bar average of the last bar must equal a mean summed from scratch over bars 39994 to
    // 39999, so no rounding error may pile up over the 40,000 bars.
    EXPECT_NEAR(bias.m_ZbData[39999].bias_Six, meanClose(bars, 39994, 39999), 2e-6);
    EXPECT_EQ(computed(bars, SAR).positionArray.size(), 40000u);
}

}  // namespace
