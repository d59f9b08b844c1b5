// OBV, CR, BRAR, VR and EMV: volume and the push above and below a reference price.

#include <array>
#include <bit>
#include <climits>

#include "views/kline/engine/detail/ZbIndicators.h"

namespace zb_detail {

namespace {

// A value read back as a 32-bit integer: the fraction cut off, out-of-range values at the limit,
// NaN as 0. Decided on the bits with masks rather than branches, so that a loop over a series is
// vectorised (the same result as the branches for every float).
float asWholeNumber(float v) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const std::uint32_t nan = 0u - static_cast<std::uint32_t>((bits & 0x7FFFFFFFu) > 0x7F800000u);
    const std::uint32_t known = bits & ~nan;
    const std::uint32_t negative = known >> 31;
    // A magnitude of 2^31 or more is converted as -2^31 or as the float below 2^31 ...
    const std::uint32_t beyond = 0u - static_cast<std::uint32_t>((known & 0x7FFFFFFFu) >= 0x4F000000u);
    const std::uint32_t limit = 0x4EFFFFFFu + negative * (0xCF000000u - 0x4EFFFFFFu);
    const std::uint32_t held = (known & ~beyond) | (limit & beyond);
    const std::uint32_t whole = std::bit_cast<std::uint32_t>(
        static_cast<float>(static_cast<std::int32_t>(std::bit_cast<float>(held))));
    // ... and a positive one then reads as INT_MAX, which is 2^31 as a float.
    const std::uint32_t toMax = beyond & (negative - 1u);
    const std::uint32_t intMax = std::bit_cast<std::uint32_t>(static_cast<float>(INT_MAX));
    return std::bit_cast<float>((whole & ~toMax) | (intMax & toMax));
}

// run.sum of several series over the same window, side by side: each running sum is a chain of
// dependent additions, so one loop carries all of them, each in the order run.sum takes it. Series
// whose marked heads differ in length are summed one after the other.
template <std::size_t kCount>
std::array<ZbSeries, kCount> sums(const ZbRun& run, const std::array<const ZbSeries*, kCount>& xs,
                                  std::int32_t window) {
    const std::int32_t dataNum = run.calc.m_nDataNum();
    const std::size_t size = xs[0]->size();
    const std::int32_t s = CalcZb::GetMeanlessNum(*xs[0], dataNum);
    bool together = true;
    for (const ZbSeries* x : xs) {
        together = together && x->size() == size && CalcZb::GetMeanlessNum(*x, dataNum) == s;
    }
    std::array<ZbSeries, kCount> out;
    if (!together) {
        for (std::size_t j = 0; j < kCount; ++j) {
            out[j] = run.sum(*xs[j], window);
        }
        return out;
    }
    for (std::size_t j = 0; j < kCount; ++j) {
        out[j] = *xs[j];
    }
    const std::int32_t w = (window >= 1 && window < dataNum) ? window : dataNum;
    const std::int32_t end =
        static_cast<std::int32_t>(std::min<std::int64_t>(dataNum, static_cast<std::int64_t>(size)));
    std::array<float, kCount> sum{};
    std::int32_t i = s;
    for (; i < end && i - s < w; ++i) {
        for (std::size_t j = 0; j < kCount; ++j) {
            sum[j] += (*xs[j])[i];
            out[j][i] = sum[j];
        }
    }
    for (; i < end; ++i) {
        for (std::size_t j = 0; j < kCount; ++j) {
            sum[j] = sum[j] + (*xs[j])[i] - (*xs[j])[i - w];
            out[j][i] = sum[j];
        }
    }
    // The sums are rounded once they are all made (the running sums carry the unrounded values).
    for (ZbSeries& o : out) {
        if (s < end) {
            toSixDecimalsAll(std::span<float>(o.data() + s, static_cast<std::size_t>(end - s)));
        }
    }
    return out;
}

}  // namespace

void calcOBV(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep);
    const ZbSeries volume = run.volumes();
    const ZbSeries lc = run.ref(close, 1);
    // Moves of a cent or less count as no move.
    ZbSeries signedVolume(close.size());
    for (std::size_t k = 0; k < signedVolume.size(); ++k) {
        const float d = close[k] - lc[k];
        signedVolume[k] = d > 0.01 ? volume[k] : (std::fabs(d) <= 0.01 ? 0.0f : -volume[k]);
    }
    ZbSeries obv = run.sum(signedVolume, 0);
    ZbSeries maobv = run.sma(obv, 30);
    const std::int32_t m = run.written(obv.size());
    for (std::int32_t k = 0; k < m; ++k) {
        obv[k] = asWholeNumber(obv[k]);
        maobv[k] = asWholeNumber(maobv[k]);
    }
    run.putColumns<2>({obv.data(), maobv.data()}, m);
}

void calcCR(ZbRun& run) {
    const ZbSeries high = run.series(&ZbBar::highp, true);
    const ZbSeries low = run.series(&ZbBar::lowp, true);
    ZbSeries hl(high.size());
    for (std::size_t k = 0; k < hl.size(); ++k) {
        hl[k] = high[k] + low[k];
    }
    toSixDecimalsAll(hl);
    const ZbSeries previousHl = run.ref(hl, 1);
    ZbSeries up(hl.size()), down(hl.size());
    for (std::size_t k = 0; k < hl.size(); ++k) {
        const float mid = previousHl[k] * 0.5f;
        up[k] = std::max(high[k] - mid, 0.0f);
        down[k] = std::max(mid - low[k], 0.0f);
    }
    toSixDecimalsAll(up);
    toSixDecimalsAll(down);
    const auto [upSum, downSum] = sums<2>(run, {&up, &down}, 26);
    ZbSeries cr(hl.size());
    for (std::size_t k = 0; k < cr.size(); ++k) {
        cr[k] = meaningful(upSum[k] / downSum[k] * 100);
    }
    toSixDecimalsAll(cr);
    // Each average is shifted within a copy of itself, so the first bars show their own average.
    const ZbSeries ma1 = run.ref(run.sma(cr, 10), 5);
    const ZbSeries ma2 = run.ref(run.sma(cr, 20), 9);
    run.putColumns<3>({cr.data(), ma1.data(), ma2.data()}, run.written(cr.size()));
}

void calcBRAR(ZbRun& run) {
    const ZbSeries open = run.series(&ZbBar::openp);
    const ZbSeries high = run.series(&ZbBar::highp);
    const ZbSeries low = run.series(&ZbBar::lowp);
    const ZbSeries lc = run.ref(run.series(&ZbBar::closep), 1);
    ZbSeries upb(open.size()), dnb(open.size()), ho(open.size()), ol(open.size());
    for (std::size_t k = 0; k < open.size(); ++k) {
        upb[k] = std::max(high[k] - lc[k], 0.0f);
        dnb[k] = std::max(lc[k] - low[k], 0.0f);
        ho[k] = high[k] - open[k];
        ol[k] = open[k] - low[k];
    }
    for (ZbSeries* x : {&upb, &dnb, &ho, &ol}) {
        toSixDecimalsAll(*x);
    }
    auto [upbSum, dnbSum, hoSum, olSum] = sums<4>(run, {&upb, &dnb, &ho, &ol}, 26);
    const std::int32_t m = run.written(open.size());
    // BR and AR as whole series entries (every rounding vectorised), then stored together.
    for (std::int32_t k = 0; k < m; ++k) {
        upbSum[k] = meaningful(upbSum[k] / dnbSum[k] * 100);
        hoSum[k] = meaningful(hoSum[k] / olSum[k] * 100);
    }
    const auto lines = static_cast<std::size_t>(std::max(m, 0));
    toSixDecimalsAll(std::span<float>(upbSum.data(), lines));
    toSixDecimalsAll(std::span<float>(hoSum.data(), lines));
    run.putColumns<2>({upbSum.data(), hoSum.data()}, m);
}

void calcVR(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep, true);
    const ZbSeries volume = run.volumes(true);
    const ZbSeries lc = run.ref(close, 1);
    ZbSeries upv(close.size()), dnv(close.size()), eqv(close.size());
    for (std::size_t k = 0; k < close.size(); ++k) {
        upv[k] = lc[k] < close[k] ? volume[k] : 0;
        dnv[k] = lc[k] > close[k] ? volume[k] : 0;
        eqv[k] = lc[k] == close[k] ? volume[k] : 0;
    }
    const auto [upSum, downSum, equalSum] = sums<3>(run, {&upv, &dnv, &eqv}, 26);
    ZbSeries vr(close.size());
    for (std::size_t k = 0; k < vr.size(); ++k) {
        vr[k] = meaningful((2 * upSum[k] + equalSum[k]) * 100 / (2 * downSum[k] + equalSum[k]));
    }
    toSixDecimalsAll(vr);
    run.writeWithAverage(vr, 6);
}

void calcEMV(ZbRun& run) {
    const ZbSeries high = run.series(&ZbBar::highp);
    const ZbSeries low = run.series(&ZbBar::lowp);
    const ZbSeries volume = run.volumes();
    const ZbSeries volumeAverage = run.sma(volume, 14);
    ZbSeries hl(high.size()), range(high.size());
    for (std::size_t k = 0; k < hl.size(); ++k) {
        hl[k] = high[k] + low[k];
        range[k] = high[k] - low[k];
    }
    toSixDecimalsAll(hl);
    toSixDecimalsAll(range);
    const ZbSeries previousHl = run.ref(hl, 1);
    const ZbSeries rangeAverage = run.sma(range, 14);
    // A bar without volume or a window without range has no value; the averages leave it out.
    ZbSeries x(hl.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        const float vm = volumeAverage[k] / static_cast<float>(run.bars[k].volumn);
        const float midr = (hl[k] - previousHl[k]) * 100 / hl[k];
        x[k] = meaningful(midr * vm * range[k] / rangeAverage[k]);
    }
    toSixDecimalsAll(x);
    run.writeWithAverage(run.sma(x, 14), 9);
}

}  // namespace zb_detail
