// MACD, BIAS, DMA, TRIX, DPO and BOLL: indicators built from moving averages of the close.

#include "views/kline/detail/ZbIndicators.h"

namespace zb_detail {

void calcMACD(ZbRun& run) {
    const std::int32_t m = run.written();
    // Both averages start from the first close; 0.00001 stands for "no difference yet".
    for (std::int32_t k = 0; k < m; ++k) {
        zb_Unit& r = run.records[k];
        const float c = run.bars[k].closep;
        if (k == 0) {
            r.macd_Short = r.macd_Long = c;
            r.macd_DIF = 0.00001f;
        } else {
            const zb_Unit& p = run.records[k - 1];
            // Each average weighs the new close 2 / (n + 1), for 12 and 26 bars. Closes of 10 and
            // 11.3 give a short average of (110 + 22.6) / 13 = 10.2, a long one of 272.6 / 27,
            // about 10.096, and so a DIF of about 0.104.
            r.macd_Short = (p.macd_Short * 11 + 2 * c) / 13;
            r.macd_Long = (p.macd_Long * 25 + 2 * c) / 27;
            r.macd_DIF = r.macd_Short - r.macd_Long;
        }
    }
    for (std::int32_t k = 0; k < m; ++k) {
        zb_Unit& r = run.records[k];
        // Nine-bar smoothing of DIF from the same 0.00001 start, so the first bar's macd_MACD is
        // 0.
        r.macd_DEF = k == 0 ? 0.00001f : (run.records[k - 1].macd_DEF * 8 + 2 * r.macd_DIF) / 10;
        r.macd_MACD = (r.macd_DIF - r.macd_DEF) * 2;
    }
}

void calcBIAS(ZbRun& run) {
    const std::int32_t m = run.written();
    auto bias = [](float c, float average) { return meaningful((c - average) * 100 / average); };
    for (std::int32_t k = 0; k < m; ++k) {
        zb_Unit& r = run.records[k];
        if (k < 5) {
            r.bias_Six = r.bias_BIAS1 = 0;
            continue;
        }
        float sum = 0;
        for (std::int32_t i = k - 5; i <= k; ++i) {
            sum += run.bars[i].closep;
        }
        r.bias_Six = sum / 6;
        r.bias_BIAS1 = bias(run.bars[k].closep, r.bias_Six);
    }
    // The 12- and 24-bar averages are the means of two adjacent 6- and 12-bar averages.
    for (std::int32_t k = 0; k < m; ++k) {
        zb_Unit& r = run.records[k];
        // Bar 11 is the first whose record six back, bar 5, has a real average; their windows are
        // bars 6 to 11 and 0 to 5. Starting earlier would average in the zeros written above.
        if (k < 11) {
            r.bias_Twe = r.bias_BIAS2 = 0;
            continue;
        }
        r.bias_Twe = (r.bias_Six + run.records[k - 6].bias_Six) * 0.5f;
        r.bias_BIAS2 = bias(run.bars[k].closep, r.bias_Twe);
    }
    for (std::int32_t k = 0; k < m; ++k) {
        zb_Unit& r = run.records[k];
        // Likewise bar 23 reads bar 11, the first with a 12-bar average.
        if (k < 23) {
            r.bias_Twf = r.bias_BIAS3 = 0;
            continue;
        }
        r.bias_Twf = (r.bias_Twe + run.records[k - 12].bias_Twe) * 0.5f;
        r.bias_BIAS3 = bias(run.bars[k].closep, r.bias_Twf);
    }
}

void calcDMA(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep);
    // SMA averages in place, hence the copies. Given at least 50 bars, both averages cover the
    // same bars up to bar 9 and differ by 0; with fewer, SMA returns early and s50 stays the plain
    // closes.
    ZbSeries s10 = close, s50 = close;
    run.calc.SMA(s10, run.n, 10);
    run.calc.SMA(s50, run.n, 50);
    ZbSeries dif(close.size());
    for (std::size_t k = 0; k < dif.size(); ++k) {
        dif[k] = entry(s10[k] - s50[k]);
    }
    ZbSeries ama = dif;
    run.calc.SMA(ama, run.n, 10);
    const std::int32_t m = run.written(dif.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = dif[k];
        run.records[k].zb_2 = ama[k];
    }
}

void calcTRIX(ZbRun& run) {
    ZbSeries tr = run.series(&ZbBar::closep, true);
    // Each pass smooths the result of the one before, and EMA weighs the new entry 1/12. Closes of
    // 12 and 24 give 13, then about 12.083, then about 12.007 for the second bar, a TRIX of about
    // 0.058 percent.
    for (int pass = 0; pass < 3; ++pass) {
        run.calc.EMA(tr, run.n, 12);
    }
    // REF writes from bar 1 on, so the copy leaves bar 0 its own value and its change comes out as
    // 0.
    ZbSeries previous = tr;
    run.calc.REF(previous, tr, 1);
    ZbSeries trix(tr.size());
    for (std::size_t k = 0; k < trix.size(); ++k) {
        trix[k] = entry((tr[k] - previous[k]) * 100 / previous[k]);
    }
    ZbSeries matrix = trix;
    run.calc.SMA(matrix, run.n, 9);
    const std::int32_t m = run.written(trix.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = trix[k];
        run.records[k].zb_2 = matrix[k];
    }
}

void calcDPO(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep, true);
    ZbSeries s20 = close;
    run.calc.SMA(s20, run.n, 20);
    // Bar 30 is set against the average of bars 0 to 19, which REF moves there from bar 19. The
    // first 11 bars are not written by the shift and keep their own average from the copy.
    ZbSeries shifted = s20;
    run.calc.REF(shifted, s20, 11);
    ZbSeries dpo(close.size());
    for (std::size_t k = 0; k < dpo.size(); ++k) {
        dpo[k] = entry(close[k] - shifted[k]);
    }
    ZbSeries madpo = dpo;
    run.calc.SMA(madpo, run.n, 6);
    const std::int32_t m = run.written(dpo.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = dpo[k];
        run.records[k].zb_2 = madpo[k];
    }
}

void calcBOLL(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep, true);
    ZbSeries mb = close;
    run.calc.SMA(mb, run.n, 20);
    // Bars before the first full window keep their own close as deviation; the pane range replaces
    // their bands with the bar's high and low.
    ZbSeries sd = close;
    run.calc.STD(sd, close, 20);
    const std::int32_t m = run.written(close.size());
    for (std::int32_t k = 0; k < m; ++k) {
        run.records[k].zb_1 = mb[k];
        // A mean of 10 with a deviation of 0.5 gives bands at 11 and 9. Where the deviation is
        // still the close, as on a first bar closing at 10, they are 30 and -10, which is why the
        // pane range has to replace them.
        run.records[k].zb_2 = mb[k] + 2 * sd[k];
        run.records[k].zb_3 = mb[k] - 2 * sd[k];
    }
}

}  // namespace zb_detail
