#pragma once
// The chart's seven periods and three price adjustments, with what the chart and its live update
// need of each.

#include <array>
#include <cstdint>
#include <string_view>

struct KLinePeriod {
    std::string_view item;         // entry of the period pop-up
    std::string_view titleSuffix;  // "%@" is the stock's name
    std::int32_t minutes;          // bar length of the minute periods, 0 for day, week and month
    std::int32_t firstBarTime;     // minute of the day at which the day's first bar ends, 0 if none
};

inline constexpr std::int32_t kPeriodCount = 7;
inline constexpr std::int32_t kDayPeriod = 4;
inline constexpr std::int32_t kWeekPeriod = 5;
inline constexpr std::int32_t kMonthPeriod = 6;

inline constexpr std::array<KLinePeriod, kPeriodCount> kPeriods{{
    {"5分钟线", "%@(5分钟)", 5, 575},
    {"15分钟线", "%@(15分钟)", 15, 585},
    {"30分钟线", "%@(30分钟)", 30, 600},
    {"60分钟线", "%@(60分钟)", 60, 630},
    {"日线", "%@(日线)", 0, 0},
    {"周线", "%@(周线)", 0, 0},
    {"月线", "%@(月线)", 0, 0},
}};

inline constexpr bool isMinutePeriod(std::int32_t periodIndex) {
    return periodIndex >= 0 && periodIndex < kDayPeriod;
}

// fqFlag: the server adjusts the bars; the backward adjustment freezes the newest bar.
inline constexpr std::int32_t kFqCount = 3;
inline constexpr std::int32_t kFqBackward = 2;
inline constexpr std::array<std::string_view, kFqCount> kFqItems{"不复权", "前复权", "后复权"};
