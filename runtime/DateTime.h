#pragma once
// Calendar arithmetic on date numbers (yyyymmdd), clock numbers (hhmmss), parsing and formatting of
// dates and clock times, and the current time. Local times follow the process's time zone.

#include "runtime/Gnu2Win.h"

#include <cstdint>

// A millisecond time: milliseconds since 1970-01-01 00:00 UTC.
using MillisecondTime = std::int64_t;

struct DateRecord {
    std::uint16_t year = 0;
    std::uint8_t month = 0;  // 1 to 12
    std::uint8_t day = 0;
};

// Calendar arithmetic; dates must be valid Gregorian dates.
int days_in_year(int year);
int days_in_month(int year, int month);
std::int32_t date_add_days(std::int32_t date, std::int32_t n);
std::int32_t date_subtract_days(std::int32_t date, std::int32_t n);
// The number of days from b to a: positive when a is later.
std::int32_t days_between(std::int32_t a, std::int32_t b);

// "h:m:s" -> hhmmss; 0 without ":". Stored in *result when given.
std::int32_t parse_clock_text(const char* text, std::int32_t* result);
// "Mon dd yyyy" -> yyyymmdd (month 13 for an unknown name); 0 without a blank.
std::int32_t parse_month_name_date(const char* text, std::int32_t* result);
// yymmddhhmm of a build-date text and a clock text.
std::int64_t date_time_number(const char* dateText, const char* clockText);
CalendarTime make_time(int year, int month, int day, int hour, int minute, int second);
CalendarTime make_time_from_numbers(std::int32_t date, std::int32_t clock);
std::int32_t date_number_of(CalendarTime time);

MillisecondTime now_milliseconds();
std::int32_t today_number();
void today_record(DateRecord* record);
std::int32_t now_clock_number();
void now_clock_bytes(std::uint8_t* hourMinuteSecond);
std::int64_t clock_whole_seconds_ms();

// Formatting into output[0, size); each returns the output.
char* format_date_number(std::uint32_t date, char* output, int size);     // yyyy-mm-dd
char* format_time_number(std::uint32_t clock, char* output, int size);    // hh:mm:ss
char* format_date_time(CalendarTime time, char* output, int size);        // yyyy-mm-dd hh:mm:ss
char* format_clock(CalendarTime time, char* output, int size);            // hh:mm:ss
char* format_timestamp_ms(MillisecondTime time, char* output, int size);  // yyyy-mm-dd/hh:mm:ss.mmm
char* format_clock_ms(MillisecondTime time, char* output, int size);      // hh:mm:ss.mmm
char* format_date_time_number(const char* dateText, const char* clockText, char* output, int size);
