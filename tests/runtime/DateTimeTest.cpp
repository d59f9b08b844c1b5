/*
 * Checks calendar arithmetic, the conversion between local time and epoch seconds, and the parsing
 * and formatting of dates and clocks. Dates are passed as integers such as 20240229 and clocks as
 * integers such as 90507, so many tests are plain tables of numbers. Where a table would be too
 * small, random dates are compared with <chrono>. Tests that convert local time first create a
 * PinnedZone, because their expected values hold only in that time zone.
 */
#include "runtime/DateTime.h"

#include "tests/runtime/PinnedZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

namespace {

using namespace std::chrono;

// 29 February 2024 becomes 20240000 + 200 + 29 = 20240229. A chrono month or day converts
// explicitly only to unsigned; the further cast to int keeps the whole sum signed.
std::int32_t toNumber(year_month_day ymd) {
    return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(static_cast<unsigned>(ymd.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(ymd.day()));
}

// 1900 and 2000 cover the century rule: a year divisible by 100 is a leap year only if 400 divides
// it too.
TEST(DateTime, YearAndMonthLengths) {
    EXPECT_EQ(days_in_year(2000), 366);
    EXPECT_EQ(days_in_year(1900), 365);
    EXPECT_EQ(days_in_year(2024), 366);
    EXPECT_EQ(days_in_year(2023), 365);
    EXPECT_EQ(days_in_month(2023, 2), 28);
    EXPECT_EQ(days_in_month(2024, 2), 29);
    EXPECT_EQ(days_in_month(2024, 12), 31);
}

TEST(DateTime, DayArithmeticExamples) {
    struct Case {
        std::int32_t date;
        std::int32_t n;
        std::int32_t added;
    };
    // Every row is checked in both directions. Adding 366 days to 20240115 lands on the same day
    // of 2025 because 29 February 2024 lies between them.
    const Case cases[] = {
        {20231231, 1, 20240101}, {20240228, 1, 20240229},  {20240115, 366, 20250115},
        {20240115, 0, 20240115}, {20240301, -1, 20240229}, {20241231, 1, 20250101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(date_add_days(c.date, c.n), c.added) << c.date << " + " << c.n;
        EXPECT_EQ(date_subtract_days(c.added, c.n), c.date) << c.added << " - " << c.n;
    }
    EXPECT_EQ(date_subtract_days(20240101, 1), 20231231);
    EXPECT_EQ(date_subtract_days(20240301, 1), 20240229);
    EXPECT_EQ(date_subtract_days(20240101, 365), 20230101);
    EXPECT_EQ(date_subtract_days(20241231, 365), 20240101);
    // The result is the first date minus the second, so swapping the arguments flips the sign. 29
    // February makes this distance 2 instead of 1.
    EXPECT_EQ(days_between(20240301, 20240228), 2);
    EXPECT_EQ(days_between(20240228, 20240301), -2);
    EXPECT_EQ(days_between(20250101, 20240101), 366);
    EXPECT_EQ(days_between(20250101, 20250101), 0);
    // Three million days are about 8,213 years, so the year has five digits and the date number
    // nine, which still fits in 32 bits.
    const std::int32_t far = toNumber(year_month_day{sys_days{2024y / January / 1} + days{3000000}});
    EXPECT_EQ(date_add_days(20240101, 3000000), far);  // beyond the year 9999
    EXPECT_EQ(date_subtract_days(far, 3000000), 20240101);
    // Counts whose dates no date number holds must still be defined behaviour (UBSan aborts).
    date_add_days(20240101, INT32_MIN);
    // INT32_MIN has no positive 32-bit counterpart, so a subtraction that simply negated the count
    // would overflow here.
    date_subtract_days(20240101, INT32_MIN);
}

// The calendar of C++20 <chrono> is the reference for every day count.
TEST(DateTime, AgreesWithChronoOnRandomDates) {
    PinnedZone zone("UTC0");
    // The fixed seed gives the same dates on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 random(20261214);
    const sys_days first = sys_days{year{1901} / January / 1};
    // The range runs from 1901 into November 2100, so it includes 2000, which is a leap year, and
    // 2100, which is not.
    std::uniform_int_distribution<int> dayIndex(0, 200 * 365);
    std::uniform_int_distribution<int> offset(-5000, 5000);
    for (int i = 0; i < 3000; ++i) {
        const sys_days a = first + days{dayIndex(random)};
        const sys_days b = first + days{dayIndex(random)};
        const std::int32_t na = toNumber(year_month_day{a});
        const std::int32_t nb = toNumber(year_month_day{b});
        ASSERT_EQ(days_between(na, nb), (a - b).count()) << na << " " << nb;
        const int n = offset(random);
        ASSERT_EQ(date_add_days(na, n), toNumber(year_month_day{a + days{n}})) << na << " + " << n;
        ASSERT_EQ(date_subtract_days(na, n), toNumber(year_month_day{a - days{n}})) << na << " - " << n;
    }
}

// POSIX zone strings count hours west of Greenwich as positive. "CST-8" therefore means UTC+8, and
// the offsets in the table have the opposite sign to the number in the string.
TEST(DateTime, MakeTimeAgreesWithChronoInFixedZones) {
    struct Zone {
        const char* tz;
        int offsetHours;  // local = UTC + offset
    };
    const Zone zones[] = {{"UTC0", 0}, {"CST-8", 8}, {"XST+5", -5}};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> dayIndex(0, 150 * 365);  // 1970 to 2120: past 2038 too
    std::uniform_int_distribution<int> secondOfDay(0, 86399);
    for (const Zone& z : zones) {
        PinnedZone zone(z.tz);
        for (int i = 0; i < 500; ++i) {
            // Starting in 1971 keeps every expected value positive, even in UTC+8, where local
            // midnight falls on the previous day in UTC.
            const sys_days d = sys_days{year{1971} / January / 1} + days{dayIndex(random)};
            const int s = secondOfDay(random);
            const year_month_day ymd{d};
            const std::int64_t expected = (d + seconds{s} - hours{z.offsetHours}).time_since_epoch().count();
            // Builds the clock number from the seconds: 33723 is 9 h, 22 min and 3 s, which gives
            // 92203.
            const std::int32_t clock = s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60;
            ASSERT_EQ(make_time_from_numbers(toNumber(ymd), clock), expected) << z.tz << " " << toNumber(ymd);
            // Going back must use the local date: at 03:00 in UTC+8 the UTC date is still the day
            // before.
            ASSERT_EQ(date_number_of(expected), toNumber(ymd));
        }
    }
}

// The zone string starts daylight saving on the second Sunday of March and ends it on the first
// Sunday of November, so July is inside and January outside. The caller passes no daylight flag.
TEST(DateTime, MakeTimeLetsTheLibraryDecideDaylightSaving) {
    PinnedZone zone("EST5EDT,M3.2.0,M11.1.0");
    // 12:00 EDT is 16:00 UTC; 12:00 EST is 17:00 UTC.
    EXPECT_EQ(make_time_from_numbers(20240701, 120000),
              (sys_seconds{sys_days{2024y / July / 1}} + hours{16}).time_since_epoch().count());
    EXPECT_EQ(make_time_from_numbers(20240115, 120000),
              (sys_seconds{sys_days{2024y / January / 15}} + hours{17}).time_since_epoch().count());
    char text[32];
    EXPECT_STREQ(format_date_time(make_time(2024, 7, 1, 12, 0, 0), text, sizeof text), "2024-07-01 12:00:00");
}

TEST(DateTime, ParsesClockAndMonthNameTexts) {
    struct Clock {
        const char* text;
        std::int32_t value;
    };
    // Spaces after a colon are skipped and missing seconds count as 0. Without any colon the
    // result is 0, which is also the value of midnight.
    const Clock clocks[] = {{"9: 05: 07", 90507}, {"12:30", 123000}, {"1230", 0}, {"23:59:59", 235959}};
    for (const Clock& c : clocks) {
        std::int32_t stored = -1;
        EXPECT_EQ(parse_clock_text(c.text, &stored), c.value) << c.text;
        EXPECT_EQ(stored, c.value) << c.text;
    }
    // An unknown month name counts as month 13, so "Foo 1 2026" gives 20261301. Incomplete texts
    // do not give a full date number either: "Mar 5" gives 300. Callers must check the range
    // themselves.
    const Clock dates[] = {
        {"Dec 13 2026", 20261213},
        {"dec  1 2026", 20261201},
        {"Foo 1 2026", 20261301},
        {"Jan", 0},
        {"Mar 5", 300},
    };
    for (const Clock& c : dates) {
        EXPECT_EQ(parse_month_name_date(c.text, nullptr), c.value) << c.text;
    }
}

// The number is two digits each of year, month, day, hour and minute; seconds are dropped.
// 2112312359 is still below the signed 32-bit limit of 2147483647, but 2201010000 is above it, so
// the value needs 64 bits.
TEST(DateTime, DateTimeNumberStaysPositiveAfter2021) {
    EXPECT_EQ(date_time_number("Dec 31 2021", "23:59:59"), 2112312359);
    EXPECT_EQ(date_time_number("Jan 1 2022", "00:00:00"), 2201010000LL);
    EXPECT_EQ(date_time_number("Dec 31 2099", "23:59"), 9912312359LL);
    char text[16];
    EXPECT_STREQ(format_date_time_number("Dec 13 2026", "10:20:30", text, sizeof text), "2612131020");
}

TEST(DateTime, FormatsNumbersAndTimes) {
    PinnedZone zone("CST-8");
    char text[40];
    EXPECT_STREQ(format_date_number(20240229, text, sizeof text), "2024-02-29");
    EXPECT_STREQ(format_time_number(90507, text, sizeof text), "09:05:07");
    const CalendarTime t = (sys_days{2040y / March / 4} + hours{1} + minutes{2} + seconds{3})
                               .time_since_epoch()
                               .count();  // 09:02:03 in UTC+8
    EXPECT_STREQ(format_date_time(t, text, sizeof text), "2040-03-04 09:02:03");
    EXPECT_STREQ(format_clock(t, text, sizeof text), "09:02:03");
    // The milliseconds are padded to three digits: 45 must print as .045, since .45 would mean
    // 450.
    EXPECT_STREQ(format_timestamp_ms(t * 1000 + 45, text, sizeof text), "2040-03-04/09:02:03.045");
    EXPECT_STREQ(format_clock_ms(t * 1000 + 999, text, sizeof text), "09:02:03.999");
    EXPECT_STREQ(format_date_number(20240229, text, 5), "2024");  // bounded
}

TEST(DateTime, CurrentTimeReadingsAgree) {
    PinnedZone zone("CST-8");
    const MillisecondTime before = now_milliseconds();
    const std::int32_t today = today_number();
    DateRecord record;
    today_record(&record);
    const MillisecondTime after = now_milliseconds();
    const std::int32_t recordNumber = record.year * 10000 + record.month * 100 + record.day;
    // The day may turn between two readings; it is one of the days around them.
    EXPECT_TRUE(today == date_number_of(before / 1000) || today == date_number_of(after / 1000));
    EXPECT_TRUE(recordNumber == date_number_of(before / 1000) ||
                recordNumber == date_number_of(after / 1000));
    // 99 is outside all three ranges, so a byte that was never written fails the checks below.
    std::uint8_t clock[3] = {99, 99, 99};
    now_clock_bytes(clock);
    EXPECT_LT(clock[0], 24);
    EXPECT_LT(clock[1], 60);
    // The limit is 61 because the C library's seconds field may hold 60 during a leap second.
    EXPECT_LT(clock[2], 61);
    EXPECT_EQ(clock_whole_seconds_ms() % 1000, 0);
}

}  // namespace
