#pragma once
// The dates of the history queries: yyyymmdd numbers of the application clock's local day, and the
// check of a chosen range in calendar days (a range across a month's end or the new year counts the
// days it spans, not the difference of the two numbers).

#include <cstdint>
#include <optional>
#include <string>

#include "views/base/AppClock.h"

namespace tradedates {

// The local day of the moment as yyyymmdd.
std::int32_t yyyymmdd(AppClock::TimePoint moment);
// Calendar days from start to end (negative when end is earlier); none when either is no date.
std::optional<std::int32_t> daysBetween(std::int32_t start, std::int32_t end);
// The longest range the fill history and the fund flow may ask for, in days.
inline constexpr std::int32_t kMaxRangeDays = 31;
// Why the range of query `code` cannot be asked for; none when it can.
std::optional<std::string> rangeRefusal(std::int32_t code, std::int32_t start, std::int32_t end);

}  // namespace tradedates
