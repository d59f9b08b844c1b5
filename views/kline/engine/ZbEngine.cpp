/*
 * Computes the indicator chosen by chart.zbIndex into the chart's records and sets the value range
 * of its pane. calZB copies an earlier result back when the chart's store still holds one, or else
 * runs the matching calculation through a ZbRun, whose methods turn bars into series and series
 * into record fields. setPaneRange comes last, because it scales the pane from the finished
 * records on screen. The tables of labels, calculations and columns share one index, so their
 * order must agree.
 */
#include "views/kline/engine/ZbEngine.h"

#include <cmath>
#include <limits>

#include "views/kline/engine/detail/ZbIndicators.h"

namespace {

using zb_detail::ZbRun;

using Fields = std::array<float zb_Unit::*, 4>;
// Unused slots are null. Loops over the fields stop at ZbInfo::outputs, so that count must not
// exceed the non-null fields, or a null member pointer would be applied to a record.
constexpr Fields kGeneral2{&zb_Unit::zb_1, &zb_Unit::zb_2, nullptr, nullptr};
constexpr Fields kGeneral3{&zb_Unit::zb_1, &zb_Unit::zb_2, &zb_Unit::zb_3, nullptr};
constexpr Fields kGeneral4{&zb_Unit::zb_1, &zb_Unit::zb_2, &zb_Unit::zb_3, &zb_Unit::zb_4};
constexpr Fields kGeneral1{&zb_Unit::zb_1, nullptr, nullptr, nullptr};

// Position is identity: chart.zbIndex picks the row here, the function in kCalculations and the
// columns in columnsOf, and the enum below names some of the same positions. Moving a row means
// moving all of them together.
const std::array<ZbInfo, kZbCount> kTable{{
    {"MACD",
     "MACD(平滑异同平均)",
     {"DIF", "DEA", "MACD", {}},
     {&zb_Unit::macd_DIF, &zb_Unit::macd_DEF, &zb_Unit::macd_MACD, nullptr},
     3},
    {"KDJ",
     "KDJ(经典版KDJ)",
     {"K", "D", "J", {}},
     {&zb_Unit::kdj_K, &zb_Unit::kdj_D, &zb_Unit::kdj_J, nullptr},
     3},
    {"RSI",
     "RSI(相对强弱指标)",
     {"RSI1", "RSI2", "RSI3", {}},
     {&zb_Unit::rsi_RSI1, &zb_Unit::rsi_RSI2, &zb_Unit::rsi_RSI3, nullptr},
     3},
    {"BIAS",
     "BIAS(乖离率)",
     {"BIAS1", "BIAS2", "BIAS3", {}},
     {&zb_Unit::bias_BIAS1, &zb_Unit::bias_BIAS2, &zb_Unit::bias_BIAS3, nullptr},
     3},
    {"DMA", "DMA(趋向指标)", {"DIF", "AMA", {}, {}}, kGeneral2, 2},
    {"OBV", "OBV(累积能量线)", {"OBV", "MAOBV", {}, {}}, kGeneral2, 2},
    {"ROC", "ROC(变动率指标)", {"ROC", "MAROC", {}, {}}, kGeneral2, 2},
    {"MTM", "MTM(动量线)", {"MTM", "MAMTM", {}, {}}, kGeneral2, 2},
    {"CR", "CR(带状能量线)", {"CR", "MA1", "MA2", {}}, kGeneral3, 3},
    {"DMI", "DMI(趋向指标)", {"PDI", "MDI", "ADX", "ADXR"}, kGeneral4, 4},
    {"BRAR", "BRAR(情绪指标)", {"BR", "AR", {}, {}}, kGeneral2, 2},
    {"VR", "VR(成交量变动率)", {"VR", "MAVR", {}, {}}, kGeneral2, 2},
    {"TRIX", "TRIX(三重指数平均线)", {"TRIX", "MATRIX", {}, {}}, kGeneral2, 2},
    {"EMV", "EMV(简易波动指标)", {"EMV", "MAEMV", {}, {}}, kGeneral2, 2},
    {"WR", "WR(威廉指标)", {"WR1", "WR2", {}, {}}, kGeneral2, 2},
    {"CCI", "CCI(商品路径指标)", {"CCI", {}, {}, {}}, kGeneral1, 1},
    {"PSY", "PSY(心理线)", {"PSY", "MAPSY", {}, {}}, kGeneral2, 2},
    {"DPO", "DPO(区间震荡线)", {"DPO", "MADOP", {}, {}}, kGeneral2, 2},
    {"BOLL", "BOLL(布林线)", {"BOLL", "UPPER", "LOWER", {}}, kGeneral3, 3},
    {"ASI", "ASI(振动升降指标)", {"ASI", "MAASI", {}, {}}, kGeneral2, 2},
    {"SAR", "SAR(抛物线指标)", {"SAR", {}, {}, {}}, kGeneral1, 1},
}};

using Calculation = void (*)(ZbRun&);
// Same order as kTable; a swapped pair would compile and draw one indicator's numbers under
// another's labels.
const std::array<Calculation, kZbCount> kCalculations{
    zb_detail::calcMACD, zb_detail::calcKDJ, zb_detail::calcRSI,  zb_detail::calcBIAS, zb_detail::calcDMA,
    zb_detail::calcOBV,  zb_detail::calcROC, zb_detail::calcMTM,  zb_detail::calcCR,   zb_detail::calcDMI,
    zb_detail::calcBRAR, zb_detail::calcVR,  zb_detail::calcTRIX, zb_detail::calcEMV,  zb_detail::calcWR,
    zb_detail::calcCCI,  zb_detail::calcPSY, zb_detail::calcDPO,  zb_detail::calcBOLL, zb_detail::calcASI,
    zb_detail::calcSAR,
};

using Column = ZbSeriesStore::Column;

// Every field each indicator writes, outputs and working values: what a run over unchanged bars
// copies back. RSI leaves the working values of record 0 alone.
std::span<const Column> columnsOf(std::int32_t index) {
    // Built once, on the first call, and never changed afterwards, so the returned spans stay
    // valid. The outputs come straight from kTable; only the working values have to be listed by
    // hand.
    static const std::array<std::vector<Column>, kZbCount> columns = [] {
        std::array<std::vector<Column>, kZbCount> all;
        for (std::int32_t i = 0; i < kZbCount; ++i) {
            for (std::int32_t o = 0; o < kTable[i].outputs; ++o) {
                all[i].push_back({kTable[i].fields[o], 0, true});
            }
        }
        all[0].insert(all[0].end(), {{&zb_Unit::macd_Short, 0, false}, {&zb_Unit::macd_Long, 0, false}});
        all[1].push_back({&zb_Unit::kdj_RSV, 0, false});
        for (float zb_Unit::*field :
             {&zb_Unit::rsi_max, &zb_Unit::rsi_abs, &zb_Unit::rsi_max6, &zb_Unit::rsi_abs6,
              &zb_Unit::rsi_max12, &zb_Unit::rsi_abs12, &zb_Unit::rsi_max24, &zb_Unit::rsi_abs24}) {
            // Starts at record 1, unlike the other columns, because RSI does not write these
            // fields in record 0.
            all[2].push_back({field, 1, false});
        }
        all[3].insert(
            all[3].end(),
            {{&zb_Unit::bias_Six, 0, false}, {&zb_Unit::bias_Twe, 0, false}, {&zb_Unit::bias_Twf, 0, false}});
        return all;
    }();
    return columns[static_cast<std::size_t>(index)];
}

// Positions in kTable of the indicators that need special handling below.
enum : std::int32_t { kMACD = 0, kKDJ = 1, kDMI = 9, kBOLL = 18, kSAR = 20 };

// A mark is an ordinary finite number, 7654321, so the finite test alone would let it through and
// stretch the pane up to it.
bool hasValue(float v) {
    return std::isfinite(v) && !isMeanless(v);
}

// The pane's top and bottom, grown by every value that has one. Without a branch on the values,
// which rise and fall too irregularly for a prediction to hold.
struct PaneRange {
    // The infinities are the neutral start for max and min: an entry without a value is replaced
    // by the same infinity and changes nothing. Until any is true, top and bottom are still
    // infinite and must not reach the chart.
    float top = -std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
    bool any = false;  // a value was taken

    void take(float v) {
        const bool has = hasValue(v);
        top = std::max(top, has ? v : -std::numeric_limits<float>::infinity());
        bottom = std::min(bottom, has ? v : std::numeric_limits<float>::infinity());
        any |= has;
    }
    void take(const zb_Unit& record, const ZbInfo& info) {
        for (std::int32_t i = 0; i < info.outputs; ++i) {
            take(record.*info.fields[i]);
        }
    }
};

}  // namespace

// Rounds the larger distance from zero up to a pane height: 0.7 gives 1, 2.0 gives 3, 0.3 gives
// 0.5 and 0.03 gives 0.05. An all-zero range still gives 0.001, so the pane never has zero height.
float macdPaneTop(float top, float bottom) {
    const float m = std::max(std::fabs(top), std::fabs(bottom));
    // The smaller steps compare in double, which matters at the edges: the float nearest 0.0025
    // lies just below it, so it takes the 0.003 step instead of being returned as it is.
    const double md = m;
    if (m >= 0.5f) {
        return std::floor(m) + 1;
    }
    if (m >= 0.25f) {
        return 0.5f;
    }
    if (md >= 0.1) {
        return 0.3f;
    }
    if (md >= 0.05) {
        return 0.1f;
    }
    if (md >= 0.025) {
        return 0.05f;
    }
    if (md >= 0.0025) {
        return m;
    }
    if (md >= 0.001) {
        return 0.003f;
    }
    return 0.001f;
}

namespace {

// Looks at the records on screen and, except for BOLL, the one just before them. computed is the
// number of bars the calculation covered. BOLL's records may be changed here, so this is more than
// a reading pass.
void setPaneRange(std::span<const ZbBar> bars, std::int32_t computed, ZbChartState& chart) {
    const std::int32_t index = chart.zbIndex;
    const ZbInfo& info = kTable[index];
    std::vector<zb_Unit>& records = chart.m_ZbData;
    const std::int64_t count = static_cast<std::int64_t>(records.size());
    const std::int64_t left = chart.m_LeftNum;
    // Returning here leaves the previous range in place. Past this test left is at most count, so
    // record left - 1 exists whenever left is positive. BOLL may go on without records because its
    // range starts from the prices.
    if (count < left || (index != kBOLL && count < 1)) {
        return;
    }
    // Too few bars for any value: an empty pane, as when every value on screen is a mark.
    auto noValue = [&chart] { chart.m_MaxZb = chart.m_MinZb = 0; };
    if (index == kSAR && computed < 4) {
        noValue();
        return;
    }
    const std::int64_t barCount = static_cast<std::int64_t>(bars.size());
    std::int64_t first = left;
    std::int64_t end = std::min(left + chart.m_DrawNum, count);
    PaneRange range;
    if (index == kKDJ) {
        // The range follows the values from bar 8 on (the first full 9-bar window), and holds the
        // first eight bars too where they are on screen: their lines are drawn and must stay inside.
        const std::int64_t start = std::max<std::int64_t>(left - 1, 7);
        if (start < count) {
            range.take(records[start], info);
        }
        const std::int64_t shownEnd = std::min({left + chart.m_DrawNum, barCount, count});
        for (std::int64_t k = std::max<std::int64_t>(left, 0); k < std::min<std::int64_t>(shownEnd, 8); ++k) {
            range.take(records[k], info);
        }
        first = std::max<std::int64_t>(left, 8);
        // With left 3 and 50 bars drawn, record 7 and bars 3 to 7 are taken above and this scan
        // covers 8 to 56, or fewer if the bars or records end sooner.
        end = std::min({std::max<std::int64_t>(left, 7) + chart.m_DrawNum, barCount, count});
    } else if (index == kBOLL) {
        // The bands are drawn on the price scale, so the range starts from the price extremes and
        // can only grow from there.
        range.take(chart.m_MaxPrice);
        range.take(chart.m_MinPrice);
    } else {
        range.take(records[std::max<std::int64_t>(left - 1, 0)], info);
        if (index == kMACD || index == kDMI) {
            // There can be more records than bars, so for these two the scan also stops at the
            // last bar.
            end = std::min(end, barCount);
        }
    }
    bool scanned = false;
    // A negative left would index before the first record, hence the floor at 0.
    for (std::int64_t k = std::max<std::int64_t>(first, 0); k < end; ++k) {
        zb_Unit& record = records[k];
        // Bar 18 is the nineteenth, so bar 19 is the first with 20 bars behind its average. The
        // fields are written before the record is taken, so the range includes them; bars off
        // screen keep what the calculation left.
        if (index == kBOLL && k <= 18 && k < barCount) {
            // No full 20-bar window yet: the bands show the bar itself.
            record.zb_2 = zb_detail::meaningful(bars[k].highp);
            record.zb_3 = zb_detail::meaningful(bars[k].lowp);
        }
        range.take(record, info);
        scanned = true;
    }
    // The price extremes join only if at least one record was scanned; with nothing on screen they
    // would open a range for an empty pane.
    if (index == kSAR && scanned) {
        range.take(chart.m_MaxPrice);
        range.take(chart.m_MinPrice);
    }
    if (!range.any) {
        // Nothing on screen has a value (a suspended stock): an empty pane, not the range of whatever
        // was shown before.
        range.top = range.bottom = 0.0f;
    }
    chart.m_MaxZb = range.top;
    chart.m_MinZb = range.bottom;
    if (index == kMACD) {
        // Makes the pane symmetric, so zero sits in the middle. The top must be replaced first,
        // since the bottom is its negation.
        chart.m_MaxZb = macdPaneTop(chart.m_MaxZb, chart.m_MinZb);
        chart.m_MinZb = -chart.m_MaxZb;
    }
}

}  // namespace

namespace zb_detail {

// Returns a copy that the caller may change in place without touching the store's prices. Without
// allBars it is cut to the n bars being computed.
ZbSeries ZbRun::series(float ZbBar::*field, bool allBars) const {
    const std::size_t size = allBars ? bars.size() : std::min<std::size_t>(n, bars.size());
    const std::vector<float>& all = store.prices(field);
    return ZbSeries(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(size));
}

ZbSeries ZbRun::volumes(bool allBars) const {
    const std::size_t size = allBars ? bars.size() : std::min<std::size_t>(n, bars.size());
    ZbSeries out(size);
    for (std::size_t k = 0; k < size; ++k) {
        // A float holds whole numbers exactly only up to 16,777,216; a volume of 16,777,217
        // becomes 16,777,216.
        out[k] = static_cast<float>(bars[k].volumn);
    }
    return out;
}

// CalcZb::SMA works in place, so it gets a copy and x stays usable for further steps.
ZbSeries ZbRun::sma(const ZbSeries& x, std::int32_t window) const {
    ZbSeries out = x;
    calc.SMA(out, n, window);
    return out;
}

ZbSeries ZbRun::ref(const ZbSeries& x, std::int32_t shift) const {
    // REF leaves some entries unwritten, and those keep what out held. Starting from a copy gives
    // them x's own values rather than zeros; sum relies on the same.
    ZbSeries out = x;
    calc.REF(out, x, shift);
    return out;
}

ZbSeries ZbRun::sum(const ZbSeries& x, std::int32_t window) const {
    ZbSeries out = x;
    calc.SUM(out, x, window);
    return out;
}

void ZbRun::write(const ZbSeries& x, float zb_Unit::*field) const {
    const std::int32_t m = written(x.size());
    for (std::int32_t k = 0; k < m; ++k) {
        records[k].*field = x[k];
    }
}

void ZbRun::writeWithAverage(const ZbSeries& line, std::int32_t window) {
    // Both fields in one walk over the records; the average's room is kept between runs.
    thread_local ZbSeries average;
    // SMA overwrites its argument, while line itself still has to be written out, so the average
    // is made in a separate buffer. assign reuses the capacity from earlier calls on this thread.
    average.assign(line.begin(), line.end());
    calc.SMA(average, n, window);
    putColumns<2>({line.data(), average.data()}, written(line.size()));
}

}  // namespace zb_detail

const std::array<ZbInfo, kZbCount>& zbTable() {
    return kTable;
}

void calZB(std::span<const ZbBar> bars, ZbChartState& chart) {
    if (chart.zbIndex < 0 || chart.zbIndex >= kZbCount) {
        return;
    }
    // The clamp must come before the casts to size_t below, where -1 would turn into a huge count.
    const std::int32_t readNum = std::max(chart.m_ReadNum, 0);
    chart.myCalcZb.setM_nDataNum(readNum);
    // With 500 to read and 300 bars, n is 300: 500 records exist but only the first 300 are
    // computed.
    const std::int32_t n =
        static_cast<std::int32_t>(std::min<std::size_t>(static_cast<std::size_t>(readNum), bars.size()));
    // The records only ever grow. Growing resets every one of them, including fields of other
    // indicators; a smaller readNum leaves the old records beyond it untouched.
    if (chart.m_ZbData.size() < static_cast<std::size_t>(readNum)) {
        chart.m_ZbData.assign(static_cast<std::size_t>(readNum), zb_Unit{});
    }
    ZbSeriesStore& store = chart.zbStore;
    // Must precede holds, which has to judge the current bars, and the calculation, whose series
    // are read from the store's prices.
    store.takeBars(bars);
    const std::int32_t index = chart.zbIndex;
    const std::span<const ZbSeriesStore::Column> columns = columnsOf(index);
    // Only SAR has flags besides its record fields; they must be kept and restored together with
    // them.
    std::vector<std::int32_t>* flags = index == kSAR ? &chart.positionArray : nullptr;
    std::int32_t end = 0;  // records [0, end) hold the indicator's values now, finite where drawn
    if (store.holds(index, readNum)) {
        end = store.restore(index, chart.m_ZbData, columns, flags);
    } else {
        ZbRun run{bars, n, chart.m_ZbData, chart.myCalcZb, chart.positionArray, store};
        run.layout = ZbSeriesStore::layoutOf(columns);
        if (index != kSAR && run.layout.width > 0) {
            run.kept = store.keepRoom(index, readNum, run.layout.width, n);
        }
        kCalculations[index](run);
        // With fewer than four bars SAR counts as having written nothing, so the loop below checks
        // all n of its records.
        end = index == kSAR && n < 4 ? 0 : n;
        // Bad input (a non-finite price) must not reach the panes: checked as the values are kept.
        if (!run.keptAsWritten) {
            store.keep(index, readNum, chart.m_ZbData, columns, end, flags);
        }
    }
    // Records the indicator left alone (SAR before its fourth bar) are checked the same way.
    const ZbInfo& info = kTable[index];
    for (std::int32_t i = 0; i < info.outputs; ++i) {
        for (std::int32_t k = end; k < n; ++k) {
            float& v = chart.m_ZbData[static_cast<std::size_t>(k)].*info.fields[i];
            if (!std::isfinite(v)) {
                // A mark is skipped by hasValue, so the entry drops out of the pane range.
                v = MEANLESS_DATA;
            }
        }
    }
    setPaneRange(bars, n, chart);
}
