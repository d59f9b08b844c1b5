/*
 * Checks that writeFixed6 gives the same characters as printf's "%f" for floats, and that
 * writeDecimal matches std::to_string for 32-bit integers. Small helpers turn each writer's output
 * into a string, and expectLikePrintf compares a float with two references, snprintf and
 * std::to_chars. The inputs are chosen edge values, rounding cases, price-like fractions and
 * random bit patterns.
 */
#include "runtime/FixedText.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

// The writer returns the length, and the string is built from that count, so no terminator is
// needed. The buffer must hold the longest float text: lowest() takes a sign, 39 digits, a point
// and 6 decimals, 47 characters.
std::string fixed6(float v) {
    char buf[kFixedTextMax];
    return std::string(buf, writeFixed6(buf, v));
}

std::string printfFixed(float v) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
    return std::string(buf, static_cast<std::size_t>(n));
}

// to_chars writes no terminator, so the returned end pointer closes the string. Widening a float
// to double is exact and changes no digit.
std::string toCharsFixed(float v) {
    char buf[64];
    return std::string(
        buf, std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6).ptr);
}

// ASSERT leaves only this helper, so a caller's loop goes on to its next value. The message gives
// the float's bits, which identify it exactly.
void expectLikePrintf(float v) {
    const std::string ours = fixed6(v);
    ASSERT_EQ(ours, printfFixed(v)) << std::bit_cast<std::uint32_t>(v);
    ASSERT_EQ(ours, toCharsFixed(v)) << std::bit_cast<std::uint32_t>(v);
}

TEST(FixedText, EdgeCasesMatchPrintf) {
    // 1.8e13 and 1.9e13 lie on either side of 2^64 when counted in millionths, where a 64-bit
    // count would overflow.
    const float cases[] = {0.0f,
                           -0.0f,
                           1.0f,
                           -1.0f,
                           10.5f,
                           0.01f,
                           9.995f,
                           999999.9f,
                           1.0e-7f,
                           -1.0e-7f,
                           4.9999e-7f,
                           5.0e-7f,
                           5.0001e-7f,
                           1.5e-6f,
                           2.5e-6f,
                           0.0000025f,
                           123456.789f,
                           16777216.0f,
                           1.8e13f,
                           1.9e13f,
                           3.0e38f,
                           std::numeric_limits<float>::max(),
                           std::numeric_limits<float>::lowest(),
                           std::numeric_limits<float>::min(),
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float v : cases) {
        expectLikePrintf(v);
    }
    // Rounding ties go to the even millionth, as printf rounds: 2^-21 * k lands on halves of 1e-6.
    for (int k = 0; k < 4096; ++k) {
        expectLikePrintf(std::ldexp(static_cast<float>(k), -21));
        // From 16 upwards floats are too far apart for the small addend to count. k = 2049 stays
        // at 16.0078125, halfway between two millionths, and prints as the even 16.007812.
        expectLikePrintf(std::ldexp(static_cast<float>(k), -7) + 0.0000005f);
    }
    EXPECT_EQ(fixed6(std::numeric_limits<float>::quiet_NaN()),
              toCharsFixed(std::numeric_limits<float>::quiet_NaN()));
}

// Prices as the server sends them (cents and tenths of cents) and every exponent with random
// mantissas, both signs. The fuzz target quote_price_text and bench_quote_replies compare many more.
TEST(FixedText, SampledFloatsMatchPrintf) {
    for (int cents = 0; cents < 200000; cents += 7) {
        expectLikePrintf(static_cast<float>(cents) / 100.0f);
        expectLikePrintf(static_cast<float>(cents) / 1000.0f);
    }
    std::mt19937 random(7);
    // Exponent 0 covers zero and the subnormals; stopping before 255 leaves out infinity and NaN.
    for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
        for (int i = 0; i < 256; ++i) {
            // The first two rounds take the smallest and largest mantissa, the others random ones.
            const std::uint32_t mantissa = i == 0 ? 0 : i == 1 ? 0x7FFFFF : random() & 0x7FFFFF;
            for (std::uint32_t sign : {0u, 1u}) {
                expectLikePrintf(std::bit_cast<float>(sign << 31 | exponent << 23 | mantissa));
            }
        }
    }
}

TEST(FixedText, DecimalMatchesPrintf) {
    // The minimum is the hard case: its magnitude does not fit in a signed 32-bit integer, so it
    // cannot simply be negated.
    for (std::int32_t v : {0, 1, -1, 9, 10, 99, 100, 12345, -98765, std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::min()}) {
        char buf[kFixedTextMax];
        EXPECT_EQ(std::string(buf, writeDecimal(buf, v)), std::to_string(v));
    }
}

}  // namespace
