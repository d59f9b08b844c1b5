/*
 * Hashes test messages through THashRender, which takes a numeric type and then Update and Final
 * calls, and compares the lower-case hex digests with fixed vectors, with OpenSSL or with a second
 * render. Most of the render tests go through renderDigest, which builds a fresh render for one
 * message, while the reuse and null-input tests drive a render by hand and use renderDigest for
 * the expected value. The padding test and the sha1_digest test bypass the render. The debug sink
 * writes into g_reports, so the test using it clears that string first and restores the old sink
 * afterwards.
 */
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/Diagnostics.h"
#include "security/THashRender.h"
#include "security/TMD5.h"
#include "security/TSHA.h"
#include "security/TSHA1.h"

namespace {

std::string toHex(const std::uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Feeds `message` through a render of `type`, cut at the given offsets.
std::string renderDigest(std::int32_t type, const std::string& message,
                         const std::vector<std::size_t>& cuts = {}) {
    // The cuts must ascend and stay within the message, because each length is an unsigned
    // difference. Cuts {1, 2} on "abc" feed "a", "b" and then "c" through the last Update; without
    // cuts that last Update carries the whole message, even an empty one.
    THashRender render;
    EXPECT_EQ(render.SetType(type), 1);
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        EXPECT_EQ(render.Update(message.data() + from, static_cast<std::uint32_t>(cut - from)), 1);
        from = cut;
    }
    EXPECT_EQ(render.Update(message.data() + from, static_cast<std::uint32_t>(message.size() - from)), 1);
    std::vector<std::uint8_t> digest(render.DigestSize());
    EXPECT_EQ(render.Final(digest.data()), 1);
    return toHex(digest.data(), digest.size());
}

// The message is `piece` written `repeat` times, so a very long input needs only a short table
// row.
struct Vector {
    std::int32_t type;
    const char* piece;
    int repeat;
    const char* hex;
};

// Googletest prints a failing parameter with this; the piece is cut to 16 characters to keep the
// line short.
std::ostream& operator<<(std::ostream& os, const Vector& v) {
    return os << "type " << v.type << " \"" << std::string(v.piece).substr(0, 16) << "\" x" << v.repeat;
}

const Vector kVectors[] = {
#include "DigestVectors.inc"
};

class DigestVectors : public ::testing::TestWithParam<Vector> {
protected:
    std::string message() const {
        std::string m;
        for (int i = 0; i < GetParam().repeat; ++i) {
            m += GetParam().piece;
        }
        return m;
    }
};

TEST_P(DigestVectors, OneUpdateGivesThePublishedDigest) {
    EXPECT_EQ(renderDigest(GetParam().type, message()), GetParam().hex);
}

TEST_P(DigestVectors, SplitUpdatesGiveTheSameDigest) {
    const std::string m = message();
    // Seeding with the message length gives the same cuts on every run, so a failure can be
    // repeated.
    std::mt19937 rng(static_cast<unsigned>(m.size()));
    std::vector<std::size_t> cuts;
    // A few cuts at random places, and for short texts every single byte.
    if (m.size() < 200) {
        for (std::size_t i = 1; i < m.size(); ++i) {
            cuts.push_back(i);
        }
    } else {
        std::size_t at = 0;
        // The added 1 makes each step advance, so the cuts strictly ascend and the loop ends at
        // the first offset at or past the end. A message shorter than the first step gets no cut.
        while ((at += rng() % 100000 + 1) < m.size()) {
            cuts.push_back(at);
        }
    }
    EXPECT_EQ(renderDigest(GetParam().type, m, cuts), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(Published, DigestVectors, ::testing::ValuesIn(kVectors));

// OpenSSL as the reference on every length around the block boundaries (55, 56, 64 and their
// neighbours in a second block), for every class that OpenSSL also offers.
TEST(Digests, MatchOpenSslAroundBlockBoundaries) {
    // Types 2 and 3 are both held to SHA-1. Lengths up to 260 also pass two of the 128-byte blocks
    // of SHA-384 and SHA-512.
    const struct {
        std::int32_t type;
        const EVP_MD* md;
    } kinds[] = {{1, EVP_md5()},    {2, EVP_sha1()},   {3, EVP_sha1()},  {6, EVP_sha224()},
                 {7, EVP_sha256()}, {8, EVP_sha384()}, {9, EVP_sha512()}};
    std::string message;
    for (int length = 0; length <= 260; ++length) {
        for (const auto& kind : kinds) {
            std::uint8_t expected[EVP_MAX_MD_SIZE];
            unsigned size = 0;
            ASSERT_EQ(EVP_Digest(message.data(), message.size(), expected, &size, kind.md, nullptr), 1);
            EXPECT_EQ(renderDigest(kind.type, message), toHex(expected, size))
                << "type " << kind.type << " length " << length;
            // The cut at a third leaves a partly filled block between the two updates: length 130
            // is fed as 43 and 87 bytes. Below length 3 the first update is empty.
            EXPECT_EQ(renderDigest(kind.type, message, {message.size() / 3}), toHex(expected, size))
                << "type " << kind.type << " length " << length;
        }
        message += static_cast<char>('A' + length % 26);
    }
}

// Counts the compressions of a block class.
template <typename Hash>
class Counting : public Hash {
public:
    int blocks = 0;

protected:
    // Forwards to the real compression so that the chaining state stays right. The count includes
    // padding blocks made in Final and is never reset, so each case needs a new object.
    void TransformBlock(const std::uint8_t* block) override {
        ++blocks;
        Hash::TransformBlock(block);
    }
};

TEST(Digests, FiftyFiveBytesTakeOneBlockAndFiftySixTwo) {
    // Padding adds one marker byte and an 8-byte length. 55 + 9 = 64 fills one block and 56 + 9 =
    // 65 needs a second; likewise 119 gives 128 bytes, two blocks, and 120 gives 129, three.
    const struct {
        std::uint32_t length;
        int blocks;
    } cases[] = {{0, 1}, {55, 1}, {56, 2}, {63, 2}, {64, 2}, {119, 2}, {120, 3}};
    const std::string text(200, 'x');
    for (const auto& c : cases) {
        Counting<TMD5> md5;
        Counting<TSHA> sha;
        std::uint8_t digest[20];
        md5.Update(text.data(), c.length);
        md5.Final(digest);
        sha.Update(text.data(), c.length);
        sha.Final(digest);
        EXPECT_EQ(md5.blocks, c.blocks) << "MD5 of " << c.length;
        EXPECT_EQ(sha.blocks, c.blocks) << "SHA-1 of " << c.length;
    }
}

TEST(Digests, FinalStartsANewMessage) {
    for (std::int32_t type : {0, 1, 2, 3, 6, 7, 8, 9}) {
        THashRender render;
        render.SetType(type);
        std::vector<std::uint8_t> first(render.DigestSize());
        std::vector<std::uint8_t> second(render.DigestSize());
        render.Update("xyz", 3);
        render.Final(first.data());
        // There is no SetType between the messages, so anything left over from "xyz" would change
        // the digest of "abc".
        render.Update("abc", 3);
        render.Final(second.data());
        EXPECT_EQ(toHex(second.data(), second.size()), renderDigest(type, "abc")) << "type " << type;
    }
}

std::string g_reports;

TEST(Digests, NullInputIsReportedAndFeedsNothing) {
    g_reports.clear();
    // The lambda captures nothing, so the reports have to go to a namespace-level string.
    const DebugSink old = set_debug_sink([](const char* text) { g_reports += text; });
    for (std::int32_t type : {0, 1, 2, 3, 6, 7, 8, 9}) {
        THashRender render;
        render.SetType(type);
        render.Update("ab", 2);
        // The length is nonzero on purpose: the call must neither read five bytes nor count them,
        // or the digest would differ from that of "abc".
        render.Update(nullptr, 5);
        render.Update("c", 1);
        std::vector<std::uint8_t> digest(render.DigestSize());
        render.Final(digest.data());
        EXPECT_EQ(toHex(digest.data(), digest.size()), renderDigest(type, "abc")) << "type " << type;
    }
    // The checks above are EXPECTs, which do not leave the test, so a wrong digest still lets the
    // old sink be restored.
    set_debug_sink(old);
    EXPECT_NE(g_reports.find("FILE:security/tsha1"), std::string::npos) << g_reports;
    EXPECT_NE(g_reports.find("data!=NULL"), std::string::npos);
}

TEST(Digests, RenderWithoutAClassAnswersZero) {
    for (std::int32_t type : {4, 5, 10, -1}) {
        THashRender render;
        EXPECT_EQ(render.SetType(type), 0);
        // A refused type is still remembered, although no digest class stands behind it.
        EXPECT_EQ(render.GetType(), type);
        EXPECT_EQ(render.GetName(), "其它加密算法");
        EXPECT_EQ(render.DigestSize(), 0u);
        EXPECT_EQ(render.Update("abc", 3), 0);
        // The 0xEE filling shows whether a refused Final wrote to the buffer.
        std::uint8_t digest[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(render.Final(digest), 0);
        EXPECT_EQ(digest[0], 0xEE);
    }
}

TEST(Digests, RenderNamesAndSizes) {
    const struct {
        std::int32_t type;
        const char* name;
        std::uint32_t size;
    } cases[] = {{0, "MD2 Hash算法", 16},       {1, "MD5 Hash算法", 16},     {2, "SHA Hash算法", 20},
                 {3, "SHA1(160) Hash算法", 20}, {6, "SHA-224 Hash算法", 28}, {7, "SHA-256 Hash算法", 32},
                 {8, "SHA-384 Hash算法", 48},   {9, "SHA-512 Hash算法", 64}};
    for (const auto& c : cases) {
        THashRender render;
        EXPECT_EQ(render.SetType(c.type), 1);
        EXPECT_EQ(render.GetName(), c.name);
        EXPECT_EQ(render.DigestSize(), c.size);
    }
}

TEST(Sha1Digest, OneCallMatchesTheClassAndRefusesBadArguments) {
    std::uint8_t out[20];
    ASSERT_EQ(sha1_digest("abc", 3, out, sizeof out), out);
    EXPECT_EQ(toHex(out, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1_digest(nullptr, 3, out, sizeof out), nullptr);
    EXPECT_EQ(sha1_digest("abc", 3, out, 19), nullptr);
    // A null pointer is accepted when the length is zero and gives the digest of the empty
    // message; with length 3 it was refused.
    EXPECT_EQ(sha1_digest(nullptr, 0, out, sizeof out), out);
    EXPECT_EQ(toHex(out, 20), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

}  // namespace
