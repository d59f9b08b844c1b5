// What the chart draws, computed from the model: frames and grid, candles, averages, volume bars, the
// indicator pane and the axis texts.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/views/kline/KLineTestBars.h"
#include "views/kline/KLineDrawing.h"

namespace {

using kline_test::snapshot;
using Kind = KLineShape::Kind;
namespace colors = kline_colors;

// Builds one bar whose wicks reach 0.5 beyond the body on both sides, so even a bar with equal
// open and close has a high above its low: bar(10, 10) runs from 9.5 to 10.5. The date is the same
// for each bar and the amount depends on the close alone, not on the volume. Tests that need a
// narrower range overwrite highp and lowp afterwards.
Analyse_Unit bar(float open, float close, std::int32_t volume = 1000) {
    Analyse_Unit b;
    b.date = 20260105;
    b.openp = open;
    b.closep = close;
    b.highp = std::max(open, close) + 0.5f;
    b.lowp = std::min(open, close) - 0.5f;
    b.volumn = volume;
    b.amount = 1000.0f * close;
    return b;
}

// Rising bars (open below close), so that no white candle mixes with the white MA5 line.
std::vector<Analyse_Unit> risingBars(int count) {
    // Bar k opens at 10 + 0.1k and closes half a point higher, so bar 0 goes from 10.0 to 10.5 and
    // bar 29 from 12.9 to 13.4. The volume stays at the default 1000.
    std::vector<Analyse_Unit> bars;
    for (int k = 0; k < count; ++k) {
        bars.push_back(bar(10.0f + 0.1f * static_cast<float>(k), 10.5f + 0.1f * static_cast<float>(k)));
    }
    return bars;
}

// Returns the shapes of one kind and exactly one colour, in drawing order. The pointers lead into
// scene.shapes, so the scene must be a named variable that outlives the result and is not changed
// meanwhile; passing a temporary and keeping the result would leave dangling pointers.
std::vector<const KLineShape*> find(const KLineScene& scene, Kind kind, const ui::Color& color) {
    std::vector<const KLineShape*> found;
    for (const KLineShape& s : scene.shapes) {
        if (s.kind == kind && s.color == color) {
            found.push_back(&s);
        }
    }
    return found;
}

// Adds up rectangles over the matching shapes, so a test counts what is drawn without depending on
// whether the drawing puts several rectangles in one shape or gives each its own.
std::size_t rectCount(const KLineScene& scene, Kind kind, const ui::Color& color) {
    std::size_t n = 0;
    for (const KLineShape* s : find(scene, kind, color)) {
        n += s->rects.size();
    }
    return n;
}

// A model and a layout of the same 800 x 600 frame. The scene functions take both, so their sizes
// have to agree or the bars would not fit the panes.
struct Chart {
    KLineModel model{800, 600};
    KLineLayout layout{800, 600};
    explicit Chart(const std::vector<Analyse_Unit>& bars, SinHqInfo info = snapshot()) {
        // Overrides whatever dataPre the caller set. As info is a by-value parameter, the caller's
        // own snapshot is left as it was.
        info.dataPre = 2;
        model.showAnalyse(bars, info);
    }
};

// The model is given no bars, so what remains is what framesAndGrid draws from the layout alone.
// The count is an ASSERT because the lines below index the first and last shape.
TEST(KLineDrawing, AnEmptyChartDrawsFramesAndGridOnly) {
    KLineModel model(800, 600);
    const KLineLayout layout(800, 600);
    const KLineScene scene = chartScene(model, layout);
    ASSERT_EQ(scene.shapes.size(), framesAndGrid(layout).shapes.size());
    for (const KLineShape& s : scene.shapes) {
        EXPECT_EQ(s.color, colors::frame());
        EXPECT_FALSE(s.antialias);
    }
    // Three outlines of four segments, and eleven dashed grid lines.
    EXPECT_EQ(scene.shapes[0].points.size(), 3u * 8u);
    // The grid has to be the last shape, after the outlines. Each dashed line takes two points,
    // its left and its right end.
    const KLineShape& grid = scene.shapes.back();
    EXPECT_TRUE(grid.dashed);
    EXPECT_EQ(grid.points.size(), 11u * 2u);
    // The first grid line lies one unit above the bottom of the price pane, as y grows upwards
    // here. It runs from x = 0 to 749, one point short of the 750 that the layout test gives as
    // the plot's width.
    EXPECT_EQ(grid.points[0], (ui::Point{0, layout.kLineRect.y + layout.unit}));
    EXPECT_EQ(grid.points[1], (ui::Point{749, layout.kLineRect.y + layout.unit}));
    EXPECT_EQ(rectCount(scene, Kind::StrokeRects, colors::frame()), 1u);  // the unit box
}

TEST(KLineDrawing, CandleColoursAndShapes) {
    // The counts are per colour. A falling candle gives both an outline and a fill of the same
    // rectangle; an unchanged one gives no rectangle at all, but two segments, hence four points.
    const struct {
        float open, close;
        ui::Color color;
        std::size_t outlines, fills, crossPoints;
    } cases[] = {
        {10, 11, colors::rising(), 1, 0, 0},   // rising: hollow
        {11, 10, colors::falling(), 1, 1, 0},  // falling: filled
        {10, 10, colors::white(), 0, 0, 4},    // unchanged: a cross
    };
    for (const auto& c : cases) {
        // One bar per chart, so the counts belong to that candle, and a single bar is too short
        // for any of the averages, whose white line would otherwise mix with the white cross.
        Chart chart({bar(c.open, c.close)});
        const KLineScene scene = priceScene(chart.model, chart.layout);
        EXPECT_EQ(rectCount(scene, Kind::StrokeRects, c.color), c.outlines) << c.open << "->" << c.close;
        EXPECT_EQ(rectCount(scene, Kind::FillRects, c.color), c.fills) << c.open << "->" << c.close;
        const auto lines = find(scene, Kind::Segments, c.color);
        // Segments are counted only for the cross. For the other two candles the test leaves open
        // how the wicks are grouped.
        if (c.crossPoints > 0) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0]->points.size(), c.crossPoints);
        }
        for (const KLineShape& s : scene.shapes) {
            for (const ui::Rect& r : s.rects) {
                // A falling candle closes below its open, so a height taken simply as close minus
                // open would be negative: 10 - 11 = -1. The drawing has to start the rectangle at
                // the lower price.
                EXPECT_GE(r.height, 0);
                EXPECT_NEAR(r.width, chart.model.m_dWidth(), 1e-4);
            }
        }
    }
}

TEST(KLineDrawing, AveragesStartAtTheirFifthTenthAndTwentiethBar) {
    Chart chart(risingBars(30));
    // The expected positions below use k both as bar index and as slot in the window. That holds
    // only while the window starts at bar 0, that is, while all 30 bars fit.
    ASSERT_EQ(chart.model.m_LeftNum(), 0);
    const KLineScene scene = priceScene(chart.model, chart.layout);
    // Centre of slot k: half a bar width for the first bar, then one step of dPer for each further
    // bar.
    const auto x = [&](int k) {
        return chart.model.m_dWidth() / 2.0 + k * static_cast<double>(chart.model.dPer());
    };
    // first is an index counted from 0, so the white line begins at bars[5], the yellow one at
    // bars[10] and the purple one at bars[20].
    const struct {
        ui::Color color;
        int first;
    } cases[] = {{colors::white(), 5}, {colors::yellow(), 10}, {colors::purple(), 20}};
    for (const auto& c : cases) {
        const auto lines = find(scene, Kind::Segments, c.color);
        ASSERT_EQ(lines.size(), 1u) << c.first;
        // Each segment stores both its ends, and the last bar has index 29. The white line thus
        // has 29 - 5 = 24 segments and 48 points; starting one bar earlier would give 50.
        EXPECT_EQ(lines[0]->points.size(), 2u * static_cast<std::size_t>(29 - c.first)) << c.first;
        EXPECT_NEAR(lines[0]->points.front().x, x(c.first), 1e-4) << c.first;
    }
}

TEST(KLineDrawing, VolumeBarsByMoveAndPreviousClose) {
    // The previous bar has volume 0 and so draws nothing itself. The counts therefore belong to
    // the current bar alone, while the previous close still decides the colour of an unchanged
    // bar: 10 after 9 counts as rising, 10 after 10 as falling.
    const struct {
        const char* what;
        Analyse_Unit previous, current;
        std::size_t risingOutlines, fallingFills;
    } cases[] = {
        {"rising bar", bar(10, 10, 0), bar(10, 11), 1, 0},
        {"falling bar", bar(10, 10, 0), bar(11, 10), 0, 1},
        {"unchanged above the previous close", bar(9, 9, 0), bar(10, 10), 1, 0},
        {"unchanged at the previous close", bar(10, 10, 0), bar(10, 10), 0, 1},
        {"no volume", bar(10, 10, 0), bar(10, 11, 0), 0, 0},
    };
    for (const auto& c : cases) {
        Chart chart({c.previous, c.current});
        const KLineScene scene = volumeScene(chart.model, chart.layout);
        EXPECT_EQ(rectCount(scene, Kind::StrokeRects, colors::rising()), c.risingOutlines) << c.what;
        EXPECT_EQ(rectCount(scene, Kind::FillRects, colors::falling()), c.fallingFills) << c.what;
    }
    // The very first bar of the series, unchanged, has nothing to compare with.
    Chart first({bar(10, 10)});
    // An empty scene also means that no average is drawn for a single bar.
    EXPECT_TRUE(volumeScene(first.model, first.layout).shapes.empty());
}

TEST(KLineDrawing, ATinyVolumeStillShowsAndEveryBarStandsOnThePlot) {
    // The volumes differ by a factor of 10,000, so at true scale the second bar would be about a
    // hundredth of a point high and could not be seen.
    Chart chart({bar(10, 11, 1000000), bar(10, 11, 100)});
    const KLineScene scene = volumeScene(chart.model, chart.layout);
    const auto outlines = find(scene, Kind::StrokeRects, colors::rising());
    ASSERT_EQ(outlines.size(), 1u);
    ASSERT_EQ(outlines[0]->rects.size(), 2u);
    // The height that m_MaxVol itself would have: two units, the plot part of the volume pane
    // without its title row.
    const double full = 2.0 * chart.layout.unit;
    EXPECT_NEAR(outlines[0]->rects[0].height, full * 1000000 / chart.model.m_MaxVol(), 1e-3);
    // The small bar gets one point on top of its scaled height, the large one above does not. With
    // the 1% margin on the largest volume that AxisTexts works with, the heights are about 100.6 x
    // 1,000,000 / 1,010,000 = 99.6 and 1 + 0.01.
    EXPECT_NEAR(outlines[0]->rects[1].height, 1 + full * 100 / chart.model.m_MaxVol(), 1e-3);
    for (const ui::Rect& r : outlines[0]->rects) {
        // Compared exactly: the extra point must raise the top of the bar, not shift its foot off
        // the pane's bottom line.
        EXPECT_EQ(r.y, chart.layout.volRect.y);
    }
}

TEST(KLineDrawing, VolumeAveragesKeepToTheirBandAboveTheBarsBase) {
    // The band is [volume pane bottom + T, volume pane top - 1]. A huge volume just left of the window
    // lifts the 10-bar average of the window's first bars over the pane; three huge bars at its end
    // make the plain averages too small to show, and the newest 5-bar average falls inside the band.
    std::vector<Analyse_Unit> bars = risingBars(80);
    // Bar 25 is placed with care. The window starts at bar 30, whose 10-bar average covers bars 21
    // to 30 and so includes it, while its 5-bar average covers bars 26 to 30 and does not. Being
    // outside the window, the bar also leaves m_MaxVol alone. The value still fits a 32-bit signed
    // volume, whose limit is 2,147,483,647.
    bars[25].volumn = 2000000000;
    for (int k = 77; k < 80; ++k) {
        bars[static_cast<std::size_t>(k)].volumn = 100000000;
    }
    Chart chart(bars);
    // The whole set-up depends on this start: 80 bars with 50 in the window. If the number of
    // visible bars changes, bars[25] and the point indices below must be chosen anew.
    ASSERT_EQ(chart.model.m_LeftNum(), 30);
    const ui::Rect pane = chart.layout.volRect;
    const double T = chart.layout.titleHeight, u = chart.layout.unit;
    // The band reaches into the title row: two units of plot plus the row's height, less one
    // point. An average may therefore lie higher than a bar of m_MaxVol would.
    const double lowest = pane.y + T, highest = pane.maxY() - 1;
    // m_ZbData is indexed by the bar in the whole series, not by its slot in the window, so the
    // newest bar is 79. Its average is (2 x 1000 + 3 x 100,000,000) / 5 = 60,000,400.
    const double newestFive = chart.model.m_ZbData()[79].vol_Five;
    const double inside = pane.y + newestFive / chart.model.m_MaxVol() * 2 * u;
    // These two checks keep the last case below meaningful. If the newest average lay at or beyond
    // an edge of the band, a line forced to that edge would pass as well. Here it lies about 60
    // points above the pane's bottom, between 20 and 119.6.
    ASSERT_GT(inside, lowest + 1);
    ASSERT_LT(inside, highest - 1);

    const KLineScene scene = volumeScene(chart.model, chart.layout);
    const auto five = find(scene, Kind::Segments, colors::white());
    const auto ten = find(scene, Kind::Segments, colors::yellow());
    ASSERT_EQ(five.size(), 1u);
    ASSERT_EQ(ten.size(), 1u);
    // Points come in pairs, one pair per segment, so point 40 starts segment 20, which is bar 30 +
    // 20 = 50. Its ten bars, 41 to 50, all have volume 1000, far too little to rise above the
    // band's lower edge. The first point of the yellow line stands at about 200,000,900 against a
    // scale of 101,000,000, so it is held at the upper edge.
    const struct {
        const char* what;
        const KLineShape* line;
        std::size_t point;
        double y;
    } cases[] = {
        {"10-bar average over the pane, first point", ten[0], 0, highest},
        {"5-bar average of small volumes, first point", five[0], 0, lowest},
        {"10-bar average of small volumes, middle of the window", ten[0], 40, lowest},
        {"newest 5-bar average", five[0], five[0]->points.size() - 1, inside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.point, c.line->points.size());
        EXPECT_NEAR(c.line->points[c.point].y, c.y, 1e-3);
    }
    // Beyond the chosen points, the whole of both lines has to stay in the band; the tiny margin
    // only absorbs floating-point rounding.
    for (const KLineShape* line : {five[0], ten[0]}) {
        for (const ui::Point& p : line->points) {
            EXPECT_GE(p.y, lowest - 1e-9);
            EXPECT_LE(p.y, highest + 1e-9);
        }
    }
}

TEST(KLineDrawing, AxisTexts) {
    // 1.02 x high and 0.98 x low give the scale's top and bottom.
    std::vector<Analyse_Unit> bars{bar(10, 11), bar(10, 11)};
    // Dividing by the margin first makes the scale come out round: top 12, bottom 9. Both values
    // go beyond the default wicks of the two bars, 11.5 and 9.5, so they really are the extremes.
    bars[0].highp = 12 / 1.02f;
    bars[1].lowp = 9 / 0.98f;
    bars[0].volumn = 247524753;  // x 1.01 = 250,000,000
    Chart chart(bars);
    auto texts = axisTexts(chart.model);
    // Six labels split 12 to 9 into steps of (12 - 9) / 6 = 0.5. They start at the top, and the
    // bottom of the scale, 9, gets no label of its own.
    const char* prices[] = {"12.00", "11.50", "11.00", "10.50", "10.00", "9.50"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(texts[static_cast<std::size_t>(k)], prices[k]);
    }
    // A stock's volume is shown in lots of 100: 250,000,000 shares are 2,500,000 lots, written as
    // 25000 with the multiplier X100 in the third text. The middle label is half the top one.
    EXPECT_EQ(texts[6], "25000");
    EXPECT_EQ(texts[7], "12500");
    EXPECT_EQ(texts[8], "X100");

    // An index shows whole points.
    bars = {bar(2500, 2600), bar(2500, 2600)};
    bars[0].highp = 3000 / 1.02f;
    bars[1].lowp = 2400 / 0.98f;
    SinHqInfo index = snapshot();
    // zsflag marks the series as an index, which changes the price labels from two decimals to
    // none. The scale is 3000 to 2400, a step of 100.
    index.zsflag = 1;
    Chart indexChart(bars, index);
    texts = axisTexts(indexChart.model);
    const char* points[] = {"3000", "2900", "2800", "2700", "2600", "2500"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(texts[static_cast<std::size_t>(k)], points[k]);
    }
}

TEST(KLineDrawing, PriceLabelsOfANarrowRangeTakeMoreDecimalsRatherThanRepeat) {
    // A stock at 1.00: the scale runs from 0.98 to 1.02, a step of 0.0067 between labels.
    std::vector<Analyse_Unit> bars{bar(1, 1), bar(1, 1)};
    for (Analyse_Unit& b : bars) {
        // Removes the half-point wicks that bar() adds. With them the range would be far too wide
        // to bring two labels near each other.
        b.highp = b.lowp = 1;
    }
    Chart chart(bars);
    const auto texts = axisTexts(chart.model);
    // With the two decimals of dataPre, 1.0133 and 1.0067 would both read 1.01, and 0.9933 and
    // 0.9867 both 0.99. A third decimal is the first that tells all six apart.
    const char* prices[] = {"1.020", "1.013", "1.007", "1.000", "0.993", "0.987"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(texts[static_cast<std::size_t>(k)], prices[k]) << k;
    }
}

TEST(KLineDrawing, MacdAxisShowsItsBoundWhateverItsSize) {
    // Closes that swing by the amplitude every other bar: the smaller the swing, the smaller the bound.
    for (const float amplitude : {0.0002f, 0.002f, 0.01f, 0.04f, 0.2f, 3.0f}) {
        std::vector<Analyse_Unit> bars;
        for (int k = 0; k < 60; ++k) {
            // Two patterns overlap, an alternation of period 2 and a ramp of period 7. Both scale
            // with the amplitude, so the shape of the series stays the same and only its size
            // changes.
            const float close = 10 + (k % 2 == 0 ? amplitude : 0.0f) + amplitude * static_cast<float>(k % 7);
            bars.push_back(bar(close, close));
        }
        Chart chart(bars);
        chart.model.calZB();
        const auto texts = axisTexts(chart.model);
        const std::string top = texts[KLineLayout::kFirstIndicatorLabel];
        const std::string middle = texts[KLineLayout::kFirstIndicatorLabel + 1];
        const std::string bottom = texts[KLineLayout::kFirstIndicatorLabel + 2];
        const double bound = chart.model.m_MaxZb();
        // The bound itself, to the last decimal shown; zero in the middle; the bound's negative below.
        const std::size_t decimals = top.size() - top.find('.') - 1;
        EXPECT_NEAR(std::stod(top), bound, 0.5 * std::pow(10.0, -static_cast<double>(decimals)) + 1e-9)
            << amplitude << ": " << top;
        // A bound that is rounded away to zero could still pass the tolerance above, so it is
        // ruled out separately.
        EXPECT_NE(std::stod(top), 0) << amplitude << ": " << top;
        EXPECT_EQ(std::stod(middle), 0) << amplitude;
        // std::stod reads "-0.00" as equal to 0, so the sign has to be looked for in the text.
        EXPECT_EQ(middle.find('-'), std::string::npos) << amplitude << ": " << middle;
        // Compared as text, so the bottom label must use the same number of decimals as the top
        // one.
        EXPECT_EQ(bottom, "-" + top) << amplitude;
    }
}

TEST(KLineDrawing, ChartTitleByPeriod) {
    EXPECT_EQ(chartTitle("平安银行", 0), "平安银行(5分钟)");
    EXPECT_EQ(chartTitle("平安银行", 4), "平安银行(日线)");
    EXPECT_EQ(chartTitle("平安银行", 6), "平安银行(月线)");
}

// --- The indicator pane, from records given by hand ----------------------------------------------

struct Pane {
    std::vector<zb_Unit> records;
    std::vector<std::int32_t> sides;
    std::vector<Analyse_Unit> bars;
    IndicatorFrame frame() const {
        IndicatorFrame f;
        f.records = records;
        f.sides = sides;
        f.bars = bars;
        f.left = 0;
        f.count = static_cast<std::int32_t>(records.size());
        f.dPer = 15;
        f.dWidth = 8.25;
        // The same pane as in an 800 x 600 chart: it starts at y = 17 and is two units of plot,
        // 100.6, plus a title row of 20 high. The plot therefore ends at 117.6, and at 15 points
        // per bar it has room for 750 / 15 = 50 bars.
        f.zbRect = {0, 17, 750, 120.6};
        f.unit = 50.3f;
        return f;
    }
};

// The three lists have the same length, as one index k is used for a bar, its record and its side.
// All sides start at 0.
Pane paneOf(std::size_t count) {
    Pane p;
    p.records.resize(count);
    p.sides.assign(count, 0);
    p.bars.assign(count, bar(10, 11));
    return p;
}

TEST(KLineIndicatorPane, MacdHistogram) {
    Pane pane = paneOf(3);
    pane.records[0].macd_MACD = 1.25f;
    pane.records[1].macd_MACD = -2.5f;
    pane.records[2].macd_MACD = 0;
    IndicatorFrame f = pane.frame();
    f.zbIndex = 0;
    // With a range of -2.5 to 2.5 the zero line lies in the middle of the plot, one unit above its
    // bottom, at 17 + 50.3 = 67.3.
    f.maxZb = 2.5f;
    f.minZb = -2.5f;
    const KLineScene scene = indicatorScene(f);
    const double D = 17, u = 50.3;
    const auto up = find(scene, Kind::Segments, colors::rising());
    const auto down = find(scene, Kind::Segments, colors::falling());
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(down.size(), 1u);
    ASSERT_EQ(up[0]->points.size(), 2u);
    EXPECT_NEAR(up[0]->points[0].y, D + u, 1e-3);
    // The value end of the bar: 1.25 is three quarters of the way from -2.5 to 2.5, so it lies
    // 0.75 x 2 = 1.5 units up. The first point of each pair is on the zero line.
    EXPECT_NEAR(up[0]->points[1].y, D + 1.5 * u, 1e-3);
    ASSERT_EQ(down[0]->points.size(), 4u);  // -2.5 down to D, and 0 with no height
    EXPECT_NEAR(down[0]->points[1].y, D, 1e-3);
    // The zero value belongs to the falling colour and is still drawn, as a segment whose two ends
    // coincide on the zero line.
    EXPECT_NEAR(down[0]->points[3].y, D + u, 1e-3);
}

TEST(KLineIndicatorPane, ReferenceLinesByRange) {
    // lines holds the expected reference values in drawing order, which matters because they are
    // compared by index. The ranges are chosen around the limits: BRAR loses its 40 line once the
    // bottom is 100, and ROC draws nothing for -5 to 20, although 0 lies inside that range.
    const struct {
        std::int32_t zbIndex;
        float bottom, top;
        std::vector<float> lines;
    } cases[] = {
        {6, -5, 20, {}},               // ROC: the minimum is not below -7
        {6, -8, 9, {-6.5f, 0, 6.5f}},  // ROC
        {7, 80, 120, {100}},           // MTM
        {10, 30, 500, {400, 40}},      // BRAR
        {10, 100, 500, {400}},         // BRAR
        {12, 30, 500, {400, 40}},      // TRIX as VR
        {13, -1, 1, {0}},              // EMV
        {15, -50, 150, {0, 100}},      // CCI: not -100
        {16, 30, 80, {75}},            // PSY
        {17, 1, 2, {}},                // DPO: 0 outside the range
    };
    for (const auto& c : cases) {
        Pane pane = paneOf(5);
        IndicatorFrame f = pane.frame();
        f.zbIndex = c.zbIndex;
        f.minZb = c.bottom;
        f.maxZb = c.top;
        std::vector<double> drawn;
        for (const KLineShape& s : indicatorScene(f).shapes) {
            // Among the shapes of this pane, being dashed is what tells a reference line from the
            // indicator's own lines, some of which are white too.
            if (s.dashed) {
                ASSERT_EQ(s.points.size(), 2u);
                EXPECT_EQ(s.color, colors::white());
                EXPECT_EQ(s.points[0].y, s.points[1].y);
                drawn.push_back(s.points[0].y);
            }
        }
        ASSERT_EQ(drawn.size(), c.lines.size())
            << "indicator " << c.zbIndex << " [" << c.bottom << ", " << c.top << "]";
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            // Linear over the two units of plot. For 400 in the range 30 to 500 this is 17 + 100.6
            // x 370 / 470, about 96.2.
            EXPECT_NEAR(drawn[i], 17 + 2 * 50.3 * (c.lines[i] - c.bottom) / (c.top - c.bottom), 1e-3);
        }
    }
}

TEST(KLineIndicatorPane, NoValueEntriesBreakTheLineAndAreNeverDrawn) {
    Pane pane = paneOf(6);
    // Two kinds of missing value: the marker MEANLESS_DATA and a real NaN. Each stands between
    // valid values, so a line that skipped the gap and joined its neighbours would show up as
    // extra segments.
    const float values[] = {1, 2, MEANLESS_DATA, 4, NAN, 5};
    for (std::size_t k = 0; k < 6; ++k) {
        pane.records[k].zb_1 = values[k];
        // The second line has a value at each bar. It shows up in the loop at the end, but not in
        // the white count.
        pane.records[k].zb_2 = 3;
    }
    IndicatorFrame f = pane.frame();
    f.zbIndex = 14;  // WR: two plain lines
    f.minZb = 0;
    f.maxZb = 5;
    const KLineScene scene = indicatorScene(f);
    const auto white = find(scene, Kind::Segments, colors::white());
    ASSERT_EQ(white.size(), 1u);
    // Only 1-2 join; 4 and 5 have a gap on each side.
    ASSERT_EQ(white[0]->points.size(), 2u);
    for (const KLineShape& s : scene.shapes) {
        // Stops the test if a shape has no clip. The checks on the points follow: a NaN that
        // reached a coordinate fails the first, a point above the plot's top at 117.6 the second.
        ASSERT_TRUE(s.clip.has_value());
        for (const ui::Point& p : s.points) {
            EXPECT_TRUE(std::isfinite(p.y));
            EXPECT_LE(p.y, 17 + 2 * 50.3 + 1e-3);
        }
    }
}

TEST(KLineIndicatorPane, KdjMiddleValueLiesOnTheMiddleLineAndAFlatRangeOnTheTop) {
    Pane pane = paneOf(2);
    pane.records[0].kdj_K = pane.records[1].kdj_K = 50;
    IndicatorFrame f = pane.frame();
    f.zbIndex = 1;
    f.minZb = 0;
    f.maxZb = 100;
    const KLineScene wide = indicatorScene(f);
    auto white = find(wide, Kind::Segments, colors::white());
    ASSERT_EQ(white.size(), 1u);
    EXPECT_NEAR(white[0]->points[0].y, 17 + 50.3, 1e-3);
    // A range without extent would divide by zero when a value is scaled. The rule is that values
    // then lie on the top edge, 117.6, rather than at a NaN or in the middle.
    f.minZb = f.maxZb = 50;
    const KLineScene flat = indicatorScene(f);
    white = find(flat, Kind::Segments, colors::white());
    ASSERT_EQ(white.size(), 1u);
    EXPECT_NEAR(white[0]->points[0].y, 17 + 2 * 50.3, 1e-3);
}

TEST(KLineIndicatorPane, OneBarWindowDrawsNoLineButOneMacdBar) {
    // zbIndex is left at its default here, and the expected histogram bar relies on that default
    // being MACD.
    Pane pane = paneOf(1);
    pane.records[0].macd_MACD = 1;
    IndicatorFrame f = pane.frame();
    f.maxZb = 2;
    f.minZb = -2;
    const KLineScene scene = indicatorScene(f);
    // Exactly one shape: the histogram bar needs only its own record, while a line needs two bars
    // to make a segment.
    ASSERT_EQ(scene.shapes.size(), 1u);
    EXPECT_EQ(scene.shapes[0].color, colors::rising());
    // The same frame is used again with another index. Only circles are looked for, because this
    // indicator also draws price bars.
    f.zbIndex = 20;  // SAR: no circle in the first four bars
    const KLineScene sar = indicatorScene(f);
    EXPECT_TRUE(find(sar, Kind::Circles, colors::rising()).empty());
    f.zbIndex = 21;
    // An index beyond the last indicator gives an empty scene rather than falling back to another
    // one.
    EXPECT_TRUE(indicatorScene(f).shapes.empty());
}

TEST(KLineIndicatorPane, SarCirclesSkipTheFirstFourBarsAndTakeTheTrendsColour) {
    Pane pane = paneOf(8);
    for (std::size_t k = 0; k < 8; ++k) {
        pane.records[k].zb_1 = 10;
        // Even bars have side 0 and odd bars side 1. With bars 0 to 3 skipped, two circles of each
        // colour remain, drawn in the rising colour for 0 and in green for 1.
        pane.sides[k] = k % 2 == 0 ? 0 : 1;
    }
    IndicatorFrame f = pane.frame();
    f.zbIndex = 20;
    f.minZb = 9;
    f.maxZb = 12;
    const KLineScene scene = indicatorScene(f);
    EXPECT_EQ(rectCount(scene, Kind::Circles, colors::rising()), 2u);  // bars 4 and 6
    EXPECT_EQ(rectCount(scene, Kind::Circles, colors::green()), 2u);   // bars 5 and 7
    const auto red = find(scene, Kind::Circles, colors::rising());
    // The rectangle is the circle's bounding box, 4 points wide, so starting 2 points left of the
    // bar's centre puts the circle on the bar.
    EXPECT_NEAR(red[0]->rects[0].x, f.x(4) - 2, 1e-9);
    EXPECT_EQ(red[0]->rects[0].width, 4);
    // The price bars come first.
    EXPECT_EQ(scene.shapes.front().kind, Kind::Segments);
}

TEST(KLineIndicatorPane, RsiLinesStartAtTheFirstPositiveValueAndBorrowTheShortLine) {
    Pane pane = paneOf(4);
    // A leading 0 means that there is no value yet, whereas a 0 after the first positive value is
    // a real reading. The first series therefore starts at bar 1 and drops to 0 at bar 2 without a
    // gap.
    const float rsi1[] = {0, 40, 0, 60};
    const float rsi2[] = {0, 0, 30, 50};
    for (std::size_t k = 0; k < 4; ++k) {
        pane.records[k].rsi_RSI1 = rsi1[k];
        pane.records[k].rsi_RSI2 = rsi2[k];
    }
    IndicatorFrame f = pane.frame();
    f.zbIndex = 2;
    f.minZb = 0;
    f.maxZb = 100;
    const KLineScene scene = indicatorScene(f);
    const auto white = find(scene, Kind::Segments, colors::white());
    ASSERT_EQ(white.size(), 1u);
    ASSERT_EQ(white[0]->points.size(), 4u);  // bars 1-2, 2-3
    EXPECT_NEAR(white[0]->points[0].x, f.x(1), 1e-9);
    EXPECT_NEAR(white[0]->points[1].y, 17, 1e-3);  // a later 0 is drawn at 0
    const auto yellow = find(scene, Kind::Segments, colors::yellow());
    ASSERT_EQ(yellow.size(), 1u);
    // The second series is still 0 at bar 1, where the first has already begun. The yellow line
    // starts there too, at the first series' 40, instead of at the bottom of the pane.
    EXPECT_NEAR(yellow[0]->points[0].y, f.rangeY(40), 1e-9);  // bar 1 borrows RSI1
}

}  // namespace

namespace {

TEST(KLineIndicatorPane, ValuesOutsideTheRangeAreCutAtThePlotEdge) {
    Pane pane = paneOf(2);
    pane.records[0].zb_1 = 0;   // the bottom
    // Scaled without a limit this point would lie at 17 + 201.2 = 218.2, above the whole pane.
    pane.records[1].zb_1 = 20;  // twice the top: the segment leaves the plot halfway
    IndicatorFrame f = pane.frame();
    f.zbIndex = 14;
    f.minZb = 0;
    f.maxZb = 10;
    const KLineScene scene = indicatorScene(f);
    const auto white = find(scene, Kind::Segments, colors::white());
    ASSERT_EQ(white.size(), 1u);
    ASSERT_EQ(white[0]->points.size(), 2u);
    EXPECT_NEAR(white[0]->points[1].y, 17 + 2 * 50.3, 1e-3);
    // The cut keeps the slope: value 10, the top of the range, is reached halfway from 0 to 20, so
    // the new end lies halfway between the two bars. Merely lowering the end to the edge would
    // keep its x at bar 1 and tilt the line.
    EXPECT_NEAR(white[0]->points[1].x, (f.x(0) + f.x(1)) / 2, 1e-3);
}

}  // namespace

namespace {

TEST(KLineIndicatorPane, BollDrawsItsThreeLinesThenThePriceBarsOverThem) {
    Pane pane = paneOf(3);
    // One bar of each kind, so the price bars give three shapes, one per colour, after the three
    // lines.
    pane.bars = {bar(10, 11), bar(11, 10), bar(10, 10)};
    for (zb_Unit& r : pane.records) {
        r.zb_1 = 10;
        r.zb_2 = 11;
        r.zb_3 = 9;
    }
    IndicatorFrame f = pane.frame();
    f.zbIndex = 18;
    f.minZb = 9;
    f.maxZb = 12;
    const KLineScene scene = indicatorScene(f);
    ASSERT_EQ(scene.shapes.size(), 6u);
    // White appears twice, first as a line and last as the unchanged bar, so the order can only be
    // checked by position, not by searching for a colour.
    const ui::Color order[] = {colors::white(),  colors::yellow(),  colors::purple(),
                               colors::rising(), colors::falling(), colors::white()};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(scene.shapes[i].color, order[i]) << i;
        // The clip is the plot without the title row, so its height is 100.6, not the pane's
        // 120.6. The float literal matters: the comparison is exact, and 2 * 50.3 in double would
        // differ in the last digits.
        EXPECT_EQ(scene.shapes[i].clip, (ui::Rect{0, 17, 750, 2 * 50.3f}));
    }
    // A price bar: the close tick to the right, high to low, the open tick to the left.
    const std::vector<ui::Point>& rising = scene.shapes[3].points;
    // Three segments of two points each: points 0 and 1 are the close tick, 2 and 3 the stem, 4
    // and 5 the open tick. Each tick is half a bar width long.
    ASSERT_EQ(rising.size(), 6u);
    EXPECT_NEAR(rising[0].y, f.rangeY(11), 1e-9);
    EXPECT_NEAR(rising[1].x, f.x(0) + f.dWidth / 2, 1e-9);
    EXPECT_NEAR(rising[5].x, f.x(0) - f.dWidth / 2, 1e-9);
}

}  // namespace
