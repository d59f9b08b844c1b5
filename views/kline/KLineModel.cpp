#include "views/kline/KLineModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "views/kline/KLinePeriod.h"

namespace {

// The numbers of visible bars offered; drawIndex picks one (50).
constexpr std::array<std::int32_t, 4> kDrawNumArray{5, 15, 50, 60};

// The right strip that holds the price and volume axis labels.
constexpr float kAxisStripWidth = 50;

// Pitch limits: the few bars of a short history are drawn no wider than a fixed body and gap.
constexpr float kMaxPitch = 54, kMaxBody = 29.7f, kMaxGap = 24.3f;

// A price, high or low that is not above this counts as missing (no trade yet).
constexpr double kNoPrice = 0.01;

// Truncates towards zero into 32 bits, saturating; a value that is not a number gives 0.
std::int32_t saturateToInt32(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(std::trunc(v), lo, hi));
}

// A day total less what earlier bars already hold: never below 0 (a total that went back, a bar that
// the server counted differently), never past 32 bits.
std::int32_t remainingVolume(double total, double held) {
    return saturateToInt32(std::max(0.0, total - held));
}

ZbBar engineBar(const Analyse_Unit& bar) {
    return {bar.openp, bar.highp, bar.lowp, bar.closep, bar.volumn};
}

// The minute of the day at which trading minute `count` (1-based) ends, walking the sessions of the
// table. A session's last minute ends at its close (11:30 stays 11:30, not the next session's open).
std::int32_t clockMinuteOfTradingMinute(const TradingClock& clock, std::int32_t count) {
    std::array<std::int32_t, 8> t{};
    const std::vector<std::string>& texts = clock.timeArray();
    for (std::size_t i = 0; i < t.size() && i < texts.size(); ++i) {
        t[i] = static_cast<std::int32_t>(std::strtol(texts[i].c_str(), nullptr, 10));
    }
    std::int32_t remaining = std::max(count, 0);
    for (std::size_t s = 0; s < 4; ++s) {
        const std::int32_t open = t[2 * s], close = t[2 * s + 1];
        const std::int32_t length = std::max(close - open, 0);
        if (remaining <= length) {
            return open + remaining;
        }
        remaining -= length;
    }
    return t[7];
}

// The end of the `length`-minute bar that holds trading minute `count`: from the trading-minute count,
// so that bars never fall into the midday break.
std::int32_t barEndOfTradingMinute(const TradingClock& clock, std::int32_t count, std::int32_t length) {
    const std::int32_t bar = (std::max(count, 1) - 1) / length;
    return clockMinuteOfTradingMinute(clock, (bar + 1) * length);
}

}  // namespace

KLineModel::KLineModel(float viewWidth, float viewHeight, float titleHeight, float dateHeight)
    : titleHeight_(titleHeight), dateHeight_(dateHeight) {
    setFrame(viewWidth, viewHeight);
}

void KLineModel::setFrame(float viewWidth, float viewHeight) {
    viewWidth_ = viewWidth;
    viewHeight_ = viewHeight;
    // A view narrower than the axis strip or shorter than its title rows has no room to draw in.
    drawWidth_ = std::max(viewWidth - kAxisStripWidth, 0.0f);
    perUnitHeight_ = std::max((viewHeight - 4 * titleHeight_ - dateHeight_) / 10, 0.0f);
    setPitch(10);
    if (!waitingForBars()) {
        calIt();
        calZB();
    }
}

// --- Loading -------------------------------------------------------------------------------------

void KLineModel::showAnalyse(std::span<const Analyse_Unit> bars, const SinHqInfo& info) {
    dataFlag_ = true;
    cursor_ = 0;
    zb_.m_DrawNum = 0;
    currInfo_ = info.deepCopy();
    oriAmount_ = info.amount;
    oriVol_ = info.volume;
    isAllData_ = false;
    // A load ends any paging: its reply, should it still come, belongs to the bars replaced.
    moreFxtFlag_ = false;
    pagingPeriod_ = pagingFq_ = -1;
    if (m_ReadNum() == 0) {
        replaceBars(bars);
    }
    prepareData();
    calMA();
    calIt();
    calZB();
}

void KLineModel::replaceBars(std::span<const Analyse_Unit> bars) {
    bars_.assign(bars.begin(), bars.end());
    zbBars_.clear();
    zbBars_.reserve(bars_.size());
    for (const Analyse_Unit& bar : bars_) {
        zbBars_.push_back(engineBar(bar));
    }
    zb_.m_ZbData.clear();
    zb_.m_ReadNum = static_cast<std::int32_t>(bars_.size());
    volumesStale_ = true;
}

void KLineModel::resetForReload() {
    emptyBars();
}

void KLineModel::emptyBars() {
    // Nothing of the bars held may be drawn, named in the legend or scaled on an axis under the new
    // title: they belong to another stock, period or adjustment.
    dataFlag_ = false;
    bars_.clear();
    zbBars_.clear();
    zb_.m_ZbData.clear();
    zb_.positionArray.clear();
    zb_.m_ReadNum = 0;
    zb_.m_LeftNum = 0;
    zb_.m_DrawNum = 0;
    cursor_ = 0;
    zb_.m_MaxPrice = zb_.m_MinPrice = zb_.m_MaxZb = zb_.m_MinZb = 0;
    pricePerUnit_ = 0;
    maxVol_ = 0;
    volUnit_ = 0;
    volumesStale_ = true;
    isAllData_ = false;
    moreFxtFlag_ = false;
    pagingPeriod_ = pagingFq_ = -1;
}

// --- Paging back ---------------------------------------------------------------------------------

void KLineModel::askForOlderBars() {
    if (moreFxtFlag_ || waitingForBars()) {
        return;
    }
    moreFxtFlag_ = true;
    pagingPeriod_ = periodIndex_;
    pagingFq_ = fqFlag_;
    if (myDelegate_ != nullptr) {
        myDelegate_->getMoreFXTData();
    }
}

void KLineModel::pagingTimedOut() {
    moreFxtFlag_ = false;
    pagingPeriod_ = pagingFq_ = -1;
}

MoreBarsResult KLineModel::takeMoreBars(std::span<const Analyse_Unit> bars,
                                        std::optional<std::int16_t> offset) {
    // A reply that outlived its request (a period or adjustment change, a reload, a time-out) would put
    // bars of another series in front of these.
    if (!moreFxtFlag_ || pagingPeriod_ != periodIndex_ || pagingFq_ != fqFlag_ || waitingForBars()) {
        return MoreBarsResult::Stale;
    }
    const std::int32_t c = offset.value_or(0);
    const std::int32_t count = static_cast<std::int32_t>(bars.size());
    if (c == 0 && bars.empty()) {
        pagingTimedOut();
        isAllData_ = true;
        return MoreBarsResult::AllLoaded;
    }
    const std::int32_t gap = theOffset_ - c;
    // Only a page that ends right before the oldest bar held joins it; a full page means there may be
    // more, a shorter one reached the start of the history.
    if (gap == perReadNum_ && count == perReadNum_) {
        updateKLine(bars);
        theOffset_ = c;
        return MoreBarsResult::Prepended;
    }
    isAllData_ = true;
    if (count > 0 && gap == count) {
        updateKLine(bars);
        theOffset_ = c;
        return MoreBarsResult::Prepended;
    }
    pagingTimedOut();
    calDataEx();
    calIt();
    calZB();
    return MoreBarsResult::Dropped;
}

void KLineModel::updateKLine(std::span<const Analyse_Unit> older) {
    if (!older.empty()) {
        const std::int32_t added = static_cast<std::int32_t>(older.size());
        const bool atNewest = m_LeftNum() + m_DrawNum() >= m_ReadNum();
        bars_.insert(bars_.begin(), older.begin(), older.end());
        std::vector<ZbBar> front;
        front.reserve(older.size());
        for (const Analyse_Unit& bar : older) {
            front.push_back(engineBar(bar));
        }
        zbBars_.insert(zbBars_.begin(), front.begin(), front.end());
        zb_.m_ZbData.clear();
        volumesStale_ = true;
        zb_.m_ReadNum += added;
        // A window at the newest bars stays there; one scrolled back keeps showing the same bars.
        zb_.m_LeftNum = atNewest ? m_ReadNum() - m_DrawNum() : m_LeftNum() + added;
        cursor_ = std::min(cursor_ + added, m_ReadNum() - 1);
    }
    calDataEx();
    calMA();
    calIt();
    calZB();
    dataFlag_ = true;
    pagingTimedOut();
}

// --- Period, adjustment, indicator ---------------------------------------------------------------

void KLineModel::changePeriod(std::int32_t periodIndex) {
    if (periodIndex < 0 || periodIndex >= kPeriodCount) {
        return;
    }
    periodIndex_ = periodIndex;
    emptyBars();
    if (myDelegate_ != nullptr) {
        myDelegate_->changeFXTPara();
    }
}

bool KLineModel::changeFq(std::int32_t fqFlag) {
    if (fqFlag < 0 || fqFlag >= kFqCount || fqFlag == fqFlag_) {
        return false;
    }
    fqFlag_ = fqFlag;
    emptyBars();
    if (myDelegate_ != nullptr) {
        myDelegate_->changeFXTPara();
    }
    return true;
}

bool KLineModel::changeZb(std::int32_t zbIndex) {
    if (zbIndex < 0 || zbIndex >= kZbCount) {
        return false;
    }
    zb_.zbIndex = zbIndex;
    calZB();
    return true;
}

void KLineModel::setFxtInfo(std::int32_t periodIndex, std::int32_t zbIndex) {
    if (periodIndex >= 0 && periodIndex < kPeriodCount) {
        periodIndex_ = periodIndex;
    }
    if (zbIndex >= 0 && zbIndex < kZbCount && zbIndex != zb_.zbIndex) {
        // The values are computed once per change, not per draw: a chart already drawn shows the new
        // indicator's at its next draw.
        zb_.zbIndex = zbIndex;
        calZB();
    }
}

void KLineModel::setWindow(std::int32_t leftNum, std::int32_t drawNum) {
    zb_.m_LeftNum = std::max(leftNum, 0);
    zb_.m_DrawNum = std::max(drawNum, 0);
}

// --- The window ----------------------------------------------------------------------------------

void KLineModel::prepareData() {
    if (drawIndex_ >= 0 && drawIndex_ < static_cast<std::int32_t>(kDrawNumArray.size())) {
        zb_.m_DrawNum = kDrawNumArray[static_cast<std::size_t>(drawIndex_)];
    }
    calData();
}

void KLineModel::calData() {
    zb_.m_DrawNum = std::clamp(m_DrawNum(), 0, m_ReadNum());
    zb_.m_LeftNum = std::max(0, m_ReadNum() - m_DrawNum());
    cursor_ = std::max(m_LeftNum() + m_DrawNum() - 1, 0);
    setPitch(10);
}

void KLineModel::calDataEx() {
    // Keeps 0 <= m_LeftNum and m_LeftNum + m_DrawNum <= m_ReadNum whatever the keys stored.
    zb_.m_LeftNum = std::clamp(m_LeftNum(), 0, m_ReadNum());
    zb_.m_DrawNum = std::clamp(m_DrawNum(), 0, m_ReadNum() - m_LeftNum());
    setPitch(10);
}

void KLineModel::calDataZoom() {
    zb_.m_LeftNum = std::clamp(m_LeftNum(), 0, m_ReadNum());
    zb_.m_DrawNum = std::clamp(m_DrawNum(), 0, m_ReadNum() - m_LeftNum());
    cursor_ = std::max(m_LeftNum() + m_DrawNum() - 1, 0);
    setPitch(20);
}

void KLineModel::setPitch(std::int32_t minimumSlots) {
    dPer_ = drawWidth_ / static_cast<float>(std::max(minimumSlots, m_DrawNum()));
    // A window with bars held outside it is the zoom's choice and spans the whole bar area, so that
    // its newest bar stands at the right end on a wide chart too; only a history that is shown whole
    // and is too short to span it stays at the capped pitch, from the left.
    const bool wholeHistoryShown = m_LeftNum() <= 0 && m_DrawNum() >= m_ReadNum();
    if (dPer_ > kMaxPitch && wholeHistoryShown) {
        dPer_ = kMaxPitch;
        dWidth_ = kMaxBody;
        dDistance_ = kMaxGap;
    } else if (0.55f * dPer_ < 1) {
        // A one-point gap leaves less than nothing for the body below a pitch of 1.
        dWidth_ = std::max(dPer_ - 1, 0.0f);
        dDistance_ = 1;
    } else {
        dWidth_ = 0.55f * dPer_;
        dDistance_ = 0.45f * dPer_;
    }
}

float KLineModel::barCentre(std::int32_t k) const {
    return static_cast<float>(k - m_LeftNum()) * dPer_ + dWidth_ / 2;
}

// --- Averages ------------------------------------------------------------------------------------

void KLineModel::calMA() {
    const std::size_t n = std::min(bars_.size(), static_cast<std::size_t>(std::max(m_ReadNum(), 0)));
    for (std::size_t i = 0; i < n; ++i) {
        Analyse_Unit& bar = bars_[i];
        if (i >= 4) {
            float sum = 0;
            for (std::size_t k = i - 4; k <= i; ++k) {
                sum += bars_[k].closep;
            }
            bar.maFive = sum / 5;
        } else {
            bar.maFive = kNoAverage;
        }
        // The 10- and 20-bar means as the mean of two adjacent 5- and 10-bar means.
        bar.maTen = i >= 9 ? (bar.maFive + bars_[i - 5].maFive) / 2 : kNoAverage;
        bar.maTwn = i >= 19 ? (bar.maTen + bars_[i - 10].maTen) / 2 : kNoAverage;
    }
}

void KLineModel::calVol() {
    const std::size_t readNum = static_cast<std::size_t>(std::max(m_ReadNum(), 0));
    std::vector<zb_Unit>& records = zb_.m_ZbData;
    if (records.size() < readNum) {
        records.assign(readNum, zb_Unit{});
    }
    const std::size_t n = std::min(records.size(), bars_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float own = static_cast<float>(bars_[i].volumn);
        if (i >= 4) {
            std::int64_t sum = 0;  // five 32-bit volumes
            for (std::size_t k = i - 4; k <= i; ++k) {
                sum += bars_[k].volumn;
            }
            records[i].vol_Five = static_cast<float>(static_cast<double>(sum) / 5);
        } else {
            records[i].vol_Five = own;
        }
        records[i].vol_Ten = i >= 9 ? (records[i].vol_Five + records[i - 5].vol_Five) / 2 : own;
    }
    volumesStale_ = false;
}

// --- Scales --------------------------------------------------------------------------------------

void KLineModel::calIt() {
    const std::int64_t size = static_cast<std::int64_t>(bars_.size());
    const std::int64_t left = m_LeftNum();
    if (left < 0 || left >= size) {
        return;
    }
    const std::int64_t end = std::min<std::int64_t>(left + m_DrawNum(), size);
    // Values that are not finite (a damaged reply) stay out of the scale.
    std::optional<float> top, bottom;
    auto take = [&](float v) {
        if (!std::isfinite(v)) {
            return;
        }
        top = top ? std::max(*top, v) : v;
        bottom = bottom ? std::min(*bottom, v) : v;
    };
    std::int32_t largestVolume = std::max(bars_[left].volumn, 0);
    for (std::int64_t i = left; i < end; ++i) {
        const Analyse_Unit& bar = bars_[i];
        take(bar.highp);
        take(bar.lowp);
        if (i > 4) {
            take(bar.maFive);
        }
        if (i > 9) {
            take(bar.maTen);
        }
        if (i > 19) {
            take(bar.maTwn);
        }
        largestVolume = std::max(largestVolume, bar.volumn);
    }
    const double high = top.value_or(0), low = bottom.value_or(0);
    zb_.m_MaxPrice = static_cast<float>(1.02 * high);
    zb_.m_MinPrice = static_cast<float>(0.98 * low);
    const double range = static_cast<double>(m_MaxPrice()) - m_MinPrice();
    if (!(range > 0) || !std::isfinite(range)) {
        // A history at 0 (or no usable price): one unit either side keeps the line inside the pane.
        zb_.m_MaxPrice = static_cast<float>(high + 1);
        zb_.m_MinPrice = static_cast<float>(low - 1);
    }
    // The product is rounded to single precision first, as the scale always was (990,099 gives
    // exactly 1,000,000), then truncated, saturating at the top of 32 bits.
    maxVol_ = saturateToInt32(static_cast<float>(static_cast<double>(largestVolume) * 1.01));
    // One threshold per unit, so every volume has one (the legend is always shown).
    if (maxVol_ >= 1000000) {
        volUnit_ = 10000;
    } else if (maxVol_ >= 100000) {
        volUnit_ = 1000;
    } else if (maxVol_ >= 10000) {
        volUnit_ = 100;
    } else {
        volUnit_ = 10;
    }
    pricePerUnit_ =
        static_cast<float>(6.0 * perUnitHeight_ / (static_cast<double>(m_MaxPrice()) - m_MinPrice()));
}

float KLineModel::getYPos(float v, std::int32_t n) const {
    const float u = perUnitHeight_;
    if (n >= 1) {
        // In double: a scale over extreme prices must not overflow on the way.
        return static_cast<float>(viewHeight_ - 2.0 * titleHeight_ -
                                  (static_cast<double>(m_MaxPrice()) - v) * pricePerUnit_);
    }
    if (maxVol_ <= 0) {
        return v > 0 ? 2 * u : 0;
    }
    // A volume average can exceed the largest volume on screen (it reaches back past the window):
    // its height goes past the plot, and the drawing decides where its line may run.
    return std::max(2 * u * v / static_cast<float>(maxVol_), 0.0f);
}

float zbPaneOffset(float v, std::int32_t kind, float top, float bottom, float unit) {
    const double u = unit;
    const double range = static_cast<double>(top) - bottom;
    if (kind == 2) {
        return static_cast<float>(range == 0 ? -2 * u : -2 * u * (v - static_cast<double>(bottom)) / range);
    }
    if (kind == 1) {
        if (range == 0) {
            return static_cast<float>(v > 0 ? 3 * u : -u);
        }
        return static_cast<float>(u + 2 * u * v / range);
    }
    return 0;
}

float KLineModel::getZBYPos(float v, std::int32_t k) const {
    return zbPaneOffset(v, k, m_MaxZb(), m_MinZb(), perUnitHeight_);
}

void KLineModel::calZB() {
    if (waitingForBars()) {
        return;
    }
    if (volumesStale_) {
        calVol();
    }
    ::calZB(zbBars_, zb_);
}

std::int32_t KLineModel::getTodayCursor(std::int32_t date, std::int32_t time) const {
    for (std::size_t i = bars_.size(); i-- > 0;) {
        if (bars_[i].date == date && bars_[i].time == time) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// --- Live update ---------------------------------------------------------------------------------

void KLineModel::setBar(std::size_t index, const Analyse_Unit& bar) {
    bars_[index] = bar;
    zbBars_[index] = engineBar(bar);
    volumesStale_ = true;
}

void KLineModel::appendBar(const Analyse_Unit& bar) {
    bars_.push_back(bar);
    zbBars_.push_back(engineBar(bar));
    volumesStale_ = true;
    zb_.m_ReadNum = static_cast<std::int32_t>(bars_.size());
}

LiveUpdateResult KLineModel::applyLiveQuote(const SinHqInfo& info, std::int32_t nowDate, std::int32_t nowHour,
                                            std::int32_t nowMinute) {
    if (moreFxtFlag_ || fqFlag_ == kFqBackward || bars_.empty() || waitingForBars() ||
        m_ReadNum() != static_cast<std::int32_t>(bars_.size())) {
        return LiveUpdateResult::Ignored;
    }
    LiveUpdateResult result = LiveUpdateResult::Ignored;
    const bool index = info.zsflag != 0;
    Analyse_Unit newest = bars_.back();
    if (isMinutePeriod(periodIndex_)) {
        result = updateMinuteBar(info, nowDate, nowHour, nowMinute);
    } else if (periodIndex_ == kDayPeriod) {
        if (newest.date == nowDate) {
            if (info.maxP > kNoPrice) {
                newest.highp = info.maxP;
            }
            if (info.minP > kNoPrice) {
                newest.lowp = info.minP;
            }
            if (info.nowP > kNoPrice) {
                newest.closep = info.nowP;
            }
            newest.amount = info.amount;
            newest.volumn = saturateToInt32(index ? info.volume : static_cast<double>(info.volume) * 100);
            setBar(bars_.size() - 1, newest);
            result = LiveUpdateResult::Rebuilt;
        }
    } else {
        // Week and month bars add what changed since the previous snapshot.
        const double amountDiff = static_cast<double>(info.amount) - oriAmount_;
        const double volDiff = static_cast<double>(info.volume) - oriVol_;
        oriAmount_ = info.amount;
        oriVol_ = info.volume;
        if (newest.date == nowDate) {
            if (info.maxP > kNoPrice && info.maxP > newest.highp) {
                newest.highp = info.maxP;
            }
            if (info.minP > kNoPrice && info.minP < newest.lowp) {
                newest.lowp = info.minP;
            }
            if (info.nowP > kNoPrice) {
                newest.closep = info.nowP;
            }
            newest.amount = static_cast<float>(std::max(0.0, newest.amount + amountDiff));
            newest.volumn = remainingVolume(newest.volumn, -(index ? volDiff : volDiff * 100));
            setBar(bars_.size() - 1, newest);
            result = LiveUpdateResult::Rebuilt;
        }
    }
    if (result == LiveUpdateResult::Ignored) {
        return result;
    }
    calDataEx();
    calMA();
    calIt();
    calZB();
    dataFlag_ = true;
    return result;
}

LiveUpdateResult KLineModel::updateMinuteBar(const SinHqInfo& info, std::int32_t nowDate,
                                             std::int32_t nowHour, std::int32_t nowMinute) {
    const KLinePeriod& period = kPeriods[static_cast<std::size_t>(periodIndex_)];
    const std::int32_t first = getTodayCursor(nowDate, period.firstBarTime);
    // Nothing until today's first bar is held; a snapshot dated before the newest bar is late.
    if (first < 0 || bars_.back().date != nowDate) {
        return LiveUpdateResult::Ignored;
    }
    const bool index = info.zsflag != 0;
    const std::int32_t tradingMinute = clock_.getRuvMinute(nowHour, nowMinute);
    const std::int32_t h = clockMinuteOfTradingMinute(clock_, tradingMinute);
    const std::size_t last = bars_.size() - 1;
    auto totalsOf = [&](std::size_t from, std::size_t end, double& amount, double& volume) {
        amount = volume = 0;
        for (std::size_t k = from; k < end; ++k) {
            amount += bars_[k].amount;
            volume += bars_[k].volumn;
        }
    };
    double heldAmount = 0, heldVolume = 0;
    if (bars_[last].time < h) {
        // The clock has passed the newest bar's end: a new bar opens at the last price. Its end comes
        // from the trading-minute count, so no bar is opened inside the midday break.
        totalsOf(static_cast<std::size_t>(first), last + 1, heldAmount, heldVolume);
        Analyse_Unit bar;
        bar.date = nowDate;
        bar.time = barEndOfTradingMinute(clock_, tradingMinute, period.minutes);
        // Without a trade yet the new bar stands at the previous close rather than at 0.
        const float price = info.nowP > kNoPrice ? info.nowP : bars_[last].closep;
        bar.openp = bar.highp = bar.lowp = bar.closep = price;
        bar.amount = static_cast<float>(std::max(0.0, static_cast<double>(info.amount) - heldAmount));
        bar.volumn = index ? saturateToInt32(bar.amount / 100.0)
                           : remainingVolume(static_cast<double>(info.volume) * 100, heldVolume);
        appendBar(bar);
        zb_.m_LeftNum = std::max(m_ReadNum() - m_DrawNum(), 0);
        cursor_ = m_ReadNum() - 1;
        return LiveUpdateResult::Appended;
    }
    totalsOf(static_cast<std::size_t>(first), last, heldAmount, heldVolume);
    Analyse_Unit bar = bars_[last];
    if (info.nowP > kNoPrice) {
        bar.highp = std::max(bar.highp, info.nowP);
        bar.lowp = std::min(bar.lowp, info.nowP);
        bar.closep = info.nowP;
    }
    bar.amount = static_cast<float>(std::max(0.0, static_cast<double>(info.amount) - heldAmount));
    bar.volumn = index ? saturateToInt32(bar.amount / 100.0)
                       : remainingVolume(static_cast<double>(info.volume) * 100, heldVolume);
    setBar(last, bar);
    return LiveUpdateResult::Rebuilt;
}
