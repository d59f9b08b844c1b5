/*
 * Remembers the bars of the last run and detects how much of the next run's bars is unchanged, so
 * that rounding and indicator results can be reused. takeBars has to come first in a run: it
 * advances a generation counter on a change, and values kept under an older generation then no
 * longer match in holds. keep and keepRoom stamp an indicator's values with the current
 * generation, and restore puts them back into the records. Adjacent columns travel as one block
 * per record, others field by field, and keep and restore make that choice from the columns alone,
 * so both must be given the same ones.
 */
#include "views/kline/engine/ZbSeriesStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "views/kline/engine/CalcZb.h"

namespace {

// The order here fixes which entry of prices_ belongs to which field; takeBars fills by it and
// prices looks up by it.
constexpr std::array<float ZbBar::*, 4> kPrices{&ZbBar::openp, &ZbBar::highp, &ZbBar::lowp, &ZbBar::closep};

// Compares bits rather than values, so a bar holding the same NaN as before still counts as
// unchanged.
bool sameBits(const ZbBar& a, const ZbBar& b) {
    return std::memcmp(&a, &b, sizeof(ZbBar)) == 0;
}

// Turns a pointer to member into a byte offset by measuring inside a real object, since offsetof
// needs a member's name.
std::size_t offsetOf(float zb_Unit::*field) {
    static const zb_Unit probe{};
    return static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*field)) -
                                    reinterpret_cast<const char*>(&probe));
}

// The columns of every indicator are adjacent fields of the record: then each record's values are one
// block of a known width, copied in one piece, rather than field by field.
struct Block {
    std::size_t offset = 0;  // of its first field in the record
    std::size_t width = 0;   // fields; 0 when the columns are not one block
    std::array<bool, ZbSeriesStore::kMaxBlock> output{};
    std::array<std::int32_t, ZbSeriesStore::kMaxBlock> first{};
};

// Columns may come in any order; output and first are re-sorted into field order. Distinct slots
// that are all below the column count leave no gap: byte offsets 8, 16, 12 give slots 0, 2, 1 and
// width 3, while 8, 12, 20 give slot 3 and are refused. Width is set only at the end, so each
// early return reports 0.
Block blockOf(std::span<const ZbSeriesStore::Column> columns) {
    Block block;
    if (columns.empty() || columns.size() > ZbSeriesStore::kMaxBlock) {
        return block;
    }
    std::size_t low = offsetOf(columns[0].field);
    for (const auto& column : columns) {
        low = std::min(low, offsetOf(column.field));
    }
    std::array<bool, ZbSeriesStore::kMaxBlock> seen{};
    for (const auto& column : columns) {
        const std::size_t at = (offsetOf(column.field) - low) / sizeof(float);
        if (at >= columns.size() || seen[at]) {
            return block;
        }
        seen[at] = true;
        block.output[at] = column.output;
        block.first[at] = column.first;
    }
    block.offset = low;
    block.width = columns.size();
    return block;
}

template <std::size_t kWidth>
void keepBlock(std::span<zb_Unit> records, std::int32_t end, const Block& block, float* out) {
    // An output is not finite when its exponent bits are all ones; one test per record.
    constexpr std::uint32_t kExponent = 0x7F800000u;
    std::uint32_t masks[kWidth];
    for (std::size_t j = 0; j < kWidth; ++j) {
        // A zero mask can never yield the full exponent, so fields that are not outputs keep their
        // infinities and NaNs.
        masks[j] = block.output[j] ? kExponent : 0;
    }
    for (std::int32_t k = 0; k < end; ++k, out += kWidth) {
        char* at = reinterpret_cast<char*>(&records[static_cast<std::size_t>(k)]) + block.offset;
        std::uint32_t bits[kWidth];
        std::memcpy(bits, at, sizeof bits);
        bool bad = false;
        for (std::size_t j = 0; j < kWidth; ++j) {
            bad |= (bits[j] & masks[j]) == kExponent;
        }
        if (bad) {
            float values[kWidth];
            std::memcpy(values, bits, sizeof values);
            for (std::size_t j = 0; j < kWidth; ++j) {
                if (block.output[j] && !std::isfinite(values[j])) {
                    values[j] = MEANLESS_DATA;
                }
            }
            // The mark goes into the record as well as the kept copy, so a later restore gives the
            // same values as this run.
            std::memcpy(at, values, sizeof values);
            std::memcpy(bits, values, sizeof values);
        }
        std::memcpy(out, bits, sizeof bits);
    }
}

template <std::size_t kWidth>
void restoreBlock(std::span<zb_Unit> records, std::int32_t end, const Block& block, const float* in) {
    // From this record on every field is due. With first values 0, 5 and 9, records 0 to 8 are
    // copied field by field and those from 9 on whole; fields before their first keep what the
    // record already holds.
    const std::int32_t whole = std::min(end, *std::max_element(block.first.begin(), block.first.end()));
    for (std::int32_t k = 0; k < end; ++k, in += kWidth) {
        char* at = reinterpret_cast<char*>(&records[static_cast<std::size_t>(k)]) + block.offset;
        if (k >= whole) {
            std::memcpy(at, in, kWidth * sizeof(float));
            continue;
        }
        for (std::size_t j = 0; j < kWidth; ++j) {
            if (k >= block.first[j]) {
                std::memcpy(at + j * sizeof(float), in + j, sizeof(float));
            }
        }
    }
}

// Calls f with the block's width as a compile-time constant; false for a width without a copy of its own.
template <typename F>
bool withWidth(std::size_t width, F&& f) {
    switch (width) {
        case 1:
            f(std::integral_constant<std::size_t, 1>{});
            return true;
        case 2:
            f(std::integral_constant<std::size_t, 2>{});
            return true;
        case 3:
            f(std::integral_constant<std::size_t, 3>{});
            return true;
        case 4:
            f(std::integral_constant<std::size_t, 4>{});
            return true;
        case 5:
            f(std::integral_constant<std::size_t, 5>{});
            return true;
        case 6:
            f(std::integral_constant<std::size_t, 6>{});
            return true;
        case 11:
            f(std::integral_constant<std::size_t, 11>{});
            return true;
        // Width 0 also ends here, which sends keep and restore to their column-by-column loops.
        default:
            return false;
    }
}

}  // namespace

void ZbSeriesStore::takeBars(std::span<const ZbBar> bars) {
    const std::size_t common = std::min(bars.size(), bars_.size());
    // The first bar that changed, a block of bars at a time (a live update changes only the newest).
    constexpr std::size_t kBlock = 64;
    std::size_t same = 0;
    // With 1000 bars of which only the last changed, 15 blocks cover 960 bars, the single steps
    // reach 999, and one entry per price is rounded again.
    while (same + kBlock <= common &&
           std::memcmp(bars.data() + same, bars_.data() + same, kBlock * sizeof(ZbBar)) == 0) {
        same += kBlock;
    }
    while (same < common && sameBits(bars[same], bars_[same])) {
        ++same;
    }
    // The generation test lets even an empty first run move on to generation 1; at 0 the untouched
    // kept entries, which also carry 0, could pass for held values.
    if (same == bars.size() && same == bars_.size() && generation_ != 0) {
        return;
    }
    // Also reached when bars were only dropped from the end: nothing is copied then, but values
    // kept for the longer series must stop matching.
    ++generation_;
    bars_.resize(bars.size());
    std::copy(bars.begin() + static_cast<std::ptrdiff_t>(same), bars.end(),
              bars_.begin() + static_cast<std::ptrdiff_t>(same));
    for (std::size_t p = 0; p < kPrices.size(); ++p) {
        std::vector<float>& series = prices_[p];
        series.resize(bars.size());
        for (std::size_t k = same; k < bars.size(); ++k) {
            series[k] = bars[k].*kPrices[p];
        }
        // Only the new tail is rounded; the entries before it were rounded in an earlier run from
        // identical bars.
        toSixDecimalsAll(std::span<float>(series).subspan(same));
    }
}

// The field must be one of the four in kPrices, because the position found is used as an index
// without a test.
const std::vector<float>& ZbSeriesStore::prices(float ZbBar::*field) const {
    const auto at = std::find(kPrices.begin(), kPrices.end(), field);
    return prices_[static_cast<std::size_t>(at - kPrices.begin())];
}

ZbSeriesStore::Layout ZbSeriesStore::layoutOf(std::span<const Column> columns) {
    const Block block = blockOf(columns);
    Layout layout{block.offset, block.width, 0};
    for (std::size_t j = 0; j < block.width; ++j) {
        layout.outputs |= block.output[j] ? 1u << j : 0u;
    }
    return layout;
}

// The entry counts as held as soon as this returns, so the caller must fill all width * end floats
// before any restore. The pointer lasts until the values of this indicator are next resized. Flags
// are left as they were.
float* ZbSeriesStore::keepRoom(std::int32_t index, std::int32_t readNum, std::size_t width,
                               std::int32_t end) {
    Kept& kept = kept_[static_cast<std::size_t>(index)];
    kept.generation = generation_;
    kept.readNum = readNum;
    kept.end = end;
    kept.values.resize(width * static_cast<std::size_t>(std::max(end, 0)));
    return kept.values.data();
}

bool ZbSeriesStore::holds(std::int32_t index, std::int32_t readNum) const {
    const Kept& kept = kept_[static_cast<std::size_t>(index)];
    // The length is compared too, since the same bars can be run with another readNum.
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
    // A negative end keeps no values, and the loops below then do not run.
    kept.values.resize(width * static_cast<std::size_t>(std::max(end, 0)));
    // Record after record, so that the records are walked once rather than once per column.
    float* out = kept.values.data();
    const Block block = blockOf(columns);
    if (withWidth(block.width, [&](auto width) { keepBlock<width>(records, end, block, out); })) {
        if (flags) {
            kept.flags = *flags;
        }
        return;
    }
    // Here the values lie in column order, not field order; restore's matching loop reads them the
    // same way.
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

// Does not check that the values are current, so holds must have said yes first. The records must
// reach at least to kept.end.
std::int32_t ZbSeriesStore::restore(std::int32_t index, std::span<zb_Unit> records,
                                    std::span<const Column> columns, std::vector<std::int32_t>* flags) const {
    const Kept& kept = kept_[static_cast<std::size_t>(index)];
    const float* in = kept.values.data();
    const Block block = blockOf(columns);
    if (withWidth(block.width, [&](auto width) { restoreBlock<width>(records, kept.end, block, in); })) {
        if (flags) {
            *flags = kept.flags;
        }
        return kept.end;
    }
    for (std::int32_t k = 0; k < kept.end; ++k) {
        zb_Unit& record = records[static_cast<std::size_t>(k)];
        for (const Column& column : columns) {
            if (k >= column.first) {
                record.*column.field = *in;
            }
            // Advances for skipped fields too, because keep stored a value for every column of
            // every record.
            ++in;
        }
    }
    if (flags) {
        *flags = kept.flags;
    }
    return kept.end;
}
