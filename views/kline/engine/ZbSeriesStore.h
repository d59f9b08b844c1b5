#pragma once
// What the indicator engine keeps between runs: the bars of the last run, their prices as six-decimal
// series entries (shared by every indicator), and per indicator the values it left in the records.
// The chart runs the engine several times per redraw and mostly over unchanged bars: then an
// indicator's values are copied back into the records instead of being computed again.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "views/kline/engine/ZbBar.h"
#include "views/kline/engine/zb_Unit.h"

inline constexpr std::int32_t kZbCount = 21;

class ZbSeriesStore {
public:
    // Takes the bars of this run; the entries of the bars that did not change are kept.
    void takeBars(std::span<const ZbBar> bars);

    // A price of every bar as its six-decimal series entry.
    const std::vector<float>& prices(float ZbBar::*field) const;

    // One field of the records that an indicator writes, from record `first` on. The values of an
    // output column that are not finite become MEANLESS_DATA as they are kept.
    struct Column {
        float zb_Unit::*field;
        std::int32_t first;
        bool output;
    };

    // The most columns an indicator writes.
    static constexpr std::size_t kMaxBlock = 12;

    // The columns as one run of adjacent fields of the record: the byte offset of the first, their
    // count (0 when they are not adjacent) and which of them are outputs (bit j for the j-th field).
    struct Layout {
        std::size_t offset = 0;
        std::size_t width = 0;
        std::uint32_t outputs = 0;
    };
    static Layout layoutOf(std::span<const Column> columns);

    // Whether the values of indicator `index` for these bars and this length are held.
    bool holds(std::int32_t index, std::int32_t readNum) const;
    // Keeps what indicator `index` left in records [0, end) of these columns, and the side flags when
    // it writes them (SAR).
    void keep(std::int32_t index, std::int32_t readNum, std::span<zb_Unit> records,
              std::span<const Column> columns, std::int32_t end, const std::vector<std::int32_t>* flags);
    // Room for the values of indicator `index` in records [0, end), `width` per record in the order
    // of their fields in the record, for an indicator that keeps its values as it writes them (so
    // that the records need not be read back); they count as kept once written.
    float* keepRoom(std::int32_t index, std::int32_t readNum, std::size_t width, std::int32_t end);
    // Writes the kept values back; returns the end of the records written.
    std::int32_t restore(std::int32_t index, std::span<zb_Unit> records, std::span<const Column> columns,
                         std::vector<std::int32_t>* flags) const;

private:
    struct Kept {
        std::uint64_t generation = 0;  // 0: nothing kept
        std::int32_t readNum = 0;
        std::int32_t end = 0;
        std::vector<float> values;  // record after record, the columns of each in order
        std::vector<std::int32_t> flags;
    };

    std::vector<ZbBar> bars_;
    std::uint64_t generation_ = 0;
    std::array<std::vector<float>, 4> prices_;  // open, high, low, close
    std::array<Kept, kZbCount> kept_;
};
