#include "views/quote/QuoteFigures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

using namespace quote_figures;

std::string printfText(double value, int decimals) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// The C library's printf in the "C" locale is the reference for the figures' texts, halves and
// float noise included.
TEST(QuoteFigures, FixedTextMatchesPrintf) {
    const float values[] = {0,     -0.0f,   1.5f,    1.25f,     2.675f,   0.005f, 0.015f,      10.2f,
                            -0.5f, 3.1415f, 999.95f, 123456.7f, 0.34999f, 1e-7f,  16777217.0f, 3.4e38f};
    for (float v : values) {
        for (int decimals : {0, 1, 2, 3}) {
            EXPECT_EQ(fixedText(v, decimals), printfText(v, decimals)) << v << " with " << decimals;
        }
    }
}

// The process may run in a locale whose decimal mark is a comma; the quote screens always show a point.
TEST(QuoteFigures, FixedTextIgnoresTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    bool commaLocale = false;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            commaLocale = true;
            break;
        }
    }
    EXPECT_EQ(fixedText(1.5, 2), "1.50");
    EXPECT_EQ(priceText(1.5f, 3), "1.500");
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!commaLocale) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
}

TEST(QuoteFigures, PricesVolumesAndLevels) {
    EXPECT_EQ(priceText(1.5f, 2), "1.50");
    EXPECT_EQ(priceText(1.5f, 3), "1.500");
    EXPECT_EQ(priceText(1.5f, 0), "1.500");
    EXPECT_EQ(volumeText(100000), "100000");
    EXPECT_EQ(volumeText(100001), "10.0万");
    EXPECT_EQ(volumeText(99999.6), "100000");
    EXPECT_EQ(firstLevel({}), 0.0f);
    EXPECT_EQ(firstLevel({"12.340000", "12.330000"}), 12.34f);
    EXPECT_EQ(firstLevel({"garbage"}), 0.0f);
}

TEST(QuoteFigures, UpDownColourAgainstThePreviousClose) {
    EXPECT_EQ(upDownColor(10.01f, 10, 2), red());
    EXPECT_EQ(upDownColor(9.99f, 10, 2), green());
    EXPECT_EQ(upDownColor(10, 10, 2), white());
    EXPECT_EQ(green(), ui::Color::calibrated(0, 192 / 255.0, 0));
}

// A price read as a float from the wire and the same price from a level's text or an average meet
// the close as they are shown: equal at the stock's decimals is equal.
TEST(QuoteFigures, APriceShownEqualToTheCloseIsNeutral) {
    const struct {
        double value;
        float closeP;
        std::int32_t dataPre;
        const char* expected;
    } cases[] = {
        {10.26, 10.26f, 2, "white"},     {10.27, 10.26f, 2, "red"},   {10.25, 10.26f, 2, "green"},
        {1799.99, 1799.99f, 2, "white"}, {0.99, 0.99f, 2, "white"},   {2.345, 2.345f, 3, "white"},
        {2.346, 2.345f, 3, "red"},       {2.344, 2.345f, 3, "green"}, {10.2649, 10.26f, 2, "white"},
        {10.2651, 10.26f, 2, "red"},     {0.735, 0.735f, 0, "white"}, {0.734, 0.735f, 0, "green"},
    };
    for (const auto& c : cases) {
        const ui::Color colour = upDownColor(c.value, c.closeP, c.dataPre);
        const std::string name = colour == white()   ? "white"
                                 : colour == red()   ? "red"
                                 : colour == green() ? "green"
                                                     : "?";
        EXPECT_EQ(name, c.expected) << c.value << " against " << c.closeP;
    }
}

TEST(QuoteFigures, QuietMeansNoChangeNoPriceAndNoBid) {
    SinHqInfo s;
    EXPECT_TRUE(isQuiet(s));
    s.buyP = {"0.000000"};
    EXPECT_TRUE(isQuiet(s));
    s.buyP = {"10.000000"};
    EXPECT_FALSE(isQuiet(s));
    s.buyP.clear();
    s.nowP = 10;
    EXPECT_FALSE(isQuiet(s));
    s.nowP = 0;
    s.zaf = -0.0001f;
    EXPECT_FALSE(isQuiet(s));
}

}  // namespace
