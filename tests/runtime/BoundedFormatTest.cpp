/*
 * Checks what ruv_nsprintf, ruv_nscatprintf and format_number store and return when the output is
 * shorter than, equal to or longer than the space given. Two tables drive the fixed cases, and a
 * loop over sizes then compares the buffer with a prefix of the full text. No buffer outlives its
 * test, so the tests share no state and can run in any order.
 */
#include "runtime/BoundedFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct FormatCase {
    int size;
    const char* argument;
    const char* text;
    int result;
};

TEST(BoundedFormat, FormatResultTable) {
    // With size 8, a return of 7 is ambiguous: "abcdefg" fits whole and "abcdefgh" loses its last
    // character, yet both give 7. Only a result of 8 or more proves a cut.
    const FormatCase cases[] = {
        {8, "abc", "abc", 3},
        {8, "abcdefg", "abcdefg", 7},
        {8, "abcdefgh", "abcdefg", 7},     // output of exactly the size: the kept length
        {8, "abcdefghij", "abcdefg", 10},  // longer: the full output's length
        {1, "abc", "", 3},
        {2, "a", "a", 1},
    };
    for (const FormatCase& c : cases) {
        // A heap buffer of exactly the size, so that AddressSanitizer sees any overrun.
        std::vector<char> buffer(static_cast<std::size_t>(c.size), 'X');
        EXPECT_EQ(ruv_nsprintf(buffer.data(), c.size, "%s", c.argument), c.result) << c.argument;
        EXPECT_STREQ(buffer.data(), c.text) << c.argument;
    }
}

// The last row needs 72 characters, so the result must not be limited to a short buffer. Rounding
// -0.4 to no decimals keeps the sign and gives "-0".
TEST(BoundedFormat, FormatNumberGivesTheWholeOutput) {
    const struct {
        const char* format;
        double value;
        std::string text;
    } cases[] = {
        {"%.2f万", 3.14159, "3.14万"},
        {"%.2f%%", 0.5, "0.50%"},
        {"%.0f", -0.4, "-0"},
        {"%.3f", 12.0, "12.000"},
        {"%.70f", 1.0, "1." + std::string(70, '0')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_number(c.format, c.value), c.text) << c.format;
    }
}

// Not even a terminator may be written when the size is below one.
TEST(BoundedFormat, SizeBelowOneWritesNothing) {
    char buffer[4] = {'X', 'X', 'X', '\0'};
    EXPECT_EQ(ruv_nsprintf(buffer, 0, "%s", "abc"), 0);
    EXPECT_EQ(ruv_nsprintf(buffer, -5, "%s", "abc"), 0);
    EXPECT_STREQ(buffer, "XXX");
}

struct CatCase {
    const char* start;
    const char* argument;
    const char* text;
    int result;
};

// The result counts the appended part alone, not the whole string. "abc" in 8 bytes leaves 5,
// which is four characters and the terminator.
TEST(BoundedFormat, AppendResultTable) {
    const CatCase cases[] = {
        {"abc", "de", "abcde", 2},
        {"abc", "defg", "abcdefg", 4},   // room 5: exactly fits
        {"abc", "defgh", "abcdefg", 4},  // output equals the room: the kept length
        {"abc", "defghij", "abcdefg", 7},
        {"abcdefg", "x", "abcdefg", 0},  // no room for a character
        {"", "xyz", "xyz", 3},
    };
    for (const CatCase& c : cases) {
        std::vector<char> buffer(8, 'X');
        // The extra byte copies the terminator, which marks where appending starts; the bytes
        // after it stay 'X'.
        std::memcpy(buffer.data(), c.start, std::strlen(c.start) + 1);
        EXPECT_EQ(ruv_nscatprintf(buffer.data(), 8, "%s", c.argument), c.result) << c.start << c.argument;
        EXPECT_STREQ(buffer.data(), c.text) << c.start << c.argument;
    }
}

TEST(BoundedFormat, AppendWithSizeZeroOrNegativeGivesZero) {
    char buffer[4] = "ab";
    EXPECT_EQ(ruv_nscatprintf(buffer, 0, "%s", "c"), 0);
    EXPECT_EQ(ruv_nscatprintf(buffer, -1, "%s", "c"), 0);
    EXPECT_STREQ(buffer, "ab");
}

// At every size from 1 to past the output, the buffer holds the output's prefix and a terminator.
TEST(BoundedFormat, KeepsThePrefixAtEverySize) {
    const std::string expected = "id=42 name=alpha 3.50";
    for (int size = 1; size <= static_cast<int>(expected.size()) + 2; ++size) {
        std::vector<char> buffer(static_cast<std::size_t>(size));
        ruv_nsprintf(buffer.data(), size, "id=%d name=%s %.2f", 42, "alpha", 3.5);
        EXPECT_EQ(std::string(buffer.data()), expected.substr(0, static_cast<std::size_t>(size - 1)));

        // Appending needs a terminated string to start from, hence the zero fill. At size 6 the
        // first piece is cut to "id=42" and the second must then add nothing.
        std::vector<char> cat(static_cast<std::size_t>(size), '\0');
        ruv_nscatprintf(cat.data(), size, "id=%d ", 42);
        ruv_nscatprintf(cat.data(), size, "name=%s %.2f", "alpha", 3.5);
        EXPECT_EQ(std::string(cat.data()), expected.substr(0, static_cast<std::size_t>(size - 1)));
    }
}

}  // namespace
