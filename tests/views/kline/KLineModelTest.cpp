// The chart model: the window over the bars, the pitch, the averages, the scales and paging back.

#include "views/kline/KLineModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "tests/views/kline/KLineTestBars.h"
#include "tests/views/kline/SplitCsv.h"
#include "tests/views/kline/SyntheticBars.h"

namespace {

using kline_test::dayBars;
using kline_test::RecordingPage;
using kline_test::snapshot;

// The page's chart: 800 x 600 less the 210-point right column; bar area 540 points, u = 50.3.
constexpr float kWidth = 590, kHeight = 600;

// Loads day bars with the default snapshot, leaving the period and the indicator as a new chart
// has them.
KLineModel loaded(std::int32_t count) {
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(dayBars(count), snapshot());
    return chart;
}

TEST(KLineModel, StartsEmptyOnTheDayPeriodWithoutDrawing) {
    KLineModel chart(kWidth, kHeight);
    EXPECT_FALSE(chart.dataFlag());
    EXPECT_EQ(chart.m_ReadNum(), 0);
    EXPECT_EQ(chart.m_PerReadNum(), 280);
    EXPECT_EQ(chart.periodIndex(), 4);
    EXPECT_EQ(chart.fqFlag(), 0);
    EXPECT_EQ(chart.zbIndex(), 0);
    EXPECT_FLOAT_EQ(chart.drawWidth(), kWidth - 50);
    // Four title rows of 20 and a date row of 17 come off the height and the rest is split into
    // ten units: (600 - 80 - 17) / 10 = 50.3.
    EXPECT_FLOAT_EQ(chart.m_fPerUnitHeight(), (kHeight - 4 * 20 - 17) / 10);
    // The volume unit is zero only until the first load; after that even bars without any volume
    // have one.
    EXPECT_FLOAT_EQ(chart.fVolUnit(), 0);
}

struct WindowCase {
    std::int32_t bars;
    std::int32_t left, draw, cursor;
    // At least ten slots are counted, so a few bars do not grow to fill the whole width.
    float slots;  // the pitch is drawWidth / slots
};

class LoadWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(LoadWindow, ShowsTheNewestFiftyBarsLeftAligned) {
    const WindowCase& c = GetParam();
    KLineModel chart = loaded(c.bars);
    // The flag tells that a load has taken place, not that there are bars: it is also set in the
    // case with none.
    EXPECT_TRUE(chart.dataFlag());
    EXPECT_EQ(chart.m_ReadNum(), c.bars);
    EXPECT_EQ(chart.m_LeftNum(), c.left);
    EXPECT_EQ(chart.m_DrawNum(), c.draw);
    EXPECT_EQ(chart.cursor(), c.cursor);
    // The bar area is 540 points wide, so 50 slots give a pitch of 10.8, and 7 bars are given the
    // ten-slot pitch of 54.
    EXPECT_FLOAT_EQ(chart.dPer(), chart.drawWidth() / c.slots);
    // The first visible bar's body starts at the left edge, so its centre lies half a body in.
    EXPECT_FLOAT_EQ(chart.barCentre(c.left), chart.m_dWidth() / 2);
}

// At 51 bars the oldest one drops out of the window for the first time. With no bars the window
// and the cursor are all zero, yet the pitch is still that of ten slots.
INSTANTIATE_TEST_SUITE_P(Loads, LoadWindow,
                         testing::Values(WindowCase{280, 230, 50, 279, 50}, WindowCase{7, 0, 7, 6, 10},
                                         WindowCase{50, 0, 50, 49, 50}, WindowCase{51, 1, 50, 50, 50},
                                         WindowCase{0, 0, 0, 0, 10}));

struct PitchCase {
    float viewWidth;
    std::int32_t visible;
    float pitch, body, gap;
    bool canDraw;
};

class Pitch : public testing::TestWithParam<PitchCase> {};

TEST_P(Pitch, FollowsTheVisibleBarsAndNeverGoesNegative) {
    const PitchCase& c = GetParam();
    KLineModel chart(c.viewWidth, kHeight);
    chart.showAnalyse(dayBars(std::max(c.visible, 1)), snapshot());
    // The window takes in the whole history, so no bars lie beside it and the cap on the pitch
    // applies.
    chart.setWindow(0, c.visible);
    // The pitch is read only after this call, which works it out for the window just set.
    chart.calDataEx();
    EXPECT_EQ(chart.m_DrawNum(), c.visible);
    EXPECT_NEAR(chart.dPer(), c.pitch, 1e-5);
    EXPECT_NEAR(chart.m_dWidth(), c.body, 1e-5);
    EXPECT_NEAR(chart.m_dDistance(), c.gap, 1e-5);
    EXPECT_EQ(chart.canDraw(), c.canDraw);
}

// The axis strip takes 50 points, so a width of 750 leaves 700. Fifty bars get 700 / 50 = 14,
// split into 7.7 and 6.3. At 500 bars the pitch is 1.4 and the 0.45 share would be only 0.63, so
// the gap is raised to 1 and the body keeps 0.4. Widths of 40 and 50 leave nothing for the bars,
// and the pitch stops at zero instead of going negative.
INSTANTIATE_TEST_SUITE_P(Widths, Pitch,
                         testing::Values(PitchCase{750, 10, 54, 29.7f, 24.3f, true},  // 70 capped at 54
                                         PitchCase{750, 50, 14, 7.7f, 6.3f,
                                                   true},  // 0.55 / 0.45 of the pitch
                                         PitchCase{750, 7, 54, 29.7f, 24.3f, true},  // ten slots at least
                                         PitchCase{750, 500, 1.4f, 0.4f, 1, true},   // a one-point gap
                                         PitchCase{750, 1000, 0.7f, 0, 1, true},     // body would be -0.3
                                         PitchCase{40, 50, 0, 0, 1, false},          // no bar area at all
                                         PitchCase{50, 50, 0, 0, 1, false}));        // the axis strip only

// Bars held beside the window make its count the zoom's choice: the window spans the bar area at any
// width, the newest bar's slot ending at the right end, and a resize changes the pitch only. A history
// shown whole that is too short to span the area keeps the capped pitch, from the left.
TEST(KLineModel, AWindowWithBarsBesideItSpansTheBarAreaAtAnyWidth) {
    // The bar area is the width less 50: 3580 / 50 = 71.6 and 1340 / 20 = 67, both above the cap
    // of 54 that the last two cases keep.
    const struct {
        const char* what;
        float viewWidth;
        std::int32_t held, left, visible;
        float pitch;
        bool spans;
    } cases[] = {
        {"the newest 50 of 280, 3630 wide", 3630, 280, 230, 50, 71.6f, true},
        {"the newest 20 of 280", 1390, 280, 260, 20, 67, true},
        {"the oldest 20 of 280", 1390, 280, 0, 20, 67, true},
        {"a history of 20 shown whole", 1390, 20, 0, 20, 54, false},
        {"a history of 60 shown whole, 3630 wide", 3630, 60, 0, 60, 54, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KLineModel chart(kWidth, kHeight);
        chart.showAnalyse(dayBars(c.held), snapshot());
        chart.setWindow(c.left, c.visible);
        chart.calDataEx();
        // The frame changes after the window is settled, and the checks follow without another
        // recalculation, so the resize itself has to bring the pitch up to date.
        chart.setFrame(c.viewWidth, kHeight);
        EXPECT_EQ(chart.m_LeftNum(), c.left);
        EXPECT_EQ(chart.m_DrawNum(), c.visible);
        EXPECT_NEAR(chart.dPer(), c.pitch, 1e-4);
        EXPECT_NEAR(chart.m_dWidth(), 0.55f * c.pitch, 1e-4);
        EXPECT_FLOAT_EQ(chart.barCentre(c.left), chart.m_dWidth() / 2);
        // From the centre, half a body back is the start of the newest bar's slot, and one pitch
        // further is its end.
        const float newestEnd = chart.barCentre(c.left + c.visible - 1) - chart.m_dWidth() / 2 + chart.dPer();
        if (c.spans) {
            // Twenty slots of 67 make the full 1340. A short history at the capped pitch ends
            // earlier: 20 x 54 = 1080.
            EXPECT_NEAR(newestEnd, chart.drawWidth(), 0.01);
        } else {
            EXPECT_LT(newestEnd, chart.drawWidth());
        }
    }
}

TEST(KLineModel, AShortViewHasNoHeightUnitAndDrawsNothing) {
    // The rows need 4 x 20 + 17 = 97 points, so at 90 the height unit would come out negative and
    // is held at zero.
    KLineModel chart(kWidth, 90);  // less than four title rows and the date row
    chart.showAnalyse(dayBars(60), snapshot());
    EXPECT_FLOAT_EQ(chart.m_fPerUnitHeight(), 0);
    EXPECT_FALSE(chart.canDraw());
    // Positions may still be asked for when nothing is drawn, so a zero height unit must not lead
    // to a division that gives an infinite or undefined result.
    EXPECT_TRUE(std::isfinite(chart.getYPos(chart.m_AnalyseData()[59].closep, 1)));
    EXPECT_FLOAT_EQ(chart.getYPos(5000, 0), 0);
    // Only the frame is set again: the bars stay loaded, and the chart can draw as soon as there
    // is room.
    chart.setFrame(kWidth, kHeight);
    EXPECT_TRUE(chart.canDraw());
}

// The page's choice of an indicator (the keyboard wizard's) computes it at once, as the pane's menu
// does: for every indicator the same values and the same pane range, without a draw in between.
TEST(KLineModel, AnIndicatorThePageSetsIsComputedAtOnce) {
    std::vector<Analyse_Unit> bars;
    for (const ZbBar& b : syntheticBars(280)) {
        Analyse_Unit bar;
        bar.date = 20260105;
        bar.openp = b.openp;
        bar.highp = b.highp;
        bar.lowp = b.lowp;
        bar.closep = b.closep;
        bar.volumn = b.volumn;
        bar.amount = static_cast<float>(b.volumn) * b.closep;
        bars.push_back(bar);
    }
    // Indicator 0 is left out because a new chart already shows it, so a choice that did nothing
    // would go unnoticed.
    for (std::int32_t zb = 1; zb < kZbCount; ++zb) {
        KLineModel byPage(kWidth, kHeight), byMenu(kWidth, kHeight);
        byPage.showAnalyse(bars, snapshot());
        byMenu.showAnalyse(bars, snapshot());
        // The -1 leaves the period as it is. A change of period here would make the two charts
        // differ for another reason.
        byPage.setFxtInfo(-1, zb);
        ASSERT_TRUE(byMenu.changeZb(zb));
        EXPECT_EQ(byPage.zbIndex(), zb);
        // Exact equality is meant: both charts run the same calculation on the same bars, so even
        // the last bit should agree.
        EXPECT_EQ(byPage.m_MaxZb(), byMenu.m_MaxZb()) << zb;
        EXPECT_EQ(byPage.m_MinZb(), byMenu.m_MinZb()) << zb;
        // Two charts that had both computed nothing would agree as well; a range with some height
        // rules that out.
        EXPECT_GT(byPage.m_MaxZb(), byPage.m_MinZb()) << zb;
        const auto& page = byPage.m_ZbData();
        const auto& menu = byMenu.m_ZbData();
        ASSERT_EQ(page.size(), menu.size());
        // Comparing bytes covers every output without naming it, and a NaN matches itself here
        // where == would not. The sizes have to be equal first, as the length is taken from one
        // side only.
        EXPECT_EQ(std::memcmp(page.data(), menu.data(), page.size() * sizeof(zb_Unit)), 0) << zb;
    }
}

// --- Averages ------------------------------------------------------------------------------------

TEST(KLineModelAverages, MarkBarsWithoutAFullWindowAndAverageTheRest) {
    std::vector<Analyse_Unit> bars = dayBars(25);
    for (std::int32_t k = 0; k < 25; ++k) {
        // The closes repeat only every eleven bars, so the bar entering a window of 5, 10 or 20
        // always differs from the one leaving it, and a window shifted by one bar gives a wrong
        // mean.
        bars[k].closep = static_cast<float>((k * 7) % 11 + 1);  // up and down
    }
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(bars, snapshot());
    const auto& held = chart.m_AnalyseData();
    // Both ends are included, and the sum is kept in double so that the expected value adds no
    // rounding of its own.
    auto meanClose = [&](int from, int to) {
        double s = 0;
        for (int k = from; k <= to; ++k) {
            s += bars[k].closep;
        }
        return s / (to - from + 1);
    };
    for (int i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        // The first full window of five ends at index 4, that of ten at 9 and that of twenty at
        // 19. Earlier bars carry the marker and not a mean of fewer bars.
        if (i < 4) {
            EXPECT_EQ(held[i].maFive, kNoAverage);
        } else {
            EXPECT_NEAR(held[i].maFive, meanClose(i - 4, i), 1e-5);
        }
        if (i < 9) {
            EXPECT_EQ(held[i].maTen, kNoAverage);
        } else {
            EXPECT_NEAR(held[i].maTen, meanClose(i - 9, i), 1e-5);
        }
        if (i < 19) {
            EXPECT_EQ(held[i].maTwn, kNoAverage);
        } else {
            EXPECT_NEAR(held[i].maTwn, meanClose(i - 19, i), 1e-5);
        }
    }
}

TEST(KLineModelAverages, FewerBarsThanThePeriodGiveNoAverageAtAll) {
    // All three counts are below the shortest period of five, so no bar can have any of the
    // averages.
    for (std::int32_t count : {1, 3, 4}) {
        KLineModel chart(kWidth, kHeight);
        chart.showAnalyse(dayBars(count), snapshot());
        for (const Analyse_Unit& bar : chart.m_AnalyseData()) {
            EXPECT_EQ(bar.maFive, kNoAverage);
            EXPECT_EQ(bar.maTen, kNoAverage);
            EXPECT_EQ(bar.maTwn, kNoAverage);
        }
        // Bars 0 to 3 take their own volume in VOL5 and VOL10.
        for (std::int32_t k = 0; k < count; ++k) {
            EXPECT_FLOAT_EQ(chart.m_ZbData()[k].vol_Five, static_cast<float>(1000 + k));
            EXPECT_FLOAT_EQ(chart.m_ZbData()[k].vol_Ten, static_cast<float>(1000 + k));
        }
    }
    // Twelve bars fill a window of ten but not one of twenty, so one average is present while the
    // other is still marked.
    KLineModel chart = loaded(12);
    EXPECT_EQ(chart.m_AnalyseData()[11].maTwn, kNoAverage);
    EXPECT_NE(chart.m_AnalyseData()[11].maTen, kNoAverage);
    EXPECT_FLOAT_EQ(chart.m_ZbData()[8].vol_Ten, 1008);  // VOL10 of bar 8 is its own volume
    // Index 9 is the first with ten volumes behind it: the mean of 1000 to 1009 is 1004.5.
    EXPECT_FLOAT_EQ(chart.m_ZbData()[9].vol_Ten, 1004.5f);
}

// Against plain means of exact decimals written by make_averages.py.
TEST(KLineModelAverages, AgreeWithAnIndependentComputation) {
    std::ifstream barsIn(std::string(HVMB_TEST_DATA_DIR) + "/bars.csv");
    std::ifstream expectedIn(std::string(HVMB_TEST_DATA_DIR) + "/averages.csv");
    std::string line;
    // The first row of each file holds the column names and is skipped.
    std::getline(barsIn, line);
    std::getline(expectedIn, line);
    std::vector<Analyse_Unit> bars;
    while (std::getline(barsIn, line)) {
        const auto c = splitCsv(line);
        Analyse_Unit bar;
        bar.openp = std::stof(c[0]);
        bar.highp = std::stof(c[1]);
        bar.lowp = std::stof(c[2]);
        bar.closep = std::stof(c[3]);
        bar.volumn = std::stoi(c[4]);
        bars.push_back(bar);
    }
    // A file that could not be opened gives no rows, and without this check the comparison below
    // would pass on nothing.
    ASSERT_EQ(bars.size(), 400u);
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(bars, snapshot());
    std::size_t i = 0;
    for (; std::getline(expectedIn, line); ++i) {
        SCOPED_TRACE(i);
        // Checked before the bar is read, in case the expected values have more rows than the
        // bars.
        ASSERT_LT(i, bars.size());
        const auto c = splitCsv(line);
        const Analyse_Unit& bar = chart.m_AnalyseData()[i];
        const float fields[3] = {bar.maFive, bar.maTen, bar.maTwn};
        for (int k = 0; k < 3; ++k) {
            // An empty field stands for a bar without a full window, which the model has to show
            // by its marker.
            if (c[k].empty()) {
                EXPECT_EQ(fields[k], kNoAverage);
            } else {
                // The tolerance grows with the value, since a float keeps a set number of digits:
                // an average of 20 may be off by 0.0004.
                EXPECT_NEAR(fields[k], std::stod(c[k]), 2e-5 * std::stod(c[k]));
            }
        }
        // The small fixed part keeps a tolerance for volumes near zero, where the relative part
        // vanishes.
        EXPECT_NEAR(chart.m_ZbData()[i].vol_Five, std::stod(c[3]), 1e-6 * std::stod(c[3]) + 0.01);
        EXPECT_NEAR(chart.m_ZbData()[i].vol_Ten, std::stod(c[4]), 1e-6 * std::stod(c[4]) + 0.01);
    }
    // Too few expected rows would end the loop early and leave the last bars unchecked.
    EXPECT_EQ(i, bars.size());
}

// --- Scales --------------------------------------------------------------------------------------

struct VolumeCase {
    std::int32_t largest;
    std::int32_t maxVol;
    float unit;
};

class VolumeScale : public testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeScale, TopAndUnitFollowTheLargestVisibleVolume) {
    const VolumeCase& c = GetParam();
    std::vector<Analyse_Unit> bars = dayBars(60);
    // Bar 55 lies in the window of the newest fifty, which starts at 10 for 60 bars, so it sets
    // the top of the scale.
    bars[55].volumn = c.largest;
    for (std::size_t k = 0; k < bars.size(); ++k) {
        if (k != 55) {
            // The other bars are cut to the same limit, or their volumes of 1000 and more would
            // exceed the small cases.
            bars[k].volumn = std::min(bars[k].volumn, c.largest);
        }
    }
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(bars, snapshot());
    EXPECT_EQ(chart.m_MaxVol(), c.maxVol);
    EXPECT_FLOAT_EQ(chart.fVolUnit(), c.unit);
    EXPECT_GT(chart.fVolUnit(), 0);  // the volume legend is always shown
    const float u = chart.m_fPerUnitHeight();
    // The volume plot is two units high and a bar takes its share of it: 990100 of 1000001 gives
    // about 99.6 of 100.6 points. With a top of zero the height is zero and nothing is divided.
    EXPECT_NEAR(chart.getYPos(static_cast<float>(c.largest), 0),
                c.maxVol > 0
                    ? std::min(2 * u * static_cast<float>(c.largest) / static_cast<float>(c.maxVol), 2 * u)
                    : 0,
                1e-3);
}

// The top is the largest volume times 1.01 with the fraction cut off: 991 gives 1000.91 and so
// 1000. The unit steps up with the top, not with the volume: 999900 still has 1000, while 1000000
// has 10000.
INSTANTIATE_TEST_SUITE_P(
    Volumes, VolumeScale,
    testing::Values(VolumeCase{990100, 1000001, 10000}, VolumeCase{990000, 999900, 1000},
                    VolumeCase{990099, 1000000, 10000},  // exactly 1,000,000 in single precision
                    VolumeCase{99010, 100000, 1000}, VolumeCase{9901, 10000, 100}, VolumeCase{991, 1000, 10},
                    VolumeCase{500, 505, 10},  // below 1,000 still has a unit
                    VolumeCase{0, 0, 10},
                    VolumeCase{std::numeric_limits<std::int32_t>::max(),
                               std::numeric_limits<std::int32_t>::max(), 10000}));  // x 1.01 saturates

TEST(KLineModelScale, PriceRangeFillsSixUnitsWithTheVisibleHighsLowsAndAverages) {
    KLineModel chart = loaded(280);  // bars 230 to 279: lows 239 up to highs 290
    const auto& bars = chart.m_AnalyseData();
    float top = 0, bottom = 1e9f;
    for (std::int32_t i = 230; i < 280; ++i) {
        // From index 230 on each bar has all three averages, so none of these values is the
        // marker, which would otherwise spoil the range.
        top = std::max({top, bars[i].highp, bars[i].maFive, bars[i].maTen, bars[i].maTwn});
        bottom = std::min({bottom, bars[i].lowp, bars[i].maFive, bars[i].maTen, bars[i].maTwn});
    }
    // A margin of two percent on either side keeps the highest and lowest bars off the edges of
    // the pane.
    EXPECT_FLOAT_EQ(chart.m_MaxPrice(), 1.02f * top);
    EXPECT_FLOAT_EQ(chart.m_MinPrice(), 0.98f * bottom);
    const float u = chart.m_fPerUnitHeight();
    // Positions grow upwards: the highest price lies at 560 and the lowest six units below, at 560
    // - 6 x 50.3 = 258.2.
    const float paneTop = kHeight - 2 * 20;
    EXPECT_FLOAT_EQ(chart.getYPos(chart.m_MaxPrice(), 1), paneTop);
    EXPECT_NEAR(chart.getYPos(chart.m_MinPrice(), 1), paneTop - 6 * u, 1e-3);
    EXPECT_NEAR(chart.getYPos((chart.m_MaxPrice() + chart.m_MinPrice()) / 2, 1), paneTop - 3 * u, 1e-3);
}

TEST(KLineModelScale, AFlatHistoryAtZeroStillHasAFiniteScale) {
    std::vector<Analyse_Unit> bars = dayBars(30);
    for (Analyse_Unit& bar : bars) {
        bar.openp = bar.highp = bar.lowp = bar.closep = 0;
        bar.volumn = 0;
    }
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(bars, snapshot());
    // Margins in percent do nothing for a price of zero, so the range has to be opened in another
    // way; equal ends would mean a division by zero.
    EXPECT_GT(chart.m_MaxPrice(), chart.m_MinPrice());
    EXPECT_TRUE(std::isfinite(chart.m_PricePerUnit()));
    const float y = chart.getYPos(0, 1);
    EXPECT_TRUE(std::isfinite(y));
    // The flat line has to lie strictly inside the pane and not on one of its edges.
    EXPECT_LT(y, kHeight - 2 * 20);
    EXPECT_GT(y, kHeight - 2 * 20 - 6 * chart.m_fPerUnitHeight());
    EXPECT_FLOAT_EQ(chart.getYPos(0, 0), 0);
}

TEST(KLineModelScale, AVolumeAverageAboveTheVisibleTopKeepsItsHeight) {
    KLineModel chart = loaded(60);
    const float u = chart.m_fPerUnitHeight();
    // Heights are not cut at the plot's two units: ten times the top gives 10 x 2 = 20 units.
    // Values below zero, however, stop at the base line.
    EXPECT_FLOAT_EQ(chart.getYPos(10.0f * static_cast<float>(chart.m_MaxVol()), 0), 20 * u);
    EXPECT_FLOAT_EQ(chart.getYPos(-5, 0), 0);
}

struct ZbPosCase {
    std::int32_t zbIndex;  // 0 MACD (zero-centred -M..M), 18 BOLL (price range), 7 MTM on flat bars (0..0)
    bool flat;
    float fraction;  // v = min + fraction x (max - min), or v itself on the flat pane
    std::int32_t kind;
    float units;  // expected offset in height units
};

class ZbPos : public testing::TestWithParam<ZbPosCase> {};

TEST_P(ZbPos, PlacesIndicatorValuesOnTheirScale) {
    const ZbPosCase& c = GetParam();
    std::vector<Analyse_Unit> bars = dayBars(40);
    if (c.flat) {
        for (Analyse_Unit& bar : bars) {
            bar.openp = bar.highp = bar.lowp = bar.closep = 10;
        }
    }
    KLineModel chart(kWidth, kHeight);
    chart.showAnalyse(bars, snapshot());
    ASSERT_TRUE(chart.changeZb(c.zbIndex));
    const float maxZb = chart.m_MaxZb(), minZb = chart.m_MinZb();
    // Makes sure the bars really give the kind of range the case is about, since a flat range
    // takes a different path from one with some height.
    ASSERT_EQ(c.flat, maxZb == minZb) << maxZb << " " << minZb;
    // On a flat pane a fraction of the range would always give the same value, so the value itself
    // is passed in.
    const float v = c.flat ? c.fraction : minZb + (maxZb - minZb) * c.fraction;
    EXPECT_NEAR(chart.getZBYPos(v, c.kind), c.units * chart.m_fPerUnitHeight(), 1e-3);
}

// Kind 1 counts upwards from the bottom of a two-unit plot, so the middle of the MACD range, which
// is zero, lies at 1. Kind 2 gives negative offsets, down to -2 for the largest value. Kinds 0 and
// 3 give zero. The cases for 7 have equal ends and pin down what comes out when there is no range
// to divide by.
INSTANTIATE_TEST_SUITE_P(Kinds, ZbPos,
                         testing::Values(ZbPosCase{18, false, 0, 2, 0}, ZbPosCase{18, false, 1, 2, -2},
                                         ZbPosCase{18, false, 0.5f, 2, -1}, ZbPosCase{0, false, 1, 1, 2},
                                         ZbPosCase{0, false, 0.5f, 1, 1}, ZbPosCase{0, false, 0, 1, 0},
                                         ZbPosCase{7, true, 5, 2, -2}, ZbPosCase{7, true, 1, 1, 3},
                                         ZbPosCase{7, true, 0, 1, -1}, ZbPosCase{18, false, 0.5f, 0, 0},
                                         ZbPosCase{18, false, 0.5f, 3, 0}));

}  // namespace

namespace {

// What the panes will draw from: for every view size, history length and window, every position the
// model gives for a visible bar is finite and inside its pane, and no width is negative.
TEST(KLineModelGeometry, EveryVisiblePositionIsFiniteAndInsideItsPane) {
    struct Size {
        float width, height;
    };
    // The height of 90 leaves no height unit and 140 only 4.3 points, while the width of 40 leaves
    // no bar area, so both directions are tried at zero.
    for (const Size size : {Size{590, 600}, Size{590, 90}, Size{590, 140}, Size{40, 600}, Size{2000, 1400}}) {
        for (std::int32_t count : {0, 1, 7, 280, 1000, 1120}) {
            std::vector<Analyse_Unit> bars = dayBars(count);
            // Above three bars the two indexes are different, for example 3 and 2 of 7, so the
            // damaged high and the huge volume fall on separate bars.
            if (count > 3) {
                bars[count / 2].highp = NAN;  // a damaged bar stays out of the scale
                bars[count / 3].volumn = std::numeric_limits<std::int32_t>::max();
            }
            KLineModel chart(size.width, size.height);
            chart.showAnalyse(bars, snapshot());
            // Several of these windows do not fit: with 7 bars count - 300 is -293, and count + 5
            // starts behind the last bar. The model has to bring them back into range itself.
            for (const auto& [left, draw] : {std::pair{0, count}, std::pair{count - 300, 300},
                                             std::pair{5, 20}, std::pair{count + 5, 50}, std::pair{-3, 10}}) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " " << count
                                                << " bars, " << left << "+" << draw);
                chart.setWindow(left, draw);
                // The window comes first, because the scales calculated after it are taken from
                // the visible bars.
                chart.calDataEx();
                chart.calIt();
                chart.calZB();
                // These two are fatal because the loop below indexes the bars and the records with
                // the window's limits.
                ASSERT_GE(chart.m_LeftNum(), 0);
                ASSERT_LE(chart.m_LeftNum() + chart.m_DrawNum(), chart.m_ReadNum());
                EXPECT_GE(chart.dPer(), 0);
                EXPECT_GE(chart.m_dWidth(), 0);
                EXPECT_GE(chart.m_fPerUnitHeight(), 0);
                EXPECT_TRUE(std::isfinite(chart.m_PricePerUnit()));
                const float u = chart.m_fPerUnitHeight();
                const float paneTop = size.height - 2 * 20;
                for (std::int32_t k = chart.m_LeftNum(); k < chart.m_LeftNum() + chart.m_DrawNum(); ++k) {
                    const Analyse_Unit& bar = chart.m_AnalyseData()[k];
                    EXPECT_GE(chart.barCentre(k), 0);
                    EXPECT_LE(chart.barCentre(k), chart.drawWidth());
                    for (float price : {bar.highp, bar.lowp, bar.closep, bar.maFive}) {
                        // A damaged price and the marker for no average have no place on the scale
                        // and are left out of the check.
                        if (!isDrawable(price) || price == kNoAverage) {
                            continue;
                        }
                        const float y = chart.getYPos(price, 1);
                        ASSERT_TRUE(std::isfinite(y));
                        EXPECT_LE(y, paneTop + 1e-3f);
                        // With a height unit of zero both limits meet at the top of the pane, so
                        // each price has to land right there. The small allowance is for rounding.
                        EXPECT_GE(y, paneTop - 6 * u - 1e-3f);
                    }
                    const zb_Unit& record = chart.m_ZbData()[k];
                    for (float volume : {static_cast<float>(bar.volumn), record.vol_Five, record.vol_Ten}) {
                        const float h = chart.getYPos(volume, 0);
                        ASSERT_TRUE(std::isfinite(h));
                        EXPECT_GE(h, 0);
                    }
                    // A bar stays in its plot; an average reaching back past the window may rise over it
                    // (the drawing keeps the average lines to their band).
                    EXPECT_LE(chart.getYPos(static_cast<float>(bar.volumn), 0), 2 * u + 1e-3f);
                    // The table names the record fields an indicator fills, as pointers to
                    // members, and outputs tells how many of them are in use; fields after that
                    // must not be read.
                    const ZbInfo& info = zbTable()[static_cast<std::size_t>(chart.zbIndex())];
                    for (std::int32_t o = 0; o < info.outputs; ++o) {
                        const float v = record.*info.fields[o];
                        // Early bars may lack a value for some output, so only a drawable one is
                        // required to have a finite position.
                        if (isDrawable(v)) {
                            EXPECT_TRUE(std::isfinite(chart.getZBYPos(v, 1)));
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
