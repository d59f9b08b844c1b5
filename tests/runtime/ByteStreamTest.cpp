/*
 * Checks that ByteWriter lays out fields as little-endian bytes without padding and that
 * ByteReader gets the same values back. Writer tests compare the bytes with hex text, while
 * round-trip tests read the fields in the order they were written, since the bytes carry no type
 * marks. Text fields are covered by a parameter table that gives the width, the encoding and the
 * expected bytes.
 */
#include "runtime/ByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace {

// Takes two digits and steps over a separator, so "09 12 " becomes 0x09, 0x12. The space after the
// last pair is optional, and a single digit left at the end is dropped.
std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

TEST(ByteStream, WritesLittleEndianFields) {
    ByteWriter w;
    // 4617 is 0x1209, so the low byte 09 comes first.
    w.putU16(4617);
    w.putI16(-2);
    w.putU32(0x01020304);
    w.putI64(-1);
    w.putU8(0xAB);
    // struct.pack('<Hhiqb', 4617, -2, 0x01020304, -1, -85)
    EXPECT_EQ(w.bytes(), hex("09 12 fe ff 04 03 02 01 ff ff ff ff ff ff ff ff ab "));
}

TEST(ByteStream, ReadsWhatWasWritten) {
    ByteWriter w;
    w.putU16(0xBEEF);
    w.putI32(std::numeric_limits<std::int32_t>::min());
    w.putU64(0x0102030405060708ULL);
    ByteReader r(w.bytes());
    std::uint16_t a = 0;
    std::int32_t b = 0;
    std::uint64_t c = 0;
    ASSERT_TRUE(r.readU16(a) && r.readI32(b) && r.readU64(c));
    EXPECT_EQ(a, 0xBEEF);
    EXPECT_EQ(b, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(c, 0x0102030405060708ULL);
    // The fields take 2 + 4 + 8 = 14 bytes, and reading them leaves nothing over.
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.ok());
}

TEST(ByteStream, RefusesToReadPastTheEnd) {
    const std::vector<std::uint8_t> three = {1, 2, 3};
    ByteReader r(three);
    std::uint32_t v = 77;
    EXPECT_FALSE(r.readU32(v));
    EXPECT_EQ(v, 77u) << "a failed read leaves its output alone";
    EXPECT_EQ(r.position(), 0u);
    EXPECT_FALSE(r.ok());

    // After the two-byte read one byte is left. The failed calls must not move the position or
    // block later ones, so skip(1) still succeeds. Position 3 is the end and a valid target for
    // seek; 4 is not.
    ByteReader r2(three);
    std::uint16_t s = 0;
    std::string_view text;
    EXPECT_TRUE(r2.readU16(s));
    EXPECT_FALSE(r2.readFixed(2, text));
    EXPECT_FALSE(r2.skip(2));
    EXPECT_TRUE(r2.skip(1));
    EXPECT_FALSE(r2.seek(4));
    EXPECT_TRUE(r2.seek(3));
}

TEST(ByteStream, FloatsRoundTripBitExactly) {
    const float floats[] = {0.0f, -0.0f, 1.5f, 3.4028235e38f, 1e-45f, std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity()};
    const double doubles[] = {0.1, -123456.789, 5e-324, std::numeric_limits<double>::quiet_NaN()};
    ByteWriter w;
    for (float f : floats) w.putF32(f);
    for (double d : doubles) w.putF64(d);
    ByteReader r(w.bytes());
    for (float f : floats) {
        float back = 0;
        ASSERT_TRUE(r.readF32(back));
        // Bits are compared because NaN is unequal to itself and -0.0 equals 0.0, so comparing
        // values would fail on the first and miss a lost sign on the second.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f));
    }
    for (double d : doubles) {
        double back = 0;
        ASSERT_TRUE(r.readF64(back));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d));
    }
    // struct.pack('<f', 1.5) == 00 00 c0 3f
    ByteWriter one;
    one.putF32(1.5f);
    EXPECT_EQ(one.bytes(), hex("00 00 c0 3f "));
}

// expectedHex must end with a space, because the test appends "7e " to it.
struct FixedCase {
    std::string_view text;
    std::size_t width;
    TextEncoding encoding;
    std::string_view expectedHex;
};

// GoogleTest prints a failing parameter through this operator; without it the struct would appear
// as a dump of raw bytes.
std::ostream& operator<<(std::ostream& os, const FixedCase& c) {
    return os << "width " << c.width << " expecting " << c.expectedHex;
}

class FixedText : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedText, PadsOrCutsAtACharacterBoundary) {
    const FixedCase& c = GetParam();
    ByteWriter w;
    w.putFixedText(c.text, c.width, c.encoding);
    w.putU8(0x7E);  // the next field must start right after the width
    EXPECT_EQ(w.bytes(), hex(std::string(c.expectedHex) + "7e "));
}

// A text that fills its width gets no terminator, as "000001" in six bytes shows, so a field's end
// is known only from its width. In GB18030 the second and fourth bytes of a four-byte character
// can be ASCII digits, here 0x32 and 0x36, so a byte's value alone does not show where a character
// starts.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedText,
    ::testing::Values(
        FixedCase{"000001", 6, TextEncoding::Utf8, "30 30 30 30 30 31 "},
        FixedCase{"AB", 4, TextEncoding::Utf8, "41 42 00 00 "},
        FixedCase{"ABCDEF", 4, TextEncoding::Utf8, "41 42 43 44 "},
        // "平安" in UTF-8 is e5 b9 b3 e5 ae 89: five bytes hold only the first character
        FixedCase{"\xE5\xB9\xB3\xE5\xAE\x89", 5, TextEncoding::Utf8, "e5 b9 b3 00 00 "},
        FixedCase{"", 2, TextEncoding::Utf8, "00 00 "},
        // "平安" in GB18030 is c6 bd b0 b2: three bytes hold one character
        FixedCase{"\xC6\xBD\xB0\xB2", 3, TextEncoding::Gb18030, "c6 bd 00 "},
        // a four-byte character (U+20000 = 95 32 82 36) after "A" does not fit in four bytes
        FixedCase{"A\x95\x32\x82\x36", 4, TextEncoding::Gb18030, "41 00 00 00 "},
        FixedCase{"A\x95\x32\x82\x36", 5, TextEncoding::Gb18030, "41 95 32 82 36 "}));

}  // namespace
