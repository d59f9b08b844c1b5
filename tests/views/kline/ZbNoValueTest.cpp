// The no-value mark in the averages and in the indicator pane's range: a mark is never averaged in as
// a number, and a pane with nothing to show does not keep the range of what was shown before.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "views/kline/engine/ZbEngine.h"

namespace {

// The same mark serves as input and as expected output. It is compared with ordinary equality
// below, which a NaN would fail, so these tests rely on the mark being a comparable number.
constexpr float M = MEANLESS_DATA;

struct MarkCase {
    const char* what;
    ZbSeries series;
    std::function<void(const CalcZb&, ZbSeries&)> run;
    ZbSeries expected;
};

class MarksInAverages : public testing::TestWithParam<MarkCase> {};

TEST_P(MarksInAverages, AreLeftOutAndRestartTheAverage) {
    const MarkCase& c = GetParam();
    CalcZb calc;
    // The count is also set on the calculator itself; the EXPMA case, for one, passes a period but
    // no length.
    calc.setM_nDataNum(static_cast<std::int32_t>(c.series.size()));
    ZbSeries result = c.series;
    c.run(calc, result);
    // Fatal, because the loop indexes `expected` by the size of the result.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_FLOAT_EQ(result[i], c.expected[i]) << c.what << " at " << i;
    }
}

// SMA divides by the valid entries in the window: {2, M, 4, 6} with period 3 gives 2/1, 2/1,
// (2+4)/2 = 3 and (4+6)/2 = 5. EMA with period 2 goes halfway to the new value: 4, then (4+8)/2 =
// 6. EXPMEMA with period 3 starts with the plain means 3, 4.5 and 6, then weighs by 2/(3+1): 6 +
// (12-6)/2 = 9. After a mark, EMA and EXPMA take the next value whole.
INSTANTIATE_TEST_SUITE_P(Primitives, MarksInAverages,
                         testing::Values(MarkCase{"SMA: a window of marks has no value",
                                                  {M, M, 3, 5},
                                                  [](auto& c, auto& s) { c.SMA(s, 4, 2); },
                                                  {M, M, 3, 4}},
                                         MarkCase{"SMA: a partial window divides by its valid entries",
                                                  {2, M, 4, 6},
                                                  [](auto& c, auto& s) { c.SMA(s, 4, 3); },
                                                  {2, 2, 3, 5}},
                                         MarkCase{"SMA: no marks, plain means",
                                                  {2, 4, 6, 8},
                                                  [](auto& c, auto& s) { c.SMA(s, 4, 3); },
                                                  {2, 3, 4, 6}},
                                         MarkCase{"EMA: a leading mark",
                                                  {M, 4, 8},
                                                  [](auto& c, auto& s) { c.EMA(s, 3, 2); },
                                                  {M, 4, 6}},
                                         MarkCase{"EMA: starts again after a mark",
                                                  {2, 4, M, 10, 20},
                                                  [](auto& c, auto& s) { c.EMA(s, 5, 2); },
                                                  {2, 3, M, 10, 15}},
                                         MarkCase{"EXPMEMA: leading marks",
                                                  {M, 3, 6, 9, 12},
                                                  [](auto& c, auto& s) { c.EXPMEMA(s, 5, 3); },
                                                  {M, 3, 4.5, 6, 9}},
                                         MarkCase{"EXPMA: starts again after a mark",
                                                  {0, 0, 0, 0},
                                                  [](auto& c, auto& s) {
                                                      // EXPMA reads a separate source and writes into `s`,
                                                      // so the zeros there merely give the length and must
                                                      // all be overwritten.
                                                      c.EXPMA(s, ZbSeries{2, 4, M, 6}, 3);
                                                  },
                                                  {2, 3, M, 6}}));

std::vector<ZbBar> wavyBars(std::int32_t count) {
    std::vector<ZbBar> bars;
    for (std::int32_t k = 0; k < count; ++k) {
        // Steps of a quarter between 10 and 12.5, repeating after 11 bars: k = 1 gives 10 + 7/4 =
        // 11.75, k = 2 gives 10 + 3/4 = 10.75.
        const float c = 10 + static_cast<float>((k * 7) % 11) / 4;
        bars.push_back({c, c + 0.5f, c - 0.5f, c, 1000 + 100 * (k % 5)});
    }
    return bars;
}

ZbChartState chartOver(std::int32_t count, std::int32_t zbIndex) {
    ZbChartState chart;
    chart.m_ReadNum = count;
    chart.m_LeftNum = 0;
    chart.m_DrawNum = count;
    chart.zbIndex = zbIndex;
    // The price bounds are wide enough for the wavy bars, which span 9.5 to 13, and for the flat
    // ones at 10.
    chart.m_MaxPrice = 20;
    chart.m_MinPrice = 5;
    return chart;
}

constexpr std::int32_t kEMV = 13, kSAR = 20;

TEST(ZbNoValue, AZeroVolumeFirstBarLeavesOnlyItselfWithoutAnAverage) {
    std::vector<ZbBar> bars = wavyBars(30);
    bars[0].volumn = 0;
    ZbChartState chart = chartOver(30, kEMV);
    calZB(bars, chart);
    // EMV of bar 0 divides by its volume: no value, and its 14-bar average has nothing else to take.
    EXPECT_EQ(chart.m_ZbData[0].zb_1, M);
    // The 14-bar windows of bars 1 to 13 still contain bar 0, so its mark has to be left out of
    // them. Finiteness rules out a division by zero, and the comparison with M rules out a mark
    // passed on.
    for (std::int32_t k = 1; k < 30; ++k) {
        EXPECT_TRUE(std::isfinite(chart.m_ZbData[k].zb_1)) << k;
        EXPECT_NE(chart.m_ZbData[k].zb_1, M) << k;
        EXPECT_NE(chart.m_ZbData[k].zb_2, M) << k;
    }
    EXPECT_LT(chart.m_MaxZb - chart.m_MinZb, 1e6f);  // the mark never enters the range
}

TEST(ZbNoValue, APaneWithNothingToShowDoesNotKeepThePreviousRange) {
    struct Case {
        const char* what;
        std::int32_t zbIndex;
        std::int32_t bars;
        bool flat;
    };
    for (const Case& c :
         {Case{"flat history, EMV", kEMV, 40, true}, Case{"three bars, SAR", kSAR, 3, false}}) {
        SCOPED_TRACE(c.what);
        ZbChartState chart = chartOver(60, 0);
        calZB(wavyBars(60), chart);  // MACD first: a range of its own
        // Without a real range here, the zeros expected at the end could be left over from the
        // first run and prove nothing.
        ASSERT_GT(chart.m_MaxZb, chart.m_MinZb);
        std::vector<ZbBar> bars = wavyBars(c.bars);
        if (c.flat) {
            for (ZbBar& bar : bars) {
                bar = {10, 10, 10, 10, 0};
            }
        }
        chart.zbIndex = c.zbIndex;
        // The chart is reused on purpose, so the old range is still in it. The counts must shrink
        // with the bars, or they would speak of 60 bars where 40 or 3 are given.
        chart.m_ReadNum = chart.m_DrawNum = c.bars;
        chart.m_ZbData.clear();
        calZB(bars, chart);
        // The range of an empty pane is exactly 0 to 0, neither the mark nor the MACD range.
        EXPECT_EQ(chart.m_MaxZb, 0);
        EXPECT_EQ(chart.m_MinZb, 0);
    }
}

}  // namespace
