/*
 * Pins down the URL escaping and Base64 routines through fixed tables, outside references and
 * round trips. The tables fix exact text and return values, including how malformed input is
 * treated. The size sweeps repeat one call with growing capacities, from 0 to just past what is
 * needed, and also check the bytes left behind by calls that return -1. Reference cases read a
 * vector file or run the base64 command on seeded random bytes. The last test chains both codings,
 * Base64 first and URL escaping second, and undoes them in reverse order.
 */
#include "runtime/UrlBase64.h"

#include "tests/runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using runtime_test::exactBuffer;

// Collects the command's standard output until end of file. If no pipe opens, the caller gets "<no
// pipe>", which can't equal Base64 text because "<" is outside that alphabet, so its comparison
// fails.
std::string runCommand(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "<no pipe>";
    }
    std::string out;
    char chunk[512];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        out.append(chunk, got);
    }
    pclose(pipe);
    return out;
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on each run and a
// failure can be repeated. The cast keeps the low 8 bits of each draw.
std::vector<unsigned char> randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(count);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    return bytes;
}

// The result is the count without the terminator. It is held apart from the text because a count
// can't always be read off a C string.
struct TextCase {
    const char* in;
    const char* out;
    int result;
};

TEST(UrlEncode, Table) {
    // An escape takes three characters, so "x+/=" gives 1 + 3 * 3 = 10. The marks "-_.~" are
    // escaped too, and bytes above 0x7F must give two hex digits even where char is signed.
    const TextCase cases[] = {
        {"Ab9", "Ab9", 3},
        {"a b", "a%20b", 5},
        {"x+/=", "x%2B%2F%3D", 10},
        {"-_.~", "%2D%5F%2E%7E", 12},
        {"\xFF", "%FF", 3},
        {"\xC8", "%C8", 3},
        {"", "", 0},
    };
    for (const TextCase& c : cases) {
        char out[64];
        EXPECT_EQ(url_encode(c.in, out, sizeof out), c.result) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
        EXPECT_EQ(url_encode_text(c.in), c.out) << c.in;
    }
}

TEST(UrlEncode, NeedsRoomForTheTerminatorAndWholeEscapes) {
    char out[8];
    // Three characters need four bytes, so capacity 3 fails and 4 succeeds. Even the empty text
    // needs one byte, hence -1 at capacity 0.
    EXPECT_EQ(url_encode("abc", out, 3), -1);
    EXPECT_EQ(url_encode("abc", out, 4), 3);
    EXPECT_EQ(url_encode("", out, 0), -1);
    // The fill shows which bytes were touched: an escape is written whole or not at all, so
    // indexes 2 and 3 keep their 'Z'.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(url_encode("ab c", out, 4), -1);  // "%20" would end at index 4
    EXPECT_EQ(std::string(out, 4), "abZZ");     // the leading part stays, unterminated
}

TEST(UrlDecode, Table) {
    // Hex digits count in either case. A "%" without two hex digits after it is copied as it
    // stands, and "+" stays a plus instead of becoming a blank.
    const TextCase cases[] = {
        {"%41%62%2b", "Ab+", 3}, {"%zz%4", "%zz%4", 5}, {"a+b", "a+b", 3},
        {"%4G", "%4G", 3},       {"%", "%", 1},         {"%2B%2F%3D", "+/=", 3},
    };
    for (const TextCase& c : cases) {
        char out[64];
        EXPECT_EQ(url_decode(c.in, out, sizeof out), c.result) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
        // Decoding never lengthens the text, so it can overwrite its source. The string object
        // keeps its old size, so the check goes through c_str() and stops at the new terminator.
        std::string inPlace = c.in;
        EXPECT_EQ(url_decode_in_place(inPlace.data()), inPlace.data());
        EXPECT_STREQ(inPlace.c_str(), c.out) << c.in;
    }
}

TEST(UrlDecode, ZeroByteIsCounted) {
    char out[4] = {'x', 'x', 'x', 'x'};
    // Only the returned 1 tells the decoded zero at index 0 from the terminator at index 1.
    EXPECT_EQ(url_decode("%00", out, sizeof out), 1);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(out[1], '\0');
}

// Reference: Python's urllib.parse.unquote_to_bytes (data/percent_vectors.py).
TEST(UrlDecode, AgreesWithPythonUnquoteToBytes) {
    std::ifstream vectors(std::string(HVMB_TEST_DATA_DIR) + "/percent_vectors.txt");
    ASSERT_TRUE(vectors.good());
    auto fromHex = [](const std::string& hex) {
        std::string bytes;
        // The field "-" stands for no bytes, since >> can't read an empty field.
        for (std::size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2) {
            bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        return bytes;
    };
    int count = 0;
    std::string inHex;
    std::string outHex;
    while (vectors >> inHex >> outHex) {
        const std::string in = fromHex(inHex);
        const std::string expected = fromHex(outHex);
        std::vector<char> out(in.size() + 1);
        ASSERT_EQ(url_decode(in.c_str(), out.data(), static_cast<int>(out.size())),
                  static_cast<int>(expected.size()))
            << inHex;
        // Compared by length, as decoded bytes may include zeros.
        EXPECT_EQ(std::string(out.data(), expected.size()), expected) << inHex;
        ++count;
    }
    // Without this floor, an empty or cut vector file would pass with little or nothing compared.
    EXPECT_GT(count, 300);
}

TEST(UrlCoding, RoundTripsEveryByteAtEverySize) {
    std::string text;
    // Zero is left out because it would end the C string, which leaves 255 bytes.
    for (int b = 1; b < 256; ++b) {
        text.push_back(static_cast<char>(b));
    }
    char encoded[1024];
    const int length = url_encode(text.c_str(), encoded, sizeof encoded);
    ASSERT_GT(length, 0);
    for (int n = 0; n <= length + 1; ++n) {
        auto out = exactBuffer(n);
        EXPECT_EQ(url_encode(text.c_str(), out.get(), n), n > length ? length : -1) << n;
    }
    for (int n = 0; n <= 256; ++n) {
        auto out = exactBuffer(n);
        const int decoded = url_decode(encoded, out.get(), n);
        EXPECT_EQ(decoded, n > 255 ? 255 : -1) << n;
        // The leading bytes must be right after a failed call too. At n = 255 all the data fits
        // and only the terminator doesn't, so the result is -1 with 255 good bytes.
        EXPECT_EQ(std::memcmp(out.get(), text.data(), static_cast<std::size_t>(std::min(n, 255))), 0);
    }
}

// RFC 4648, section 10.
TEST(Base64, Rfc4648Vectors) {
    const TextCase cases[] = {
        {"", "", 0},
        {"f", "Zg==", 4},
        {"fo", "Zm8=", 4},
        {"foo", "Zm9v", 4},
        {"foob", "Zm9vYg==", 8},
        {"fooba", "Zm9vYmE=", 8},
        {"foobar", "Zm9vYmFy", 8},
    };
    for (const TextCase& c : cases) {
        char encoded[32];
        EXPECT_EQ(base64_encode(c.in, static_cast<int>(std::strlen(c.in)), encoded, sizeof encoded),
                  c.result);
        EXPECT_STREQ(encoded, c.out);
        char decoded[32];
        EXPECT_EQ(base64_decode(c.out, decoded, sizeof decoded), static_cast<int>(std::strlen(c.in)));
        EXPECT_STREQ(decoded, c.in);
    }
}

TEST(Base64, EncodeTable) {
    char out[16];
    EXPECT_EQ(base64_encode("abc", 3, out, sizeof out), 4);
    EXPECT_STREQ(out, "YWJj");
    EXPECT_EQ(base64_encode("a", 1, out, sizeof out), 4);
    EXPECT_STREQ(out, "YQ==");
    // Length -1 makes the encoder measure the text itself.
    EXPECT_EQ(base64_encode("ab", -1, out, sizeof out), 4);
    EXPECT_STREQ(out, "YWI=");
    EXPECT_EQ(base64_encode(nullptr, 3, out, sizeof out), 0);
    EXPECT_STREQ(out, "");
    // A negative capacity is an error, while capacity 0 returns 0 and must leave the buffer alone,
    // which the 'Z' shows.
    EXPECT_EQ(base64_encode("ab", 2, out, -1), -1);
    out[0] = 'Z';
    EXPECT_EQ(base64_encode("ab", 2, out, 0), 0);
    EXPECT_EQ(out[0], 'Z');
}

TEST(Base64, DecodeTable) {
    // Characters outside the alphabet are skipped, "-" and "_" among them. Padding is skipped as
    // well and doesn't end the text: "YQ==YQ==" reads as "YQYQ", 24 bits, giving 0x61 0x06 0x10. A
    // lone "Y" carries 6 bits, too few for a byte.
    const TextCase cases[] = {
        {"YWJj", "abc", 3},   {"YW Jj\r\n", "abc", 3},    {"YQ", "a", 1},  {"YQ==YQ==", "a\x06\x10", 3},
        {"Y-W_Jj", "abc", 3}, {"\xC8YWJj\x80", "abc", 3}, {"====", "", 0}, {"Y", "", 0},
    };
    for (const TextCase& c : cases) {
        char out[16];
        EXPECT_EQ(base64_decode(c.in, out, sizeof out), c.result) << c.in;
        // One byte more than the result is compared, so the terminator is checked too.
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(c.result) + 1),
                  std::string(c.out, c.result + 1u));
    }
}

TEST(Base64, NullOrEmptySourceLeavesZeros) {
    char out[8];
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(base64_decode(nullptr, out, sizeof out), 0);
    // The whole capacity is zeroed here, not just the first byte.
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '\0'));
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(base64_decode("", out, sizeof out), 0);
    EXPECT_EQ(std::string(out, sizeof out), std::string(8, '\0'));
    EXPECT_EQ(base64_decode("YWJj", out, 0), 0);
    EXPECT_EQ(base64_decode("YWJj", out, -2), -1);
}

// When only the terminator does not fit, the data stays in place.
TEST(Base64, MinusOneKeepsTheData) {
    char three[3];
    EXPECT_EQ(base64_decode("YWJj", three, 3), -1);
    EXPECT_EQ(std::string(three, 3), "abc");
    char four[4] = {'Z', 'Z', 'Z', 'Z'};
    EXPECT_EQ(base64_decode("YWJj", four, 4), 3);
    EXPECT_EQ(std::string(four, 4), std::string("abc\0", 4));

    const auto blob = randomBytes(260, 7);
    char text[1024];
    // 260 bytes make 87 groups of three, the last one padded, and 87 * 4 = 348 characters. The
    // terminator raises the needed capacity to 349.
    ASSERT_EQ(base64_encode(blob.data(), 260, text, sizeof text), 348);
    EXPECT_EQ(std::strlen(text), 348u);
    auto exact = exactBuffer(348);
    EXPECT_EQ(base64_encode(blob.data(), 260, exact.get(), 348), -1);
    EXPECT_EQ(std::string(exact.get(), 348), std::string(text, 348));
    auto withRoom = exactBuffer(349);
    EXPECT_EQ(base64_encode(blob.data(), 260, withRoom.get(), 349), 348);

    // The key exchange decodes a 260-byte key into a 260-byte record and uses it despite the -1.
    auto record = exactBuffer(260);
    EXPECT_EQ(base64_decode(text, record.get(), 260), -1);
    EXPECT_EQ(std::memcmp(record.get(), blob.data(), 260), 0);
    EXPECT_EQ(base64_decode_terminated(text, record.get(), 260), -1);
    auto larger = exactBuffer(261);
    EXPECT_EQ(base64_decode_terminated(text, larger.get(), 261), 260);
}

TEST(Base64, NeverWritesPastTheBufferAtAnySize) {
    const auto data = randomBytes(40, 11);
    char text[128];
    const int length = base64_encode(data.data(), 40, text, sizeof text);
    ASSERT_EQ(length, 56);
    for (int n = 0; n <= length + 1; ++n) {
        auto out = exactBuffer(n);
        const int result = base64_encode(data.data(), 40, out.get(), n);
        // Unlike url_encode, capacity 0 gives 0 here. Capacities 1 to 56 give -1, and 57 is the
        // first with room for the terminator.
        EXPECT_EQ(result, n == 0 ? 0 : (n > length ? length : -1)) << n;
        EXPECT_EQ(std::memcmp(out.get(), text, static_cast<std::size_t>(std::min(n, length))), 0) << n;
    }
    for (int n = 0; n <= 42; ++n) {
        auto out = exactBuffer(n);
        const int result = base64_decode(text, out.get(), n);
        EXPECT_EQ(result, n == 0 ? 0 : (n > 40 ? 40 : -1)) << n;
        EXPECT_EQ(std::memcmp(out.get(), data.data(), static_cast<std::size_t>(std::min(n, 40))), 0) << n;
    }
}

// Reference: the coreutils base64 command, without line wrapping.
TEST(Base64, AgreesWithTheBase64Command) {
    // Named by process so that test runs side by side never share the file.
    const std::string path = ::testing::TempDir() + "base64_input." + std::to_string(getpid()) + ".bin";
    // The lengths cover each remainder modulo 3. 57 bytes fill exactly one line of 76 columns, so
    // 58 and 59 spill onto a second.
    for (std::size_t length : {1u, 2u, 3u, 4u, 5u, 57u, 58u, 59u, 260u, 700u}) {
        const auto data = randomBytes(length, static_cast<unsigned>(length));
        {
            // The inner block closes the stream, so the bytes are on file before the command reads
            // them.
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(length));
        }
        const std::string expected = runCommand("base64 -w0 " + path);
        std::vector<char> text(length * 2 + 8);
        const int result =
            base64_encode(data.data(), static_cast<int>(length), text.data(), static_cast<int>(text.size()));
        // The max keeps a -1 from turning into a huge unsigned length.
        EXPECT_EQ(std::string(text.data(), static_cast<std::size_t>(std::max(result, 0))), expected)
            << length;
        // And back, as the command wraps at 76 columns by default.
        const std::string wrapped = runCommand("base64 " + path);
        std::vector<unsigned char> decoded(length + 1);
        EXPECT_EQ(base64_decode(wrapped.c_str(), decoded.data(), static_cast<int>(decoded.size())),
                  static_cast<int>(length));
        EXPECT_EQ(std::memcmp(decoded.data(), data.data(), length), 0) << length;
    }
    std::remove(path.c_str());
}

// The key exchange's chain: Base64, then URL coding turns "+", "/" and "=" into escapes.
TEST(UrlBase64, KeyExchangeRoundTrip) {
    const auto cipher = randomBytes(128, 3);
    char base64[1024];
    const int textLength = base64_encode(cipher.data(), 128, base64, sizeof base64);
    ASSERT_EQ(textLength, 172);
    char url[1024];
    // 128 bytes leave a remainder of 2, so the Base64 text ends in "=", whose escape makes the URL
    // form strictly longer.
    ASSERT_GT(url_encode(base64, url, sizeof url), textLength);
    EXPECT_EQ(std::strpbrk(url, "+/="), nullptr);
    char back[1024];
    ASSERT_EQ(url_decode(url, back, sizeof back), textLength);
    unsigned char bytes[1024];
    EXPECT_EQ(base64_decode(back, bytes, sizeof bytes), 128);
    EXPECT_EQ(std::memcmp(bytes, cipher.data(), 128), 0);
}

}  // namespace
