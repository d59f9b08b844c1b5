// The minute chart's arithmetic and the texts of the page's components, by tables of cases.

#include <gtest/gtest.h>

#include <cmath>

#include "views/quote/DataHqComponent.h"
#include "views/quote/DataTickComponent.h"
#include "views/quote/MinuteScale.h"

namespace {

// Sets only the close, the decimals and the index flag; a test that needs a price, volume or
// amount adds it to the returned snapshot.
SinHqInfo snapshot(float close, std::int32_t dataPre, bool index = false) {
    SinHqInfo s;
    s.closeP = close;
    s.dataPre = dataPre;
    s.zsflag = index ? 1 : 0;
    return s;
}

std::vector<Minute_Unit> flat(std::size_t n, float now, float average, std::int32_t volume) {
    std::vector<Minute_Unit> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Minutes count from midnight, so the series starts at 570, which is 9 * 60 + 30, and has
        // no gap.
        points[i] = {static_cast<std::int16_t>(570 + i), now, average, volume, 0};
    }
    return points;
}

// The range reaches two steps to either side of the close. In the rise, 10.4 lies 0.4 above 10, so
// the step is 0.2 and the range 9.6 to 10.4. The index moves by 0.5, which would give 0.25; the
// floor of 1 lifts that to 2998 to 3002.
TEST(MinuteScale, TheRangeIsCentredOnTheCloseWithAStepFloor) {
    struct Case {
        const char* name;
        SinHqInfo info;
        std::vector<Minute_Unit> points;
        float hi, lo, step;
    };
    const Case cases[] = {
        {"no trade, cents", snapshot(10, 2), flat(5, 0, 0, 0), 10.02f, 9.98f, 0.01f},
        {"no trade, three decimals", snapshot(1.5f, 3), flat(5, 0, 0, 0), 1.502f, 1.498f, 0.001f},
        {"index, quarter below 1", snapshot(3000, 2, true), flat(5, 3000.5f, 3000, 0), 3002, 2998, 1},
        {"fund, quarter 0.0004", snapshot(1.000f, 3), flat(5, 1.0008f, 1.0f, 0), 1.002f, 0.998f, 0.001f},
        {"rise", snapshot(10, 2), flat(5, 10.4f, 10.2f, 0), 10.4f, 9.6f, 0.2f},
    };
    // Each case is copied because calMinuteScale repairs the points it is given, and the table is
    // const.
    for (Case c : cases) {
        const MinuteScale s = calMinuteScale(c.points, c.info);
        EXPECT_NEAR(s.m_dMaxPrice, c.hi, 1e-4) << c.name;
        EXPECT_NEAR(s.m_dMinPrice, c.lo, 1e-4) << c.name;
        EXPECT_NEAR(s.m_dPriceStep, c.step, 1e-5) << c.name;
    }
}

TEST(MinuteScale, MissingPricesAndStrayAveragesAreRepairedInPlace) {
    std::vector<Minute_Unit> points = flat(4, 10.1f, 10.05f, 10);
    points[0].now = 0;       // no first price: the close
    points[2].now = 0;       // no price: the one before
    points[3].average = 50;  // stray: the one before
    calMinuteScale(points, snapshot(10, 2));
    EXPECT_FLOAT_EQ(points[0].now, 10);
    // The average was 10.05 before the call: where the first price is missing, the average becomes
    // the close as well.
    EXPECT_FLOAT_EQ(points[0].average, 10);
    EXPECT_FLOAT_EQ(points[2].now, 10.1f);
    EXPECT_FLOAT_EQ(points[3].average, 10.05f);
}

// The top is a tenth above the largest volume, 1000 to 1100, and five steps of 219 end at 1095,
// just under it. The same volumes count a hundredth for an index: 11.
TEST(MinuteScale, VolumeScaleAndSteps) {
    std::vector<Minute_Unit> points = flat(3, 10, 10, 1000);
    MinuteScale stock = calMinuteScale(points, snapshot(10, 2));
    EXPECT_EQ(stock.m_dMaxVol, 1100);
    EXPECT_EQ(stock.m_lVolStep, 219);
    MinuteScale index = calMinuteScale(points, snapshot(3000, 2, true));
    EXPECT_EQ(index.m_dMaxVol, 11);
    EXPECT_EQ(index.m_lVolStep, 0);
}

TEST(MinuteScale, PositionsNeverDivideByZeroOrGoNegativeInSize) {
    const MinuteGeometry g(700, 600, 40);
    EXPECT_EQ(g.perSecHeight, (600 - 40 - 17) / 15);
    EXPECT_EQ(g.perSecWidth, (700 - 120) / 8);
    // The highest and lowest price are equal here, so a plain division by the range would divide
    // by zero.
    MinuteScale zero;
    zero.m_dMaxPrice = zero.m_dMinPrice = 5;
    EXPECT_FLOAT_EQ(g.getYFromValue(5, 1, zero, false), 560 - 10 * g.perSecHeight);
    EXPECT_FLOAT_EQ(g.getYFromValue(100, 0, zero, false), 17);

    // 30 by 10 is smaller than the fixed margins, 10 - 40 - 17 being negative; the sizes stop at
    // 0, and the cursor must still come out as an index.
    const MinuteGeometry squeezed(30, 10, 40);
    EXPECT_EQ(squeezed.perSecHeight, 0);
    EXPECT_EQ(squeezed.minuteWidth, 0);
    EXPECT_EQ(squeezed.cursorAt(100, 10), 0);
    const MinuteGeometry odd(std::nan(""), -5, 40);
    EXPECT_EQ(odd.viewWidth, 0);
    EXPECT_EQ(odd.viewHeight, 0);

    // Left of the plot, which starts at 60, the cursor is 0. Seven and a half minute widths
    // further in give 7, and the right end gives 99, the last of the 100 points held.
    EXPECT_EQ(g.cursorAt(59, 100), 0);
    EXPECT_EQ(g.cursorAt(60 + 580.0 / 240 * 7.5, 100), 7);
    EXPECT_EQ(g.cursorAt(640, 100), 99);
}

TEST(MinuteScale, TimeTexts) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {570, "09:30"}, {605, "10:05"}, {900, "15:00"}, {781, "13:01"}, {0, "00:00"}};
    for (auto [minute, text] : cases) {
        EXPECT_EQ(minuteTimeText(minute), text);
    }
}

TEST(MinuteScale, TheSnapshotExtendsOrRenewsTheSeries) {
    const TradingClock clock;
    SinHqInfo s = snapshot(10, 2);
    s.nowP = 10.3f;
    s.volume = 500;
    s.amount = 500 * 100 * 10.2f;
    std::vector<Minute_Unit> points = flat(3, 10.1f, 10.1f, 100);  // 09:30 to 09:32
    // The two results are separate: a false return asks for a reload, while this flag tells
    // whether the points were altered.
    bool changed = false;

    // 09:33 is the fourth trading minute: a point is appended with the rest of the day's volume.
    ASSERT_TRUE(extendMinutes(points, s, 9, 33, clock, changed));
    ASSERT_EQ(points.size(), 4u);
    EXPECT_TRUE(changed);
    // The three points held carry 300 of the day's 500, which leaves 200; with 600 below, the same
    // minute is renewed to 300.
    EXPECT_EQ(points[3].nowvol, 200);
    EXPECT_FLOAT_EQ(points[3].now, 10.3f);
    EXPECT_NEAR(points[3].average, 10.2f, 1e-4);
    EXPECT_EQ(points[3].minute, clock.getMinuteFromFZ(3, 1) - 1);

    // The same minute again renews the last point.
    s.nowP = 10.4f;
    s.volume = 600;
    ASSERT_TRUE(extendMinutes(points, s, 9, 33, clock, changed));
    EXPECT_EQ(points.size(), 4u);
    EXPECT_EQ(points[3].nowvol, 300);
    // Behind the clock: nothing changes; minutes missed or nothing held: a reload.
    EXPECT_TRUE(extendMinutes(points, s, 9, 31, clock, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(extendMinutes(points, s, 9, 40, clock, changed));
    std::vector<Minute_Unit> none;
    EXPECT_FALSE(extendMinutes(none, s, 9, 33, clock, changed));
}

// At least one row is counted, even for a height of zero or less. An index's volume is multiplied
// by 100 first, and both limits are exclusive: 10000 and 100000000 still read as plain digits.
// 30000000 becomes 3000000000, more than a signed 32-bit integer holds.
TEST(TickList, TheRowsThatFitAndIndexVolumes) {
    const std::pair<double, std::int32_t> heights[] = {{263, 11}, {265, 11}, {272, 12},
                                                       {71, 1},   {0, 1},    {-5, 1}};
    for (auto [height, count] : heights) {
        EXPECT_EQ(DataTickComponent::tickCountFor(height), count) << height;
    }
    const std::pair<std::int32_t, const char*> volumes[] = {
        {2000000, "2.0亿"}, {1000000, "100000000"}, {500, "5万"}, {100, "10000"}, {30000000, "30.0亿"}};
    for (auto [nowVol, text] : volumes) {
        EXPECT_EQ(DataTickComponent::indexVolumeText(nowVol), text) << nowVol;
    }
}

TEST(QuotePanel, CapitalTexts) {
    // The figures come in 万: 25000 of them are 2.50亿. The decimals shrink from two to none as the
    // number grows.
    const std::pair<float, const char*> capital[] = {{500, "5.0百万"},  {5000, "5.0千万"},
                                                     {25000, "2.50亿"}, {100000, "10.0亿"},
                                                     {50, "50万"},      {2000000, "200亿"}};
    for (auto [x, text] : capital) {
        EXPECT_EQ(DataHqComponent::capitalText(x), text) << x;
    }
    // Here exactly 100000 and 1000000 stay in 万, and one more than the latter reads 100亿;
    // capitalText above already shows 100000 as 10.0亿.
    const std::pair<float, const char*> active[] = {{1000000, "1000000万"},
                                                    {1000001, "100亿"},
                                                    {100000, "100000万"},
                                                    {50000, "5.00亿"},
                                                    {200000, "20.0亿"}};
    for (auto [x, text] : active) {
        EXPECT_EQ(DataHqComponent::activeCapitalText(x), text) << x;
    }
}

}  // namespace
