/*
 * Runs getRuvBytes over a table of buffer sizes and ranges, one test per row. The source holds
 * distinct bytes and the destination a marker, so a full copy, a partial copy and no copy can be
 * told apart.
 */
#include "runtime/RuvBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <numeric>
#include <ostream>
#include <vector>

namespace {

struct Case {
    std::size_t bufferSize;
    RuvRange range;
    bool copies;
};

// Lets GoogleTest print a failing row in readable form.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << "size " << c.bufferSize << " at " << c.range.location << " length " << c.range.length;
}

class GetRuvBytes : public ::testing::TestWithParam<Case> {};

TEST_P(GetRuvBytes, CopiesOnlyWholeRangesInside) {
    const Case& c = GetParam();
    std::vector<std::uint8_t> buffer(c.bufferSize);
    // At most 16 bytes are numbered from 1, so none equals the marker 0xEE.
    std::iota(buffer.begin(), buffer.end(), 1);
    std::array<std::uint8_t, 4> dest{0xEE, 0xEE, 0xEE, 0xEE};

    EXPECT_EQ(getRuvBytes(buffer, dest.data(), c.range), c.copies);

    for (std::size_t i = 0; i < dest.size(); ++i) {
        // Bytes past the length must keep the marker even after a successful copy.
        const bool written = c.copies && i < c.range.length;
        EXPECT_EQ(dest[i], written ? buffer[c.range.location + i] : 0xEE) << "byte " << i;
    }
}

// Sums with this value wrap: 2 + kMax is 1, as is kMax - 1 + 3, so a plain check of location +
// length against 16 would wrongly accept both.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Edges, GetRuvBytes,
    ::testing::Values(Case{15, {14, 2}, false},               // one byte short
                      Case{16, {14, 2}, true},                // ends exactly at the end
                      Case{16, {0, 4}, true},                 //
                      Case{16, {16, 0}, true},                // empty range at the end
                      Case{16, {17, 0}, false},               // location past the end
                      Case{16, {RuvRange::kNotFound, 0}, false},
                      Case{16, {2, kMax}, false},             // location + length wraps around
                      Case{16, {kMax - 1, 3}, false},         //
                      Case{0, {0, 1}, false}));

}  // namespace
