/*
 * Feeds the text parsers literal inputs and compares the numbers, addresses, times and URL pieces
 * they return. IP addresses are also checked against the system: seeded random values are written
 * by inet_ntop and parsed back, and IPv6 results are compared with what inet_pton reads. Two
 * helpers put results in comparable form: hex16 turns a 16-byte address into text, and utc builds
 * an expected time without using the local zone. The date tests pin a zone before parsing, since
 * texts without a zone are read as local time. URL cases go through split, which gathers the many
 * outputs of url_split in one struct.
 */
#include "runtime/TextParsers.h"

#include "runtime/DateTime.h"
#include "tests/runtime/PinnedZone.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace std::chrono;

// Writes the bytes in memory order as 32 lower-case digits, so a failed comparison prints two
// readable addresses. Expected texts must therefore be lower case and uncompressed.
std::string hex16(const Address16& a) {
    std::string s;
    // Two digits and the terminator; a byte needs no more than "ff".
    char pair[3];
    for (std::uint8_t b : a.bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        s += pair;
    }
    return s;
}

// sys_days does the calendar arithmetic and the time of day is added as plain durations, so
// neither the TZ setting nor the C library takes part in the expected value. The result counts
// seconds since 1970-01-01 00:00:00 UTC.
CalendarTime utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return (sys_seconds{sys_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm} + seconds{ss})
        .time_since_epoch()
        .count();
}

TEST(TextParsers, PairsRectanglesAndColours) {
    const NumberPair pair = parse_pair("12,-7");
    EXPECT_EQ(pair.first, 12);
    EXPECT_EQ(pair.second, -7);
    EXPECT_EQ(parse_pair2("5").second, 0);
    const NumberQuad quad = parse_rect("1,2,3,4");
    EXPECT_EQ(quad.m1, 1);
    // The second and third numbers change places: "1,2,3,4" is stored as m1=1, m3=2, m2=3, m4=4.
    EXPECT_EQ(quad.m2, 3);
    EXPECT_EQ(quad.m3, 2);
    EXPECT_EQ(quad.m4, 4);
    struct Colour {
        const char* text;
        std::uint32_t value;
    };
    // Red ends up in the lowest byte: RGB(255,0,16) is 16 * 65536 + 0 * 256 + 255 = 0x1000FF. Hex
    // text starts with red, so "ff8000" becomes 0x0080FF. With eight digits the first pair stays
    // on top and the other three are reversed: "80112233" gives 0x80332211. Five digits, or RGB
    // with two numbers, give 0.
    const Colour colours[] = {
        {"RGB(255,0,16)", 0x1000FF},
        {"rgb(1,2,3)", 0x030201},
        {"0X0000FF", 0xFF0000},
        {"80112233", 0x80332211},
        {"abcde", 0},
        {"RGB(1,2)", 0},
        {"ff8000", 0x0080FF},
    };
    for (const Colour& c : colours) {
        EXPECT_EQ(parse_colour(c.text), c.value) << c.text;
    }
    EXPECT_EQ(parse_colour(nullptr), 0u);
}

TEST(TextParsers, IntegersAndScaling) {
    EXPECT_EQ(parse_int_text("  0x1f "), 31);
    EXPECT_EQ(parse_int_text("-12"), -12);
    EXPECT_EQ(parse_int_text("0X"), 0);
    // Eight hex digits fill the 32 bits, and the pattern is then read as a signed number.
    EXPECT_EQ(parse_int_text("0xFFFFFFFF"), -1);
    EXPECT_EQ(parse_int_text(nullptr), 0);
    // Hex text keeps more than 32 bits here (2^40 - 1), while the decimal "-1" below comes back as
    // 2^32 - 1, its 32-bit pattern widened without the sign.
    EXPECT_EQ(parse_int64_text("0xFFFFFFFFFF"), 1099511627775LL);
    EXPECT_EQ(parse_int64_text("-1"), 4294967295LL);
    EXPECT_EQ(parse_int64_text("42"), 42);

    // Halves round away from zero: 12.5 becomes 13, and -2.25 with one decimal is -22.5, which
    // becomes -23.
    EXPECT_EQ(double_to_scaled(12.5, 0), 13);
    EXPECT_EQ(double_to_scaled(-2.25, 1), -23);
    EXPECT_EQ(double_to_scaled(0.0, 2), 0);
    EXPECT_EQ(double_to_scaled(1.005, 6), 1005000);
    EXPECT_EQ(double_to_scaled(1e12, 2), 2147483647);  // held in 32 bits
    EXPECT_EQ(float_to_scaled(2.5f, 1), 25);
    EXPECT_DOUBLE_EQ(scaled_to_double(12345, 2), 123.45);
    EXPECT_DOUBLE_EQ(scaled_to_double(7, 5), 0.00007);
    EXPECT_FLOAT_EQ(scaled_to_float(-15, 1), -1.5f);
    // Halves go upward here, unlike in double_to_scaled: -12.5 tenths become -12 and 12.5 tenths
    // become 13.
    EXPECT_DOUBLE_EQ(to_decimal_places(-1.25, 1), -1.2);
    EXPECT_DOUBLE_EQ(to_decimal_places(1.25, 1), 1.3);
    EXPECT_DOUBLE_EQ(to_decimal_places(2.0, 2), 2.0);
}

// The major number sits in the high byte and the minor in the low byte. A one-digit minor counts
// as tenths, so "2.1" equals "2.10" (0x0A) and "3.5" has the minor 50 (0x32), while "1.05" keeps
// 5. The full form adds the third number times 65536.
TEST(TextParsers, Versions) {
    // Starts at a value no case expects, so a build number left unwritten shows up.
    std::uint16_t build = 99;
    EXPECT_EQ(parse_version("2.1.7", &build), 0x020A);
    EXPECT_EQ(build, 7);
    EXPECT_EQ(parse_version("2.10", &build), 0x020A);
    EXPECT_EQ(build, 0);
    EXPECT_EQ(parse_version("1.05", nullptr), 0x0105);
    // A fourth part makes the whole text invalid; it is not cut to three.
    EXPECT_EQ(parse_version("1.2.3.4", &build), 0);
    EXPECT_EQ(parse_version_full("3.5.12"), 12u * 65536 + 0x0332);
    EXPECT_EQ(parse_version_full(nullptr), 0u);
}

TEST(TextParsers, Ipv4Addresses) {
    // The first number lands in the lowest byte: 192 is 0xC0 and 168 is 0xA8. A blank in front of
    // a number is accepted.
    EXPECT_EQ(parse_ipv4("192.168.1. 2"), 0x0201A8C0u);
    EXPECT_EQ(parse_ipv4("1.2.3"), 0u);
    EXPECT_EQ(parse_ipv4("1.2.3.4.5"), 0u);
    EXPECT_EQ(parse_ipv4(nullptr), 0u);
    std::mt19937 random(21);
    for (int i = 0; i < 500; ++i) {
        const std::uint32_t value = random();
        char text[INET_ADDRSTRLEN];
        // inet_ntop reads the four bytes of value in memory order, which matches the layout of the
        // literal case above on a little-endian machine.
        inet_ntop(AF_INET, &value, text, sizeof text);
        EXPECT_EQ(parse_ipv4(text), value) << text;
    }
}

TEST(TextParsers, Ipv6Addresses) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    // An IPv4 text fills the last four bytes and leaves the first twelve zero. Nine groups are too
    // many and give the all-zero address, the same result as "::".
    const Case cases[] = {
        {"fe80::1", "fe800000000000000000000000000001"},
        {"::", "00000000000000000000000000000000"},
        {"1:2:3:4:5:6:7:8:9", "00000000000000000000000000000000"},
        {"1.2.3.4", "00000000000000000000000001020304"},
        {"2001:DB8::abcd:1", "20010db80000000000000000abcd0001"},
        {"12345::", "12340000000000000000000000000000"},  // a long group keeps its first four digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex16(parse_ipv6(c.text)), c.bytes) << c.text;
    }
    EXPECT_EQ(hex16(parse_ipv6(nullptr)), std::string(32, '0'));
    // The system's own reader agrees on every text the system's writer produces.
    std::mt19937 random(22);
    for (int i = 0; i < 2000; ++i) {
        Address16 a;
        for (int g = 0; g < 8; ++g) {
            // About half of the groups are zero, so that the writer produces "::" at many
            // positions and lengths.
            const unsigned value = random() % 2 == 0 ? 0 : random() % 0x10000;
            a.bytes[2 * g] = static_cast<std::uint8_t>(value >> 8);
            a.bytes[2 * g + 1] = static_cast<std::uint8_t>(value);
        }
        char text[INET6_ADDRSTRLEN];
        inet_ntop(AF_INET6, a.bytes, text, sizeof text);
        if (std::strchr(text, '.') != nullptr) {
            continue;  // dotted forms read as IPv4
        }
        Address16 reference;
        ASSERT_EQ(inet_pton(AF_INET6, text, reference.bytes), 1);
        EXPECT_EQ(hex16(parse_ipv6(text)), hex16(reference)) << text;
    }
}

// The prefix is applied by whole bytes and then by the remaining bits of one byte. For /20 that is
// two whole bytes and four bits: the third byte 0x0d is masked with 0xf0 and becomes 0x00.
TEST(TextParsers, AddressesWithMasks) {
    Address16 address;
    Address16 mask;
    parse_address_mask("2001:db8::/20", &address, &mask);
    EXPECT_EQ(hex16(mask), "fffff000000000000000000000000000");
    EXPECT_EQ(hex16(address), "200100b8000000000000000000000000");  // the fourth byte stays
    parse_address_mask("2001:db8:ffff::/36", &address, &mask);
    EXPECT_EQ(hex16(mask), "fffffffff00000000000000000000000");
    EXPECT_EQ(hex16(address), "20010db8f0ff00000000000000000000");  // bytes behind the prefix stay
    // For IPv4 the prefix counts from the first of the last four bytes: /12 leaves 10 alone and
    // masks 1 with 0xf0, giving 0.
    parse_address_mask("10.1.2.3/12", &address, &mask);
    EXPECT_EQ(hex16(address), "0000000000000000000000000a000203");
    EXPECT_EQ(hex16(mask), "000000000000000000000000fff00000");
    // Without a "/" the mask is all zero, and the values of the previous call must not remain in
    // it.
    parse_address_mask("fe80::1", &address, &mask);
    EXPECT_EQ(hex16(mask), std::string(32, '0'));
}

TEST(TextParsers, DateAndTimeNumbers) {
    EXPECT_EQ(parse_date_number("2013-7-5"), 20130705);
    // The digits are year * 10000 + month * 100 + day, so a missing day shows as 00. A fourth part
    // gives 0.
    EXPECT_EQ(parse_date_number("2013-7"), 20130700);
    EXPECT_EQ(parse_date_number("2013-7-5-1"), 0);
    EXPECT_EQ(parse_time_number("9:30"), 93000);
    EXPECT_EQ(parse_time_number("23:59:58"), 235958);
    // In POSIX notation "CST-8" lies eight hours east of UTC, so 09:30:05 local is 01:30:05 UTC.
    PinnedZone zone("CST-8");
    EXPECT_EQ(parse_date_time("2024-02-29 09:30:05"), utc(2024, 2, 29, 1, 30, 5));
    // This moment lies beyond 2^31 - 1 seconds, which is reached in January 2038, so the result
    // must not pass through 32 bits.
    EXPECT_EQ(parse_date_time("2040-01-01 00:00:00"), utc(2039, 12, 31, 16, 0, 0));
    EXPECT_EQ(parse_date_time("2024-02-29"), 0);
    EXPECT_EQ(parse_date_time("2024-02 09:30:05"), 0);
}

TEST(TextParsers, Rfc822DatesHonourTheZone) {
    PinnedZone zone("CST-8");
    struct Case {
        const char* text;
        CalendarTime expected;
    };
    // Offsets are taken off the written time: 10:20:30 +0800 is 02:20:30 UTC and -0130 gives
    // 11:50:30. Unknown zone letters count as GMT, an unknown month as January, and a weekday that
    // does not fit the date is accepted. The day 106751991167301 is the first whose product with
    // 86400 seconds exceeds a signed 64-bit number.
    const Case cases[] = {
        {"Wed, 05 Jun 2013 10:20:30 GMT", utc(2013, 6, 5, 10, 20, 30)},
        {"Wed, 05 Jun 2013 10:20:30 +0800", utc(2013, 6, 5, 2, 20, 30)},
        {"Wed, 05 Jun 2013 10:20:30 -0130", utc(2013, 6, 5, 11, 50, 30)},
        {"Wed, 05 Jun 2013 10:20:30 EDT", utc(2013, 6, 5, 14, 20, 30)},
        {"Wed, 05 Jun 2013 10:20:30 XYZ", utc(2013, 6, 5, 10, 20, 30)},
        {"Thu, 5 Jun 2013 10:20:30 UT", utc(2013, 6, 5, 10, 20, 30)},
        {"Wed, 05 Foo 2013 10:20:30 GMT", utc(2013, 1, 5, 10, 20, 30)},
        {"Sun, 01 Jan 2040 00:00:00 Z", utc(2040, 1, 1, 0, 0, 0)},
        {"Wed, 05 Jun 2013 10:20:30", utc(2013, 6, 5, 2, 20, 30)},    // no zone: local time
        {"05 Jun 2013 10:20:30 GMT", 0},                              // no ","
        {"Sat, 32 Jan 2000 00:00:00 GMT", utc(2000, 2, 1, 0, 0, 0)},  // days carry into the month
        {"Sat, 01 Jan 2000 25:00:00 GMT", utc(2000, 1, 2, 1, 0, 0)},
        // Numbers beyond the calendar are no date, rather than an overflow of the arithmetic.
        {"Sat, 99999999999999999999 Jan 2000 00:00:00 GMT", 0},
        {"Sat, 106751991167301 Jan 2000 00:00:00 GMT", 0},
        {"Sat, -9223372036854775808 Jan 2000 00:00:00 GMT", 0},
        {"Sat, 01 Jan -2147483648 00:00:00", 0},
        {"Sat, 01 Jan 2000 99999999999:00:00 GMT", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_rfc822_date(c.text), c.expected) << c.text;
    }
}

// Holds one buffer for each output of url_split, sized by the parser's own constants. The arrays
// have no contents until url_split fills them. userFlag starts at -1, because 0 and 1 are both
// real answers.
struct UrlParts {
    char scheme[kUrlSchemeSize];
    char host[kUrlTextSize];
    std::uint16_t port = 0;
    char directory[kUrlPieceSize];
    char path[kUrlTextSize];
    char fileName[kUrlPieceSize];
    char fragment[kUrlTextSize];
    std::int32_t userFlag = -1;
    char user[kUrlTextSize];
    char password[kUrlTextSize];
};

// Uses EXPECT rather than ASSERT because gtest's fatal checks return without a value, which a
// function returning UrlParts cannot do.
UrlParts split(const char* url) {
    UrlParts p;
    EXPECT_EQ(url_split(url, p.scheme, p.host, &p.port, p.directory, p.path, p.fileName, p.fragment,
                        &p.userFlag, p.user, p.password),
              0);
    return p;
}

TEST(TextParsers, SplitsUrls) {
    // Outer blanks are dropped and the scheme is lowered, but the host keeps its case. The path is
    // the directory followed by the file name, and the fragment keeps its "#".
    UrlParts p = split("  HTTP://u:p@Host:8080/a/b.html#top ");
    EXPECT_STREQ(p.scheme, "http://");
    EXPECT_EQ(p.userFlag, 1);
    EXPECT_STREQ(p.user, "u");
    EXPECT_STREQ(p.password, "p");
    EXPECT_STREQ(p.host, "Host");
    EXPECT_EQ(p.port, 8080);
    EXPECT_STREQ(p.path, "/a/b.html");
    EXPECT_STREQ(p.directory, "/a/");
    EXPECT_STREQ(p.fileName, "b.html");
    EXPECT_STREQ(p.fragment, "#top");

    p = split("ftp://h");
    EXPECT_EQ(p.port, 21);
    // A URL without a path still reports "/", while the directory and file name stay empty.
    EXPECT_STREQ(p.path, "/");
    EXPECT_STREQ(p.directory, "");
    EXPECT_STREQ(p.fileName, "");

    p = split("example.com/x");
    EXPECT_STREQ(p.scheme, "http://");
    EXPECT_STREQ(p.host, "example.com");
    EXPECT_EQ(p.port, 80);
    EXPECT_EQ(p.userFlag, 0);

    // An "@" behind the host is part of the path, not user information.
    p = split("https://host/mail/a@b.com");
    EXPECT_EQ(p.userFlag, 0);
    EXPECT_STREQ(p.host, "host");
    EXPECT_EQ(p.port, 443);
    EXPECT_STREQ(p.fileName, "a@b.com");

    p = split("socks://[::1]:9050/");
    EXPECT_STREQ(p.host, "[::1]");
    EXPECT_EQ(p.port, 9050);
    // A written port of 0 is not kept; with this scheme the result is 1080.
    EXPECT_EQ(split("gopher://h:0/").port, 1080);
    EXPECT_EQ(split("http://u@h").userFlag, 1);
    // With no name before the ":", the user text stays whole, colon included.
    EXPECT_STREQ(split("http://:pw@h").user, ":pw");

    EXPECT_EQ(url_split(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr),
              -1);
    char host[kUrlTextSize];
    // Outputs passed as null are skipped, so a caller can ask for the host alone.
    EXPECT_EQ(url_split("http://only-host", nullptr, host, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr),
              0);
    EXPECT_STREQ(host, "only-host");
}

TEST(TextParsers, UrlSchemes) {
    char scheme[64];
    EXPECT_EQ(url_get_scheme(" HTTPS://x", scheme, sizeof scheme), 0);
    EXPECT_STREQ(scheme, "https://");
    EXPECT_EQ(url_get_scheme("x/y", scheme, sizeof scheme), 0);
    EXPECT_STREQ(scheme, "http://");
    EXPECT_EQ(url_get_scheme(nullptr, scheme, sizeof scheme), -1);
    // Five bytes hold four characters and the terminator. The cut is not reported: the result is
    // still 0.
    EXPECT_EQ(url_get_scheme("LongScheme://x", scheme, 5), 0);
    EXPECT_STREQ(scheme, "long");
    EXPECT_EQ(url_has_scheme("  FTP://x"), 1);
    EXPECT_EQ(url_has_scheme("https://x"), 1);
    EXPECT_EQ(url_has_scheme("file://x"), 0);
    EXPECT_EQ(url_has_scheme(nullptr), 0);
}

}  // namespace
