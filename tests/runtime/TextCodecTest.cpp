#include "runtime/TextCodec.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

// Expected bytes from Python: chr(cp).encode('utf-8'), at every length's first and last code point.
TEST(TextCodec, AppendsOneCodePointAsUtf8) {
    const std::pair<char32_t, std::string_view> cases[] = {
        {0x41, "\x41"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x4E2D, "\xE4\xB8\xAD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [cp, bytes] : cases) {
        std::string out = "x";
        appendUtf8(out, cp);
        EXPECT_EQ(out, "x" + std::string(bytes)) << std::hex << static_cast<unsigned>(cp);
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
        {"\xC6\xBD\xB0", "平\xEF\xBF\xBD"},  // cut after its lead byte
        {"\x81\x20"
         "abc",
         "\xEF\xBF\xBD abc"},              // a lead byte followed by no valid trail
        {"\x95\x32\x82", "\xEF\xBF\xBD"},  // four-byte character cut short
        {"\xFF"
         "A\xC6\xBD",
         "\xEF\xBF\xBD"
         "A平"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gb18030ToUtf8(c.gb), c.utf8);
    }
    EXPECT_EQ(utf8ToGb18030("a\xFF"
                            "b"),
              "a\x84\x31\xA4\x37"
              "b");
}

TEST(TextCodec, DecodesNulPaddedFields) {
    const char field[8] = {'\xC6', '\xBD', '\xB0', '\xB2', 0, 0, 0, 0};
    EXPECT_EQ(decodeGbField(std::string_view(field, 8)), "平安");
    const char full[8] = {'\xC6', '\xBD', '\xB0', '\xB2', '\xD2', '\xF8', '\xD0', '\xD0'};
    EXPECT_EQ(decodeGbField(std::string_view(full, 8)), "平安银行");
    EXPECT_EQ(decodeGbField(std::string_view("\0\0\0", 3)), "");
}

// The C library's converter, driven as a lenient decoder: a byte that starts no valid character
// becomes U+FFFD and the next byte is read; a character cut off at the end becomes one U+FFFD.
class IconvDecoder {
public:
    IconvDecoder() : cd_(iconv_open("UTF-8", "GB18030")) {}
    ~IconvDecoder() { iconv_close(cd_); }
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    std::string decode(std::string_view in) {
        std::string out;
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (left > 0) {
            char buf[256];
            char* dst = buf;
            std::size_t room = sizeof buf;
            const std::size_t rc = iconv(cd_, &src, &left, &dst, &room);
            const int error = errno;
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (rc != static_cast<std::size_t>(-1) || (error == E2BIG)) {
                continue;
            }
            out += "\xEF\xBF\xBD";
            if (error == EINVAL) {
                break;
            }
            ++src;
            --left;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) {
        s += static_cast<char>(b);
    }
    return s;
}

// Every two-byte code, every four-byte code of the basic plane, the ends of the supplementary planes,
// each alone and followed by text.
TEST(TextCodec, DecoderAgreesWithIconvOnEveryCode) {
    IconvDecoder iconvDecoder;
    ASSERT_TRUE(iconvDecoder.valid());
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const std::string code = bytes({lead, trail});
            ASSERT_EQ(gb18030ToUtf8(code), iconvDecoder.decode(code)) << lead << " " << trail;
        }
    }
    for (int b1 : {0x81, 0x82, 0x83, 0x84, 0x85, 0x8F, 0x90, 0xE3, 0xE4, 0xFE}) {
        for (int b2 = 0x30; b2 <= 0x39; ++b2) {
            for (int b3 = 0x80; b3 <= 0xFF; ++b3) {
                for (int b4 : {0x2F, 0x30, 0x31, 0x35, 0x39, 0x3A}) {
                    const std::string code = bytes({b1, b2, b3, b4}) + "x";
                    ASSERT_EQ(gb18030ToUtf8(code), iconvDecoder.decode(code)) << b1 << " " << b2 << " " << b3;
                }
            }
        }
    }
}

// Random texts mixing ASCII, valid characters, stray and cut bytes.
TEST(TextCodec, DecoderAgreesWithIconvOnRandomTexts) {
    IconvDecoder iconvDecoder;
    std::mt19937 random(1);
    const std::vector<std::string> pieces = {
        "A",    std::string(1, '\0'), "\xC6\xBD", "\x81\x30\x81\x30", "\x95\x32\x82\x36", "\x80", "\xFF",
        "\x81", "\x84\x31\xA4\x39",   "\xFE\xFE", "\x81\x30"};
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            if (random() % 3 == 0) {
                text += static_cast<char>(random() & 0xFF);
                continue;
            }
            text += pieces[random() % pieces.size()];
        }
        ASSERT_EQ(gb18030ToUtf8(text), iconvDecoder.decode(text)) << ::testing::PrintToString(text);
    }
}

TEST(TextCodec, ReadableTextHasOnlyCharactersAPersonCanRead) {
    const struct {
        std::string_view utf8;
        bool readable;
    } cases[] = {
        {"", true},
        {"平安银行 A股\t第一行\r\n第二行", true},
        {"𠀀€", true},
        {"a\x01", false},             // control character
        {"a\x7F", false},             // delete
        {"\xC2\x85", false},          // C1 control (NEL)
        {"\xEF\xBF\xBD", false},      // U+FFFD, a broken character
        {"\xEE\x80\x80", false},      // U+E000, private use
        {"\xF3\xB0\x80\x80", false},  // U+F0000, private use plane
        {"\xEF\xB7\x90", false},      // U+FDD0, noncharacter
        {"\xEF\xBF\xBE", false},      // U+FFFE, noncharacter
        {"\xC0\xAF", false},          // overlong form
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xE5\xB9", false},          // cut short
        {"\x80", false},              // continuation byte alone
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isReadableText(c.utf8), c.readable) << ::testing::PrintToString(std::string(c.utf8));
    }
}

}  // namespace
