// The indicator engine over bars as they may come off the wire (any float bits, any volume) and any
// window: no crash, no non-finite value in a record or the pane range, and a second run over the
// same bars leaves the very same bits.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "views/kline/engine/ZbEngine.h"

namespace {

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
    T v{};
    if (size >= sizeof(T)) {
        std::memcpy(&v, data, sizeof(T));
        data += sizeof(T);
        size -= sizeof(T);
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto index = take<std::uint8_t>(data, size);
    const auto readDelta = take<std::int8_t>(data, size);
    const auto left = take<std::int16_t>(data, size);
    const auto draw = take<std::int16_t>(data, size);
    const auto presized = take<std::uint16_t>(data, size);
    std::vector<ZbBar> bars;
    while (size >= 20 && bars.size() < 4000) {
        ZbBar b;
        b.openp = take<float>(data, size);
        b.highp = take<float>(data, size);
        b.lowp = take<float>(data, size);
        b.closep = take<float>(data, size);
        b.volumn = take<std::int32_t>(data, size);
        bars.push_back(b);
    }
    ZbChartState chart;
    chart.m_ReadNum = static_cast<std::int32_t>(bars.size()) + readDelta;
    chart.zbIndex = index % 22;  // 21: outside the table
    chart.m_LeftNum = left;
    chart.m_DrawNum = draw;
    chart.m_MaxPrice = 10;
    chart.m_MinPrice = 1;
    chart.m_ZbData.resize(presized % 4096);
    calZB(bars, chart);
    // A second run over the same bars copies the kept values back: it must leave the same bits.
    const std::vector<zb_Unit> first = chart.m_ZbData;
    const std::vector<std::int32_t> flags = chart.positionArray;
    const float top = chart.m_MaxZb, bottom = chart.m_MinZb;
    calZB(bars, chart);
    if (first.size() != chart.m_ZbData.size() ||
        (!first.empty() &&
         std::memcmp(first.data(), chart.m_ZbData.data(), first.size() * sizeof(zb_Unit)) != 0) ||
        flags != chart.positionArray || std::memcmp(&top, &chart.m_MaxZb, sizeof top) != 0 ||
        std::memcmp(&bottom, &chart.m_MinZb, sizeof bottom) != 0) {
        __builtin_trap();
    }
    if (!std::isfinite(chart.m_MaxZb) || !std::isfinite(chart.m_MinZb)) {
        __builtin_trap();
    }
    if (chart.zbIndex < kZbCount) {
        const ZbInfo& info = zbTable()[chart.zbIndex];
        for (const zb_Unit& record : chart.m_ZbData) {
            for (std::int32_t o = 0; o < info.outputs; ++o) {
                if (!std::isfinite(record.*info.fields[o])) {
                    __builtin_trap();
                }
            }
        }
    }
    return 0;
}
