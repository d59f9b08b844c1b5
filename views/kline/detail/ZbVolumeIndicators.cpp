// OBV, CR, BRAR, VR and EMV: volume and the push above and below a reference price.

#include <climits>

#include "views/kline/detail/ZbIndicators.h"

namespace zb_detail {

namespace {

// A value read back as a 32-bit integer: the fraction cut off, out-of-range values at the limit.
float asWholeNumber(float v) {
    // Tested first because NaN fails both comparisons below and would reach the integer
    // conversion, which is undefined for it.
    if (std::isnan(v)) {
        return 0;
    }
    // The bound is 2^31 since INT_MAX has no exact float; the value returned here therefore rounds
    // up to 2147483648.
    if (v >= 2147483648.0f) {
        return static_cast<float>(INT_MAX);
    }
    if (v <= -2147483648.0f) {
        return static_cast<float>(INT_MIN);
    }
    return static_cast<float>(static_cast<std::int32_t>(v));
}

// The previous bar's value of a series; bar 0 takes its own.
ZbSeries previousOf(const CalcZb& calc, const ZbSeries& x) {
    ZbSeries shifted = x;
    calc.REF(shifted, x, 1);
    return shifted;
}

// Sums the last `window` entries, or those so far while the window is not yet full. The result is
// a separate array, so SUM subtracts leaving entries as they were given and rounds only at the
// end.
ZbSeries sumOf(const CalcZb& calc, const ZbSeries& x, std::int32_t window) {
    ZbSeries sum = x;
    calc.SUM(sum, x, window);
    return sum;
}

}  // namespace

void calcOBV(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep);
    const ZbSeries volume = run.volumes();
    const ZbSeries lc = previousOf(run.calc, close);
    // Moves of a cent or less count as no move.
    ZbSeries signedVolume(close.size());
    for (std::size_t k = 0; k < signedVolume.size(); ++k) {
        const float d = close[k] - lc[k];
        // Closes of 10, 10.05 and 10 with volumes of 100, 200 and 300 give 0, 200 and -300, a
        // running total of 0, 200 and -100. The first bar is compared with itself and adds
        // nothing.
        signedVolume[k] = d > 0.01 ? volume[k] : (std::fabs(d) <= 0.01 ? 0.0f : -volume[k]);
    }
    // Window 0 makes SUM run from the first bar without dropping any entry.
    const ZbSeries obv = sumOf(run.calc, signedVolume, 0);
    ZbSeries maobv = obv;
    run.calc.SMA(maobv, run.n, 30);
    const std::int32_t m = run.written(obv.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = asWholeNumber(obv[k]);
        run.records[k].zb_2 = asWholeNumber(maobv[k]);
    }
}

void calcCR(ZbRun& run) {
    const ZbSeries high = run.series(&ZbBar::highp, true);
    const ZbSeries low = run.series(&ZbBar::lowp, true);
    ZbSeries hl(high.size());
    for (std::size_t k = 0; k < hl.size(); ++k) {
        hl[k] = toSixDecimals(high[k] + low[k]);
    }
    const ZbSeries previousHl = previousOf(run.calc, hl);
    ZbSeries up(hl.size()), down(hl.size());
    for (std::size_t k = 0; k < hl.size(); ++k) {
        // Half of the previous bar's high plus low. After a bar of 11 and 9 the middle is 10, so a
        // high of 12 and a low of 9.5 add 2 to the upward sum and 0.5 to the downward one; these
        // alone would give a CR of 400.
        const float mid = previousHl[k] * 0.5f;
        up[k] = toSixDecimals(std::max(high[k] - mid, 0.0f));
        down[k] = toSixDecimals(std::max(mid - low[k], 0.0f));
    }
    const ZbSeries upSum = sumOf(run.calc, up, 26);
    const ZbSeries downSum = sumOf(run.calc, down, 26);
    ZbSeries cr(hl.size());
    for (std::size_t k = 0; k < cr.size(); ++k) {
        // If no low in the window fell below its middle, the divisor is 0 and entry() is handed an
        // infinity, or NaN when the upward sum is 0 too.
        cr[k] = entry(upSum[k] / downSum[k] * 100);
    }
    // Each average is shifted within a copy of itself, so the first bars show their own average.
    ZbSeries a10 = cr, a20 = cr;
    run.calc.SMA(a10, run.n, 10);
    run.calc.SMA(a20, run.n, 20);
    ZbSeries ma1 = a10, ma2 = a20;
    // Bar 20 thus shows the average of bars 6 to 15; the 20-bar line below is moved by 9 bars in
    // the same way.
    run.calc.REF(ma1, a10, 5);
    run.calc.REF(ma2, a20, 9);
    const std::int32_t m = run.written(cr.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = cr[k];
        run.records[k].zb_2 = ma1[k];
        run.records[k].zb_3 = ma2[k];
    }
}

void calcBRAR(ZbRun& run) {
    const ZbSeries open = run.series(&ZbBar::openp);
    const ZbSeries high = run.series(&ZbBar::highp);
    const ZbSeries low = run.series(&ZbBar::lowp);
    const ZbSeries lc = previousOf(run.calc, run.series(&ZbBar::closep));
    ZbSeries upb(open.size()), dnb(open.size()), ho(open.size()), ol(open.size());
    for (std::size_t k = 0; k < open.size(); ++k) {
        // zb_1 measures against the previous close, zb_2 against the bar's own open. A bar that
        // gaps wholly past the previous close would give a negative distance on one side, which
        // the cut at 0 keeps out of the sums; distances from the open need no cut while the open
        // lies between low and high.
        upb[k] = toSixDecimals(std::max(high[k] - lc[k], 0.0f));
        dnb[k] = toSixDecimals(std::max(lc[k] - low[k], 0.0f));
        ho[k] = toSixDecimals(high[k] - open[k]);
        ol[k] = toSixDecimals(open[k] - low[k]);
    }
    const ZbSeries upbSum = sumOf(run.calc, upb, 26), dnbSum = sumOf(run.calc, dnb, 26);
    const ZbSeries hoSum = sumOf(run.calc, ho, 26), olSum = sumOf(run.calc, ol, 26);
    const std::int32_t m = run.written(open.size());
    for (std::int32_t k = 0; k < m; ++k) {
        // For a single bar with previous close 10, open 10.2, high 10.5 and low 9.9, the distances
        // are 0.5 and 0.1, then 0.3 and 0.3, giving 500 and 100.
        run.records[k].zb_1 = entry(upbSum[k] / dnbSum[k] * 100);
        run.records[k].zb_2 = entry(hoSum[k] / olSum[k] * 100);
    }
}

void calcVR(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep, true);
    const ZbSeries volume = run.volumes(true);
    const ZbSeries lc = previousOf(run.calc, close);
    ZbSeries upv(close.size()), dnv(close.size()), eqv(close.size());
    for (std::size_t k = 0; k < close.size(); ++k) {
        // Closes are compared exactly here, without the one-cent tolerance of calcOBV. The first
        // bar equals its own reference, so its volume goes to eqv.
        upv[k] = lc[k] < close[k] ? volume[k] : 0;
        dnv[k] = lc[k] > close[k] ? volume[k] : 0;
        eqv[k] = lc[k] == close[k] ? volume[k] : 0;
    }
    const ZbSeries upSum = sumOf(run.calc, upv, 26), downSum = sumOf(run.calc, dnv, 26);
    const ZbSeries equalSum = sumOf(run.calc, eqv, 26);
    ZbSeries vr(close.size());
    for (std::size_t k = 0; k < vr.size(); ++k) {
        // Volume of unchanged closes counts half to each side, with both sides doubled to avoid
        // the fraction: sums of 300 up, 100 down and 200 equal give 800 * 100 / 400 = 200.
        vr[k] = entry((2 * upSum[k] + equalSum[k]) * 100 / (2 * downSum[k] + equalSum[k]));
    }
    ZbSeries mavr = vr;
    run.calc.SMA(mavr, run.n, 6);
    const std::int32_t m = run.written(vr.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = vr[k];
        run.records[k].zb_2 = mavr[k];
    }
}

void calcEMV(ZbRun& run) {
    const ZbSeries high = run.series(&ZbBar::highp);
    const ZbSeries low = run.series(&ZbBar::lowp);
    const ZbSeries volume = run.volumes();
    ZbSeries volumeAverage = volume;
    run.calc.SMA(volumeAverage, run.n, 14);
    ZbSeries hl(high.size()), range(high.size());
    for (std::size_t k = 0; k < hl.size(); ++k) {
        hl[k] = toSixDecimals(high[k] + low[k]);
        range[k] = toSixDecimals(high[k] - low[k]);
    }
    const ZbSeries previousHl = previousOf(run.calc, hl);
    ZbSeries rangeAverage = range;
    run.calc.SMA(rangeAverage, run.n, 14);
    // A bar without volume or a window without range has no value; the averages leave it out.
    ZbSeries x(hl.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
        const float vm = volumeAverage[k] / static_cast<float>(run.bars[k].volumn);
        // Change of the bar's middle in percent of the middle itself; the halves cancel, so the
        // sums of high and low serve directly.
        const float midr = (hl[k] - previousHl[k]) * 100 / hl[k];
        // If the sum of high and low goes from 19 to 20, midr is 5; an average volume of 1000
        // against 500 makes vm 2, and a range of 0.6 against an average of 0.5 gives 5 * 2 * 0.6 /
        // 0.5 = 12. Moves on light volume thus weigh more.
        x[k] = entry(midr * vm * range[k] / rangeAverage[k]);
    }
    ZbSeries emv = x;
    // SMA divides by the number of unmarked entries in the window, so a marked bar does not pull
    // the average towards 0; a window of marks only stays marked, and the next average skips it in
    // turn.
    run.calc.SMA(emv, run.n, 14);
    ZbSeries maemv = emv;
    run.calc.SMA(maemv, run.n, 9);
    const std::int32_t m = run.written(emv.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = emv[k];
        run.records[k].zb_2 = maemv[k];
    }
}

}  // namespace zb_detail
