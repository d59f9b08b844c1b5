// DMI, ASI and SAR: indicators that follow the path of the bars.

#include "views/kline/engine/detail/ZbIndicators.h"

namespace zb_detail {

namespace {

// DMI's working series, kept between runs so that they are neither allocated nor cleared each time.
struct DmiSeries {
    ZbSeries tr, dmp, dmm, dx, adxr, pdi, mdi;
};
thread_local DmiSeries dmiSeries;

// DMI with the rounding of toSixDecimalsOfResultWith<kRoundInstruction>; calcDMI runs the copy
// that the machine can take.
template <bool kRoundInstruction>
[[gnu::always_inline]] inline void dmiOf(ZbRun& run) {
    const std::size_t size =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(run.n, 0)), run.bars.size());
    const float* close = run.store.prices(&ZbBar::closep).data();
    const float* high = run.store.prices(&ZbBar::highp).data();
    const float* low = run.store.prices(&ZbBar::lowp).data();
    DmiSeries& w = dmiSeries;
    for (ZbSeries* x : {&w.tr, &w.dmp, &w.dmm, &w.dx, &w.adxr, &w.pdi, &w.mdi}) {
        x->resize(size);
    }
    ZbSeries &tr = w.tr, &dmp = w.dmp, &dmm = w.dmm, &dx = w.dx, &adxr = w.adxr;
    // Each bar against the bar before; bar 0 against its own close. The moves up (hd) and down (ld)
    // are held in dmp and dmm until both are rounded.
    for (std::size_t k = 0; k < size; ++k) {
        const std::size_t before = k > 0 ? k - 1 : 0;
        const float pc = close[before];
        tr[k] = std::max({high[k] - low[k], std::fabs(high[k] - pc), std::fabs(pc - low[k])});
        dmp[k] = high[k] - (k > 0 ? high[before] : pc);
        dmm[k] = (k > 0 ? low[before] : pc) - low[k];
    }
    toSixDecimalsAll(tr);
    toSixDecimalsAll(dmp);
    toSixDecimalsAll(dmm);
    for (std::size_t k = 0; k < size; ++k) {
        const float hd = dmp[k], ld = dmm[k];
        dmp[k] = hd > 0 && ld < hd ? hd : 0;
        dmm[k] = ld > 0 && ld > hd ? ld : 0;
    }
    const std::int32_t count = static_cast<std::int32_t>(size);
    const std::int32_t m = run.written(size);
    // PDI and MDI of a bar (kept for the records), and its DX as a series entry.
    float* const pdiOut = w.pdi.data();
    float* const mdiOut = w.mdi.data();
    auto directions = [&](std::size_t k) {
        const float pdi = dmp[k] * 100 / tr[k];
        const float mdi = dmm[k] * 100 / tr[k];
        pdiOut[k] = pdi;
        mdiOut[k] = mdi;
        return toSixDecimalsOfResultWith<kRoundInstruction>(
            meaningful(std::fabs(mdi - pdi) / (pdi + mdi) * 100));
    };
    // The four lines from whole columns (a value that has none is marked as they are stored).
    auto writeAll = [&] { run.putColumns<4>({w.pdi.data(), w.mdi.data(), dx.data(), adxr.data()}, m); };
    // The smoothings pass after pass, as EXPMEMA takes them; needed where a series holds a mark, since
    // each run of entries between marks is then averaged on its own.
    auto inPasses = [&](bool smoothMoves) {
        if (smoothMoves && run.n > 14) {
            run.calc.EXPMEMA(tr, run.n, 14);
            run.calc.EXPMEMA(dmp, run.n, 14);
            run.calc.EXPMEMA(dmm, run.n, 14);
        }
        for (std::size_t k = 0; k < size; ++k) {
            dx[k] = directions(k);
        }
        run.calc.EXPMEMA(dx, run.n, 6);
        adxr = dx;
        if (run.n > 6) {
            run.calc.EXPMEMA(adxr, run.n, 6);
        }
        writeAll();
    };
    auto marked = [count](const ZbSeries& x) {
        return std::any_of(x.begin(), x.begin() + count, [](float v) { return isMeanless(v); });
    };
    if (marked(tr) || marked(dmp) || marked(dmm)) {
        inPasses(true);
        return;
    }
    // Without marks the five smoothings (14-bar EXPMEMA of TR, DM+ and DM-, then the 6-bar ones of DX
    // and of the smoothed DX) run side by side in one loop: each entry needs only the same entry of
    // the series before it, and each rounded recurrence takes its steps in the same order as five
    // passes would. A mark in DX sends its two smoothings back to the passes.
    const bool smoothMoves = run.n > 14 && count > 14;
    if (smoothMoves) {
        for (ZbSeries* x : {&tr, &dmp, &dmm}) {
            run.calc.SMA(*x, 14, 14);
        }
    }
    auto smooth = [](float previous, float x, float keep, float divisor) {
        return toSixDecimalsOfResultWith<kRoundInstruction>((previous * keep + 2 * x) / divisor);
    };
    bool dxMarked = false;
    // Bars 0 to 5: DX as it is, then the starting averages of both 6-bar smoothings.
    const std::size_t head = std::min<std::size_t>(size, 6);
    for (std::size_t k = 0; k < head; ++k) {
        dx[k] = directions(k);
        dxMarked = dxMarked || isMeanless(dx[k]);
    }
    run.calc.SMA(dx, std::min(count, 6), 6);
    std::copy(dx.begin(), dx.begin() + static_cast<std::ptrdiff_t>(head), adxr.begin());
    const bool smoothAdx = run.n > 6;
    if (smoothAdx) {
        run.calc.SMA(adxr, std::min(count, 6), 6);
    }
    if (count > 6) {
        float pTr = smoothMoves ? tr[13] : 0, pDmp = smoothMoves ? dmp[13] : 0,
              pDmm = smoothMoves ? dmm[13] : 0;
        float pDx = dx[5], pAdxr = adxr[5];
        for (std::int32_t i = 6; i < count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (smoothMoves && i >= 14) {
                pTr = tr[k] = smooth(pTr, tr[k], 13, 15);
                pDmp = dmp[k] = smooth(pDmp, dmp[k], 13, 15);
                pDmm = dmm[k] = smooth(pDmm, dmm[k], 13, 15);
            }
            float d = directions(k);
            dxMarked = dxMarked || isMeanless(d);
            pDx = d = smooth(pDx, d, 5, 7);
            dxMarked = dxMarked || isMeanless(d);
            dx[k] = d;
            if (smoothAdx) {
                pAdxr = d = smooth(pAdxr, d, 5, 7);
            }
            adxr[k] = d;
        }
    }
    if (dxMarked) {
        inPasses(false);
        return;
    }
    writeAll();
}

__attribute__((target("sse4.1"))) void dmiRounding(ZbRun& run) {
    dmiOf<true>(run);
}

}  // namespace

void calcDMI(ZbRun& run) {
    if (hasRoundInstruction()) {
        dmiRounding(run);
    } else {
        dmiOf<false>(run);
    }
}

namespace {

// The running sum of the swings into asi, rounded as toSixDecimalsOfResultWith<kRoundInstruction>.
template <bool kRoundInstruction>
[[gnu::always_inline]] inline void asiOf(const ZbRun& run, std::int32_t n, float* asi) {
    float running = 0;
    for (std::int32_t k = 1; k < n; ++k) {
        const ZbBar& bar = run.bars[k];
        const ZbBar& prev = run.bars[k - 1];
        const float aa = std::fabs(bar.highp - prev.closep);
        const float bb = std::fabs(bar.lowp - prev.closep);
        const float cc = std::fabs(bar.highp - prev.lowp);
        const float dd = std::fabs(prev.closep - prev.openp);
        const float top = std::max({aa, bb, cc});
        float r;
        if (std::fabs(top - aa) < 0.000001) {
            r = aa + bb / 2 + dd / 4;
        } else if (std::fabs(top - bb) < 0.000001) {
            r = bb + aa / 2 + dd / 4;
        } else {
            r = cc + dd / 4;
        }
        const float x =
            (bar.closep - prev.closep) + (bar.closep - bar.openp) / 2 + (prev.closep - prev.openp);
        const float si = std::fabs(r) < 0.000001 ? 0.0f : std::max(aa, bb) * (x * 50 / r) / 6;
        // A bar whose swing cannot be computed (bad input) has no value; the sum carries over it.
        if (std::isfinite(si)) {
            running = toSixDecimalsOfResultWith<kRoundInstruction>(running + si);
            asi[k] = running;
        } else {
            asi[k] = MEANLESS_DATA;
        }
    }
}

__attribute__((target("sse4.1"))) void asiRounding(const ZbRun& run, std::int32_t n, float* asi) {
    asiOf<true>(run, n, asi);
}

}  // namespace

void calcASI(ZbRun& run) {
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(run.n, run.bars.size()));
    ZbSeries asi(n, 0.0f);
    if (hasRoundInstruction()) {
        asiRounding(run, n, asi.data());
    } else {
        asiOf<false>(run, n, asi.data());
    }
    run.writeWithAverage(asi, 6);
}

namespace {

// SAR from bar 4 on, each value rounded as toSixDecimalsWith<kRoundInstruction> into s, the series
// the next bar starts from.
template <bool kRoundInstruction>
[[gnu::always_inline]] inline void sarOf(ZbRun& run, std::int32_t m, ZbSeries& s) {
    float ep = run.bars[0].highp;
    float af = 0.02f;
    bool rising = true;
    for (std::int32_t k = 4; k < m; ++k) {
        const ZbBar& bar = run.bars[k];
        const ZbBar& prev = run.bars[k - 1];
        const float last = s[k - 1];
        const float barsHigh = std::max(bar.highp, prev.highp);
        const float barsLow = std::min(bar.lowp, prev.lowp);
        float epNew = ep;
        float sar;
        if (rising) {
            if (bar.lowp - last < -0.00001) {
                epNew = bar.lowp;
                sar = std::max(barsHigh, ep + 0.02f * (epNew - ep));
                rising = false;
                af = 0.02f;
            } else {
                if (bar.highp - ep > 0.00001) {
                    epNew = bar.highp;
                    af = std::min(af + 0.02f, 0.2f);
                }
                sar = std::min(last + af * (epNew - last), barsLow);
            }
        } else {
            if (bar.highp - last > 0.00001) {
                epNew = bar.highp;
                sar = std::min(barsLow, last + 0.02f * (epNew - ep));
                rising = true;
                af = 0.02f;
            } else {
                if (bar.lowp - ep < -0.00001) {
                    epNew = bar.lowp;
                    af = std::min(af + 0.02f, 0.2f);
                }
                sar = std::max(last + af * (epNew - last), barsHigh);
            }
        }
        s[k] = toSixDecimalsWith<kRoundInstruction>(sar);
        run.records[k].zb_1 = sar;
        run.positionArray.push_back(rising ? 0 : 1);
        ep = epNew;
    }
}

__attribute__((target("sse4.1"))) void sarRounding(ZbRun& run, std::int32_t m, ZbSeries& s) {
    sarOf<true>(run, m, s);
}

}  // namespace

void calcSAR(ZbRun& run) {
    run.positionArray.clear();
    const std::int32_t m = run.written(run.bars.size());
    if (m < 4) {
        return;
    }
    // The line starts above the first four bars, at their highest high, and rises from their lowest low.
    float lo4 = 0, hi4 = 0;
    CalcZb::LOW_HIGH(run.bars, 3, 4, lo4, hi4);
    ZbSeries s = run.series(&ZbBar::closep, true);
    s[3] = toSixDecimals(lo4);
    for (std::int32_t k = 0; k < 4; ++k) {
        run.records[k].zb_1 = hi4;
        run.positionArray.push_back(0);
    }
    if (hasRoundInstruction()) {
        sarRounding(run, m, s);
    } else {
        sarOf<false>(run, m, s);
    }
}

}  // namespace zb_detail
