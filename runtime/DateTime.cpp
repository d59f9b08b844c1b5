/*
 * Does day arithmetic by turning a yyyymmdd number into a day count and walking it through year
 * and month lengths. Parsing works on a bounded copy of the text and does not check ranges.
 * Calendar times are split into fields by local_time_of, and the formatters write through
 * ruv_nsprintf, which cuts a text that is too long for the buffer.
 */
#include "runtime/DateTime.h"

#include "runtime/BoundedFormat.h"

#include <strings.h>
#include <sys/time.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Ymd {
    int year;
    int month;
    int day;
};

Ymd split(std::int32_t date) {
    return {date / 10000, date / 100 % 100, date % 100};
}

// Years beyond 214747 do not fit a date number; they wrap rather than overflow.
std::int32_t join(std::int64_t year, int month, int day) {
    return static_cast<std::int32_t>(year * 10000 + month * 100 + day);
}

// January gives 0 and March of a leap year 60, so adding the day gives its place in the year,
// counted from 1.
int daysBeforeMonth(int year, int month) {
    int days = 0;
    for (int m = 1; m < month; ++m) {
        days += days_in_month(year, m);
    }
    return days;
}

// Copies text into a working buffer of 260 bytes, cut to 259 characters.
void copyWorking(const char* text, char (&out)[kMaxPathText]) {
    std::strncpy(out, text == nullptr ? "" : text, sizeof out - 1);
    out[sizeof out - 1] = '\0';
}

// Rounds down where / rounds toward zero; b must be positive. -1500 by 1000 gives -2.
MillisecondTime floorDiv(MillisecondTime a, MillisecondTime b) {
    return a / b - ((a % b != 0) && (a < 0));
}

}  // namespace

int days_in_year(int year) {
    const bool leap = (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
    return leap ? 366 : 365;
}

int days_in_month(int year, int month) {
    static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    if (month == 2 && days_in_year(year) == 366) {
        return 29;
    }
    return kLengths[month - 1];
}

namespace {

// Needs n of 0 or more. c is the day counted from 0 at 1 January: 20240131 plus 30 gives 60, and
// taking off 31 and 29 leaves 0 in March, so 20240301.
std::int32_t addDays(std::int32_t date, std::int64_t n) {
    auto [year, month, day] = split(date);
    std::int64_t c = n + daysBeforeMonth(year, month) + (day - 1);
    while (c >= days_in_year(year)) {
        c -= days_in_year(year);
        ++year;
    }
    month = 1;
    // c is now below the year's length, so this stops by December; past it days_in_month gives 0
    // and the loop would not end.
    while (c >= days_in_month(year, month)) {
        c -= days_in_month(year, month);
        ++month;
    }
    return join(year, month, static_cast<int>(c) + 1);
}

// Counts back from the end of the year, c = 1 being 31 December. 20240301 minus 1 gives 307;
// taking off December back to March leaves 1, the last day of February, so 20240229.
std::int32_t subtractDays(std::int32_t date, std::int64_t n) {
    auto [year, month, day] = split(date);
    // Days from the date to 31 December, both included.
    std::int64_t c = n + days_in_month(year, month) - day + 1;
    for (int m = month + 1; m <= 12; ++m) {
        c += days_in_month(year, m);
    }
    while (c >= days_in_year(year)) {
        c -= days_in_year(year);
        --year;
    }
    // Whole years used up the count, so the day is the one after 31 December of year: 20250102
    // minus 1 gives c = 365, then 0 with year 2024, hence 20250101.
    if (c == 0) {
        return join(year + 1, 1, 1);
    }
    month = 12;
    while (c > days_in_month(year, month)) {
        c -= days_in_month(year, month);
        --month;
    }
    return join(year, month, days_in_month(year, month) - static_cast<int>(c) + 1);
}

}  // namespace

std::int32_t date_add_days(std::int32_t date, std::int32_t n) {
    if (n == 0) {
        return date;
    }
    // Widened before the sign change, since the negative of the smallest 32-bit value does not fit
    // 32 bits.
    return n > 0 ? addDays(date, n) : subtractDays(date, -std::int64_t{n});
}

std::int32_t date_subtract_days(std::int32_t date, std::int32_t n) {
    if (n == 0) {
        return date;
    }
    return n > 0 ? subtractDays(date, n) : addDays(date, -std::int64_t{n});
}

// Takes the difference of the two places in the year and adds the length of each year from the
// early one up to the late one: 20240301 against 20231231 is 61 + 365 - 365 = 61.
std::int32_t days_between(std::int32_t a, std::int32_t b) {
    const bool aLater = a > b;
    const Ymd early = split(aLater ? b : a);
    const Ymd late = split(aLater ? a : b);
    std::int32_t days = daysBeforeMonth(late.year, late.month) + late.day;
    for (int y = early.year; y < late.year; ++y) {
        days += days_in_year(y);
    }
    days -= daysBeforeMonth(early.year, early.month) + early.day;
    return aLater ? days : -days;
}

// atol stops at the first character that is no digit, so the hour ends at the colon. "9:30" gives
// 93000; ranges are not checked, and "25:70" gives 257000.
std::int32_t parse_clock_text(const char* text, std::int32_t* result) {
    char work[kMaxPathText];
    copyWorking(text, work);
    const char* colon = std::strchr(work, ':');
    if (colon == nullptr) {
        if (result != nullptr) {
            *result = 0;
        }
        return 0;
    }
    const long hours = std::atol(work);
    const long minutes = std::atol(colon + 1);
    const char* second = std::strchr(colon + 1, ':');
    const long seconds = second == nullptr ? 0 : std::atol(second + 1);
    const auto value = static_cast<std::int32_t>(hours * 10000 + minutes * 100 + seconds);
    if (result != nullptr) {
        *result = value;
    }
    return value;
}

// The whole name must match, in upper or lower case: "March 5 2024" or a leading blank gives month
// 13.
std::int32_t parse_month_name_date(const char* text, std::int32_t* result) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char work[kMaxPathText];
    copyWorking(text, work);
    char* blank = std::strchr(work, ' ');
    if (blank == nullptr) {
        if (result != nullptr) {
            *result = 0;
        }
        return 0;
    }
    *blank = '\0';
    int month = 13;
    for (int i = 0; i < 12; ++i) {
        if (strcasecmp(work, kMonths[i]) == 0) {
            month = i + 1;
            break;
        }
    }
    const char* rest = blank + 1;
    // Build dates pad a one-digit day with a second blank; without this skip that blank would be
    // taken for the one before the year.
    while (*rest == ' ') {
        ++rest;
    }
    // Without a blank after the day only the month counts: "Mar 5" gives 300.
    std::int32_t value = month * 100;
    if (const char* second = std::strchr(rest, ' '); second != nullptr) {
        const long day = std::atol(rest);
        const long year = std::atol(second + 1);
        value = static_cast<std::int32_t>(year * 10000 + month * 100 + day);
    }
    if (result != nullptr) {
        *result = value;
    }
    return value;
}

// The remainder drops the century and the division the seconds: "Mar 15 2024" with "09:30:05"
// gives 2403150930.
std::int64_t date_time_number(const char* dateText, const char* clockText) {
    // 64-bit, so that the years from 2022 on stay positive.
    const std::int64_t date = parse_month_name_date(dateText, nullptr) % 1000000;
    return date * 10000 + parse_clock_text(clockText, nullptr) / 100;
}

// mktime carries fields that are out of range, so month 13 becomes January of the next year; it
// gives -1 for a time it cannot represent.
CalendarTime make_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;  // the C library knows whether daylight saving time is in effect
    return static_cast<CalendarTime>(std::mktime(&local));
}

CalendarTime make_time_from_numbers(std::int32_t date, std::int32_t clock) {
    const Ymd d = split(date);
    return make_time(d.year, d.month, d.day, clock / 10000, clock / 100 % 100, clock % 100);
}

std::int32_t date_number_of(CalendarTime time) {
    const std::tm local = local_time_of(time);
    return join(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

MillisecondTime now_milliseconds() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return MillisecondTime{now.tv_sec} * 1000 + now.tv_usec / 1000;
}

std::int32_t today_number() {
    return date_number_of(std::time(nullptr));
}

void today_record(DateRecord* record) {
    if (record == nullptr) {
        return;
    }
    // One reading fills all three fields, so they belong to the same day even around midnight.
    const std::tm local = local_time_of(std::time(nullptr));
    record->year = static_cast<std::uint16_t>(local.tm_year + 1900);
    record->month = static_cast<std::uint8_t>(local.tm_mon + 1);
    record->day = static_cast<std::uint8_t>(local.tm_mday);
}

std::int32_t now_clock_number() {
    const std::tm local = local_time_of(std::time(nullptr));
    return local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

// Writes three bytes without a null check, so the pointer must lead to at least that many.
void now_clock_bytes(std::uint8_t* hourMinuteSecond) {
    const std::tm local = local_time_of(std::time(nullptr));
    hourMinuteSecond[0] = static_cast<std::uint8_t>(local.tm_hour);
    hourMinuteSecond[1] = static_cast<std::uint8_t>(local.tm_min);
    hourMinuteSecond[2] = static_cast<std::uint8_t>(local.tm_sec);
}

std::int64_t clock_whole_seconds_ms() {
    return std::int64_t{clock_seconds()} * 1000;
}

char* format_date_number(std::uint32_t date, char* output, int size) {
    ruv_nsprintf(output, size, "%04d-%02d-%02d", static_cast<int>(date / 10000),
                 static_cast<int>(date / 100 % 100), static_cast<int>(date % 100));
    return output;
}

char* format_time_number(std::uint32_t clock, char* output, int size) {
    ruv_nsprintf(output, size, "%02d:%02d:%02d", static_cast<int>(clock / 10000),
                 static_cast<int>(clock / 100 % 100), static_cast<int>(clock % 100));
    return output;
}

char* format_date_time(CalendarTime time, char* output, int size) {
    const std::tm t = local_time_of(time);
    ruv_nsprintf(output, size, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
    return output;
}

char* format_clock(CalendarTime time, char* output, int size) {
    const std::tm t = local_time_of(time);
    ruv_nsprintf(output, size, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return output;
}

char* format_timestamp_ms(MillisecondTime time, char* output, int size) {
    // Rounding down keeps the millisecond part within 0 to 999 before 1970 too: -1 gives second -1
    // and .999.
    const MillisecondTime seconds = floorDiv(time, 1000);
    const std::tm t = local_time_of(seconds);
    ruv_nsprintf(output, size, "%04d-%02d-%02d/%02d:%02d:%02d.%03d", t.tm_year + 1900, t.tm_mon + 1,
                 t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(time - seconds * 1000));
    return output;
}

char* format_clock_ms(MillisecondTime time, char* output, int size) {
    const MillisecondTime seconds = floorDiv(time, 1000);
    const std::tm t = local_time_of(seconds);
    ruv_nsprintf(output, size, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec,
                 static_cast<int>(time - seconds * 1000));
    return output;
}

// The number is not padded: a date in 2005 gives nine digits, as in 503150930.
char* format_date_time_number(const char* dateText, const char* clockText, char* output, int size) {
    ruv_nsprintf(output, size, "%lld", static_cast<long long>(date_time_number(dateText, clockText)));
    return output;
}
