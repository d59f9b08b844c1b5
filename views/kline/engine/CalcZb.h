#pragma once
// Series primitives of the indicator engine: the moving-window functions of stock-chart formula
// languages (averages, shift, running sum, extremes, deviations, count) over one entry per bar.
//
// Every entry holds the value that its six-decimal "%f" text would read back as (toSixDecimals), so
// results match a computation that keeps its series as texts. MEANLESS_DATA marks an entry without a
// value: the averages leave marked entries out (a window of marks only gives a mark, a partial window
// is divided by its valid entries) and the exponential ones start again after a mark. Lengths, windows and
// indices are 32-bit, so histories longer than 32,767 bars work.

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "views/kline/engine/ZbBar.h"

inline constexpr float MEANLESS_DATA = 7654321.0f;

using ZbSeries = std::vector<float>;

// v as its "%f" text reads back into a float: rounded to six decimals exactly as printf rounds the
// binary value, then to the nearest float. Non-finite values pass unchanged. Inline: every primitive
// calls it once per entry.
//
// toSixDecimalsOfResult is the same for a value that arithmetic gave (never a signalling NaN): an
// infinity or a quiet NaN passes through its steps bit for bit, so the test for them is left out of
// the rounded recurrences.
inline float toSixDecimalsOfResult(float v);

inline float toSixDecimals(float v) {
    if (!std::isfinite(v)) {
        return v;
    }
    return toSixDecimalsOfResult(v);
}

// The float nearest the text of a value given as its millionths, already a whole number.
inline float fromWholeMillionths(double millionths);

inline float toSixDecimalsOfResult(float v) {
    // A float times 10^6 is exact in double (24 + 14 significant bits); adding and taking off 1.5 * 2^52
    // rounds it to an integer with ties to even, as printf does (larger values are integers already).
    double millionths = static_cast<double>(v) * 1e6;
    if (std::fabs(millionths) < 4503599627370496.0) {
        // The shift takes the value's sign (a branch on it would be mispredicted on series of changes).
        const double shift = std::copysign(6755399441055744.0, millionths);
        millionths = (millionths + shift) - shift;
    }
    return fromWholeMillionths(millionths);
}

// toSixDecimalsOfResult for a recurrence compiled for a machine with a rounding instruction
// (kRoundInstruction, in a function with target "sse4.1" or more): it rounds the millionths in one
// step, ties to even; adding +0 makes a zero +0 as the shift does. A shorter chain of dependent steps.
template <bool kRoundInstruction>
[[gnu::always_inline]] inline float toSixDecimalsOfResultWith(float v) {
    if constexpr (kRoundInstruction) {
        return fromWholeMillionths(std::nearbyint(static_cast<double>(v) * 1e6) + 0.0);
    } else {
        return toSixDecimalsOfResult(v);
    }
}

template <bool kRoundInstruction>
[[gnu::always_inline]] inline float toSixDecimalsWith(float v) {
    if (!std::isfinite(v)) {
        return v;
    }
    return toSixDecimalsOfResultWith<kRoundInstruction>(v);
}

// Whether the machine has the rounding instruction (SSE4.1) of toSixDecimalsOfResultWith<true>.
inline bool hasRoundInstruction() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse4.1") != 0;
    }();
    return has;
}

inline float fromWholeMillionths(double millionths) {
    // Multiplying by 10^-6 lands within a few units in the last place of the exact quotient, so its
    // nearest float is the text's unless it lies that close to a midpoint between two floats (the
    // low 29 bits of the significand near 1 followed by zeros): then the exact path below decides.
    // The division it saves sits inside every rounded recurrence.
    const double approx = millionths * 1e-6;
    if ((std::bit_cast<std::uint64_t>(approx) & 0x1FFFFFFFu) - 0x0FFFFFF0u > 0x20u) [[likely]] {
        return static_cast<float>(approx);
    }
    const double d = millionths / 1e6;
    float f = static_cast<float>(d);
    // Rounding the text to a float in two steps can only go wrong when d sits exactly halfway between
    // two floats (the low 29 bits of its significand are 1 followed by zeros); d is 0 or at least
    // 10^-6, so both neighbours are normal floats. Then the exact quotient decides, and
    // midpoint * 10^6 is exact in double.
    if ((std::bit_cast<std::uint64_t>(d) & 0x1FFFFFFFu) == 0x10000000u && millionths != d * 1e6) {
        const float other = std::nextafter(f, d > static_cast<double>(f) ? HUGE_VALF : -HUGE_VALF);
        if ((millionths > d * 1e6) == (static_cast<double>(other) > d)) {
            f = other;
        }
    }
    return f;
}

// toSixDecimals of every entry, in place: the same values, most of them in a loop that the compiler
// vectorises (a block holding an entry too close to a midpoint for the fast path is redone entry by
// entry). For series rounded as a whole rather than inside a recurrence.
void toSixDecimalsAll(std::span<float> values);
// The same from `values` into out[0, values.size()), another array.
void toSixDecimalsInto(std::span<const float> values, float* out);

// Whether no entry is infinite or NaN.
bool allFinite(std::span<const float> values);

inline bool isMeanless(float v) {
    return v == MEANLESS_DATA;
}

class CalcZb {
public:
    // L, the series length every window primitive works on.
    void setM_nDataNum(std::int32_t length) { dataNum_ = length; }
    std::int32_t m_nDataNum() const { return dataNum_; }

    // Index of the first entry that is not MEANLESS_DATA among the first `count` entries; the number of
    // entries looked at when all are marks; 0 when count < 1.
    std::int32_t GetMeanlessNum1(const ZbSeries& x, std::int32_t count) const;
    static std::int32_t GetMeanlessNum(std::span<const float> buffer, std::int32_t count);
    // Writes MEANLESS_DATA into min(count, L) entries from `from` on (within the buffer).
    void SET_NULL(std::span<float> buffer, std::int32_t from, std::int32_t count) const;
    static void SUB(std::span<const float> a, std::span<const float> b, std::int32_t count,
                    std::span<float> result);

    // In place over the first `count` entries of x.
    void SMA(ZbSeries& x, std::int32_t count, std::int32_t n) const;
    void EMA(ZbSeries& x, std::int32_t count, std::int32_t n) const;
    void EXPMEMA(ZbSeries& x, std::int32_t count, std::int32_t n) const;

    // From x into out; entries that a primitive does not write keep what out held.
    void EXPMA(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;
    void REF(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;
    void SUM(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;
    void HHV(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;
    void LLV(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;
    void AVEDEV(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;
    void STD(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;
    void COUNT(ZbSeries& out, const ZbSeries& x, std::int32_t n) const;

    // Lowest low and highest high of the n bars ending at bar `current`.
    static void LOW_HIGH(std::span<const ZbBar> bars, std::int32_t current, std::int32_t n, float& theLow,
                         float& theHigh);

private:
    // The longest window whose extremes are taken window by window rather than carried along.
    static constexpr std::int32_t kWholeWindows = 32;
    template <typename Better>
    void extreme(ZbSeries& out, const ZbSeries& x, std::int32_t n, Better better) const;
    // EXPMEMA over entries [from, end), none of them marked.
    void expmemaRun(ZbSeries& x, std::int32_t from, std::int32_t end, std::int32_t n) const;
    void deviation(ZbSeries& out, const ZbSeries& x, std::int32_t n, bool rootOfMean) const;

    std::int32_t dataNum_ = 0;
};
