// The indicator engine over long histories: every indicator over 1,000, 10,000 and 100,000 bars, as the
// chart recomputes it on every redraw. indicators_reference.sh runs this beside the same indicators of
// TA-Lib on the same bars and prints the ratio.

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

void BM_Indicator(benchmark::State& state) {
    const auto bars = syntheticBars(static_cast<std::size_t>(state.range(1)));
    ZbChartState chart = chartFor(bars);
    chart.zbIndex = static_cast<std::int32_t>(state.range(0));
    state.SetLabel(std::string(zbTable()[chart.zbIndex].name));
    calZB(bars, chart);  // the chart's records exist before a redraw
    for (auto _ : state) {
        calZB(bars, chart);
        benchmark::DoNotOptimize(chart.m_MaxZb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
}

void BM_AllIndicators(benchmark::State& state) {
    const auto bars = syntheticBars(static_cast<std::size_t>(state.range(0)));
    ZbChartState chart = chartFor(bars);
    calZB(bars, chart);
    for (auto _ : state) {
        for (std::int32_t index = 0; index < kZbCount; ++index) {
            chart.zbIndex = index;
            calZB(bars, chart);
        }
        benchmark::DoNotOptimize(chart.m_MaxZb);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void indicatorArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t index = 0; index < kZbCount; ++index) {
        for (std::int64_t bars : {1000, 10000, 100000}) {
            b->Args({index, bars});
        }
    }
}

BENCHMARK(BM_Indicator)->Apply(indicatorArgs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllIndicators)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
