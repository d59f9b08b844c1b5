#include "runtime/TextCodec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Expected bytes from Python: text.encode('gb18030') and bytes.decode('gb18030', errors='replace').
struct Vector {
    std::string_view utf8;
    std::string_view gb;
};

const Vector kVectors[] = {
    {"000001", "000001"},
    {"平安银行", "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0"},
    {"A股", "A\xB9\xC9"},
    {"€", "\xA2\xE3"},
    {"深发展Ａ", "\xC9\xEE\xB7\xA2\xD5\xB9\xA3\xC1"},
    {"𠀀", "\x95\x32\x82\x36"},  // four-byte character
};

TEST(TextCodec, ConvertsBothWays) {
    for (const Vector& v : kVectors) {
        EXPECT_EQ(gb18030ToUtf8(v.gb), v.utf8);
        EXPECT_EQ(utf8ToGb18030(v.utf8), v.gb);
    }
}

TEST(TextCodec, AgreesWithTheIconvCommand) {
    for (const Vector& v : kVectors) {
        const std::string command = "printf '%s' '" + std::string(v.utf8) + "' | iconv -f UTF-8 -t GB18030";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[64];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, n);
        }
        if (pclose(pipe) != 0) {
            GTEST_SKIP() << "no iconv command here";
        }
        EXPECT_EQ(out, v.gb) << v.utf8;
    }
}

TEST(TextCodec, BrokenCharactersBecomeReplacementsAndKeepTheRest) {
    const struct {
        std::string_view gb;
        std::string_view utf8;
    } cases[] = {
        {"\xC6\xBD\xB0", "平\xEF\xBF\xBD"},              // cut after its lead byte
        {"\x81\x20" "abc", "\xEF\xBF\xBD abc"},          // a lead byte followed by no valid trail
        {"\x95\x32\x82", "\xEF\xBF\xBD"},                // four-byte character cut short
        {"\xFF" "A\xC6\xBD", "\xEF\xBF\xBD" "A平"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gb18030ToUtf8(c.gb), c.utf8);
    }
    EXPECT_EQ(utf8ToGb18030("a\xFF" "b"), "a\x84\x31\xA4\x37" "b");
}

TEST(TextCodec, DecodesNulPaddedFields) {
    const char field[8] = {'\xC6', '\xBD', '\xB0', '\xB2', 0, 0, 0, 0};
    EXPECT_EQ(decodeGbField(std::string_view(field, 8)), "平安");
    const char full[8] = {'\xC6', '\xBD', '\xB0', '\xB2', '\xD2', '\xF8', '\xD0', '\xD0'};
    EXPECT_EQ(decodeGbField(std::string_view(full, 8)), "平安银行");
    EXPECT_EQ(decodeGbField(std::string_view("\0\0\0", 3)), "");
}

}  // namespace
