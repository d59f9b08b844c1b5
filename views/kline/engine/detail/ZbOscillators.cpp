// KDJ, RSI, ROC, MTM, WR, CCI and PSY: where the close stands in its range or how fast it moves.

#include "views/kline/engine/detail/ZbIndicators.h"

namespace zb_detail {

void calcKDJ(ZbRun& run) {
    const ZbSeries high = run.series(&ZbBar::highp);
    const ZbSeries low = run.series(&ZbBar::lowp);
    // Pre-marked, so bars without a full 9-bar window are recognisable afterwards.
    ZbSeries hh(high.size(), MEANLESS_DATA), ll(low.size(), MEANLESS_DATA);
    run.calc.HHV(hh, high, 9);
    run.calc.LLV(ll, low, 9);
    const std::int32_t m = run.written(hh.size());
    float kk = 0, d = 0;  // K and D of the bar before
    const auto out = run.writer<4>();
    for (std::int32_t k = 0; k < m; ++k) {
        const ZbBar& bar = run.bars[k];
        float rsv = 0;
        if (hh[k] < MEANLESS_DATA && ll[k] < MEANLESS_DATA) {
            rsv = std::fabs(hh[k] - ll[k]) < 0.00001 ? 50 : (bar.closep - ll[k]) * 100 / (hh[k] - ll[k]);
        } else if (bar.highp - bar.lowp > 0.0001) {
            rsv = (bar.closep - bar.lowp) * 100 / (bar.highp - bar.lowp);
        }
        if (k == 0) {
            kk = rsv;
            d = kk;
        } else {
            kk = (2 * kk + rsv) / 3;
            d = (2 * d + kk) / 3;
        }
        out.put(k, {rsv, kk, d, 3 * kk - 2 * d});
    }
    run.putAll(m);
}

namespace {

// An RSI that is undefined (no movement), below 0.01 or above 100 shows as 0.
float validRsi(float rise, float move) {
    if (move == 0) {
        return 0;
    }
    const float rsi = rise * 100 / move;
    return (!std::isfinite(rsi) || rsi < 0.01 || rsi > 100) ? 0 : rsi;
}

}  // namespace

void calcRSI(ZbRun& run) {
    const std::int32_t m = run.written();
    if (m < 1) {
        return;
    }
    // Record 0 keeps its working values (put back as they are) and shows no RSI. The fields are
    // stored and kept as they are written.
    const auto out = run.writer<11>();
    const zb_Unit& first = run.records[0];
    out.put(0, {first.rsi_max, first.rsi_abs, first.rsi_max6, first.rsi_abs6, first.rsi_max12,
                first.rsi_abs12, first.rsi_max24, first.rsi_abs24, 0, 0, 0});
    // The smoothed rises and moves of the bar before, carried in registers.
    float max6 = 0, abs6 = 0, max12 = 0, abs12 = 0, max24 = 0, abs24 = 0;
    for (std::int32_t k = 1; k < m; ++k) {
        const float change = run.bars[k].closep - run.bars[k - 1].closep;
        const float rise = change > 0 ? change : 0;
        const float move = std::fabs(change);
        if (k == 1) {
            max6 = max12 = max24 = rise;
            abs6 = abs12 = abs24 = move;
        } else {
            max6 = (max6 * 5 + rise) / 6;
            abs6 = (abs6 * 5 + move) / 6;
            max12 = (max12 * 11 + rise) / 12;
            abs12 = (abs12 * 11 + move) / 12;
            max24 = (max24 * 23 + rise) / 24;
            abs24 = (abs24 * 23 + move) / 24;
        }
        out.putFinite(k, {rise, move, max6, abs6, max12, abs12, max24, abs24, validRsi(max6, abs6),
                          validRsi(max12, abs12), validRsi(max24, abs24)});
    }
    run.putAll(m);
}

namespace {

// ROC and MTM: the close against the close 12 bars back (the bar's own close for bars 0 to 11),
// then a 6-bar average.
template <typename Formula>
void twelveBarChange(ZbRun& run, Formula formula) {
    // Straight from the stored closes, for the n bars drawn (the only ones the average reads). The
    // close 12 bars back exists from bar 12 on, once more than 12 bars are read.
    const float* close = run.store.prices(&ZbBar::closep).data();
    const std::int32_t m = run.written();
    thread_local ZbSeries change, value;
    change.resize(static_cast<std::size_t>(std::max(m, 0)));
    value.resize(change.size());
    const std::int32_t shifted = run.calc.m_nDataNum() > 12 ? 12 : m;
    for (std::int32_t k = 0; k < std::min(shifted, m); ++k) {
        change[k] = meaningful(formula(close[k], close[k]));
    }
    for (std::int32_t k = shifted; k < m; ++k) {
        change[k] = meaningful(formula(close[k], close[k - 12]));
    }
    toSixDecimalsInto(change, value.data());
    run.writeWithAverage(value, 6);
}

}  // namespace

void calcROC(ZbRun& run) {
    twelveBarChange(run, [](float c, float r) { return (c - r) * 100 / r; });
}

void calcMTM(ZbRun& run) {
    twelveBarChange(run, [](float c, float r) { return c - r; });
}

void calcWR(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep);
    const ZbSeries high = run.series(&ZbBar::highp);
    const ZbSeries low = run.series(&ZbBar::lowp);
    ZbSeries hh10 = high, ll10 = low, hh6 = high, ll6 = low;
    run.calc.HHV(hh10, high, 10);
    run.calc.LLV(ll10, low, 10);
    run.calc.HHV(hh6, high, 6);
    run.calc.LLV(ll6, low, 6);
    const std::int32_t m = run.written(close.size());
    // Both lines as whole columns (the loop is vectorised), then stored together.
    for (std::int32_t k = 0; k < m; ++k) {
        hh10[k] = (hh10[k] - close[k]) * 100 / (hh10[k] - ll10[k]);
        hh6[k] = (hh6[k] - close[k]) * 100 / (hh6[k] - ll6[k]);
    }
    run.putColumns<2>({hh10.data(), hh6.data()}, m);
}

void calcCCI(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep);
    const ZbSeries high = run.series(&ZbBar::highp);
    const ZbSeries low = run.series(&ZbBar::lowp);
    ZbSeries typ(close.size());
    for (std::size_t k = 0; k < typ.size(); ++k) {
        typ[k] = meaningful((close[k] + low[k] + high[k]) / 3);
    }
    toSixDecimalsAll(typ);
    const ZbSeries ma = run.sma(typ, 14);
    ZbSeries ad = typ;
    run.calc.AVEDEV(ad, typ, 14);
    const std::int32_t m = run.written(typ.size());
    const auto out = run.writer<1>();
    for (std::int32_t k = 0; k < m; ++k) {
        // A window without spread (a flat stretch) has its typical price on its mean: CCI 0.
        const double cci =
            ad[k] == 0 ? 0 : (static_cast<double>(typ[k]) - ma[k]) / (static_cast<double>(ad[k]) * 0.015);
        out.put(k, {static_cast<float>(cci)});
    }
    run.putAll(m);
}

void calcPSY(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep, true);
    const ZbSeries previous = run.ref(close, 1);
    ZbSeries up(close.size());
    for (std::size_t k = 0; k < up.size(); ++k) {
        up[k] = close[k] - previous[k] > 0.0001 ? 1.0f : 0.0f;
    }
    ZbSeries count = up;
    run.calc.COUNT(count, up, 12);
    ZbSeries psy(count.size());
    for (std::size_t k = 0; k < psy.size(); ++k) {
        psy[k] = meaningful(count[k] / 12 * 100);
    }
    toSixDecimalsAll(psy);
    run.writeWithAverage(psy, 6);
}

}  // namespace zb_detail
