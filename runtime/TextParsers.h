#pragma once
// Turns short texts into values: number pairs and rectangles, colours, decimal and hexadecimal
// integers, fixed-point scaling, versions, IPv4 and IPv6 addresses with masks, dates and URLs.
// Unreadable texts give 0 (or zero bytes); nothing is reported. No state; any thread.

#include "runtime/Gnu2Win.h"
#include "runtime/NetAddress.h"

#include <cstdint>

struct NumberPair {
    std::int32_t first = 0;
    std::int32_t second = 0;
};

struct NumberQuad {
    std::int32_t m1 = 0;
    std::int32_t m2 = 0;
    std::int32_t m3 = 0;
    std::int32_t m4 = 0;
};

// "%d,%d"; members the text does not reach are 0.
NumberPair parse_pair(const char* text);
NumberPair parse_pair2(const char* text);
// "a,b,c,d" stored as m1 = a, m2 = c, m3 = b, m4 = d.
NumberQuad parse_rect(const char* text);
// "RGB(r,g,b)", "RRGGBB" or "AARRGGBB" (an optional "0X" first) -> red in the low byte.
std::uint32_t parse_colour(const char* text);
// Decimal, or hexadecimal behind "0X" (either case).
std::int32_t parse_int_text(const char* text);
// As parse_int_text with 64-bit hexadecimal; a decimal text is read as 32 bits without its sign.
std::int64_t parse_int64_text(const char* text);
double scaled_to_double(std::int32_t value, int n);  // value / 10^n
float scaled_to_float(std::int32_t value, int n);
std::int32_t double_to_scaled(double x, int n);  // rounded half away from zero, held in int32
std::int32_t float_to_scaled(float x, int n);
double to_decimal_places(double x, int n);  // halves go upwards
// "major.minor[.build]" -> major * 256 + minor (a one-digit minor counts tens).
std::uint16_t parse_version(const char* text, std::uint16_t* build);
std::uint32_t parse_version_full(const char* text);

// Dotted text -> the address bytes in memory order (first number in the lowest byte).
std::uint32_t parse_ipv4(const char* text);
Address16 parse_ipv6(const char* text);
// Address with "/prefix" (IPv4 with "*" octets, or IPv6) into 16-byte address and mask.
void parse_address_mask(const char* text, Address16* address, Address16* mask);

std::int32_t parse_date_number(const char* text);  // "y-m-d" -> yyyymmdd
std::int32_t parse_time_number(const char* text);  // "h:m:s" -> hhmmss
// "y-m-d h:m:s" as local time; 0 unless the text has exactly that shape.
CalendarTime parse_date_time(const char* text);
// "Wed, 05 Jun 2013 10:20:30 GMT": the zone (GMT, UT, UTC, Z, +hhmm, -hhmm, the North American
// names; others count as UTC) is honoured, a text without zone is local time; 0 without ",".
CalendarTime parse_rfc822_date(const char* text);

inline constexpr int kUrlSchemeSize = 32;
inline constexpr int kUrlTextSize = 2084;   // host, user, password, path, fragment
inline constexpr int kUrlPieceSize = 2048;  // directory and file name
// The lower-cased scheme with its "://", "http://" when there is none; -1 for a null URL.
int url_get_scheme(const char* url, char* scheme, int size);
int url_has_scheme(const char* text);
// Splits a URL; every output may be null, and a given one must hold the size above for its kind.
// The port is the scheme's default (ftp 21, http 80, https 443, else 1080) unless one is given.
// Returns 0, or -1 for a null URL.
int url_split(const char* url, char* scheme, char* host, std::uint16_t* port, char* directory, char* path,
              char* fileName, char* fragment, std::int32_t* userFlag, char* user, char* password);
