// Prices as whole ticks: texts and binary values read to the tick, written back, and compared.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "runtime/PriceTicks.h"

namespace {

// Digits beyond the kept decimals are rounded, a half going up: with two decimals 10.264 stays at
// 1026 while 10.265 becomes 1027. Malformed text gives an empty optional instead of 0, so it
// cannot be mistaken for the valid price 0.00. A number too large for 64 bits, such as the row of
// twenty nines, is refused in the same way.
TEST(PriceTicks, TextsReadToTheTick) {
    const struct {
        const char* text;
        int decimals;
        std::optional<std::int64_t> ticks;
    } cases[] = {
        {"10.26", 2, 1026},
        {"10.26", 3, 10260},
        {"2.345", 3, 2345},
        {"11", 2, 1100},
        {"11.", 2, 1100},
        {".5", 2, 50},
        {" 9.5 ", 2, 950},
        {"+0.01", 2, 1},
        {"-0.05", 2, -5},
        {"0.00", 2, 0},
        {"10.264", 2, 1026},
        {"10.265", 2, 1027},
        {"10.2651", 2, 1027},
        {"2.3455", 3, 2346},
        {"1799.99", 2, 179999},
        {"10.260", 2, 1026},
        {"", 2, std::nullopt},
        {".", 2, std::nullopt},
        {"-", 2, std::nullopt},
        {"1e3", 2, std::nullopt},
        {"1.2.3", 2, std::nullopt},
        {"abc", 2, std::nullopt},
        {"99999999999999999999", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(price_ticks::fromText(c.text, c.decimals), c.ticks) << '"' << c.text << "\" " << c.decimals;
    }
}

TEST(PriceTicks, BinaryValuesTakeTheirNearestTick) {
    // 10.26f is 10.2600002 and 10.26 as a double 10.2599999: both are the tick 1026.
    EXPECT_EQ(price_ticks::fromValue(10.26f, 2), 1026);
    EXPECT_EQ(price_ticks::fromValue(10.26, 2), 1026);
    EXPECT_EQ(price_ticks::fromValue(2.345f, 3), 2345);
    EXPECT_EQ(price_ticks::fromValue(1979.99f, 2), 197999);
    EXPECT_EQ(price_ticks::fromValue(-0.05, 2), -5);
    // A value with no tick count in 64 bits gives 0 here, where fromText gives nullopt, so a
    // caller cannot tell it from a real zero price.
    EXPECT_EQ(price_ticks::fromValue(std::numeric_limits<double>::quiet_NaN(), 2), 0);
    EXPECT_EQ(price_ticks::fromValue(std::numeric_limits<double>::infinity(), 2), 0);
    EXPECT_EQ(price_ticks::fromValue(1e300, 3), 0);
}

TEST(PriceTicks, TicksWrittenWithTheDecimals) {
    EXPECT_EQ(price_ticks::toText(1129, 2), "11.29");
    EXPECT_EQ(price_ticks::toText(2580, 3), "2.580");
    EXPECT_EQ(price_ticks::toText(5, 2), "0.05");
    EXPECT_EQ(price_ticks::toText(-5, 2), "-0.05");
    EXPECT_EQ(price_ticks::toText(0, 3), "0.000");
    // The smallest 64-bit integer has no positive counterpart, so a sign handled by plain negation
    // would overflow on this value.
    EXPECT_EQ(price_ticks::toText(std::numeric_limits<std::int64_t>::min(), 2), "-92233720368547758.08");
    EXPECT_EQ(price_ticks::toValue(1129, 2), 11.29);
    EXPECT_EQ(price_ticks::toValue(2580, 3), 2.58);
}

// The result is the sign of the difference in ticks: 11.30 against 11.29f is 1130 against 1129 and
// gives 1. Compared directly, 11.29 and 11.29f would differ, because float and double round the
// decimal differently.
TEST(PriceTicks, AFloatAndADoubleOfOnePriceAreEqual) {
    EXPECT_EQ(price_ticks::compare(11.29, 11.29f, 2), 0);
    EXPECT_EQ(price_ticks::compare(11.30, 11.29f, 2), 1);
    EXPECT_EQ(price_ticks::compare(11.28, 11.29f, 2), -1);
    EXPECT_EQ(price_ticks::compare(2.111, 2.111f, 3), 0);
    EXPECT_EQ(price_ticks::compare(2.110, 2.111f, 3), -1);
    // Two decimals do not see a thousandth.
    EXPECT_EQ(price_ticks::compare(2.111, 2.112, 2), 0);
}

}  // namespace
