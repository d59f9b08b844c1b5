/*
 * Turns yyyymmdd numbers into calendar days and back, so that ranges are measured in real days.
 * rangeRefusal() relies on daysBetween(), which relies on dayOf() to reject numbers that are no
 * date.
 */
#include "views/trade/TradeDates.h"

#include <chrono>

namespace tradedates {

namespace {

std::optional<std::chrono::sys_days> dayOf(std::int32_t date) {
    using namespace std::chrono;
    // 20240229 splits into 2024, 2 and 29 and passes ok(); 20230229 does not.
    const year_month_day day{year{date / 10000}, month{static_cast<unsigned>(date / 100 % 100)},
                             std::chrono::day{static_cast<unsigned>(date % 100)}};
    if (date <= 0 || !day.ok()) {
        return std::nullopt;
    }
    return sys_days{day};
}

}  // namespace

std::int32_t yyyymmdd(AppClock::TimePoint moment) {
    using namespace std::chrono;
    const year_month_day day{floor<days>(localTimeOf(moment))};
    return static_cast<std::int32_t>(int(day.year()) * 10000 + static_cast<int>(unsigned(day.month())) * 100 +
                                     static_cast<int>(unsigned(day.day())));
}

std::optional<std::int32_t> daysBetween(std::int32_t start, std::int32_t end) {
    const auto from = dayOf(start);
    const auto to = dayOf(end);
    if (!from || !to) {
        return std::nullopt;
    }
    // From 20240131 to 20240201 this gives 1, where the plain numbers differ by 70.
    return static_cast<std::int32_t>((*to - *from).count());
}

std::optional<std::string> rangeRefusal(std::int32_t code, std::int32_t start, std::int32_t end) {
    const auto days = daysBetween(start, end);
    if (!days || *days < 0) {
        return std::string("时间设置错误");
    }
    // Exactly 31 days passes: 20240101 to 20240201 is allowed, 20240202 as the end is refused.
    // Other codes have no upper limit.
    if ((code == 58 || code == 60) && *days > kMaxRangeDays) {
        return std::string("查询间隔不能大于31天");
    }
    return std::nullopt;
}

}  // namespace tradedates
