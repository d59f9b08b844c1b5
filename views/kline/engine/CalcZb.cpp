#include "views/kline/engine/CalcZb.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

// The fast path of toSixDecimals over `count` entries, without a branch so that it is vectorised:
// selects by bit masks. Returns whether an entry lay too close to a midpoint for it. Where the
// machine has a rounding instruction (the AVX2 and AVX-512 copies), it rounds the millionths to an
// integer, ties to even, in one step; adding +0 then makes a zero +0, as the shift by 1.5 * 2^52 does.
template <bool kRoundInstruction>
[[gnu::always_inline]] inline bool roundBlockOf(const float* __restrict in, float* __restrict out,
                                                std::size_t count) {
    std::uint64_t unsure = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float v = in[i];
        const double millionths = static_cast<double>(v) * 1e6;
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(millionths);
        double whole;
        if constexpr (kRoundInstruction) {
            whole = std::nearbyint(millionths) + 0.0;
        } else {
            const double shift = std::bit_cast<double>((bits & 0x8000000000000000u) | 0x4338000000000000u);
            const std::uint64_t small = (bits & 0x7FFFFFFFFFFFFFFFu) < 0x4330000000000000u ? ~0ull : 0ull;
            const std::uint64_t rounded = std::bit_cast<std::uint64_t>((millionths + shift) - shift);
            whole = std::bit_cast<double>((rounded & small) | (bits & ~small));
        }
        const double approx = whole * 1e-6;
        unsure |= (std::bit_cast<std::uint64_t>(approx) & 0x1FFFFFFFu) - 0x0FFFFFF0u <= 0x20u;
        const std::uint32_t given = std::bit_cast<std::uint32_t>(v);
        const std::uint32_t finite = (given & 0x7F800000u) != 0x7F800000u ? ~0u : 0u;
        const std::uint32_t result = std::bit_cast<std::uint32_t>(static_cast<float>(approx));
        out[i] = std::bit_cast<float>((result & finite) | (given & ~finite));
    }
    return unsure != 0;
}

bool roundBlockPlain(const float* __restrict in, float* __restrict out, std::size_t count) {
    return roundBlockOf<false>(in, out, count);
}

__attribute__((target("avx2"))) bool roundBlockAvx2(const float* __restrict in, float* __restrict out,
                                                    std::size_t count) {
    return roundBlockOf<true>(in, out, count);
}

__attribute__((target("avx512f"))) bool roundBlockAvx512(const float* __restrict in, float* __restrict out,
                                                         std::size_t count) {
    return roundBlockOf<true>(in, out, count);
}

// The copy for this machine, chosen once (by hand rather than by function versions, which not every
// compiler builds for functions of one file).
bool roundBlock(const float* __restrict in, float* __restrict out, std::size_t count) {
    using Copy = bool (*)(const float* __restrict, float* __restrict, std::size_t);
    static const Copy copy = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") ? &roundBlockAvx512
               : __builtin_cpu_supports("avx2")  ? &roundBlockAvx2
                                                 : &roundBlockPlain;
    }();
    return copy(in, out, count);
}

// What a window primitive needs to know of a series before it sums it.
struct SeriesScan {
    bool marked = false;  // holds MEANLESS_DATA
    // Every sum of entries comes out exact in double, whatever the order of its additions: all
    // entries finite, each a multiple of the unit in the last place of the smallest (2^-shift), and
    // count * max|x| * 2^shift below 2^53. Then sums made from prefix sums equal sums made step by
    // step, bit for bit, and the steps no longer form one long chain of dependent additions.
    bool exactSums = false;
};

__attribute__((target_clones("avx512f", "avx2", "default"))) SeriesScan scanSeries(const float* x,
                                                                                   std::size_t count) {
    std::uint32_t low = 255, high = 0, marks = 0;
    const std::uint32_t mark = std::bit_cast<std::uint32_t>(MEANLESS_DATA);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x[i]);
        const std::uint32_t exponent = bits >> 23 & 0xFFu;
        high = std::max(high, exponent);
        low = std::min(low, (bits & 0x7FFFFFFFu) != 0 ? exponent : 255u);
        marks |= bits == mark ? 1u : 0u;
    }
    SeriesScan scan;
    scan.marked = marks != 0;
    if (high == 255) {
        return scan;  // not finite
    }
    if (low == 255) {
        scan.exactSums = true;  // zeros only
        return scan;
    }
    // |x| < 2^(high - 126); the smallest unit is 2^(max(low, 1) - 150).
    const std::int64_t shift = 150 - static_cast<std::int64_t>(std::max(low, 1u));
    scan.exactSums =
        static_cast<std::int64_t>(std::bit_width(count)) + (static_cast<std::int64_t>(high) - 126) + shift <=
        53;
    return scan;
}

// prefix[k] = x[0] + ... + x[k - 1], for x whose sums are exact: four quarters are summed side by
// side, then each quarter's sums are offset by the total before it.
__attribute__((target_clones("avx512f", "avx2", "default"))) void prefixSums(const float* x,
                                                                             std::size_t count,
                                                                             std::vector<double>& prefix) {
    prefix.resize(count + 1);
    double* p = prefix.data();
    p[0] = 0;
    const std::size_t quarter = count / 4;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (std::size_t j = 0; j < quarter; ++j) {
        s0 += x[j];
        p[j + 1] = s0;
        s1 += x[quarter + j];
        p[quarter + j + 1] = s1;
        s2 += x[2 * quarter + j];
        p[2 * quarter + j + 1] = s2;
        s3 += x[3 * quarter + j];
        p[3 * quarter + j + 1] = s3;
    }
    for (std::size_t j = 4 * quarter; j < count; ++j) {
        s3 += x[j];
        p[j + 1] = s3;
    }
    for (std::size_t b = 1; b < 4; ++b) {
        const double before = p[b * quarter];
        const std::size_t end = b == 3 ? count : (b + 1) * quarter;
        for (std::size_t k = b * quarter + 1; k <= end; ++k) {
            p[k] += before;
        }
    }
}

// The means of windows of n entries from exact prefix sums: means[j] over entries [j, j + n).
__attribute__((target_clones("avx512f", "avx2", "default"))) void windowMeans(const double* prefix,
                                                                              double* means,
                                                                              std::size_t count,
                                                                              std::int32_t n) {
    for (std::size_t j = 0; j < count; ++j) {
        means[j] = (prefix[j + static_cast<std::size_t>(n)] - prefix[j]) / n;
    }
}

// SMA's means from exact prefix sums: the window of entry i is entries [i + 1 - n, i], cut at 0.
__attribute__((target_clones("avx512f", "avx2", "default"))) void meansOfExactSums(const double* prefix,
                                                                                   float* out,
                                                                                   std::int32_t count,
                                                                                   std::int32_t n) {
    const std::int32_t partial = std::min(n - 1, count);
    for (std::int32_t i = 0; i < partial; ++i) {
        out[i] = static_cast<float>(prefix[i + 1] / (i + 1));
    }
    const double divisor = n;
    for (std::int32_t i = partial; i < count; ++i) {
        out[i] = static_cast<float>((prefix[i + 1] - prefix[i + 1 - n]) / divisor);
    }
}

// SMA's means of windows of six entries, each window summed on its own: with exact sums this is the
// prefix sums' result bit for bit, and the windows have no chain of additions between them. `means`
// is another array than x.
__attribute__((target_clones("avx512f", "avx2", "default"))) void meansOfSixEntryWindows(const float* x,
                                                                                         float* means,
                                                                                         std::int32_t count) {
    constexpr std::int32_t kWindow = 6;
    const std::int32_t partial = std::min(kWindow - 1, count);
    double running = 0;
    for (std::int32_t i = 0; i < partial; ++i) {
        running += x[i];
        means[i] = static_cast<float>(running / (i + 1));
    }
    const double divisor = kWindow;
    for (std::int32_t i = partial; i < count; ++i) {
        const float* window = x + i + 1 - kWindow;
        double sum = window[0];
        for (std::int32_t j = 1; j < kWindow; ++j) {
            sum += window[j];
        }
        means[i] = static_cast<float>(sum / divisor);
    }
}

// The spread of every window around its mean, summed in window order, entry by entry side by side:
// totals[i] over window[i], ..., window[i + n - 1] around means[i]; then out[i] its mean (or the root
// of it). Each total takes its terms in the same order as a loop over one window would.
__attribute__((target_clones("avx512f", "avx2", "default"))) void absoluteDeviations(
    const float* window, const double* means, double* totals, float* out, std::int32_t count,
    std::int32_t n) {
    for (std::int32_t i = 0; i < count; ++i) {
        totals[i] = 0;
    }
    std::int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const float* w = window + k;
        for (std::int32_t i = 0; i < count; ++i) {
            const double m = means[i];
            totals[i] = (((totals[i] + std::fabs(static_cast<double>(w[i]) - m)) +
                          std::fabs(static_cast<double>(w[i + 1]) - m)) +
                         std::fabs(static_cast<double>(w[i + 2]) - m)) +
                        std::fabs(static_cast<double>(w[i + 3]) - m);
        }
    }
    for (; k < n; ++k) {
        const float* w = window + k;
        for (std::int32_t i = 0; i < count; ++i) {
            totals[i] += std::fabs(static_cast<double>(w[i]) - means[i]);
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(totals[i] / n);
    }
}

__attribute__((target_clones("avx512f", "avx2", "default"))) void squaredDeviations(
    const float* window, const double* means, double* totals, float* out, std::int32_t count,
    std::int32_t n) {
    for (std::int32_t i = 0; i < count; ++i) {
        totals[i] = 0;
    }
    // Four terms per pass, added one after the other, so that a total is loaded and stored once
    // for four of its terms.
    std::int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const float* w = window + k;
        for (std::int32_t i = 0; i < count; ++i) {
            const double m = means[i];
            const double d0 = static_cast<double>(w[i]) - m;
            const double d1 = static_cast<double>(w[i + 1]) - m;
            const double d2 = static_cast<double>(w[i + 2]) - m;
            const double d3 = static_cast<double>(w[i + 3]) - m;
            totals[i] = (((totals[i] + d0 * d0) + d1 * d1) + d2 * d2) + d3 * d3;
        }
    }
    for (; k < n; ++k) {
        const float* w = window + k;
        for (std::int32_t i = 0; i < count; ++i) {
            const double d = static_cast<double>(w[i]) - means[i];
            totals[i] += d * d;
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(std::sqrt(totals[i] / n));
    }
}

// Working room of the window primitives, kept between calls.
thread_local std::vector<double> scratch;
thread_local std::vector<double> scratch2;

std::int32_t clampCount(std::int32_t count, std::size_t size) {
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, static_cast<std::int64_t>(size)));
}

}  // namespace

namespace {

__attribute__((target_clones("avx512f", "avx2", "default"))) bool finiteBlock(const float* values,
                                                                              std::size_t count) {
    std::uint32_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bad |= (std::bit_cast<std::uint32_t>(values[i]) & 0x7F800000u) == 0x7F800000u ? 1u : 0u;
    }
    return bad == 0;
}

}  // namespace

namespace {

// Whether no entry is NaN or -0: then equal entries have the same bits, so which of several equal
// entries an extreme takes makes no difference, and every comparison is ordered.
__attribute__((target_clones("avx512f", "avx2", "default"))) bool plainEntries(const float* values,
                                                                               std::size_t count) {
    std::uint32_t odd = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(values[i]);
        odd |= (((bits & 0x7FFFFFFFu) > 0x7F800000u) | (bits == 0x80000000u)) ? 1u : 0u;
    }
    return odd == 0;
}

// out[i] = the highest (or lowest) of at[i - w + 1], ..., at[i], for entries without NaN or -0.
__attribute__((target_clones("avx512f", "avx2", "default"))) void windowExtremes(const float* at, float* out,
                                                                                 std::size_t count,
                                                                                 std::int32_t w,
                                                                                 bool highest) {
    std::memcpy(out, at, count * sizeof(float));
    for (std::int32_t d = 1; d < w; ++d) {
        const float* earlier = at - d;
        if (highest) {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = out[i] > earlier[i] ? out[i] : earlier[i];
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = out[i] < earlier[i] ? out[i] : earlier[i];
            }
        }
    }
}

}  // namespace

bool allFinite(std::span<const float> values) {
    return finiteBlock(values.data(), values.size());
}

void toSixDecimalsAll(std::span<float> values) {
    constexpr std::size_t kBlock = 256;
    float given[kBlock];
    for (std::size_t at = 0; at < values.size(); at += kBlock) {
        const std::size_t count = std::min(kBlock, values.size() - at);
        float* block = values.data() + at;
        std::memcpy(given, block, count * sizeof(float));
        toSixDecimalsInto(std::span<const float>(given, count), block);
    }
}

void toSixDecimalsInto(std::span<const float> values, float* out) {
    if (roundBlock(values.data(), out, values.size())) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            out[i] = toSixDecimals(values[i]);
        }
    }
}

std::int32_t CalcZb::GetMeanlessNum1(const ZbSeries& x, std::int32_t count) const {
    return GetMeanlessNum(x, count);
}

std::int32_t CalcZb::GetMeanlessNum(std::span<const float> buffer, std::int32_t count) {
    if (count < 1) {
        return 0;
    }
    const std::int32_t end = clampCount(count, buffer.size());
    std::int32_t i = 0;
    while (i < end && isMeanless(buffer[i])) {
        ++i;
    }
    return i;
}

void CalcZb::SET_NULL(std::span<float> buffer, std::int32_t from, std::int32_t count) const {
    if (from < 0) {
        return;
    }
    const std::int64_t n = std::min(count, dataNum_);
    for (std::int64_t i = from; i < from + n && i < static_cast<std::int64_t>(buffer.size()); ++i) {
        buffer[i] = MEANLESS_DATA;
    }
}

void CalcZb::SUB(std::span<const float> a, std::span<const float> b, std::int32_t count,
                 std::span<float> result) {
    const std::int32_t n = clampCount(clampCount(clampCount(count, a.size()), b.size()), result.size());
    for (std::int32_t i = 0; i < n; ++i) {
        result[i] = a[i] - b[i];
    }
}

void CalcZb::SMA(ZbSeries& x, std::int32_t count, std::int32_t n) const {
    // The caller is meant to keep count within x; a larger count is cut to x rather than written past it.
    count = clampCount(count, x.size());
    if (n < 1 || count < 1 || n > count) {
        return;
    }
    // Newest entry first, so every window reads entries not yet replaced; the window sum is carried
    // in double (adding the entry entering at the low end, taking off the one just replaced). A marked
    // entry is left out of the sum and of the divisor: a window of marks only has no value. The means
    // are rounded to six decimals together at the end (a mark reads back as itself).
    const SeriesScan scan = scanSeries(x.data(), static_cast<std::size_t>(count));
    const bool marked = scan.marked;
    if (!marked && scan.exactSums && n == 6) {
        // The six-bar average that most indicators draw beside their line: so few entries a window
        // are summed faster one window at a time than through prefix sums.
        thread_local std::vector<float> means;
        means.resize(static_cast<std::size_t>(count));
        meansOfSixEntryWindows(x.data(), means.data(), count);
        toSixDecimalsInto(std::span<const float>(means.data(), static_cast<std::size_t>(count)), x.data());
        return;
    }
    if (!marked && scan.exactSums) {
        prefixSums(x.data(), static_cast<std::size_t>(count), scratch);
        meansOfExactSums(scratch.data(), x.data(), count, n);
        toSixDecimalsAll(std::span<float>(x.data(), static_cast<std::size_t>(count)));
        return;
    }
    if (!marked) {
        // The same steps without a mark to leave out: every window is full until the oldest n - 1
        // entries, whose windows hold one entry less each.
        double sum = 0;
        for (std::int32_t i = count - n; i < count; ++i) {
            sum += x[i];
        }
        const double divisor = n;
        std::int32_t i = count - 1;
        for (; i >= n; --i) {
            const float entering = x[i];
            x[i] = static_cast<float>(sum / divisor);
            sum -= entering;
            sum += x[i - n];
        }
        for (; i >= 0; --i) {
            const float entering = x[i];
            x[i] = static_cast<float>(sum / (i + 1));
            sum -= entering;
        }
        toSixDecimalsAll(std::span<float>(x.data(), static_cast<std::size_t>(count)));
        return;
    }
    double sum = 0;
    std::int32_t valid = 0;
    auto enter = [&](float v) {
        if (!isMeanless(v)) {
            sum += v;
            ++valid;
        }
    };
    auto leave = [&](float v) {
        if (!isMeanless(v)) {
            sum -= v;
            --valid;
        }
    };
    auto mean = [&] { return valid > 0 ? static_cast<float>(sum / valid) : MEANLESS_DATA; };
    for (std::int32_t i = count - n; i < count; ++i) {
        enter(x[i]);
    }
    for (std::int32_t i = count - 1; i >= n - 1; --i) {
        const float entering = x[i];
        x[i] = mean();
        leave(entering);
        if (i - n >= 0) {
            enter(x[i - n]);
        }
    }
    for (std::int32_t i = n - 2; i >= 0; --i) {
        const float entering = x[i];
        x[i] = mean();
        leave(entering);
    }
    toSixDecimalsAll(std::span<float>(x.data(), static_cast<std::size_t>(count)));
}

void CalcZb::EMA(ZbSeries& x, std::int32_t count, std::int32_t n) const {
    count = clampCount(count, x.size());
    if (n < 1 || count < 2) {
        return;
    }
    const float keep = static_cast<float>(n - 1);
    const float divisor = static_cast<float>(n);
    // A marked entry stays marked, and the average starts again at the next entry as at the first.
    float previous = x[0];
    bool started = !isMeanless(previous);
    for (std::int32_t i = 1; i < count; ++i) {
        if (isMeanless(x[i])) {
            started = false;
        } else if (!started) {
            previous = x[i];
            started = true;
        } else {
            previous = x[i] = toSixDecimalsOfResult((previous * keep + x[i]) / divisor);
        }
    }
}

void CalcZb::EXPMEMA(ZbSeries& x, std::int32_t count, std::int32_t n) const {
    if (n < 1) {
        return;
    }
    count = clampCount(count, x.size());
    // Each run of entries between marks is averaged on its own, started as the series' first run is
    // (simple means of its first n entries): a mark stays marked and no value crosses it.
    std::int32_t from = 0;
    while (from < count) {
        while (from < count && isMeanless(x[from])) {
            ++from;
        }
        std::int32_t end = from;
        while (end < count && !isMeanless(x[end])) {
            ++end;
        }
        if (from < end) {
            expmemaRun(x, from, end, n);
        }
        from = end;
    }
}

void CalcZb::expmemaRun(ZbSeries& x, std::int32_t from, std::int32_t end, std::int32_t n) const {
    const std::int32_t length = end - from;
    if (length < n) {
        return;  // too short for its simple means: left as it is, as a short series is
    }
    ZbSeries head(x.begin() + from, x.begin() + from + n);
    SMA(head, n, n);
    std::copy(head.begin(), head.end(), x.begin() + from);
    const float keep = static_cast<float>(n - 1);
    const float divisor = static_cast<float>(n + 1);
    float previous = x[from + n - 1];
    for (std::int32_t i = from + n; i < end; ++i) {
        previous = x[i] = toSixDecimalsOfResult((previous * keep + 2 * x[i]) / divisor);
    }
}

void CalcZb::EXPMA(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    const std::int32_t s = GetMeanlessNum1(out, dataNum_);
    if (n < 0 || static_cast<std::int64_t>(s) + n > dataNum_) {
        return;
    }
    const std::int32_t end = clampCount(clampCount(dataNum_, out.size()), x.size());
    if (s >= end) {
        return;
    }
    const float keep = static_cast<float>(n - 1);
    const float divisor = static_cast<float>(n + 1);
    // A marked input entry gives a marked result, and the average starts again after it as at s.
    float previous = out[s] = x[s];
    bool started = !isMeanless(previous);
    for (std::int32_t i = s + 1; i < end; ++i) {
        if (isMeanless(x[i])) {
            out[i] = MEANLESS_DATA;
            started = false;
        } else if (!started) {
            previous = out[i] = x[i];
            started = true;
        } else {
            previous = out[i] = toSixDecimalsOfResult((previous * keep + 2 * x[i]) / divisor);
        }
    }
}

void CalcZb::REF(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    if (n < 0 || n >= dataNum_) {
        return;
    }
    const std::int64_t last =
        std::min<std::int64_t>({static_cast<std::int64_t>(dataNum_) - n, static_cast<std::int64_t>(x.size()),
                                static_cast<std::int64_t>(out.size()) - n});
    // Newest first, so a shift within one series reads each entry before it is overwritten.
    for (std::int64_t i = last - 1; i >= 0; --i) {
        out[n + i] = x[i];
    }
}

void CalcZb::SUM(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    const std::int32_t w = (n >= 1 && n < dataNum_) ? n : dataNum_;
    const std::int32_t s = GetMeanlessNum1(x, dataNum_);
    const std::int32_t end = clampCount(clampCount(dataNum_, x.size()), out.size());
    float sum = 0;
    std::int32_t i = s;
    if (&out == &x) {
        // In place: a later step reads an entry already replaced, so each is rounded as it is written.
        for (; i < end && i - s < w; ++i) {
            sum += x[i];
            out[i] = toSixDecimalsOfResult(sum);
        }
        for (; i < end; ++i) {
            sum = sum + x[i] - x[i - w];
            out[i] = toSixDecimalsOfResult(sum);
        }
        return;
    }
    for (; i < end && i - s < w; ++i) {
        sum += x[i];
        out[i] = sum;
    }
    for (; i < end; ++i) {
        sum = sum + x[i] - x[i - w];
        out[i] = sum;
    }
    if (s < end) {
        toSixDecimalsAll(std::span<float>(out.data() + s, static_cast<std::size_t>(end - s)));
    }
}

template <typename Better>
void CalcZb::extreme(ZbSeries& out, const ZbSeries& x, std::int32_t n, Better better) const {
    const std::int32_t w = n >= 1 ? n : dataNum_;
    if (w > dataNum_ || w < 1) {
        return;
    }
    const std::int32_t s = GetMeanlessNum1(x, dataNum_);
    const std::int32_t end = clampCount(clampCount(dataNum_, x.size()), out.size());
    // A short window over entries that compare plainly: each result is the extreme of its window
    // taken whole, a window at a time across all entries (vectorised), rather than carried along.
    if (w < dataNum_ && w <= kWholeWindows && &out != &x && end > s &&
        plainEntries(x.data() + s, static_cast<std::size_t>(end - s))) {
        const std::int32_t first = std::max(s + 1, s + w - 1);
        if (first < end) {
            windowExtremes(x.data() + first, out.data() + first, static_cast<std::size_t>(end - first), w,
                           better(1.0f, 0.0f));
        }
        return;
    }
    // b: index of the current extreme; a later equal entry takes over.
    std::int32_t b = s;
    std::int32_t i = s + 1;
    if (w > 2) {
        for (; i <= s + w - 2 && i < end; ++i) {
            if (!better(x[b], x[i])) {
                b = i;
            }
            if (w == dataNum_) {
                out[i] = x[b];
            }
        }
    }
    for (i = std::max(s + 1, s + w - 1); i < end; ++i) {
        if (i - b < w) {
            if (!better(x[b], x[i])) {
                b = i;
            }
        } else {
            b = i - w + 1;
            for (std::int32_t k = i - w + 2; k <= i; ++k) {
                if (!better(x[b], x[k])) {
                    b = k;
                }
            }
        }
        out[i] = x[b];
    }
}

void CalcZb::HHV(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    extreme(out, x, n, [](float held, float candidate) { return held > candidate; });
}

void CalcZb::LLV(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    extreme(out, x, n, [](float held, float candidate) { return held < candidate; });
}

void CalcZb::deviation(ZbSeries& out, const ZbSeries& x, std::int32_t n, bool rootOfMean) const {
    if (n < 1) {
        return;
    }
    const std::int32_t s = GetMeanlessNum1(x, dataNum_);
    const std::int32_t inputEnd = clampCount(dataNum_, x.size());
    if (static_cast<std::int64_t>(s) + n > inputEnd) {
        return;
    }
    const std::int32_t end = clampCount(inputEnd, out.size());
    const std::int32_t first = s + n - 1;
    if (first >= end) {
        return;
    }
    // The window mean is carried incrementally in double so that it does not drift over long
    // histories (from prefix sums where every sum is exact, which gives the same means); the spread
    // around it is summed over the whole window for every entry.
    const auto results = static_cast<std::size_t>(end - first);
    std::vector<double>& means = scratch2;
    means.resize(results);
    if (scanSeries(x.data() + s, static_cast<std::size_t>(end - s)).exactSums) {
        prefixSums(x.data() + s, static_cast<std::size_t>(end - s), scratch);
        windowMeans(scratch.data(), means.data(), results, n);
    } else {
        double sum = 0;
        for (std::int32_t k = s; k < s + n; ++k) {
            sum += x[k];
        }
        means[0] = sum / n;
        for (std::int32_t i = first + 1; i < end; ++i) {
            sum += static_cast<double>(x[i]) - static_cast<double>(x[i - n]);
            means[static_cast<std::size_t>(i - first)] = sum / n;
        }
    }
    std::vector<double>& totals = scratch;
    totals.resize(results);
    const float* window = x.data() + (first - n + 1);  // the window of entry `first`
    const auto count = static_cast<std::int32_t>(results);
    if (rootOfMean) {
        squaredDeviations(window, means.data(), totals.data(), out.data() + first, count, n);
    } else {
        absoluteDeviations(window, means.data(), totals.data(), out.data() + first, count, n);
    }
    toSixDecimalsAll(std::span<float>(out.data() + first, results));
}

void CalcZb::AVEDEV(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    deviation(out, x, n, false);
}

void CalcZb::STD(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    deviation(out, x, n, true);
}

void CalcZb::COUNT(ZbSeries& out, const ZbSeries& x, std::int32_t n) const {
    const std::int32_t w = n >= 1 ? n : dataNum_;
    const std::int32_t s = GetMeanlessNum1(x, dataNum_);
    const std::int32_t end = clampCount(clampCount(dataNum_, x.size()), out.size());
    std::int32_t c = 0;
    std::int32_t i = s;
    // Counted on entering above 0.000001, taken off on leaving above 0.0001.
    for (; i < end && i - s < w; ++i) {
        if (x[i] > 0.000001) {
            ++c;
        }
        out[i] = static_cast<float>(c);
    }
    for (; i < end; ++i) {
        if (c > 0 && x[i - w] > 0.0001) {
            --c;
        }
        if (x[i] > 0.000001) {
            ++c;
        }
        out[i] = static_cast<float>(c);
    }
}

void CalcZb::LOW_HIGH(std::span<const ZbBar> bars, std::int32_t current, std::int32_t n, float& theLow,
                      float& theHigh) {
    const std::int64_t start = std::max<std::int64_t>(0, static_cast<std::int64_t>(current) + 1 - n);
    if (start >= static_cast<std::int64_t>(bars.size())) {
        return;
    }
    float high = bars[start].highp;
    float low = bars[start].lowp;
    const std::int64_t last = std::min<std::int64_t>(current, static_cast<std::int64_t>(bars.size()) - 1);
    for (std::int64_t i = start + 1; i <= last; ++i) {
        if (bars[i].highp > high) {
            high = bars[i].highp;
        }
        if (bars[i].lowp < low) {
            low = bars[i].lowp;
        }
    }
    theLow = low;
    theHigh = high;
}
