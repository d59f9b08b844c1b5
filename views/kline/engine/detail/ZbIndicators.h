#pragma once
// One function per indicator, all of the same shape: read the bars, write the records of one run.

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>

#include "views/kline/engine/CalcZb.h"
#include "views/kline/engine/ZbEngine.h"

namespace zb_detail {

// A value that a formula could not give (zero divisor, bad input) becomes the no-value mark.
inline float meaningful(float v) {
    return std::isfinite(v) ? v : MEANLESS_DATA;
}

// One run of the engine over the chart's bars.
struct ZbRun {
    std::span<const ZbBar> bars;  // every bar held
    std::int32_t n = 0;           // bars whose results are computed
    std::span<zb_Unit> records;
    const CalcZb& calc;
    std::vector<std::int32_t>& positionArray;
    const ZbSeriesStore& store;
    // Where the values are kept as they are written (ZbSeriesStore::keepRoom), for an indicator that
    // writes its records through a writer() and then calls putAll(): the layout of its fields in the
    // record, and room for `layout.width` values per record (none: nothing kept here).
    ZbSeriesStore::Layout layout{};
    float* kept = nullptr;
    bool keptAsWritten = false;

    // Puts the values of a record, in the order of the indicator's fields in the record, into the
    // record and into the kept values; an output that is not finite becomes the no-value mark. A
    // local copy of what it needs, so that a loop keeps it in registers.
    template <std::size_t kWidth>
    class Writer {
    public:
        Writer(std::span<zb_Unit> records, const ZbSeriesStore::Layout& layout, float* kept)
            : records_(records.data()), offset_(layout.offset), kept_(kept), outputs_(layout.outputs) {
            assert(layout.width == kWidth);
        }
        void put(std::int32_t k, std::array<float, kWidth> values) const {
            for (std::size_t j = 0; j < kWidth; ++j) {
                if (outputs_ >> j & 1u) {
                    values[j] = meaningful(values[j]);
                }
            }
            putFinite(k, values);
        }
        // put for values whose outputs are finite already (nothing to mark).
        void putFinite(std::int32_t k, const std::array<float, kWidth>& values) const {
            // From registers: a block copy would read back the values just stored one by one, which
            // the processor cannot forward from its store queue.
            const auto at = static_cast<std::size_t>(k);
            storeRecord<kWidth>(reinterpret_cast<char*>(records_ + at) + offset_,
                                [&](std::size_t j) { return values[j]; });
            if (kept_) {
                for (std::size_t j = 0; j < kWidth; ++j) {
                    kept_[at * kWidth + j] = values[j];
                }
            }
        }

    private:
        zb_Unit* records_;
        std::size_t offset_;
        float* kept_;
        std::uint32_t outputs_;
    };
    template <std::size_t kWidth>
    Writer<kWidth> writer() const {
        return Writer<kWidth>(records, layout, kept);
    }
    // Records [0, m) from whole columns, in the order of the indicator's fields in the record, then
    // putAll(m). The same as a writer's put per record; when every value is finite there is nothing
    // to mark and the values are only stored.
    template <std::size_t kWidth>
    void putColumns(const std::array<const float*, kWidth>& columns, std::int32_t m) {
        bool finite = true;
        for (std::size_t j = 0; j < kWidth; ++j) {
            finite = finite &&
                     allFinite(std::span<const float>(columns[j], static_cast<std::size_t>(std::max(m, 0))));
        }
        if (!finite) {
            const auto out = writer<kWidth>();
            for (std::int32_t k = 0; k < m; ++k) {
                std::array<float, kWidth> values;
                for (std::size_t j = 0; j < kWidth; ++j) {
                    values[j] = columns[j][k];
                }
                out.put(k, values);
            }
            putAll(m);
            return;
        }
        assert(layout.width == kWidth);
        const std::size_t offset = layout.offset;
        zb_Unit* const base = records.data();
        for (std::int32_t k = 0; k < m; ++k) {
            storeRecord<kWidth>(reinterpret_cast<char*>(base + k) + offset,
                                [&](std::size_t j) { return columns[j][k]; });
        }
        if (kept) {
            float* into = kept;
            for (std::int32_t k = 0; k < m; ++k) {
                for (std::size_t j = 0; j < kWidth; ++j) {
                    *into++ = columns[j][k];
                }
            }
        }
        putAll(m);
    }
    // The values of one record into its fields, two fields to a store: the records lie far apart,
    // and the fewer the stores that wait for their lines, the further ahead the processor can fetch.
    // `value(j)` gives the record's j-th value.
    template <std::size_t kWidth, typename Value>
    static void storeRecord(char* record, Value value) {
        constexpr bool kLittle = std::endian::native == std::endian::little;
        std::size_t j = 0;
        for (; j + 2 <= kWidth; j += 2) {
            const std::uint64_t first = std::bit_cast<std::uint32_t>(value(j));
            const std::uint64_t second = std::bit_cast<std::uint32_t>(value(j + 1));
            const std::uint64_t pair = kLittle ? second << 32 | first : first << 32 | second;
            std::memcpy(record + j * sizeof(float), &pair, sizeof pair);
        }
        if (j < kWidth) {
            const float last = value(j);
            std::memcpy(record + j * sizeof(float), &last, sizeof(float));
        }
    }
    // After a writer has put records [0, written): the values are kept when that is every record.
    void putAll(std::int32_t written) { keptAsWritten = kept != nullptr && written == n; }

    // Records written for a series of `length` entries: never past n, the records or the series.
    std::int32_t written(std::size_t length) const {
        return static_cast<std::int32_t>(std::min({static_cast<std::size_t>(n), records.size(), length}));
    }
    std::int32_t written() const { return written(static_cast<std::size_t>(n)); }

    // A price or volume of every bar (allBars) or of the first n, as its series entry.
    ZbSeries series(float ZbBar::*field, bool allBars = false) const;
    ZbSeries volumes(bool allBars = false) const;

    // A primitive applied to a copy of x, so that the entries it leaves alone keep x's own values.
    ZbSeries sma(const ZbSeries& x, std::int32_t window) const;
    ZbSeries ref(const ZbSeries& x, std::int32_t shift) const;
    ZbSeries sum(const ZbSeries& x, std::int32_t window) const;

    // The entries of x into one result field of the records.
    void write(const ZbSeries& x, float zb_Unit::*field) const;
    // An indicator line into zb_1 and its simple average over `window` bars into zb_2.
    void writeWithAverage(const ZbSeries& line, std::int32_t window);
};

inline float entry(float v) {
    return toSixDecimalsOfResult(meaningful(v));
}

void calcMACD(ZbRun& run);
void calcBIAS(ZbRun& run);
void calcDMA(ZbRun& run);
void calcTRIX(ZbRun& run);
void calcDPO(ZbRun& run);
void calcBOLL(ZbRun& run);

void calcKDJ(ZbRun& run);
void calcRSI(ZbRun& run);
void calcROC(ZbRun& run);
void calcMTM(ZbRun& run);
void calcWR(ZbRun& run);
void calcCCI(ZbRun& run);
void calcPSY(ZbRun& run);

void calcOBV(ZbRun& run);
void calcCR(ZbRun& run);
void calcBRAR(ZbRun& run);
void calcVR(ZbRun& run);
void calcEMV(ZbRun& run);

void calcDMI(ZbRun& run);
void calcASI(ZbRun& run);
void calcSAR(ZbRun& run);

}  // namespace zb_detail
