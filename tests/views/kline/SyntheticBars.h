#pragma once
// Synthetic K-line bars for tests and benchmarks: a random walk in whole cents driven by xorshift32.
// bench/indicators_reference.js and indicators_reference_tulip.c make the very same bars, so that the
// libraries compute on the same values as our engine.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "views/kline/engine/ZbBar.h"

inline std::vector<ZbBar> syntheticBars(std::size_t count) {
    std::uint32_t state = 2463534242u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    auto randomInt = [&next](std::int32_t lo, std::int32_t hi) {
        return lo + static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(hi - lo + 1));
    };
    std::vector<ZbBar> bars;
    bars.reserve(count);
    std::int32_t close = 1200;
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t open = std::max(200, close + randomInt(-5, 5));
        close = std::max(200, close + 2 * randomInt(-15, 15));
        const std::int32_t high = std::max(open, close) + randomInt(0, 14);
        const std::int32_t low = std::min(open, close) - randomInt(0, 14);
        const std::int32_t volume = randomInt(1000, 50000);
        bars.push_back({open / 100.0f, high / 100.0f, low / 100.0f, close / 100.0f, volume});
    }
    return bars;
}
