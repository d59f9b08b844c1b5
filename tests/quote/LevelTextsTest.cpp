// The order-book levels of a snapshot: texts made when read from the numbers a reply gave, the same
// as printf's "%f" and "%i", and compared by their texts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "quote/LevelTexts.h"

namespace {

// The buffer holds "%f" of any finite double: the largest takes 309 digits, a point, six decimals
// and perhaps a sign.
std::string printed(const char* format, double v) {
    char text[512];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

TEST(LevelTexts, ReadTextsArePrintfsOfTheNumbers) {
    // The rows mix ordinary prices with signed zero, infinities, the largest and smallest floats
    // and values near the rounding edge of the sixth decimal.
    const std::vector<std::array<float, 5>> priceRows = {
        {10.5f, 10.49f, 0.0f, -0.0f, 3.4028235e38f},
        {0.0000005f, 0.0000015f, -9.99f, 1e13f, std::numeric_limits<float>::denorm_min()},
        {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 1.0f / 3, 0.125f,
         123456.789f},
    };
    for (const auto& prices : priceRows) {
        LevelTexts levels;
        levels.setPrices(prices);
        ASSERT_EQ(levels.size(), 5u);
        for (std::size_t i = 0; i < prices.size(); ++i) {
            EXPECT_EQ(levels[i], printed("%f", prices[i])) << prices[i];
        }
    }
    LevelTexts volumes;
    volumes.setVolumes(
        {0, 100, -7, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()});
    EXPECT_EQ(volumes.texts(), (std::vector<std::string>{"0", "100", "-7", "2147483647", "-2147483648"}));
    EXPECT_EQ(volumes.front(), "0");
    EXPECT_EQ(volumes.back(), "-2147483648");
}

TEST(LevelTexts, ReadNumbersReplaceTextsAndClearEmpties) {
    // Seven long texts come first, so setPrices has to drop old texts and also bring the count
    // down to five.
    LevelTexts levels = std::vector<std::string>(7, "a long level text");
    EXPECT_EQ(levels.size(), 7u);
    levels.setPrices({1, 2, 3, 4, 5});
    EXPECT_EQ(levels, (std::vector<std::string>{"1.000000", "2.000000", "3.000000", "4.000000", "5.000000"}));
    levels.clear();
    EXPECT_TRUE(levels.empty());
    levels = {"9.990000"};
    EXPECT_EQ(levels.size(), 1u);
    EXPECT_EQ(levels[0], "9.990000");
}

TEST(LevelTexts, EqualWhenTheTextsAre) {
    LevelTexts a, b;
    a.setPrices({10.5f, 0, 0, 0, 0});
    b.setPrices({10.5f, 0, 0, 0, 0});
    EXPECT_EQ(a, b);
    // Two prices within half a millionth print alike.
    LevelTexts half, nextToHalf;
    half.setPrices({0.5f, 0, 0, 0, 0});
    // The next float after 0.5 is about 0.00000006 larger, so both print as 0.500000 although the
    // numbers differ.
    nextToHalf.setPrices({std::nextafter(0.5f, 1.0f), 0, 0, 0, 0});
    EXPECT_EQ(half, nextToHalf);
    // 0 and -0 do not.
    b.setPrices({10.5f, -0.0f, 0, 0, 0});
    // As floats 0 and -0 compare equal, so this passes only if the texts "0.000000" and
    // "-0.000000" decide.
    EXPECT_NE(a, b);
    // Numbers and the same texts given as texts.
    EXPECT_EQ(a, LevelTexts({"10.500000", "0.000000", "0.000000", "0.000000", "0.000000"}));
    LevelTexts volumes;
    volumes.setVolumes({10, 0, 0, 0, 0});
    // A volume of 10 reads "10", a price of 10 reads "10.000000"; the kind of number therefore
    // matters to equality.
    EXPECT_NE(volumes, LevelTexts({"10.000000", "0.000000", "0.000000", "0.000000", "0.000000"}));
    // A matching first level is not enough; the number of levels counts too.
    EXPECT_NE(a, LevelTexts({"10.500000"}));
}

}  // namespace
