/*
 * Turns caller texts into numbers, colours, versions, network addresses, dates and URL pieces, and
 * scales decimals to integers and back. Parsers that split or trim first take a std::string copy,
 * because those routines write terminators into the text they are given; the pieces are then
 * pointers into that copy and are read before it goes away. A null text is accepted by every
 * public parser and gives a default or error result. Larger forms build on smaller ones: the full
 * version on the short one, IPv6 on IPv4, and the address with a mask on IPv6. No state is kept
 * here between calls.
 */
#include "runtime/TextParsers.h"

#include "runtime/DateTime.h"
#include "runtime/StringRoutines.h"
#include "runtime/detail/AsciiText.h"
#include "runtime/detail/CutCopy.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Splits a copy of text at the separator into at most n trimmed parts; -1 when there are more.
int splitCopy(std::string& copy, const char* separator, char** parts, int n) {
    // The parts point into the copy's own buffer, so the string must outlive them and must not be
    // resized while they are in use. After -1 the copy may already be cut.
    return string_split_ex(copy.data(), separator, 0, 1, parts, n);
}

// Removes the space character everywhere, inside the text too, but leaves tabs. Null counts as an
// empty text.
std::string withoutBlanks(const char* text) {
    std::string s = text == nullptr ? "" : text;
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// A negative n gives a fraction: -2 yields 0.01, so dividing by it multiplies by 100.
double powerOfTen(int n) {
    static constexpr double kPowers[] = {1, 10, 100, 1000};
    return n >= 0 && n <= 3 ? kPowers[n] : std::pow(10.0, n);
}

std::int32_t clampToInt32(double value) {
    // std::clamp would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value)) {
        return 0;
    }
    // The clamp must come before the cast, since casting a double outside the int32 range is
    // undefined; 3e9 becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Numbers a-b-c or a:b:c into a * 10000 + b * 100 + c; parts beyond three make the text unreadable.
std::int32_t threePartNumber(const char* text, const char* separator) {
    if (text == nullptr) {
        return 0;
    }
    std::string copy = text;
    char* parts[3] = {};
    const int count = splitCopy(copy, separator, parts, 3);
    std::int32_t value = 0;
    for (int i = 0; i < 3; ++i) {
        // Missing parts count as 0. The 16-bit cast turns a negative part into a large positive
        // one (-1 becomes 65535) and keeps the final sum inside int32, as 65535 in all three
        // places gives 661969035.
        const int number = i < count ? static_cast<std::uint16_t>(std::atoi(parts[i])) : 0;
        // "2024-3-5" runs through 2024 and 202403 to 20240305; "12:30" gives 123000.
        value = value * 100 + number;
    }
    return count < 0 ? 0 : value;
}

// Value must be an unsigned type: the hexadecimal loop relies on wrapping, so a text with too many
// digits keeps its last ones. `wide` affects the decimal branch only.
template <typename Value>
Value parseIntegerText(const char* text, bool wide) {
    if (text == nullptr) {
        return 0;
    }
    std::string s = text;
    string_trim_spaces(s.data());
    // The trim moved the terminator but not the string's size, and the loops below run to size().
    s.resize(std::strlen(s.c_str()));
    for (char& c : s) {
        c = ascii::toUpper(c);
    }
    if (s.size() >= 2 && s[0] == '0' && s[1] == 'X') {
        Value value = 0;
        for (std::size_t i = 2; i < s.size(); ++i) {
            // Digits are not validated here, so the caller must not expect bad hexadecimal to be
            // reported.
            value = static_cast<Value>(value * 16 + static_cast<Value>(ascii::uncheckedHexDigit(s[i])));
        }
        return value;
    }
    const std::int32_t decimal = std::atoi(s.c_str());
    // The wide form carries a decimal as its unsigned 32-bit pattern, so "-1" gives 4294967295;
    // only the hexadecimal branch fills more than 32 bits.
    return wide ? static_cast<Value>(static_cast<std::uint32_t>(decimal)) : static_cast<Value>(decimal);
}

std::string lowerAscii(std::string_view scheme) {
    std::string lower(scheme);
    for (char& c : lower) {
        c = ascii::toLower(c);
    }
    return lower;
}

// The url must not be null. The cut to 2083 bytes comes before the trim, so leading blanks count
// towards it.
std::string trimmedUrl(const char* url) {
    std::string work(url, std::min(std::strlen(url), std::size_t{2083}));
    string_trim(work.data());
    work.resize(std::strlen(work.c_str()));
    return work;
}

// The offset of a zone name or number from UTC in seconds; false for an unknown name.
bool zoneOffset(const std::string& zone, long* seconds) {
    // Reading zone[0] is valid for an empty string too, where it yields the terminator.
    if ((zone[0] == '+' || zone[0] == '-') && zone.size() == 5 &&
        std::all_of(zone.begin() + 1, zone.end(), [](char c) { return ascii::isDigit(c); })) {
        // The four digits are split into hours and minutes: "+0830" reads as 830, giving 8 * 3600
        // + 30 * 60 = 30600, and "-0500" gives -18000.
        const long hhmm = std::atol(zone.c_str() + 1);
        *seconds = (zone[0] == '-' ? -1 : 1) * (hhmm / 100 * 3600 + hhmm % 100 * 60);
        return true;
    }
    struct Named {
        const char* name;
        int hours;
    };
    static constexpr Named kZones[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},
                                       {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                       {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    for (const Named& z : kZones) {
        if (strcasecmp(zone.c_str(), z.name) == 0) {
            *seconds = z.hours * 3600L;
            return true;
        }
    }
    *seconds = 0;
    // The offset has been set to 0 even on failure, so a caller may ignore the result.
    return false;
}

// Day counts (ten thousand years) and clock fields (a day) that a date text may carry.
constexpr long kMaxRfc822Days = 3660000;
constexpr long kMaxRfc822Seconds = 86400;

// A whole decimal number (atol's reading: leading blanks, a sign, digits, anything after ignored)
// within [low, high]; false outside it, however many digits the text has.
bool boundedNumber(std::string_view text, long low, long high, long* value) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long magnitude = 0;
    for (; at < text.size() && ascii::isDigit(text[at]); ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        // Checking after every digit keeps the magnitude small enough that the next multiplication
        // by ten cannot overflow, whatever the length of the text.
        if (magnitude > std::max(-low, high)) {
            return false;
        }
    }
    *value = negative ? -magnitude : magnitude;
    // The loop checked only the magnitude; this applies the signed range, so "-5" fails for a
    // range of 1 to 9999. A text without digits reads as 0 and passes only if the range holds 0.
    return *value >= low && *value <= high;
}

}  // namespace

NumberPair parse_pair(const char* text) {
    NumberPair pair;
    if (text != nullptr) {
        // sscanf stores only what it matched before the first mismatch: "12;5" sets first to 12
        // and leaves second at its starting value.
        std::sscanf(text, "%d,%d", &pair.first, &pair.second);
    }
    return pair;
}

NumberPair parse_pair2(const char* text) {
    return parse_pair(text);
}

NumberQuad parse_rect(const char* text) {
    NumberQuad quad;
    if (text != nullptr) {
        // The second number goes to m3 and the third to m2, so "1,2,3,4" gives m1 = 1, m3 = 2, m2
        // = 3 and m4 = 4.
        std::sscanf(text, "%d,%d,%d,%d", &quad.m1, &quad.m3, &quad.m2, &quad.m4);
    }
    return quad;
}

// The result holds red in the lowest byte, then green, then blue. "RGB(255,128,0)" and "FF8000"
// both give 0x000080FF; a text in no known form gives 0.
std::uint32_t parse_colour(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
    }
    if (strncasecmp(text, "RGB", 3) == 0) {
        int r = 0;
        int g = 0;
        int b = 0;
        // The count of 3 covers the numbers only, so a missing closing parenthesis still passes.
        if (std::sscanf(text + 3, "(%d,%d,%d)", &r, &g, &b) != 3) {
            return 0;
        }
        // Each channel keeps its low eight bits, so 256 becomes 0.
        return (std::uint32_t(r) & 0xFF) | (std::uint32_t(g) & 0xFF) << 8 | (std::uint32_t(b) & 0xFF) << 16;
    }
    // Reads two characters without a bounds check; the length tests below must come before each
    // use.
    auto byteAt = [&](int i) {
        return static_cast<std::uint32_t>(ascii::uncheckedHexDigit(text[i]) * 16 +
                                          ascii::uncheckedHexDigit(text[i + 1])) &
               0xFF;
    };
    const std::size_t length = std::strlen(text);
    if (length == 6) {
        return byteAt(0) | byteAt(2) << 8 | byteAt(4) << 16;
    }
    if (length == 8) {
        // With eight digits the first pair goes to the top byte: "80FF8000" gives 0x800080FF.
        return byteAt(2) | byteAt(4) << 8 | byteAt(6) << 16 | byteAt(0) << 24;
    }
    return 0;
}

std::int32_t parse_int_text(const char* text) {
    // Parsing unsigned and casting at the end lets "0xFFFFFFFF" come out as -1.
    return static_cast<std::int32_t>(parseIntegerText<std::uint32_t>(text, false));
}

std::int64_t parse_int64_text(const char* text) {
    return static_cast<std::int64_t>(parseIntegerText<std::uint64_t>(text, true));
}

double scaled_to_double(std::int32_t value, int n) {
    return value / powerOfTen(n);
}

float scaled_to_float(std::int32_t value, int n) {
    return static_cast<float>(value) / static_cast<float>(powerOfTen(n));
}

// Rounds halves away from zero by working on the absolute value and restoring the sign: with n =
// 0, 2.5 gives 3 and -2.5 gives -3. NaN gives 0 and results outside int32 stop at its limits.
std::int32_t double_to_scaled(double x, int n) {
    const double sign = x > 0 ? 1.0 : -1.0;
    return clampToInt32(sign * std::trunc(std::fabs(x) * powerOfTen(n) + 0.5));
}

std::int32_t float_to_scaled(float x, int n) {
    const float sign = x > 0 ? 1.0f : -1.0f;
    // The rounding stays in single precision; the range check runs in double, where both int32
    // limits are exact.
    return clampToInt32(sign * std::trunc(std::fabs(x) * static_cast<float>(powerOfTen(n)) + 0.5f));
}

double to_decimal_places(double x, int n) {
    const double a = std::pow(10.0, n);
    // This is the floor of x * a + 0.5, as 5 / (10 * a) is half a unit of the last place kept.
    // Halves therefore go up, not away from zero: with n = 0, 2.5 gives 3 but -2.5 gives -2.
    const double b = std::floor((5 / (10 * a) + x) * a);
    const double c = std::floor(x * a);
    return b - c >= 1 ? b / a : c / a;
}

std::uint16_t parse_version(const char* text, std::uint16_t* build) {
    std::string copy = text == nullptr ? "" : text;
    char* parts[3] = {};
    int count = splitCopy(copy, ".", parts, 3);
    // More than three parts count as no version at all, so every number becomes 0.
    if (count < 0) {
        count = 0;
    }
    const int major = count > 0 ? std::atoi(parts[0]) : 0;
    int minor = count > 1 ? std::atoi(parts[1]) : 0;
    // The length of the text decides, not the value: "2.5" has minor 50, while "2.05" has minor 5.
    if (count > 1 && std::strlen(parts[1]) == 1) {
        minor *= 10;  // a single digit
    }
    if (build != nullptr) {
        *build = static_cast<std::uint16_t>(count > 2 ? std::atoi(parts[2]) : 0);
    }
    // "2.5.7" gives 2 * 256 + 50 = 562 and build 7. A minor above 255 carries into the major's
    // byte.
    return static_cast<std::uint16_t>(static_cast<unsigned>(major) * 256 + static_cast<unsigned>(minor));
}

std::uint32_t parse_version_full(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::uint16_t build = 0;
    const std::uint16_t version = parse_version(text, &build);
    // The build takes the upper 16 bits: "2.5.7" gives 7 * 65536 + 562 = 459314.
    return std::uint32_t{build} * 65536 + version;
}

std::uint32_t parse_ipv4(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::string copy = withoutBlanks(text);
    char* parts[4] = {};
    if (splitCopy(copy, ".", parts, 4) != 4) {
        return 0;
    }
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | (static_cast<std::uint32_t>(std::atoi(parts[i])) & 0xFF);
    }
    return value;
}

Address16 parse_ipv6(const char* text) {
    Address16 result;
    if (text == nullptr) {
        return result;
    }
    // Any dot sends the whole text to the IPv4 parser, and the address fills the last four of the
    // sixteen bytes.
    if (std::strchr(text, '.') != nullptr) {
        const std::uint32_t v4 = parse_ipv4(text);
        std::memcpy(result.bytes + 12, &v4, 4);
        return result;
    }
    std::string copy = withoutBlanks(text);
    char* parts[8] = {};
    const int count = splitCopy(copy, ":", parts, 8);
    if (count < 1 || count > 8) {
        return result;
    }
    bool afterGap = false;
    for (int i = 0; i < count; ++i) {
        const std::string_view group = parts[i];
        if (group.empty()) {
            afterGap = true;
            continue;
        }
        // Groups behind the "::" are counted from the right end. "fe80::1" splits into three
        // parts, so "1" at index 2 moves to 2 + (8 - 3) = 7, the last group. As i is below count,
        // the position never passes 7.
        const int position = afterGap ? i + (8 - count) : i;
        char digits[4] = {'0', '0', '0', '0'};
        const std::size_t n = std::min<std::size_t>(group.size(), 4);
        // Short groups are padded with zeros on the left, so "1" becomes "0001"; of a longer group
        // only the first four characters are read.
        std::memcpy(digits + (4 - n), group.data(), n);
        result.bytes[2 * position] = static_cast<std::uint8_t>(ascii::uncheckedHexDigit(digits[0]) * 16 +
                                                               ascii::uncheckedHexDigit(digits[1]));
        result.bytes[2 * position + 1] = static_cast<std::uint8_t>(ascii::uncheckedHexDigit(digits[2]) * 16 +
                                                                   ascii::uncheckedHexDigit(digits[3]));
    }
    return result;
}

void parse_address_mask(const char* text, Address16* address, Address16* mask) {
    Address16 a;
    Address16 m;
    if (text != nullptr && std::strchr(text, '.') != nullptr) {
        Ipv4Address a4;
        Ipv4Address m4;
        parse_ipv4_with_mask(text, &a4, &m4);
        std::memcpy(a.bytes + 12, a4.bytes, 4);
        std::memcpy(m.bytes + 12, m4.bytes, 4);
    } else if (text != nullptr) {
        std::string copy(text, std::min(std::strlen(text), std::size_t{259}));
        int prefix = 0;
        if (const std::size_t slash = copy.find('/'); slash != std::string::npos) {
            // The prefix must be read before the resize below cuts it off. Without a slash it
            // stays 0 and the loop sets no mask bits.
            prefix = std::atoi(copy.c_str() + slash + 1);
            copy.resize(slash);
        }
        a = parse_ipv6(copy.c_str());
        for (int i = 0; prefix > 0 && i < 16; ++i) {
            if (prefix >= 8 * i + 8) {
                m.bytes[i] = 0xFF;
            } else if (prefix > 8 * i) {
                // The byte the prefix ends in gets a partial mask. A prefix of 60 fills bytes 0 to
                // 6, and byte 7 gets 0xFF << (64 - 60), cut by the cast to 0xF0.
                m.bytes[i] = static_cast<std::uint8_t>(0xFF << (8 * i + 8 - prefix));
                a.bytes[i] &= m.bytes[i];
            }
        }
    }
    if (address != nullptr) {
        *address = a;
    }
    if (mask != nullptr) {
        *mask = m;
    }
}

std::int32_t parse_date_number(const char* text) {
    return threePartNumber(text, "-");
}

std::int32_t parse_time_number(const char* text) {
    return threePartNumber(text, ":");
}

CalendarTime parse_date_time(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::string copy = text;
    char* halves[2] = {};
    // Exactly one blank may separate date and clock; a second one makes a third part and the
    // result is 0.
    if (splitCopy(copy, " ", halves, 2) != 2) {
        return 0;
    }
    std::string date = halves[0];
    std::string clock = halves[1];
    char* d[3] = {};
    char* t[3] = {};
    if (splitCopy(date, "-", d, 3) != 3 || splitCopy(clock, ":", t, 3) != 3) {
        return 0;
    }
    // The six numbers are handed on without a range check here.
    return make_time(std::atoi(d[0]), std::atoi(d[1]), std::atoi(d[2]), std::atoi(t[0]), std::atoi(t[1]),
                     std::atoi(t[2]));
}

CalendarTime parse_rfc822_date(const char* text) {
    // Whatever stands before the comma, normally the day name, is skipped unread; without a comma
    // there is no date.
    const char* comma = text == nullptr ? nullptr : std::strchr(text, ',');
    if (comma == nullptr) {
        return 0;
    }
    // Fields by blanks and tabs: day, month name, year, clock, zone.
    std::string fields[5];
    int count = 0;
    for (const char* p = comma + 1; *p != '\0' && count < 5;) {
        while (ascii::isBlankOrTab(*p)) {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && !ascii::isBlankOrTab(*p)) {
            ++p;
        }
        if (p > start) {
            fields[count++].assign(start, p);
        }
    }
    static constexpr std::string_view kMonths = "jan,feb,mar,apr,may,jun,jul,aug,sep,oct,nov,dec";
    const std::string month = lowerAscii(fields[1].substr(0, 3));
    // Each name takes four characters with its comma, so "mar" is found at 8 and 8 / 4 + 1 = 3.
    // The size test keeps a shorter text from matching part of a name; an unknown month counts as
    // January.
    const std::size_t found = month.size() == 3 ? kMonths.find(month) : std::string_view::npos;
    const int monthNumber = found == std::string_view::npos ? 1 : static_cast<int>(found / 4) + 1;
    // Days and clock fields may overflow into the next month or day, but no further than the calendar
    // reaches: a text whose numbers would overflow the arithmetic is no date.
    long day = 0;
    long year = 2000;
    if (!boundedNumber(fields[0], -kMaxRfc822Days, kMaxRfc822Days, &day) ||
        (count > 2 && !boundedNumber(fields[2], 1, 9999, &year))) {
        return 0;
    }
    long hms[3] = {0, 0, 0};
    std::string clock = fields[3];
    char* t[3] = {};
    // A clock of more than three parts gives -1, so the loop does not run and the time stays at
    // midnight.
    const int clockParts = clock.empty() ? 0 : splitCopy(clock, ":", t, 3);
    for (int i = 0; i < clockParts; ++i) {
        if (!boundedNumber(t[i], -kMaxRfc822Seconds, kMaxRfc822Seconds, &hms[i])) {
            return 0;
        }
    }
    // Without a zone the fields go to make_time; with one, the seconds since 1970 in UTC are
    // counted below.
    if (fields[4].empty()) {
        return make_time(static_cast<int>(year), monthNumber, static_cast<int>(day), static_cast<int>(hms[0]),
                         static_cast<int>(hms[1]), static_cast<int>(hms[2]));
    }
    long offset = 0;
    zoneOffset(fields[4], &offset);  // an unknown zone counts as UTC
    using namespace std::chrono;
    // Counting from the first of the month keeps the calendar date valid and lets the day run
    // over: 31 November becomes 1 December.
    const sys_days date = sys_days{year_month_day{std::chrono::year{static_cast<int>(year)},
                                                  std::chrono::month(monthNumber), std::chrono::day(1)}} +
                          days{day - 1};
    // The zone offset is subtracted to reach UTC: 08:00 at "-0500" is 28800 + 18000 = 46800
    // seconds, or 13:00.
    return date.time_since_epoch().count() * 86400LL + hms[0] * 3600LL + hms[1] * 60LL + hms[2] - offset;
}

int url_get_scheme(const char* url, char* scheme, int size) {
    if (url == nullptr) {
        return -1;
    }
    const std::string work = trimmedUrl(url);
    const std::size_t mark = work.find("://");
    detail::cutCopy(mark == std::string::npos ? "http://" : lowerAscii(work.substr(0, mark + 3)), scheme,
                    size);
    return 0;
}

int url_has_scheme(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    std::string s = text;
    // No resize is needed after this trim, because the comparison stops at the terminator. Tabs
    // are not trimmed, so a leading tab gives 0.
    string_trim_spaces(s.data());
    for (const char* scheme : {"ftp://", "http://", "https://"}) {
        if (strncasecmp(s.c_str(), scheme, std::strlen(scheme)) == 0) {
            return 1;
        }
    }
    return 0;
}

int url_split(const char* url, char* scheme, char* host, std::uint16_t* port, char* directory, char* path,
              char* fileName, char* fragment, std::int32_t* userFlag, char* user, char* password) {
    if (url == nullptr) {
        return -1;
    }
    std::string work = trimmedUrl(url);
    std::string schemeText = "http://";
    if (const std::size_t mark = work.find("://"); mark != std::string::npos) {
        schemeText = lowerAscii(work.substr(0, mark + 3));
        work.erase(0, mark + 3);
    }
    detail::cutCopy(schemeText, scheme, kUrlSchemeSize);

    // User information is only what comes before the host: an "@" in the path or query is data.
    std::string userText;
    std::string passwordText;
    const std::size_t authorityEnd = work.find_first_of("/?#");
    const std::size_t at = work.substr(0, authorityEnd).find('@');
    if (at != std::string::npos) {
        userText = work.substr(0, at);
        work.erase(0, at + 1);
        // A colon in first place does not split, so the whole text before the "@" stays the user.
        if (const std::size_t colon = userText.find(':'); colon != std::string::npos && colon > 0) {
            passwordText = userText.substr(colon + 1);
            userText.resize(colon);
        }
    }
    if (userFlag != nullptr) {
        *userFlag = at != std::string::npos ? 1 : 0;
    }
    detail::cutCopy(userText, user, kUrlTextSize);
    detail::cutCopy(passwordText, password, kUrlTextSize);

    const std::size_t slash = work.find('/');
    std::string hostText = work.substr(0, slash);
    work = slash == std::string::npos ? "" : work.substr(slash);
    std::uint16_t portNumber = 0;
    // A bracketed IPv6 literal keeps its colons; the port follows the "]".
    const std::size_t colon = hostText.find(':', hostText[0] == '[' ? hostText.find(']') : 0);
    if (colon != std::string::npos) {
        portNumber = static_cast<std::uint16_t>(std::atoi(hostText.substr(colon + 1, 255).c_str()));
        hostText.resize(colon);
    }
    // A port of 0, written or absent, is replaced by the scheme's default.
    if (portNumber == 0) {
        portNumber = schemeText == "ftp://"     ? 21
                     : schemeText == "http://"  ? 80
                     : schemeText == "https://" ? 443
                                                : 1080;
    }
    detail::cutCopy(hostText, host, kUrlTextSize);
    if (port != nullptr) {
        *port = portNumber;
    }

    std::string pathText = work;
    std::string fragmentText;
    if (const std::size_t hash = work.find('#'); hash != std::string::npos) {
        pathText = work.substr(0, hash);
        fragmentText = work.substr(hash);
    }
    std::string directoryText = pathText;
    std::string fileText = pathText;
    if (const std::size_t last = pathText.rfind('/'); last != std::string::npos) {
        directoryText = pathText.substr(0, last + 1);
        fileText = pathText.substr(last + 1);
    }
    // This comes after the directory and file were taken, so a URL with only a host gives the path
    // "/" but an empty directory and file name.
    if (pathText.empty()) {
        pathText = "/";
    }
    detail::cutCopy(pathText, path, kUrlTextSize);
    detail::cutCopy(fragmentText, fragment, kUrlTextSize);
    detail::cutCopy(directoryText, directory, kUrlPieceSize);
    detail::cutCopy(fileText, fileName, kUrlPieceSize);
    return 0;
}
