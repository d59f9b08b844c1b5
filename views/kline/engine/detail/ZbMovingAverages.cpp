// MACD, BIAS, DMA, TRIX, DPO and BOLL: indicators built from moving averages of the close.

#include "views/kline/engine/detail/ZbIndicators.h"

namespace zb_detail {

void calcMACD(ZbRun& run) {
    const std::int32_t m = run.written();
    if (m < 1) {
        return;
    }
    // Both averages start from the first close; 0.00001 stands for "no difference yet". The values
    // carried from bar to bar stay in registers rather than being read back from the records.
    float fast = run.bars[0].closep, slow = fast, dif = 0.00001f, dea = 0.00001f;
    const auto out = run.writer<5>();
    // MACD is finite only where DIF and DEA are (a value that is not carries into it), so one test
    // per bar tells whether any of the three needs marking.
    auto put = [&out](std::int32_t k, const std::array<float, 5>& values) {
        if (std::isfinite(values[4])) [[likely]] {
            out.putFinite(k, values);
        } else {
            out.put(k, values);
        }
    };
    put(0, {fast, slow, dif, dea, (dif - dea) * 2});
    for (std::int32_t k = 1; k < m; ++k) {
        const float c = run.bars[k].closep;
        fast = (fast * 11 + 2 * c) / 13;
        slow = (slow * 25 + 2 * c) / 27;
        dif = fast - slow;
        dea = (dea * 8 + 2 * dif) / 10;
        put(k, {fast, slow, dif, dea, (dif - dea) * 2});
    }
    run.putAll(m);
}

void calcBIAS(ZbRun& run) {
    const std::int32_t m = run.written();
    const auto size = static_cast<std::size_t>(std::max(m, 0));
    // Series by series, so that each loop runs over bars that do not depend on each other: the
    // closes, the 6-bar average, the 12- and 24-bar averages as the means of two adjacent 6- and
    // 12-bar averages, then the three values (each 0 before its first full window).
    std::vector<float> work(7 * size, 0.0f);
    float* const close = work.data();
    std::array<float*, 3> average{close + size, close + 2 * size, close + 3 * size};
    std::array<float*, 3> value{close + 4 * size, close + 5 * size, close + 6 * size};
    constexpr std::array<std::int32_t, 3> kFirst{5, 11, 23};
    for (std::int32_t k = 0; k < m; ++k) {
        close[k] = run.bars[k].closep;
    }
    for (std::int32_t k = kFirst[0]; k < m; ++k) {
        float sum = 0;
        for (std::int32_t i = k - 5; i <= k; ++i) {
            sum += close[i];
        }
        average[0][k] = sum / 6;
    }
    for (std::int32_t k = kFirst[1]; k < m; ++k) {
        average[1][k] = (average[0][k] + average[0][k - 6]) * 0.5f;
    }
    for (std::int32_t k = kFirst[2]; k < m; ++k) {
        average[2][k] = (average[1][k] + average[1][k - 12]) * 0.5f;
    }
    for (std::size_t j = 0; j < 3; ++j) {
        for (std::int32_t k = kFirst[j]; k < m; ++k) {
            value[j][k] = (close[k] - average[j][k]) * 100 / average[j][k];
        }
    }
    // The averages, then the values, as the fields lie in the record (put marks a value that has none).
    const auto out = run.writer<6>();
    for (std::int32_t k = 0; k < m; ++k) {
        out.put(k, {average[0][k], average[1][k], average[2][k], value[0][k], value[1][k], value[2][k]});
    }
    run.putAll(m);
}

void calcDMA(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep);
    const ZbSeries s10 = run.sma(close, 10), s50 = run.sma(close, 50);
    ZbSeries dif(close.size());
    for (std::size_t k = 0; k < dif.size(); ++k) {
        dif[k] = meaningful(s10[k] - s50[k]);
    }
    toSixDecimalsAll(dif);
    run.writeWithAverage(dif, 10);
}

namespace {

// Three passes of the 12-bar EMA in place, fused into one loop so that the three rounded
// recurrences overlap: each step is the one EMA would take, in the same order. A copy of its own
// where the machine rounds in one instruction.
template <bool kRoundInstruction>
[[gnu::always_inline]] inline void tripleSmoothingOf(float* tr, std::int32_t count) {
    float first = tr[0], second = tr[0], third = tr[0];
    for (std::int32_t i = 1; i < count; ++i) {
        first = toSixDecimalsOfResultWith<kRoundInstruction>((first * 11 + tr[i]) / 12);
        second = toSixDecimalsOfResultWith<kRoundInstruction>((second * 11 + first) / 12);
        third = toSixDecimalsOfResultWith<kRoundInstruction>((third * 11 + second) / 12);
        tr[i] = third;
    }
}

__attribute__((target("sse4.1"))) void tripleSmoothingRounding(float* tr, std::int32_t count) {
    tripleSmoothingOf<true>(tr, count);
}

void tripleSmoothing(float* tr, std::int32_t count) {
    if (hasRoundInstruction()) {
        tripleSmoothingRounding(tr, count);
    } else {
        tripleSmoothingOf<false>(tr, count);
    }
}

}  // namespace

void calcTRIX(ZbRun& run) {
    ZbSeries tr = run.series(&ZbBar::closep, true);
    const std::int32_t count = static_cast<std::int32_t>(std::min<std::size_t>(run.n, tr.size()));
    if (count >= 2) {
        tripleSmoothing(tr.data(), count);
    }
    const ZbSeries previous = run.ref(tr, 1);
    ZbSeries trix(tr.size());
    for (std::size_t k = 0; k < trix.size(); ++k) {
        trix[k] = meaningful((tr[k] - previous[k]) * 100 / previous[k]);
    }
    toSixDecimalsAll(trix);
    run.writeWithAverage(trix, 9);
}

void calcDPO(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep, true);
    const ZbSeries shifted = run.ref(run.sma(close, 20), 11);
    ZbSeries dpo(close.size());
    for (std::size_t k = 0; k < dpo.size(); ++k) {
        dpo[k] = meaningful(close[k] - shifted[k]);
    }
    toSixDecimalsAll(dpo);
    run.writeWithAverage(dpo, 6);
}

void calcBOLL(ZbRun& run) {
    const ZbSeries close = run.series(&ZbBar::closep, true);
    const ZbSeries mb = run.sma(close, 20);
    // Bars before the first full window keep their own close as deviation; the pane range replaces
    // their bands with the bar's high and low.
    ZbSeries sd = close;
    run.calc.STD(sd, close, 20);
    const std::int32_t m = run.written(close.size());
    ZbSeries upper(static_cast<std::size_t>(std::max(m, 0)));
    for (std::int32_t k = 0; k < m; ++k) {
        upper[k] = mb[k] + 2 * sd[k];
        sd[k] = mb[k] - 2 * sd[k];  // the lower band, in place
    }
    run.putColumns<3>({mb.data(), upper.data(), sd.data()}, m);
}

}  // namespace zb_detail
