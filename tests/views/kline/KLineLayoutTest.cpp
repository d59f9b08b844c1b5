// The chart's pane rectangles, label frames and control frames for a frame size.
#include <gtest/gtest.h>

#include "views/kline/KLineLayout.h"

namespace {

// A thousandth of a point. Figures such as 50.3 have no exact binary form, so sums of them cannot
// be compared for equality.
constexpr double kTolerance = 1e-3;

// All four sides fail on lines of this helper, so what is printed to tell which rectangle of the
// table was wrong.
void expectRect(const ui::Rect& actual, const ui::Rect& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.width, expected.width, kTolerance) << what;
    EXPECT_NEAR(actual.height, expected.height, kTolerance) << what;
}

TEST(KLineLayout, FramesOfAnEightHundredBySixHundredChart) {
    const KLineLayout l(800, 600, 20, 17);
    // Four rows of 20 and the bottom margin of 17 are taken off the height, and the rest is split
    // into ten units: (600 - 80 - 17) / 10 = 50.3.
    EXPECT_NEAR(l.unit, 50.3, kTolerance);
    EXPECT_NEAR(l.drawWidth, 750, kTolerance);
    EXPECT_NEAR(l.perSecHeight, 47.5, kTolerance);
    // The panes are stacked from the bottom up: 17 + 120.6 = 137.6, then 258.2, then 560, which
    // leaves 40 for two rows at the top. The lower two panes are two units plus a title row of 20
    // each, the price pane is six units without one.
    const struct {
        const char* what;
        ui::Rect actual, expected;
    } cases[] = {
        {"kLineRect", l.kLineRect, {0, 258.2, 750, 301.8}},
        {"volRect", l.volRect, {0, 137.6, 750, 120.6}},
        {"zbRect", l.zbRect, {0, 17, 750, 120.6}},
        {"leftDetailRect", l.leftDetailRect, {0, 340, 140, 220}},
        {"rightDetailRect", l.rightDetailRect, {610, 340, 140, 220}},
        {"unit label", l.axisLabels[8], {752, 138.6, 40, 18}},
        {"zbButton", l.zbButton, {650, 117.6, 100, 20}},
        {"zqButton", l.zqButton, {650, 565, 100, 30}},
        {"fqButton", l.fqButton, {650, 238.2, 100, 20}},
        {"nameField", l.nameField, {0, 565, 120, 30}},
        {"pMA20", l.maFields[2], {320, 565, 100, 30}},
        {"vol3", l.volFields[2], {200, 238.2, 100, 20}},
        {"zb4", l.zbFields[3], {300, 117.6, 100, 20}},
    };
    for (const auto& c : cases) {
        expectRect(c.actual, c.expected, c.what);
    }
    // Each label's 20-point frame starts 10 points below its line; the lowest sits on the bottom line.
    const double frameY[] = {550, 499.7, 449.4, 399.1, 348.8, 298.5, 228.2, 177.9, -1, 107.6, 57.3, 17};
    for (int k = 0; k < KLineLayout::kAxisLabelCount; ++k) {
        if (k == KLineLayout::kVolumeUnitLabel) {
            continue;
        }
        EXPECT_NEAR(l.axisLabels[static_cast<std::size_t>(k)].y, frameY[k], kTolerance) << "label " << k;
        EXPECT_NEAR(l.axisLabels[static_cast<std::size_t>(k)].x, 752, kTolerance) << "label " << k;
    }
}

// The indicator pane's labels ("-0.5" of MACD at the bottom) stay inside the pane's frame, never below
// its bottom line, at any height.
TEST(KLineLayout, IndicatorLabelsStayInsideTheIndicatorPane) {
    // Several heights, because the unit grows with the height while the label's 20 points and the
    // 10-point shift stay fixed.
    for (const float height : {600.0f, 725.0f, 2160.0f}) {
        const KLineLayout l(800, height, 20, 17);
        for (int k = KLineLayout::kFirstIndicatorLabel; k < KLineLayout::kAxisLabelCount; ++k) {
            const ui::Rect& label = l.axisLabels[static_cast<std::size_t>(k)];
            EXPECT_GE(label.y, l.zbRect.y) << "label " << k << " at height " << height;
            EXPECT_LE(label.maxY(), l.zbRect.maxY()) << "label " << k << " at height " << height;
        }
    }
}

TEST(KLineLayout, ShortOrNarrowViewsGetNoNegativeSize) {
    // The height 4 * 20 + 17 = 97 is the limit at which nothing is left for the ten units; 50 lies
    // below it and would give (50 - 97) / 10 = -4.7. The width 30 is less than the 50 points that
    // the axis column takes from an 800-point frame.
    const struct { float w, h; } cases[] = {{800, 4 * 20 + 17}, {800, 50}, {30, 600}, {0, 0}};
    for (const auto& c : cases) {
        const KLineLayout l(c.w, c.h, 20, 17);
        EXPECT_GE(l.unit, 0) << c.w << "x" << c.h;
        for (const ui::Rect& r : {l.kLineRect, l.volRect, l.zbRect, l.volumePlot(), l.indicatorPlot()}) {
            EXPECT_GE(r.width, 0) << c.w << "x" << c.h;
            EXPECT_GE(r.height, 0) << c.w << "x" << c.h;
        }
    }
    // With no room for plots the panes shrink to their title rows.
    const KLineLayout flat(800, 4 * 20 + 17, 20, 17);
    EXPECT_EQ(flat.kLineRect.height, 0);
    // With a unit of 0, the volume pane's height of two units plus 20 comes down to the 20 alone.
    EXPECT_EQ(flat.volRect.height, 20);
}

// Widening by 200 moves whatever hangs on the right edge by the full 200, while vertical positions
// come from the height only. A view can thus be resized sideways without any vertical change.
TEST(KLineLayout, ResizingTheWidthLeavesEveryHeightAlone) {
    const KLineLayout narrow(800, 600), wide(1000, 600);
    EXPECT_EQ(wide.rightDetailRect.x, narrow.rightDetailRect.x + 200);
    EXPECT_EQ(wide.zqButton.x, narrow.zqButton.x + 200);
    for (std::size_t k = 0; k < narrow.axisLabels.size(); ++k) {
        EXPECT_EQ(wide.axisLabels[k].y, narrow.axisLabels[k].y);
        EXPECT_EQ(wide.axisLabels[k].x, narrow.axisLabels[k].x + 200);
    }
    EXPECT_EQ(wide.kLineRect.y, narrow.kLineRect.y);
    EXPECT_EQ(wide.zbRect.height, narrow.zbRect.height);
}

}  // namespace
