// The indicator engine over long histories: every indicator over 1,000, 10,000 and 100,000 bars, as the
// chart recomputes it after a live update of the newest bar, on a redraw and on bars it has not seen.
// indicators_reference.sh runs BM_Indicator beside the same indicators of TA-Lib and Tulip on the
// same bars and prints the ratios; the figures over 1,000 bars are the best of kRounds rounds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/views/kline/SyntheticBars.h"
#include "views/kline/engine/ZbEngine.h"

namespace {

ZbChartState chartFor(const std::vector<ZbBar>& bars) {
    ZbChartState chart;
    chart.m_ReadNum = static_cast<std::int32_t>(bars.size());
    chart.m_DrawNum = 50;
    chart.m_LeftNum = chart.m_ReadNum - 50;
    chart.m_MaxPrice = 100;
    chart.m_MinPrice = 1;
    return chart;
}

// The newest bar moves between two closes, as a live update does, so every run computes the indicator
// again over all bars (what stays from the run before is only the rounding of the unchanged bars).
void moveNewestBar(std::vector<ZbBar>& bars, std::int64_t iteration) {
    bars.back().closep = bars.back().lowp + (iteration % 2 == 0 ? 0.01f : 0.02f);
}

void BM_Indicator(benchmark::State& state) {
    auto bars = syntheticBars(static_cast<std::size_t>(state.range(1)));
    ZbChartState chart = chartFor(bars);
    chart.zbIndex = static_cast<std::int32_t>(state.range(0));
    state.SetLabel(std::string(zbTable()[chart.zbIndex].name));
    calZB(bars, chart);  // the chart's records exist before a redraw
    std::int64_t iteration = 0;
    for (auto _ : state) {
        moveNewestBar(bars, ++iteration);
        calZB(bars, chart);
        benchmark::DoNotOptimize(chart.m_MaxZb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

// After a live update, every indicator in turn.
void BM_AllIndicators(benchmark::State& state) {
    auto bars = syntheticBars(static_cast<std::size_t>(state.range(0)));
    ZbChartState chart = chartFor(bars);
    calZB(bars, chart);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        moveNewestBar(bars, ++iteration);
        for (std::int32_t index = 0; index < kZbCount; ++index) {
            chart.zbIndex = index;
            calZB(bars, chart);
        }
        benchmark::DoNotOptimize(chart.m_MaxZb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A redraw: the chart runs the engine again over the same bars (every indicator in turn).
void BM_AllIndicatorsRedraw(benchmark::State& state) {
    const auto bars = syntheticBars(static_cast<std::size_t>(state.range(0)));
    ZbChartState chart = chartFor(bars);
    for (std::int32_t index = 0; index < kZbCount; ++index) {
        chart.zbIndex = index;
        calZB(bars, chart);
    }
    for (auto _ : state) {
        for (std::int32_t index = 0; index < kZbCount; ++index) {
            chart.zbIndex = index;
            calZB(bars, chart);
        }
        benchmark::DoNotOptimize(chart.m_MaxZb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Bars the engine has not seen (another stock or period): every price is rounded too.
void BM_AllIndicatorsNewBars(benchmark::State& state) {
    std::vector<ZbBar> bars[2] = {syntheticBars(static_cast<std::size_t>(state.range(0))), {}};
    bars[1] = bars[0];
    for (ZbBar& b : bars[1]) {
        b.closep = b.lowp;
    }
    ZbChartState chart = chartFor(bars[0]);
    std::int64_t iteration = 0;
    for (auto _ : state) {
        const std::vector<ZbBar>& these = bars[++iteration % 2];
        for (std::int32_t index = 0; index < kZbCount; ++index) {
            chart.zbIndex = index;
            calZB(these, chart);
        }
        benchmark::DoNotOptimize(chart.m_MaxZb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The figures set beside a reference or a goal are the best of several rounds, as the reference's are
// (indicators_reference_tulip.c): on a busy machine the mean of one round moves by tens of percent.
constexpr int kRounds = 5;

double fastest(const std::vector<double>& rounds) {
    return *std::min_element(rounds.begin(), rounds.end());
}

void bestOfRounds(benchmark::internal::Benchmark* b) {
    b->Repetitions(kRounds)->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
}

void indicatorArgs(benchmark::internal::Benchmark* b, std::int64_t bars) {
    for (std::int64_t index = 0; index < kZbCount; ++index) {
        b->Args({index, bars});
    }
}

void thousandBars(benchmark::internal::Benchmark* b) {
    indicatorArgs(b, 1000);
}

void longHistories(benchmark::internal::Benchmark* b) {
    indicatorArgs(b, 10000);
    indicatorArgs(b, 100000);
}

BENCHMARK(BM_Indicator)->Apply(thousandBars)->Apply(bestOfRounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Indicator)->Apply(longHistories)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllIndicators)->Arg(1000)->Apply(bestOfRounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllIndicators)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllIndicatorsRedraw)->Arg(1000)->Apply(bestOfRounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllIndicatorsRedraw)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllIndicatorsNewBars)->Arg(1000)->Apply(bestOfRounds)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllIndicatorsNewBars)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
