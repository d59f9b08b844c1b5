// The floor under reply parsing: copying the reply's bytes once. bench/run sets the parsers' times
// beside it.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void BM_Memcpy(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<char> from(size, 'x');
    std::vector<char> to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
// 20658 bytes: trade_codec's 300-row query page with its 20-byte head.
BENCHMARK(BM_Memcpy)->Arg(20658);

}  // namespace
