// The picture the chart keeps of its panes: what the screen gets from it (the picture put back, the
// cross-hair drawn over it) is pixel for pixel the chart drawn directly, at the pixel ratios of plain
// and high-density screens; a cross-hair move reuses the picture, and a change of the data, the size
// or the pixel ratio draws it anew. On a screen, where a move repaints only what it dirtied (the
// cross-hair's strips, the legend fields whose text changed, the detail box's changed rows), the
// whole widget stays what drawing it anew gives.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>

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

// The detail box on a screen: its kept pictures give its direct drawing, and a new bar redraws only
// the rows whose value or colour changed.
TEST_P(ChartPicture, TheDetailBoxGetsItsDirectDrawingAndRedrawsOnlyTheChangedRows) {
    const double ratio = GetParam();
    const auto bars = wavyBars(40);
    DataFxtDetailComponent box({0, 0, 140, 220});
    box.setCurrInfo(kline_test::snapshot());
    box.setShowType(4);
    auto image = [&] {
        QImage i(static_cast<int>(140 * ratio), static_cast<int>(220 * ratio), QImage::Format_RGB32);
        i.setDevicePixelRatio(ratio);
        i.fill(Qt::black);
        return i;
    };
    SinHqInfo withCapital = kline_test::snapshot();
    withCapital.ActiveCapital = 250000;
    const struct {
        const char* what;
        std::function<void()> change;
        std::uint64_t rowsDrawn;
    } steps[]{
        {"no bar yet: the background alone", [] {}, 0},
        {"the first bar", [&] { box.showDetail(bars[10], bars[9]); }, 11},
        {"the same bar again", [&] { box.showDetail(bars[10], bars[9]); }, 0},
        // Turnover and float capital stay "--" without a capital.
        {"the next bar", [&] { box.showDetail(bars[11], bars[10]); }, 9},
        {"a minute period: the time row", [&] { box.setShowType(0); }, 1},
        {"a float capital: turnover and capital", [&] { box.setCurrInfo(withCapital); }, 2},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const std::uint64_t before = box.rowDraws();
        QImage screen = image();
        {
            QPainter painter(&screen);
            ui::Canvas canvas(&painter, 220);
            box.paintForScreen(canvas, ratio);
        }
        EXPECT_EQ(box.rowDraws() - before, s.rowsDrawn);
        QImage direct = image();
        {
            QPainter painter(&direct);
            ui::Canvas canvas(&painter, 220);
            box.draw(canvas, box.bounds());
        }
        EXPECT_TRUE(screen == direct);
        EXPECT_EQ(drawnPixels(screen), static_cast<int>(140 * 220 * ratio * ratio));  // grey throughout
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

// What the screen shows of a window: the backing store's pixels after the repaints that were due
// (a repaint that draws the panes anew sets the labels' texts, which asks for one more).
QImage onScreen(QWidget& window) {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The widget drawn anew: the chart, its labels and legend fields painted whole, and the detail box
// drawn directly over its place rather than from its kept pictures.
QImage drawnAnew(DataFxtComponent& chart) {
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    chart.render(&image);
    DataFxtDetailComponent& box = chart.detailView();
    if (box.isVisibleTo(&chart)) {
        QPainter painter(&image);
        painter.translate(box.geometry().topLeft());
        ui::Canvas canvas(&painter, box.height());
        box.draw(canvas, box.bounds());
    }
    return image;
}

ui::MouseEvent pointerAt(double x) {
    ui::MouseEvent e;
    e.locationInWindow = {x, 300};
    return e;
}

TEST(ChartOnScreen, MovesRepaintOnlyWhatChangedAndTheScreenStaysTheWidgetDrawnAnew) {
    DataFxtComponent chart({0, 0, 800, 600});
    chart.model().setFxtInfo(-1, 0);  // MACD
    const auto bars = wavyBars(280);
    chart.showAnalyse(bars, kline_test::snapshot(bars.back().closep, bars.back().highp, bars.back().lowp));
    chart.show();
    const double pitch = chart.model().dPer();
    auto barX = [&](int k) { return pitch * (k - chart.model().m_LeftNum()) + pitch / 2; };

    const struct {
        const char* what;
        std::function<void(DataFxtComponent&)> change;
        int rowsRedrawn;  // -1: not checked
    } steps[]{
        {"the first paint", [](DataFxtComponent&) {}, -1},
        {"the cross-hair shown on the newest bar, the box on the left",
         [](DataFxtComponent& c) { c.dealKeyBoardEvent(key(ui::key::LeftArrow)); }, 11},
        {"the pointer on an early bar: the box goes right",
         [&](DataFxtComponent& c) { c.mouseMoved(pointerAt(barX(235))); }, 9},
        {"the pointer within the same bar",
         [&](DataFxtComponent& c) { c.mouseMoved(pointerAt(barX(235) + 2)); }, 0},
        {"the pointer one bar right", [&](DataFxtComponent& c) { c.mouseMoved(pointerAt(barX(236))); }, -1},
        {"two bars left with the arrow key",
         [](DataFxtComponent& c) {
             c.dealKeyBoardEvent(key(ui::key::LeftArrow));
             c.dealKeyBoardEvent(key(ui::key::LeftArrow));
         },
         -1},
        {"one bar right with the arrow key",
         [](DataFxtComponent& c) { c.dealKeyBoardEvent(key(ui::key::RightArrow)); }, -1},
        {"the pointer on a late bar: the box goes left",
         [&](DataFxtComponent& c) { c.mouseMoved(pointerAt(barX(270))); }, -1},
        {"another indicator", [](DataFxtComponent& c) { c.zbClickAction(3); }, -1},
        {"the pointer across the middle",
         [&](DataFxtComponent& c) {
             for (int k = 240; k <= 262; k += 2) {
                 c.mouseMoved(pointerAt(barX(k)));
             }
         },
         -1},
        {"a live tick",
         [&](DataFxtComponent& c) {
             c.refreshAnalyse(kline_test::snapshot(bars.back().closep + 0.5f, bars.back().highp + 0.5f,
                                                   bars.back().lowp, 0, 0),
                              20251028, 10, 0);
         },
         -1},
        {"the cross-hair hidden", [](DataFxtComponent& c) { c.hideCross(); }, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(chart);
        const std::uint64_t before = chart.detailView().rowDraws();
        const QImage screen = onScreen(chart);
        if (s.rowsRedrawn >= 0) {
            EXPECT_EQ(chart.detailView().rowDraws() - before, static_cast<std::uint64_t>(s.rowsRedrawn));
        }
        const QImage whole = drawnAnew(chart);
        ASSERT_EQ(screen.size(), whole.size());
        EXPECT_TRUE(screen == whole);
        EXPECT_GT(drawnPixels(screen), 5000);
    }
}

}  // namespace
