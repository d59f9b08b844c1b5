#pragma once
// The minute chart's arithmetic, apart from its drawing: the price and volume scale over a day's
// minutes (repairing missing prices and stray averages in place), the plot geometry for a chart size,
// the vertical positions, the minute under a pointer, the local extension of the series by a live
// snapshot, and the time text of a minute. Sizes that are not finite or are negative count as 0, and
// a zero price range has a position of its own, so that nothing here divides by zero.

#include <cstdint>
#include <string>
#include <vector>

#include "quote/QuoteRecords.h"
#include "quote/TradingClock.h"

struct MinuteScale {
    float m_dMaxPrice = 0;
    float m_dMinPrice = 0;
    float m_dPriceStep = 0;
    std::int32_t m_dMaxVol = 0;
    std::int32_t m_lVolStep = 0;
};

// The scale of the series for the snapshot's previous close, range and decimals.
MinuteScale calMinuteScale(std::vector<Minute_Unit>& points, const SinHqInfo& info);

struct MinuteGeometry {
    static constexpr float kAxisWidth = 60;
    static constexpr float kDateHeight = 17;
    static constexpr int kMinutes = 240;

    MinuteGeometry() = default;
    MinuteGeometry(double width, double height, float titleHeight);

    std::int32_t viewWidth = 0;
    std::int32_t viewHeight = 0;
    float titleHeight = 0;
    float perSecHeight = 0;  // one of the 15 rows
    float perSecWidth = 0;   // one of the 8 columns
    float minuteWidth = 0;   // one of the 240 minute slots

    float plotWidth() const;
    float minuteX(std::size_t i) const { return kAxisWidth + static_cast<float>(i) * minuteWidth; }
    // Price (flag 1) or volume (flag 0) position; volumes of an index are in hundreds.
    float getYFromValue(float v, int pOrv, const MinuteScale& scale, bool index) const;
    // The minute under x, no further than the last of `count` points.
    std::int32_t cursorAt(double x, std::size_t count) const;
};

// "HH:MM" of a minute of the day.
std::string minuteTimeText(std::int32_t minute);

// The series extended by the snapshot at the server's hour and minute: false when it cannot be
// (no points, or minutes were missed) and the page must reload; true otherwise (also when the series
// is ahead of the clock and nothing changed). `changed` tells whether a point was added or renewed.
bool extendMinutes(std::vector<Minute_Unit>& points, const SinHqInfo& info, std::int32_t hour,
                   std::int32_t minute, const TradingClock& clock, bool& changed);
