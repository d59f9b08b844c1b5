// The K-line chart's frame costs, offscreen into a raster image: a full redraw (price, volume and the
// MACD pane with the labels and legend) with 280 bars held and 50 shown and with 1,120 held and 300
// shown; a live tick (the newest bar rebuilt from a snapshot, its averages, scales and indicator
// computed again, then the redraw); a cross-hair move (the pointer's bar, the legend and the detail
// box, then the repaint it asks for: the panes' kept picture and the cross-hair over it). Each is
// measured two ways: the chart's own drawing into a bitmap, and the whole widget with its labels and
// pop-ups as Qt paints it; the move also with the whole chart drawn again, for comparison.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "views/kline/DataFxtComponent.h"

namespace {

constexpr std::int32_t kToday = 20261214;

// A random walk of 5-minute bars, 48 a day, the newest of today ending at 09:45 (585 plus one bar).
std::vector<Analyse_Unit> minuteBars(std::size_t count) {
    std::vector<Analyse_Unit> bars(count);
    std::uint64_t state = 88172645463325252ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state % 10000) / 10000.0;
    };
    const std::int32_t todays = 3;
    double close = 12;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t fromNewest = count - 1 - k;
        Analyse_Unit& b = bars[k];
        if (fromNewest < static_cast<std::size_t>(todays)) {
            b.date = kToday;
            b.time = 575 + 5 * static_cast<std::int32_t>(todays - 1 - fromNewest);
        } else {
            const std::size_t back = fromNewest - todays;
            b.date = kToday - 1 - static_cast<std::int32_t>(back / 48);
            b.time = 900 - 5 * static_cast<std::int32_t>(back % 48);
        }
        b.openp = static_cast<float>(close);
        close *= 0.985 + 0.03 * next();
        b.closep = static_cast<float>(close);
        b.highp = static_cast<float>(std::max<double>(b.openp, b.closep) * (1 + 0.01 * next()));
        b.lowp = static_cast<float>(std::min<double>(b.openp, b.closep) * (1 - 0.01 * next()));
        b.volumn = 10000 + static_cast<std::int32_t>(next() * 500000);
        b.amount = static_cast<float>(b.volumn) * b.closep * 100;
    }
    return bars;
}

SinHqInfo snapshotOf(const std::vector<Analyse_Unit>& bars) {
    SinHqInfo s;
    s.setcode = 0;
    s.gpcode = "000001";
    s.gpname = "平安银行";
    s.closeP = bars[bars.size() - 4].closep;
    s.nowP = bars.back().closep;
    s.maxP = bars.back().highp;
    s.minP = bars.back().lowp;
    s.dataPre = 2;
    double amount = 0, volume = 0;
    for (std::size_t k = bars.size() - 3; k < bars.size(); ++k) {
        amount += bars[k].amount;
        volume += bars[k].volumn / 100.0;
    }
    s.amount = static_cast<float>(amount);
    s.volume = static_cast<float>(volume);
    return s;
}

// A chart of 800 x 600 (the layout's reference size) holding `held` bars with `shown` on screen.
struct Chart {
    Chart(std::size_t held, std::int32_t shown) : bars(minuteBars(held)), info(snapshotOf(bars)) {
        chart.model().setFxtInfo(0, 0);
        chart.showAnalyse(bars, info);
        KLineModel& m = chart.model();
        m.setWindow(m.m_ReadNum() - shown, shown);
        m.calDataEx();
        m.calIt();
        m.calZB();
    }
    void drawInto(ui::BitmapContext& bitmap) {
        bitmap.canvas().setFillColor(ui::Color::black());
        bitmap.canvas().fillRect(chart.bounds());
        chart.draw(bitmap.canvas(), chart.bounds());
    }

    std::vector<Analyse_Unit> bars;
    SinHqInfo info;
    DataFxtComponent chart{{0, 0, 800, 600}};
};

// The whole widget as Qt paints it: the chart and its labels, legend and pop-up buttons.
void renderWidget(DataFxtComponent& chart, QImage& image) {
    image.fill(Qt::black);
    chart.render(&image);
}

void BM_FullRedraw(benchmark::State& state) {
    Chart c(static_cast<std::size_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    ui::BitmapContext bitmap(800, 600);
    for (auto _ : state) {
        c.drawInto(bitmap);
    }
}
BENCHMARK(BM_FullRedraw)->Args({280, 50})->Args({1120, 300})->Unit(benchmark::kMicrosecond);

void BM_FullRedrawWidget(benchmark::State& state) {
    Chart c(static_cast<std::size_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Otherwise the panes' kept picture would only be put back.
        c.chart.redraw();
        renderWidget(c.chart, image);
    }
}
BENCHMARK(BM_FullRedrawWidget)->Args({280, 50})->Args({1120, 300})->Unit(benchmark::kMicrosecond);

// A live tick at 09:44: the newest 5-minute bar takes the snapshot's price and the day's totals, the
// averages, scales and indicator follow, and the chart is drawn again.
void BM_LiveTick(benchmark::State& state) {
    Chart c(static_cast<std::size_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    ui::BitmapContext bitmap(800, 600);
    SinHqInfo tick = c.info;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        tick.nowP = c.info.nowP + (++iteration % 2 == 0 ? 0.01f : 0.02f);
        tick.amount = c.info.amount + static_cast<float>(iteration % 7) * 1000;
        c.chart.refreshAnalyse(tick, kToday, 9, 44);
        c.drawInto(bitmap);
    }
}
BENCHMARK(BM_LiveTick)->Args({280, 50})->Args({1120, 300})->Unit(benchmark::kMicrosecond);

// The pointer moves one bar with the cross-hair shown: the cursor, the legend and the detail box, then
// the repaint the move asks for (`paint`).
template <class Paint>
void crossHairMoves(benchmark::State& state, Paint paint) {
    Chart c(static_cast<std::size_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    ui::KeyEvent left;
    left.keyCode = ui::key::LeftArrow;
    c.chart.dealKeyBoardEvent(left);
    const double pitch = c.chart.model().dPer();
    std::int64_t iteration = 0;
    ui::MouseEvent move;
    for (auto _ : state) {
        move.locationInWindow = {pitch * static_cast<double>(10 + ++iteration % 20) + 1, 300};
        c.chart.mouseMoved(move);
        paint(c);
    }
}

// What the screen gets: the panes' kept picture put back and the cross-hair drawn over it.
void BM_CrossHairMove(benchmark::State& state) {
    ui::BitmapContext bitmap(800, 600);
    std::uint64_t drawsBefore = 0;
    Chart* chart = nullptr;
    crossHairMoves(state, [&](Chart& c) {
        if (chart == nullptr) {
            chart = &c;
            drawsBefore = c.chart.chartDraws();
        }
        c.chart.paintForScreen(bitmap.canvas(), 1);
    });
    // One drawing of the panes for the first move, none after.
    state.counters["pane_draws"] =
        chart != nullptr ? static_cast<double>(chart->chart.chartDraws() - drawsBefore) : 0;
}
BENCHMARK(BM_CrossHairMove)->Args({280, 50})->Args({1120, 300})->Unit(benchmark::kMicrosecond);

// For comparison: the same move with the whole chart drawn again.
void BM_CrossHairMoveFullDraw(benchmark::State& state) {
    ui::BitmapContext bitmap(800, 600);
    crossHairMoves(state, [&bitmap](Chart& c) { c.drawInto(bitmap); });
}
BENCHMARK(BM_CrossHairMoveFullDraw)->Args({280, 50})->Args({1120, 300})->Unit(benchmark::kMicrosecond);

void BM_CrossHairMoveWidget(benchmark::State& state) {
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    crossHairMoves(state, [&image](Chart& c) { renderWidget(c.chart, image); });
}
BENCHMARK(BM_CrossHairMoveWidget)->Args({280, 50})->Args({1120, 300})->Unit(benchmark::kMicrosecond);

// On a screen: the chart in a window of the offscreen platform, each move painted through Qt's
// backing store, which repaints only what the move dirtied (the cross-hair's old and new strips, the
// legend fields whose texts changed and the detail box's changed rows, from its kept pictures).
void BM_CrossHairMoveOnScreen(benchmark::State& state) {
    crossHairMoves(state, [](Chart& c) {
        if (!c.chart.isVisible()) {
            c.chart.show();
        }
        QCoreApplication::processEvents();
    });
}
BENCHMARK(BM_CrossHairMoveOnScreen)->Args({280, 50})->Args({1120, 300})->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
