#include "views/kline/engine/ZbSeriesStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "views/kline/engine/CalcZb.h"

namespace {

constexpr std::array<float ZbBar::*, 4> kPrices{&ZbBar::openp, &ZbBar::highp, &ZbBar::lowp, &ZbBar::closep};

bool sameBits(const ZbBar& a, const ZbBar& b) {
    return std::memcmp(&a, &b, sizeof(ZbBar)) == 0;
}

}  // namespace

void ZbSeriesStore::takeBars(std::span<const ZbBar> bars) {
    const std::size_t common = std::min(bars.size(), bars_.size());
    if (generation_ != 0 && bars.size() == bars_.size() &&
        (bars.empty() || std::memcmp(bars.data(), bars_.data(), bars.size() * sizeof(ZbBar)) == 0)) {
        return;
    }
    std::size_t same = 0;
    while (same < common && sameBits(bars[same], bars_[same])) {
        ++same;
    }
    if (same == bars.size() && same == bars_.size() && generation_ != 0) {
        return;
    }
    ++generation_;
    bars_.assign(bars.begin(), bars.end());
    for (std::size_t p = 0; p < kPrices.size(); ++p) {
        std::vector<float>& series = prices_[p];
        series.resize(bars.size());
        for (std::size_t k = same; k < bars.size(); ++k) {
            series[k] = toSixDecimals(bars[k].*kPrices[p]);
        }
    }
}

const std::vector<float>& ZbSeriesStore::prices(float ZbBar::*field) const {
    const auto at = std::find(kPrices.begin(), kPrices.end(), field);
    return prices_[static_cast<std::size_t>(at - kPrices.begin())];
}

bool ZbSeriesStore::holds(std::int32_t index, std::int32_t readNum) const {
    const Kept& kept = kept_[static_cast<std::size_t>(index)];
    return kept.generation == generation_ && kept.readNum == readNum;
}

void ZbSeriesStore::keep(std::int32_t index, std::int32_t readNum, std::span<zb_Unit> records,
                         std::span<const Column> columns, std::int32_t end,
                         const std::vector<std::int32_t>* flags) {
    Kept& kept = kept_[static_cast<std::size_t>(index)];
    kept.generation = generation_;
    kept.readNum = readNum;
    kept.end = end;
    const std::size_t width = columns.size();
    kept.values.resize(width * static_cast<std::size_t>(std::max(end, 0)));
    // Record after record, so that the records are walked once rather than once per column.
    float* out = kept.values.data();
    for (std::int32_t k = 0; k < end; ++k) {
        zb_Unit& record = records[static_cast<std::size_t>(k)];
        for (const Column& column : columns) {
            float& v = record.*column.field;
            if (column.output && !std::isfinite(v)) {
                v = MEANLESS_DATA;
            }
            *out++ = v;
        }
    }
    if (flags) {
        kept.flags = *flags;
    }
}

std::int32_t ZbSeriesStore::restore(std::int32_t index, std::span<zb_Unit> records,
                                    std::span<const Column> columns, std::vector<std::int32_t>* flags) const {
    const Kept& kept = kept_[static_cast<std::size_t>(index)];
    const float* in = kept.values.data();
    for (std::int32_t k = 0; k < kept.end; ++k) {
        zb_Unit& record = records[static_cast<std::size_t>(k)];
        for (const Column& column : columns) {
            if (k >= column.first) {
                record.*column.field = *in;
            }
            ++in;
        }
    }
    if (flags) {
        *flags = kept.flags;
    }
    return kept.end;
}
