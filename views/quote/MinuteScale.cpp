/*
 * Turns a day's minute points and a quote snapshot into the figures a minute chart is drawn from.
 * calMinuteScale repairs the points in place and derives the limits that getYFromValue then maps
 * to heights, so points and scale belong together. extendMinutes renews or adds the newest point,
 * which can raise the highest price or volume, so a scale computed before it may no longer fit.
 * For an index, volumes are divided by 100 both in the scale and in the position, and the two must
 * stay in step.
 */
#include "views/quote/MinuteScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "config/detail/TextValues.h"

namespace {

float sizeOrZero(double v) {
    return std::isfinite(v) && v > 0 ? static_cast<float>(v) : 0.0f;
}

// A figure of the snapshot as a whole number that fits, however large or odd the float.
std::int32_t saturatingInt(double v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    v = std::trunc(v);
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // Clamped while still a double, since converting an out-of-range double to an integer is
    // undefined.
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Moves only the nearer limit, and only outwards, so the range never loses a point. With hi 10.5,
// lo 9.8 and c 10 the middle is 10.15, so lo becomes 9.5.
void centre(float& hi, float& lo, float c, float tolerance) {
    const float m = (hi + lo) / 2;
    if (m - c > tolerance) {
        lo = 2 * c - hi;
    } else if (m - c < -tolerance) {
        hi = 2 * c - lo;
    }
}

}  // namespace

MinuteScale calMinuteScale(std::vector<Minute_Unit>& points, const SinHqInfo& info) {
    const float c = info.closeP;
    const bool index = info.zsflag != 0;
    const float k = index ? 0.01f : 0.002f;
    float hi = info.maxP > 0.001f ? info.maxP : c;
    float lo = info.minP > 0.001f ? info.minP : c;
    std::int32_t maxVolume = 0;
    for (const Minute_Unit& p : points) {
        hi = std::max(hi, p.now);
        lo = std::min(lo, p.now);
        maxVolume = std::max(maxVolume, p.nowvol);
    }
    // The floor keeps a flat day from making the stray test too tight: for a stock that closed at
    // 10 the band is at least 0.02.
    float band = std::max(std::fabs(hi - c), std::fabs(lo - c));
    if (band <= c * k) {
        band = c * k;
    }
    // With c 10 and a band of 0.5 the limit is 1.5 + 0.5, so averages outside 8 to 12 are stray.
    const auto stray = [&](float average) {
        return average < 0.001f || std::fabs(average - c) > 0.15f * c + band;
    };
    if (!points.empty()) {
        // The first point has no predecessor and falls back to the previous close. It is repaired
        // before the loops because they copy from the point before.
        Minute_Unit& first = points.front();
        if (first.now < 0.001f) {
            first.now = c;
            first.average = c;
        }
        if (stray(first.average)) {
            first.average = c;
        }
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (stray(points[i].average)) {
                points[i].average = points[i - 1].average;
            }
        }
        // The range starts afresh from repaired values, since the first pass also took in missing
        // prices as zeros.
        hi = std::max(first.now, first.average);
        lo = std::min(first.now, first.average);
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (points[i].now < 0.0001f) {
                points[i].now = points[i - 1].now;
            }
            hi = std::max({hi, points[i].now, points[i].average});
            lo = std::min({lo, points[i].now, points[i].average});
        }
    }
    if (hi < c) {
        hi = c;
    }
    if (lo <= 0 || lo > c) {
        lo = c;
    }
    if (info.maxP > hi) {
        hi = info.maxP;
    }
    // A low near 0 counts as absent; taken as it stands it would stretch the range down to zero.
    if (info.minP > 0.001f && info.minP < lo) {
        lo = info.minP;
    }
    centre(hi, lo, c, 0.001f);
    // Four steps span the range, two on each side of the close. A flat stock at 10 with two
    // decimals gets the floor of 0.01 and runs from 9.98 to 10.02.
    float step = (hi - lo) / 4;
    bool floored = true;
    if (index && step < 1) {
        step = 1;
    } else if (info.dataPre != 3 && step < 0.01f) {
        step = 0.01f;
    } else if (info.dataPre == 3 && step < 0.001f) {
        step = 0.001f;
    } else {
        floored = false;
    }
    if (floored) {
        hi = c + 2 * step;
        lo = c - 2 * step;
        centre(hi, lo, c, 0.01f);
    }
    MinuteScale scale;
    scale.m_dMaxPrice = hi;
    scale.m_dMinPrice = lo;
    scale.m_dPriceStep = step;
    scale.m_dMaxVol = saturatingInt(static_cast<double>(maxVolume) * 1.1);
    if (index) {
        scale.m_dMaxVol /= 100;
    }
    // Integer division comes first: 1000 gives 66 * 3 = 198, and a maximum below 15 gives 0.
    scale.m_lVolStep = scale.m_dMaxVol / 15 * 3;
    return scale;
}

MinuteGeometry::MinuteGeometry(double width, double height, float title) {
    viewWidth = static_cast<std::int32_t>(sizeOrZero(width));
    viewHeight = static_cast<std::int32_t>(sizeOrZero(height));
    titleHeight = sizeOrZero(title);
    // Rows are whole units, rounded down: height 400 with a title of 20 leaves 363, so 24 a row.
    perSecHeight = static_cast<float>(std::max(
        0, static_cast<std::int32_t>(static_cast<float>(viewHeight) - titleHeight - kDateHeight) / 15));
    perSecWidth =
        static_cast<float>(std::max(0, (viewWidth - 2 * static_cast<std::int32_t>(kAxisWidth)) / 8));
    // plotWidth reads viewWidth, which must be set by now.
    minuteWidth = plotWidth() / kMinutes;
}

float MinuteGeometry::plotWidth() const {
    return std::max(0.0f, static_cast<float>(viewWidth) - 2 * kAxisWidth);
}

// Larger values get a larger y. With height 400, title 20 and rows of 24, prices run from 140 to
// 380 and volumes from 17 to 137.
float MinuteGeometry::getYFromValue(float v, int pOrv, const MinuteScale& scale, bool index) const {
    const float top = static_cast<float>(viewHeight) - titleHeight;
    if (pOrv == 1) {
        const float range = scale.m_dMaxPrice - scale.m_dMinPrice;
        if (range == 0) {
            return top - 10 * perSecHeight;
        }
        return top - 10 * perSecHeight * (scale.m_dMaxPrice - v) / range;
    }
    if (scale.m_dMaxVol == 0) {
        return kDateHeight;
    }
    const float volume = index ? v / 100 : v;
    return kDateHeight + 5 * perSecHeight * volume / static_cast<float>(scale.m_dMaxVol);
}

std::int32_t MinuteGeometry::cursorAt(double x, std::size_t count) const {
    const float width = plotWidth();
    if (count == 0 || width <= 0 || !std::isfinite(x)) {
        return 0;
    }
    // With a plot 480 wide, x 100 gives 40 * 240 / 480 = 20; positions left of the plot clamp to
    // 0.
    const double at = std::trunc((x - kAxisWidth) * kMinutes / width);
    const double last = static_cast<double>(count - 1);
    return static_cast<std::int32_t>(std::clamp(at, 0.0, last));
}

std::string minuteTimeText(std::int32_t minute) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", (minute / 60) % 100, minute % 60);
    return text;
}

bool extendMinutes(std::vector<Minute_Unit>& points, const SinHqInfo& info, std::int32_t hour,
                   std::int32_t minute, const TradingClock& clock, bool& changed) {
    changed = false;
    const std::int32_t c = clock.getRuvMinute(hour, minute);
    const std::int32_t n = static_cast<std::int32_t>(points.size());
    if (n == 0) {
        return false;
    }
    if (c < n) {
        return true;
    }
    if (c - n > 1) {
        return false;
    }
    // Here c is n (the last point is renewed) or n + 1 (one is added), so c - 1 points are
    // finished. With n 30, c 30 sums 29 points and c 31 sums all 30.
    const std::int32_t summed = std::clamp(c - 1, 0, n);
    // 64 bits: an index's minute turnover in hundreds adds up past 32 bits over a day.
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < summed; ++i) {
        sum += points[static_cast<std::size_t>(i)].nowvol;
    }
    std::int32_t volume = 0;
    float average = 0;
    if (info.zsflag == 0) {
        // The day's total less the finished minutes: 1200 against 1150 leaves 50 for this one.
        volume = saturatingInt(static_cast<double>(info.volume) - static_cast<double>(sum));
        average = info.volume > 0 ? info.amount / (info.volume * 100) : 0;
    } else {
        volume = saturatingInt((static_cast<double>(info.amount) - static_cast<double>(sum) * 100) / 100);
        const float third = info.sellP.size() >= 3 ? config_detail::textFloatValue(info.sellP[2]) : 0;
        average = third > 0.01f ? info.J_zgb * third : info.J_zgb;
        // Without a usable figure the average carries on from the last finished minute, if there
        // is one.
        if (average < 0.01f && summed >= 1) {
            average = points[static_cast<std::size_t>(summed - 1)].average;
        }
    }
    if (c == n + 1) {
        Minute_Unit point;
        point.minute = static_cast<std::int16_t>(clock.getMinuteFromFZ(c - 1, 1) - 1);
        point.now = info.nowP;
        point.average = average;
        point.nowvol = volume;
        points.push_back(point);
    } else {
        Minute_Unit& last = points.back();
        last.now = info.nowP;
        last.average = average;
        last.nowvol = volume;
    }
    changed = true;
    return true;
}
