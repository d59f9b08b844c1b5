// The picture the chart keeps of its panes: what the screen gets from it (the picture put back, the
// cross-hair drawn over it) is pixel for pixel the chart drawn directly, at the pixel ratios of plain
// and high-density screens; a cross-hair move reuses the picture, and a change of the data, the size
// or the pixel ratio draws it anew.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ScreenBitmap.h"
#include "tests/views/kline/KLineTestBars.h"
#include "views/kline/DataFxtComponent.h"

namespace {

// Bars with rises, falls and a varied volume, so that every pane has something to draw.
std::vector<Analyse_Unit> wavyBars(int count) {
    std::vector<Analyse_Unit> bars;
    for (int k = 0; k < count; ++k) {
        Analyse_Unit b;
        b.date = 20250101 + k / 28 * 100 + k % 28;  // 28-day months: the newest bar is 2025-10-28
        const double mid = 10 + 2 * std::sin(k / 9.0) + 0.01 * k;
        b.openp = static_cast<float>(mid + 0.3 * std::sin(k * 1.7));
        b.closep = static_cast<float>(mid + 0.3 * std::cos(k * 1.3));
        b.highp = std::max(b.openp, b.closep) + 0.2f;
        b.lowp = std::min(b.openp, b.closep) - 0.2f;
        b.volumn = 100000 + 37 * ((k * 7919) % 1000);
        b.amount = static_cast<float>(b.volumn) * b.closep * 100;
        bars.push_back(b);
    }
    return bars;
}

ui::KeyEvent key(int code) {
    ui::KeyEvent e;
    e.keyCode = code;
    return e;
}

// A screen's pixels for the chart at a pixel ratio, on the page's black.
QImage screenImage(const DataFxtComponent& chart, double ratio) {
    QImage image(static_cast<int>(chart.width() * ratio), static_cast<int>(chart.height() * ratio),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
}

QImage drawnDirectly(DataFxtComponent& chart, double ratio) {
    QImage image = screenImage(chart, ratio);
    QPainter painter(&image);
    ui::Canvas canvas(&painter, chart.height());
    chart.draw(canvas, chart.bounds());
    return image;
}

QImage paintedForScreen(DataFxtComponent& chart, double ratio) {
    QImage image = screenImage(chart, ratio);
    QPainter painter(&image);
    ui::Canvas canvas(&painter, chart.height());
    chart.paintForScreen(canvas, ratio);
    return image;
}

int drawnPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            n += (image.pixel(x, y) & 0xffffffu) != 0 ? 1 : 0;
        }
    }
    return n;
}

struct Step {
    const char* what;
    std::function<void(DataFxtComponent&)> change;
    bool drawnAnew;    // the panes' picture is drawn again
    double ratio = 0;  // 0: the case's ratio
};

class ChartPicture : public ::testing::TestWithParam<double> {};

TEST_P(ChartPicture, TheScreenGetsTheDirectDrawingAndTheCrossHairMovesOverTheKeptPicture) {
    const double ratio = GetParam();
    DataFxtComponent chart({0, 0, 800, 600});
    chart.model().setFxtInfo(-1, 0);  // MACD
    const auto bars = wavyBars(280);
    chart.showAnalyse(bars, kline_test::snapshot(bars.back().closep, bars.back().highp, bars.back().lowp));

    const std::vector<Step> steps{
        {"the first paint", [](DataFxtComponent&) {}, true},
        {"a paint with nothing changed", [](DataFxtComponent&) {}, false},
        {"the cross-hair shown", [](DataFxtComponent& c) { c.dealKeyBoardEvent(key(ui::key::LeftArrow)); },
         false},
        {"the cross-hair three bars left",
         [](DataFxtComponent& c) {
             for (int i = 0; i < 3; ++i) {
                 c.dealKeyBoardEvent(key(ui::key::LeftArrow));
             }
         },
         false},
        {"a live tick rebuilds the newest bar",
         [&](DataFxtComponent& c) {
             c.refreshAnalyse(kline_test::snapshot(bars.back().closep + 0.5f, bars.back().highp + 0.5f,
                                                   bars.back().lowp, 0, 0),
                              20251028, 10, 0);
         },
         true},
        {"the window moved on the model alone",
         [](DataFxtComponent& c) {
             c.model().setWindow(100, 60);
             c.model().calDataEx();
             c.model().calIt();
             c.model().calZB();
             c.model().setCursor(120);
         },
         true},
        {"another indicator", [](DataFxtComponent& c) { c.zbClickAction(3); }, true},
        {"a smaller view",
         [](DataFxtComponent& c) {
             c.setFrame({0, 0, 640, 480});
         },
         true},
        {"the cross-hair one bar right",
         [](DataFxtComponent& c) { c.dealKeyBoardEvent(key(ui::key::RightArrow)); }, false},
        {"the window on another screen", [](DataFxtComponent&) {}, true, ratio == 1 ? 2.0 : 1.0},
        {"back on the first screen", [](DataFxtComponent&) {}, true},
        {"the cross-hair hidden", [](DataFxtComponent& c) { c.hideCross(); }, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(chart);
        const double r = s.ratio > 0 ? s.ratio : ratio;
        const std::uint64_t before = chart.chartDraws();
        const QImage screen = paintedForScreen(chart, r);
        EXPECT_EQ(chart.chartDraws(), before + (s.drawnAnew ? 1 : 0));
        const QImage direct = drawnDirectly(chart, r);
        ASSERT_EQ(screen.size(), direct.size());
        EXPECT_TRUE(screen == direct);
        EXPECT_GT(drawnPixels(screen), 5000);  // frames, candles, bars and lines, not an empty picture
    }
}

// A cross-hair move repaints only the strips of the lines' old and new places: the screen painted
// there alone, over what it showed before, is the chart drawn directly with the cross-hair moved.
TEST_P(ChartPicture, AMoveRepaintsOnlyTheStripsOfTheCrossHair) {
    const double ratio = GetParam();
    DataFxtComponent chart({0, 0, 800, 600});
    const auto bars = wavyBars(280);
    chart.showAnalyse(bars, kline_test::snapshot(bars.back().closep, bars.back().highp, bars.back().lowp));
    chart.dealKeyBoardEvent(key(ui::key::LeftArrow));
    QImage screen = paintedForScreen(chart, ratio);
    for (int move = 0; move < 6; ++move) {
        SCOPED_TRACE(move);
        const ui::Point before = chart.crossPoint();
        chart.dealKeyBoardEvent(key(move < 3 ? ui::key::LeftArrow : ui::key::RightArrow));
        const QRegion strips = chart.crossHairStrips(before);
        int area = 0;
        for (const QRect& r : strips) {
            area += r.width() * r.height();
        }
        EXPECT_LT(area, 800 * 600 / 20);  // a small part of the view
        {
            QPainter painter(&screen);
            painter.setClipRegion(strips);
            ui::Canvas canvas(&painter, chart.height());
            chart.paintForScreen(canvas, ratio);
        }
        EXPECT_TRUE(screen == drawnDirectly(chart, ratio));
    }
}

INSTANTIATE_TEST_SUITE_P(PixelRatios, ChartPicture, ::testing::Values(1.0, 2.0));

// What the picture is put back as in a recorded drawing: one copy of the whole view.
TEST(ChartPictureRecording, TheScreenPathPutsThePictureBackInOneCopy) {
    DataFxtComponent chart({0, 0, 800, 600});
    const auto bars = wavyBars(100);
    chart.showAnalyse(bars, kline_test::snapshot());
    std::vector<std::string> calls;
    ui::Canvas canvas(nullptr, chart.height(), &calls);
    chart.paintForScreen(canvas, 1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "drawBitmap 0 0 800 600, ratio 1");
    EXPECT_EQ(calls.size(), 1u);  // no cross-hair shown
}

}  // namespace
