/*
 * Tests the indicator arithmetic on series of floats, in which MEANLESS_DATA marks an entry
 * without a value. The six-decimal rounding is compared first with the C library's text
 * conversion, and its whole-series form then with the single-value one. A table of small worked
 * series pins down each primitive's window, its start-up entries and what it leaves unwritten.
 * Larger runs compare the moving average with plainly summed windows and go past 16-bit lengths.
 * Primitives that take no count work on the length given to setM_nDataNum, so that call comes
 * before them.
 */
#include "views/kline/engine/CalcZb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

// Short name for the mark, so that the series in the tables below stay readable.
constexpr float M = MEANLESS_DATA;

// The reference for the six-decimal entries: the C library's own "%f" text read back.
float throughText(float v) {
    // The longest text comes from the largest floats: 39 digits, a sign, a point, six decimals and
    // the terminator make 48 characters, so 64 are enough.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(v));
    // strtof reads straight into float. Going through double first would round twice and could end
    // on a neighbouring float.
    return std::strtof(text, nullptr);
}

TEST(CalcZb, EntriesReadBackAsTheirSixDecimalText) {
    // Includes exact ties: 0.0078125 lies half-way between 0.007812 and 0.007813, and 0.0234375
    // half-way between 0.023437 and 0.023438, so the rounding of halves must agree with the
    // library's. Others round to zero, or are so large that a float has no decimals left.
    const float samples[] = {0.0f,       -0.0f,          1.0f,        10.23f,      -10.23f,    0.0000005f,
                             0.0078125f, 0.0234375f,     1.2345678f,  -1.2345675f, 7654321.0f, 16777217.0f,
                             1e-7f,      -4.9999997e-7f, 123456.789f, 3.4e38f,     1e-30f,     0.999999949f};
    for (float v : samples) {
        // Compared as numbers, so 0 and -0 count as equal here; the whole-series test below
        // compares bits.
        EXPECT_EQ(toSixDecimals(v), throughText(v)) << v;
    }
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1, 1);
    // Scales the values by powers of two, from under 2^-24, which rounds to zero, up to about
    // 2^30.
    std::uniform_int_distribution<int> exponent(-24, 30);
    for (int i = 0; i < 200000; ++i) {
        const float v = std::ldexp(unit(random), exponent(random));
        // ASSERT stops at the first mismatch, where EXPECT could print up to 200,000 of them.
        ASSERT_EQ(toSixDecimals(v), throughText(v)) << v;
    }
    // NaN is unequal to itself, so it needs a test of its own instead of a comparison.
    EXPECT_TRUE(std::isnan(toSixDecimals(NAN)));
    EXPECT_EQ(toSixDecimals(INFINITY), INFINITY);
}

TEST(CalcZb, AWholeSeriesRoundsAsEachEntryDoes) {
    std::vector<float> given = {
        0.0f,       -0.0f,       1.0f,     10.23f,      -10.23f, 0.0000005f,     0.0078125f,   0.0234375f,
        1.2345678f, -1.2345675f, M,        16777217.0f, 1e-7f,   3.4e38f,        1e-30f,       0.999999949f,
        NAN,        -NAN,        INFINITY, -INFINITY,   1e-45f,  -3.4028235e38f, 4503599627.0f};
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    std::uniform_int_distribution<int> exponent(-30, 60);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    // Each turn adds three kinds of value: a scaled random one, an arbitrary bit pattern, which
    // may be a NaN, an infinity or a subnormal, and a count of thousandths up to about 100,000,
    // the size of ordinary prices.
    for (int i = 0; i < 100000; ++i) {
        given.push_back(std::ldexp(unit(random), exponent(random)));
        given.push_back(std::bit_cast<float>(anyBits(random)));
        given.push_back(static_cast<float>(anyBits(random) % 100000000) / 1000);
    }
    // The function overwrites its argument, so it works on a copy and the input stays available
    // for the one-by-one results.
    std::vector<float> rounded = given;
    toSixDecimalsAll(rounded);
    for (std::size_t i = 0; i < given.size(); ++i) {
        const float one = toSixDecimals(given[i]);
        // For a NaN it is enough that the result is one too; its sign and payload may differ.
        // Other results must agree bit for bit, which also tells -0 from 0.
        if (std::isnan(one)) {
            ASSERT_TRUE(std::isnan(rounded[i])) << given[i];
        } else {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(rounded[i]), std::bit_cast<std::uint32_t>(one))
                << given[i];
        }
    }
}

// One worked example: the series before the call, the length to set, the call itself and the
// series expected after it.
struct SeriesCase {
    const char* what;
    ZbSeries series;      // worked on in place, or the output series of a primitive with an input
    std::int32_t length;  // L
    // The calculator arrives as const, so a primitive can change nothing but the series it is
    // given.
    std::function<void(const CalcZb&, ZbSeries&)> run;
    ZbSeries expected;
};

class CalcZbSeries : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(CalcZbSeries, GivesTheWorkedValues) {
    const SeriesCase& c = GetParam();
    CalcZb calc;
    // Has to precede the call: primitives such as SUM and REF take no count and learn the length
    // from here.
    calc.setM_nDataNum(c.length);
    // The parameter is const, so the primitive gets a copy. For a primitive with an input this is
    // the output, filled beforehand, so an entry that is not written keeps a value the expectation
    // can name.
    ZbSeries result = c.series;
    c.run(calc, result);
    // The primitives write into the series but must not change its size; the loop below also
    // relies on equal sizes.
    ASSERT_EQ(result.size(), c.expected.size());
    for (std::size_t i = 0; i < result.size(); ++i) {
        EXPECT_FLOAT_EQ(result[i], c.expected[i]) << c.what << " at " << i;
    }
}

// SMA averages what the window holds so far: {2, 4, 6} with window 2 gives 2, (2 + 4) / 2 = 3 and
// (4 + 6) / 2 = 5. EMA with window 2 gives 1, (1 + 5) / 2 = 3 and (3 + 2) / 2 = 2.5. EXPMEMA with
// window 3 starts with the plain means 3, 4.5 and 6, then takes half of the new value and half of
// the last result: (12 + 6) / 2 = 9. Cases are named by index because their descriptions contain
// spaces, which test names may not, so a case inserted midway renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Primitives, CalcZbSeries,
                         ::
                             testing::Values(SeriesCase{"SMA window 2",
                                                        {2, 4, 6},
                                                        3,
                                                        [](auto& c, auto& s) { c.SMA(s, 3, 2); },
                                                        {2, 3, 5}},
                                             SeriesCase{"SMA window above count",
                                                        {2, 4, 6},
                                                        3,
                                                        [](auto& c, auto& s) { c.SMA(s, 3, 4); },
                                                        {2, 4, 6}},
                                             SeriesCase{"SMA leaves marks out of sum and divisor",
                                                        {M, 4, 6, 8},
                                                        4,
                                                        [](auto& c, auto& s) { c.SMA(s, 4, 2); },
                                                        {M, 4, 5, 7}},
                                             SeriesCase{"SMA count beyond the series is cut to it",
                                                        {2, 4, 6},
                                                        3,
                                                        [](auto& c, auto& s) { c.SMA(s, 9, 2); },
                                                        {2, 3, 5}},
                                             SeriesCase{"EMA window 1",
                                                        {1, 5, 2},
                                                        3,
                                                        [](auto& c, auto& s) { c.EMA(s, 3, 1); },
                                                        {1, 5, 2}},
                                             SeriesCase{"EMA window 2",
                                                        {1, 5, 2},
                                                        3,
                                                        [](auto& c, auto& s) { c.EMA(s, 3, 2); },
                                                        {1, 3, 2.5}},
                                             SeriesCase{"EXPMEMA seeded by simple means",
                                                        {3, 6, 9, 12},
                                                        4,
                                                        [](auto& c, auto& s) { c.EXPMEMA(s, 4, 3); },
                                                        {3, 4.5, 6, 9}},
                                             SeriesCase{"EXPMEMA starts again after a marked entry",
                                                        {3, 6, 9, M, 12},
                                                        5,
                                                        [](auto& c, auto& s) { c.EXPMEMA(s, 5, 3); },
                                                        {3, 4.5, 6, M, 12}},
                                             SeriesCase{"EXPMA seeded by the first value",
                                                        {2, 4, 6},
                                                        3,
                                                        [](auto& c, auto& s) {
                                                            // The weight of the new value is 2 / (3 + 1) = 0.5,
                                                            // so the results are 2, (4 + 2) / 2 = 3 and (6 + 3)
                                                            // / 2 = 4.5. Unlike EXPMEMA, there are no plain
                                                            // means at the start.
                                                            c.EXPMA(s, ZbSeries{2, 4, 6}, 3);
                                                        },
                                                        {2, 3, 4.5}},
                                             SeriesCase{"REF by 0 copies",
                                                        {1, 2, 3, 4},
                                                        4,
                                                        [](auto& c, auto& s) {
                                                            c.REF(s, ZbSeries{1, 2, 3, 4}, 0);
                                                        },
                                                        {1, 2, 3, 4}},
                                             SeriesCase{"REF by 2 into a copy",
                                                        {1, 2, 3, 4},
                                                        4,
                                                        [](auto& c, auto& s) {
                                                            // Entry i takes the input at i - 2. The first two
                                                            // have no such source and keep what the output held,
                                                            // 1 and 2.
                                                            c.REF(s, ZbSeries{1, 2, 3, 4}, 2);
                                                        },
                                                        {1, 2, 1, 2}},
                                             SeriesCase{"REF by L writes nothing",
                                                        {1, 2, 3},
                                                        3,
                                                        [](auto& c, auto& s) {
                                                            // The input is filled with nines so that a write
                                                            // would show; with a shift equal to the length, no
                                                            // entry has a source.
                                                            c.REF(s, ZbSeries{9, 9, 9}, 3);
                                                        },
                                                        {1, 2, 3}},
                                             SeriesCase{"SUM window 0 is a running total",
                                                        {1, 2, 3},
                                                        3,
                                                        [](auto& c, auto& s) {
                                                            // Window 0 means no lower limit: the sum runs from
                                                            // the first valid entry on and gives 1, 3 and 6.
                                                            c.SUM(s, ZbSeries{1, 2, 3}, 0);
                                                        },
                                                        {1, 3, 6}},
                                             SeriesCase{
                                                 "SUM window 2",
                                                 {1, 2, 3},
                                                 3,
                                                 [](auto& c, auto& s) { c.SUM(s, ZbSeries{1, 2, 3}, 2); },
                                                 {1, 3, 5}},
                                             SeriesCase{"SUM starts at the first valid entry",
                                                        {M, M, 1, 2, 3},
                                                        5,
                                                        [](auto& c, auto& s) {
                                                            // The two leading marks stay marks and are not
                                                            // added. The window then fills from index 2: 1, 1 +
                                                            // 2 = 3, 2 + 3 = 5.
                                                            c.SUM(s, ZbSeries{M, M, 1, 2, 3}, 2);
                                                        },
                                                        {M, M, 1, 3, 5}},
                                             SeriesCase{"HHV rescans after the maximum left",
                                                        {1, 5, 2, 3, 1},
                                                        5,
                                                        [](auto& c, auto& s) {
                                                            // The 5 at index 1 is the maximum up to index 3. At
                                                            // index 4 the window holds 2, 3 and 1, so the answer
                                                            // 3 has to be found among the remaining entries and
                                                            // cannot come from the old maximum.
                                                            c.HHV(s, ZbSeries{1, 5, 2, 3, 1}, 3);
                                                        },
                                                        {1, 5, 5, 5, 3}},
                                             SeriesCase{"HHV window equal to L writes the running maximum",
                                                        {M, M, M, M},
                                                        4,
                                                        [](auto& c, auto& s) {
                                                            // The output starts as marks, which shows that entry
                                                            // 0 is not written; from entry 1 on it holds the
                                                            // highest input so far: 2, 3, 3.
                                                            c.HHV(s, ZbSeries{2, 1, 3, 2}, 4);
                                                        },
                                                        {M, 2, 3, 3}},
                                             SeriesCase{"HHV window above L writes nothing",
                                                        {M, M},
                                                        2,
                                                        [](auto& c, auto& s) {
                                                            c.HHV(s, ZbSeries{1, 2}, 3);
                                                        },
                                                        {M, M}},
                                             SeriesCase{"LLV ties go to the later entry",
                                                        {4, 2, 2, 5, 6},
                                                        5,
                                                        [](auto& c, auto& s) {
                                                            // At index 3 the window covers indices 2 and 3, and
                                                            // the 2 at index 2 still counts although its twin at
                                                            // index 1 has left. At index 4 both are gone and 5
                                                            // is the lowest.
                                                            c.LLV(s, ZbSeries{4, 2, 2, 5, 6}, 2);
                                                        },
                                                        {4, 2, 2, 2, 5}},
                                             SeriesCase{"AVEDEV from the first full window",
                                                        {1, 3, 5, 9},
                                                        4,
                                                        [](auto& c, auto& s) {
                                                            // The first full window {1, 3, 5} has mean 3 and
                                                            // deviations 2, 0 and 2, which gives 4 / 3. For {3,
                                                            // 5, 9} the mean is 17 / 3 and the deviations add up
                                                            // to 20 / 3, which gives 20 / 9. The two entries
                                                            // before keep their values.
                                                            c.AVEDEV(s, ZbSeries{1, 3, 5, 9}, 3);
                                                        },
                                                        {1, 3, 4.0f / 3, 20.0f / 9}},
                                             SeriesCase{"STD with exactly N entries writes one value",
                                                        {2, 4, 4, 4, 5, 5, 7, 9},
                                                        8,
                                                        [](auto& c, auto& s) {
                                                            // The mean is 5 and the squared deviations add up to
                                                            // 32. Divided by all 8 entries that is 4, with root
                                                            // 2; dividing by 7 would give about 2.14. Seven
                                                            // entries stay as they were.
                                                            c.STD(s, ZbSeries{2, 4, 4, 4, 5, 5, 7, 9}, 8);
                                                        },
                                                        {2, 4, 4, 4, 5, 5, 7, 2}},
                                             SeriesCase{"STD window above L writes nothing",
                                                        {1, 2},
                                                        2,
                                                        [](auto& c, auto& s) {
                                                            c.STD(s, ZbSeries{1, 2}, 3);
                                                        },
                                                        {1, 2}},
                                             SeriesCase{"COUNT of positive entries",
                                                        {9, 9, 9, 9, 9},
                                                        5,
                                                        [](auto& c, auto& s) {
                                                            // The output starts as nines, so the expected values
                                                            // show that each entry is written. The windows grow
                                                            // to three entries and zeros do not count: 1, 1, 2,
                                                            // then 2 for {0, 1, 1} and 2 for {1, 1, 0}.
                                                            c.COUNT(s, ZbSeries{1, 0, 1, 1, 0}, 3);
                                                        },
                                                        {1, 1, 2, 2, 2}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A result equal to the number of entries looked at means that no valid one was found, so a caller
// must compare before using it as an index.
TEST(CalcZb, FirstValidIndex) {
    CalcZb calc;
    EXPECT_EQ(calc.GetMeanlessNum1({M, M, 3, M}, 4), 2);
    EXPECT_EQ(calc.GetMeanlessNum1({M, M, M}, 2), 2);  // all looked at are marks
    EXPECT_EQ(calc.GetMeanlessNum1({M, M}, 5), 2);     // no further than the series
    EXPECT_EQ(calc.GetMeanlessNum1({M, 1}, 0), 0);
    EXPECT_EQ(calc.GetMeanlessNum1({NAN, 1}, 2), 0);  // not a number still counts as a value
    const float buffer[] = {M, 4};
    EXPECT_EQ(CalcZb::GetMeanlessNum(buffer, 2), 1);
}

TEST(CalcZb, SetNullAndSub) {
    CalcZb calc;
    calc.setM_nDataNum(2);
    float buffer[] = {1, 2, 3, 4};
    // Start 1 and count 5 would run past the four-entry buffer. The length of 2 cuts the count, so
    // indices 1 and 2 become marks and both neighbours stay.
    calc.SET_NULL(buffer, 1, 5);  // at most L entries
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], M);
    EXPECT_EQ(buffer[2], M);
    EXPECT_EQ(buffer[3], 4);
    float result[3] = {};
    // Subtracts the second series from the first entry by entry: 9 - 3 = 6 in the last place.
    CalcZb::SUB(std::vector<float>{5, 7, 9}, std::vector<float>{1, 2, 3}, 3, result);
    EXPECT_EQ(result[2], 6);
}

TEST(CalcZb, LowHighOverTheWindow) {
    const std::vector<ZbBar> bars = {{0, 10, 8, 0, 0}, {0, 12, 9, 0, 0}, {0, 11, 7, 0, 0}, {0, 9, 8, 0, 0}};
    // Both start at -1, which no bar contains, so an untouched result can be told from a computed
    // one.
    float low = -1, high = -1;
    // The arguments are the last bar's index and the number of bars counted back from it. Four
    // bars ending at index 3 are all of them; two are bars 2 and 3, with highs 11 and 9 and lows 7
    // and 8.
    CalcZb::LOW_HIGH(bars, 3, 4, low, high);
    EXPECT_EQ(high, 12);
    EXPECT_EQ(low, 7);
    CalcZb::LOW_HIGH(bars, 3, 2, low, high);
    EXPECT_EQ(high, 11);
    EXPECT_EQ(low, 7);
    CalcZb::LOW_HIGH(bars, 3, 10, low, high);  // the window starts at bar 0
    EXPECT_EQ(high, 12);
    low = high = -1;
    CalcZb::LOW_HIGH(bars, 20, 2, low, high);  // beyond the bars: nothing written
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, -1);
}

// Over entries whose sums are exact in double (prices and their differences, whole numbers), the
// order of the additions makes no difference: each mean must equal its own window's, summed plainly.
TEST(CalcZb, SmaMeansEqualEachWindowsOwnMean) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> cents(-5000, 5000);
    std::uniform_int_distribution<int> few(-3, 3);
    // The generators share one random engine, so the values depend on the order of the loops
    // below. The second kind puts -0 at each seventh entry. The plain sum starts from +0, so the
    // mean of a lone -0 is expected to be what +0 rounds to, and the bit comparison sees the
    // difference.
    const std::vector<std::pair<const char*, std::function<float(int)>>> kinds = {
        {"price changes", [&](int) { return toSixDecimals(cents(random) / 100.0f); }},
        {"small changes and zeros",
         [&](int i) { return i % 7 == 0 ? -0.0f : toSixDecimals(few(random) / 100.0f); }},
        {"whole numbers", [&](int) { return static_cast<float>(cents(random) * 1000); }},
        {"one value", [&](int) { return 0.07f; }},
    };
    for (const auto& [what, entry] : kinds) {
        for (std::int32_t window : {1, 2, 5, 6, 7, 12, 30}) {
            for (std::int32_t count : {6, 7, 13, 300}) {
                // SMA leaves the series as it is when the window exceeds the count, so there are
                // no means to compare. Window 12 thus runs with 13 and 300 entries, and window 30
                // with 300 alone.
                if (window > count) {
                    continue;
                }
                ZbSeries x(static_cast<std::size_t>(count));
                for (std::int32_t i = 0; i < count; ++i) {
                    x[i] = entry(i);
                }
                // SMA replaces its input, so the values are copied first and x is kept for the
                // plain sums.
                ZbSeries means = x;
                CalcZb calc;
                calc.setM_nDataNum(count);
                calc.SMA(means, count, window);
                for (std::int32_t i = 0; i < count; ++i) {
                    // The first windows are shorter and are divided by their own length. With
                    // window 5, entry 2 covers 0 to 2 and is divided by 3, while entry 7 covers 3
                    // to 7 and is divided by 5.
                    const std::int32_t from = std::max(0, i + 1 - window);
                    double sum = 0;
                    for (std::int32_t j = from; j <= i; ++j) {
                        sum += x[j];
                    }
                    // The order matters for a match in the last bit: divide in double, narrow to
                    // float, then round to six decimals.
                    const float expected = toSixDecimals(static_cast<float>(sum / (i + 1 - from)));
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(means[i]), std::bit_cast<std::uint32_t>(expected))
                        << what << ", window " << window << ", " << count << " entries, entry " << i;
                }
            }
        }
    }
}

// Series longer than 32,767 entries: indices and windows are 32-bit.
TEST(CalcZb, WorksPastSixteenBitLengths) {
    constexpr std::int32_t kLength = 40000;
    CalcZb calc;
    calc.setM_nDataNum(kLength);
    ZbSeries x(kLength);
    for (std::int32_t i = 0; i < kLength; ++i) {
        // The values run from 0 to 99 over and over, and 40,000 is a whole number of rounds, so
        // the series ends with 96, 97, 98, 99 and the results at the last entry can be worked out
        // by hand.
        x[i] = static_cast<float>(i % 100);
    }
    ZbSeries sum = x, high = x, count = x;
    calc.SUM(sum, x, 3);
    // A window of 150 is longer than one round of 100, so it holds a 99 wherever it lies once it
    // is full.
    calc.HHV(high, x, 150);
    // With window 0 the count runs from the start, and at the last entry it covers the whole
    // series.
    calc.COUNT(count, x, 0);
    ZbSeries average = x;
    calc.SMA(average, kLength, 4);
    EXPECT_EQ(sum[kLength - 1], 99 + 98 + 97);
    EXPECT_EQ(high[kLength - 1], 99);
    // One entry in each hundred is 0 and is not counted: 40,000 - 400 = 39,600, itself more than
    // 16 signed bits can hold.
    EXPECT_EQ(count[kLength - 1], kLength - kLength / 100);
    // 390 / 4 = 97.5, which a float holds exactly, so the six-decimal rounding leaves it alone and
    // a plain comparison is enough.
    EXPECT_EQ(average[kLength - 1], (99 + 98 + 97 + 96) / 4.0f);
}

}  // namespace
