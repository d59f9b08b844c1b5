/*
 * Tests the TPKI class mainly with type-0 RSA keys: size queries, key generation, in-place
 * encryption in both directions, signatures and pair checks. A type-0 cipher text is a row of
 * whole blocks followed by a 4-byte little-endian plain length, and much of the arithmetic in the
 * cases follows from that. Encryption and decryption overwrite the caller's buffer, so the tests
 * keep a copy to compare with and expect refused calls to leave the buffer as it was. Key pairs
 * are generated once per size and exponent flag and shared by the tests.
 */
#include "security/TPKI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "OpenSslRsa.h"
#include "runtime/Diagnostics.h"
#include "security/Rsa0.h"

namespace {

struct Pair {
    RsaPublicKeyBlob pub{};
    RsaPrivateKeyBlob priv{};
};

// Key generation is the slow part: one pair per size and exponent for the whole program.
const Pair& pairOf(std::int32_t bits, std::int32_t exponentFlag) {
    // The flag is part of the key because pairs of equal size but different flags must stay
    // distinct; several tests use one as the wrong key for the other.
    static std::vector<std::pair<std::pair<int, int>, Pair>> cache;
    for (const auto& entry : cache) {
        if (entry.first == std::make_pair(bits, exponentFlag)) {
            return entry.second;
        }
    }
    Pair pair;
    EXPECT_EQ(TPKI().GenerateKey(&pair.pub, &pair.priv, kTpkiRsa0, bits, exponentFlag), 0);
    cache.push_back({{bits, exponentFlag}, pair});
    return cache.back().second;
}

TEST(TpkiSizes, KeyBitsAndNormalizing) {
    const TPKI pki;
    // An index outside the list falls back to a default: 512 for type 0, 1024 for type 1 and 224
    // for type 2. Type 0 gives 512 for each index tried here.
    const struct {
        std::int32_t type;
        std::int32_t index;
        std::int32_t bits;
    } byIndex[] = {{0, 2, 512}, {0, 7, 512}, {0, -1, 512}, {1, 6, 4096}, {1, 9, 1024},
                   {2, 0, 192}, {2, 4, 521}, {2, 5, 224},  {5, 4, 1024}, {-3, 0, 128}};
    for (const auto& c : byIndex) {
        EXPECT_EQ(pki.GetKeyBits(c.type, c.index), c.bits) << c.type << "/" << c.index;
    }
    // A size the type does not support is replaced and not reported as an error: type 0 turns 2048
    // into 512 but keeps 768, and type 2 turns 200 into 224.
    const struct {
        std::int32_t type;
        std::int32_t in;
        std::int32_t out;
    } normalized[] = {{2, 200, 224}, {1, 2048, 2048}, {0, 2048, 512}, {0, 768, 768}, {7, 1024, 1024}};
    for (const auto& c : normalized) {
        EXPECT_EQ(pki.NormalizeKeyBits(c.type, c.in), c.out) << c.type << "/" << c.in;
    }
}

TEST(TpkiSizes, KeyRecordSizes) {
    const TPKI pki;
    // Type-0 records have a fixed size, 260 bytes public and 708 private, so the index has no
    // effect even when it is out of range. The last argument is 1 for the public record and 0 for
    // the private one.
    for (std::int32_t index = -1; index < 8; ++index) {
        EXPECT_EQ(pki.GetKeyBlobSize(0, index, 1), 260);
        EXPECT_EQ(pki.GetKeyBlobSize(0, index, 0), 708);
    }
    EXPECT_EQ(pki.GetKeyBlobSize(2, 1, 1), 103);
    EXPECT_EQ(pki.GetKeyBlobSize(2, 1, 0), 35);
    EXPECT_EQ(pki.GetKeyBlobSize(1, 4, 1), 141);
    EXPECT_EQ(pki.GetKeyBlobSize(1, 4, 0), 601);
}

TEST(TpkiSizes, CipherSizes) {
    const TPKI pki;
    // The size is the plain length rounded up to whole blocks, plus 4 for the trailer. With 512
    // bits, 65 bytes need two 64-byte blocks: 128 + 4 = 132. 348 bytes give 388 for both key
    // sizes, as 6 * 64 and 3 * 128 are both 384.
    const struct {
        std::int32_t bits;
        std::int32_t plain;
        std::int32_t cipher;
    } cases[] = {{512, 1, 68},     {512, 64, 68}, {512, 65, 132}, {512, 348, 388},
                 {1024, 348, 388}, {512, 0, 4},   {128, 17, 36},  {1024, 129, 260}};
    for (const auto& c : cases) {
        RsaPublicKeyBlob key{};
        // The bit length is stored low byte first, so 512 becomes 0, 2. The rest of the record
        // stays zero, which shows that the size query needs no modulus.
        key.bytes[0] = static_cast<std::uint8_t>(c.bits);
        key.bytes[1] = static_cast<std::uint8_t>(c.bits >> 8);
        EXPECT_EQ(pki.GetCipherSize(0, &key, c.plain), c.cipher) << c.bits << "/" << c.plain;
    }
    const RsaPublicKeyBlob zero{};
    EXPECT_EQ(pki.GetCipherSize(0, &zero, 10), -1);
    EXPECT_EQ(pki.GetCipherSize(0, nullptr, 10), -1);
    EXPECT_EQ(pki.GetCipherSize(7, &pairOf(512, 0).pub, 10), -1);
}

TEST(TpkiGenerate, SizesOutsideTheEngineFailAtOnce) {
    const TPKI pki;
    // 127 and 1025 sit just outside the accepted range of 128 to 1024 bits. The 0x5A fill makes a
    // write to the public record visible, since a refused call must not touch it.
    for (std::int32_t bits : {-1, 0, 1, 64, 127, 1025, 4096}) {
        Pair pair;
        std::memset(pair.pub.bytes, 0x5A, sizeof pair.pub.bytes);
        std::memset(pair.priv.bytes, 0x5A, sizeof pair.priv.bytes);
        EXPECT_EQ(pki.GenerateKey(&pair.pub, &pair.priv, 0, bits, 0), 1031) << bits;
        EXPECT_EQ(pki.GenerateKeyAlt(&pair.pub, &pair.priv, 9, bits, 0), 1031) << bits;
        EXPECT_TRUE(
            std::all_of(pair.pub.bytes, pair.pub.bytes + 260, [](std::uint8_t b) { return b == 0x5A; }));
    }
    Pair pair;
    EXPECT_EQ(pki.GenerateKey(&pair.pub, &pair.priv, 6, 256, 1), 0) << "unknown types use the type-0 engine";
    EXPECT_EQ(rsa0_key_bits(pair.pub.bytes), 256u);
}

// One way through the cipher: `encrypt` uses the private key when `privateFirst` is set and the
// public key otherwise, and `decrypt` uses the other half of the pair. Member pointers let one
// test body run both ways.
struct Direction {
    const char* name;
    std::int32_t (TPKI::*encrypt)(std::int32_t, std::uint8_t*, std::int32_t, std::int32_t, const void*) const;
    std::int32_t (TPKI::*decrypt)(std::int32_t, std::uint8_t*, std::int32_t, std::int32_t, const void*) const;
    bool privateFirst;
};

const Direction kDirections[] = {{"public then private", &TPKI::PublicEncrypt, &TPKI::PrivateDecrypt, false},
                                 {"private then public", &TPKI::PrivateEncrypt, &TPKI::PublicDecrypt, true}};

TEST(TpkiRsa0, RoundTripsInBothDirections) {
    const TPKI pki;
    for (const Direction& d : kDirections) {
        for (std::int32_t flag : {0, 1}) {
            for (std::int32_t bits : {512, 1024}) {
                const Pair& pair = pairOf(bits, flag);
                // The two records are unrelated types, so one branch is cast to const void* to
                // give the conditional expression a common type.
                const void* first = d.privateFirst ? static_cast<const void*>(&pair.priv) : &pair.pub;
                const void* second = d.privateFirst ? static_cast<const void*>(&pair.pub) : &pair.priv;
                // The lengths lie around the block edges: 63, 64 and 65 for 512-bit keys, 128 for
                // 1024-bit ones. The longest, 500, takes 512 + 4 bytes, well inside the capacity
                // of 1024.
                for (std::int32_t n : {1, 63, 64, 65, 128, 348, 500}) {
                    std::vector<std::uint8_t> buffer(1024, 0);
                    for (std::int32_t i = 0; i < n; ++i) {
                        // Bytes run from 0x20 to 0x7E, so the top bit of a block is clear and its
                        // value stays below the modulus.
                        buffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x20 + i % 95);
                    }
                    const std::vector<std::uint8_t> plain(buffer.begin(), buffer.begin() + n);
                    // The whole first block, zeros included: a few bytes can match by chance.
                    const std::vector<std::uint8_t> firstBlock(buffer.begin(), buffer.begin() + bits / 8);
                    // The parentheses around the member pointer expression are required, because a
                    // call binds tighter than .* does.
                    const std::int32_t size = (pki.*d.encrypt)(0, buffer.data(), n, 1024, first);
                    ASSERT_EQ(size, pki.GetCipherSize(0, first, n)) << d.name << " " << bits << "/" << n;
                    EXPECT_NE(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + bits / 8),
                              firstBlock);
                    const std::vector<std::uint8_t> cipher(buffer.begin(), buffer.begin() + size);
                    ASSERT_EQ((pki.*d.decrypt)(0, buffer.data(), size, 1024, second), n);
                    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n), plain);
                    // The bytes after the plain text still hold cipher bytes.
                    EXPECT_TRUE(std::equal(buffer.begin() + n, buffer.begin() + size, cipher.begin() + n));
                }
            }
        }
    }
}

// Bytes behind the plain text never reach a block: 0xFF there would make a block that is not
// below the modulus.
TEST(TpkiRsa0, LastBlockIsZeroFilledNotReadFromTheBuffer) {
    const TPKI pki;
    const Pair& pair = pairOf(512, 0);
    std::vector<std::uint8_t> buffer(200, 0xFF);
    std::fill(buffer.begin(), buffer.begin() + 65, 'x');
    // 65 bytes make two blocks, the second holding one 'x' and 63 fill bytes. Its cipher block
    // starts at offset 64 and is decrypted alone below, so the fill can be seen; the length
    // trailer follows at offset 128.
    ASSERT_EQ(pki.PublicEncrypt(0, buffer.data(), 65, 200, &pair.pub), 132);
    std::vector<std::uint8_t> block(64);
    ASSERT_EQ(rsa0_private_block(block.data(), nullptr, buffer.data() + 64, 64, pair.priv), kRsa0Ok);
    std::vector<std::uint8_t> expected(64, 0);
    expected[0] = 'x';
    EXPECT_EQ(block, expected);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 128, buffer.begin() + 132),
              (std::vector<std::uint8_t>{65, 0, 0, 0}));
}

TEST(TpkiRsa0, BlockNotBelowTheModulusFailsAndLeavesTheBuffer) {
    const TPKI pki;
    const Pair& pair = pairOf(512, 1);
    // 64 bytes of 0xFF are the largest value a 512-bit block can hold, so no 512-bit modulus lies
    // above it.
    std::vector<std::uint8_t> buffer(256, 0xFF);
    const std::vector<std::uint8_t> before = buffer;
    EXPECT_EQ(pki.PublicEncrypt(0, buffer.data(), 64, 256, &pair.pub), -1);
    EXPECT_EQ(pki.PrivateEncrypt(0, buffer.data(), 100, 256, &pair.priv), -1);
    EXPECT_EQ(buffer, before);
    // A forged cipher text with such a block.
    buffer[64] = 64;
    std::fill(buffer.begin() + 65, buffer.begin() + 68, 0);
    EXPECT_EQ(pki.PrivateDecrypt(0, buffer.data(), 68, 256, &pair.priv), -1);
    EXPECT_EQ(pki.PublicDecrypt(0, buffer.data(), 68, 256, &pair.pub), -1);
}

TEST(TpkiRsa0, CapacityDecidesBeforeAnythingIsWritten) {
    const TPKI pki;
    const Pair& pair = pairOf(512, 0);
    std::vector<std::uint8_t> buffer(400, 'a');
    const std::vector<std::uint8_t> before = buffer;
    // 348 bytes need 6 * 64 + 4 = 388, so 387 is refused and 388 is just enough.
    EXPECT_EQ(pki.PublicEncrypt(0, buffer.data(), 348, 387, &pair.pub), -1);
    EXPECT_EQ(buffer, before);
    EXPECT_EQ(pki.PublicEncrypt(0, buffer.data(), 348, 388, &pair.pub), 388);
}

TEST(TpkiRsa0, MalformedCipherTextsAreRefused) {
    const TPKI pki;
    const Pair& pair = pairOf(512, 0);
    std::vector<std::uint8_t> good(1024, 0);
    std::fill(good.begin(), good.begin() + 64, 'q');
    ASSERT_EQ(pki.PublicEncrypt(0, good.data(), 64, 1024, &pair.pub), 68);

    // Keeps the valid cipher block and replaces the 4 trailer bytes, low byte first. The cast to
    // unsigned makes the shifts of a negative length well defined: -1 becomes four 0xFF bytes.
    const auto withTrailer = [&](std::int32_t n) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i) {
            b[64 + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i));
        }
        return b;
    };
    // The trailer must name a length that needs exactly the blocks present: 65 needs two, 0 needs
    // none, and a bare trailer of 0 decrypts to nothing. Capacity is measured against the plain
    // text, so the good case passes with 64 although its cipher text has 68 bytes.
    const struct {
        const char* what;
        std::vector<std::uint8_t> buffer;
        std::int32_t length;
        std::int32_t capacity;
        std::int32_t result;
    } cases[] = {
        {"length 0 alone", {0, 0, 0, 0}, 4, 1024, 0},
        {"length 1 without a block", {1, 0, 0, 0}, 4, 1024, -1},
        {"trailer 65 with one block", withTrailer(65), 68, 1024, -1},
        {"trailer 0 with one block", withTrailer(0), 68, 1024, -1},
        {"negative trailer", withTrailer(-1), 68, 1024, -1},
        {"trailer above the capacity", withTrailer(64), 68, 63, -1},
        {"length not blocks plus 4", withTrailer(64), 67, 1024, -1},
        {"shorter than a trailer", {0, 0, 0}, 3, 1024, -1},
        {"zero length", {0}, 0, 1024, -1},
        {"the good one", withTrailer(64), 68, 64, 64},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> buffer = c.buffer;
        buffer.resize(1024, 0);
        const std::vector<std::uint8_t> before = buffer;
        EXPECT_EQ(pki.PrivateDecrypt(0, buffer.data(), c.length, c.capacity, &pair.priv), c.result) << c.what;
        if (c.result == -1) {
            EXPECT_EQ(buffer, before) << c.what;
        }
    }
}

TEST(TpkiRsa0, UnusableKeysAndTypesFail) {
    const TPKI pki;
    std::vector<std::uint8_t> buffer(1024, 'a');
    const RsaPublicKeyBlob zero{};
    EXPECT_EQ(pki.PublicEncrypt(0, buffer.data(), 10, 1024, &zero), -1);
    EXPECT_EQ(pki.PublicEncrypt(0, buffer.data(), 10, 1024, nullptr), -1);
    // Encrypting nothing is an error, although GetCipherSize answers 4 for a length of 0.
    EXPECT_EQ(pki.PublicEncrypt(0, buffer.data(), 0, 1024, &pairOf(512, 0).pub), -1);
    // Unknown types are refused here, unlike in GenerateKey, which handles them as type 0.
    EXPECT_EQ(pki.PublicEncrypt(3, buffer.data(), 10, 1024, &pairOf(512, 0).pub), -1);
    EXPECT_EQ(pki.PrivateDecrypt(-1, buffer.data(), 68, 1024, &pairOf(512, 0).priv), -1);
    EXPECT_EQ(pki.GetKeyBytes(&pairOf(512, 0).pub), 64);
}

// Collects the text of the debug sink. It lives at namespace scope because the sink is a lambda
// without captures and can reach only variables with static storage.
std::string g_reports;

TEST(TpkiSign, MessageIsTheDataItsHexOrItsDigest) {
    const Pair& pair = pairOf(512, 0);
    const std::uint8_t data[] = {0x41, 0x42};
    // With hash type -1 the data itself is signed, as hex text when the flag is 1 and as raw bytes
    // when it is 0. Types 1 and 2 sign the digest as upper-case hex text, here with either flag.
    const struct {
        std::int32_t hashType;
        std::int32_t hexFlag;
        std::string message;
    } cases[] = {{-1, 1, "4142"},
                 {-1, 0, "AB"},
                 {1, 0, "B86FC6B051F63D73DE262D4C34E3A0A9"},
                 {2, 1, "06D945942AA26A61BE18C3E22BF19BBCA8DD2B5D"}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> signature(1024, 0);
        const std::int32_t size =
            TPKI::PrivateSign(data, 2, signature.data(), 1024, 0, &pair.priv, c.hashType, c.hexFlag);
        // The longest message has 40 characters, so each fits one 64-byte block: 64 + 4 = 68.
        // Decrypting with the public key then puts the signed message back at the start of the
        // buffer.
        ASSERT_EQ(size, 68);
        ASSERT_EQ(TPKI().PublicDecrypt(0, signature.data(), size, 1024, &pair.pub),
                  static_cast<std::int32_t>(c.message.size()));
        EXPECT_EQ(
            std::string(signature.begin(), signature.begin() + static_cast<std::ptrdiff_t>(c.message.size())),
            c.message);
    }
}

TEST(TpkiSign, SignaturesVerifyForEveryHashAndBreakOnAnyChange) {
    const Pair& pair = pairOf(1024, 1);
    std::string data = "order 600000 buy 100 at 10.00";
    // Type 4 is absent because it yields no digest; the next test covers it.
    for (std::int32_t hashType : {-1, 0, 1, 2, 3, 6, 7, 8, 9}) {
        std::vector<std::uint8_t> signature(1024);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
        const auto n = static_cast<std::int32_t>(data.size());
        const std::int32_t size =
            TPKI::PrivateSign(bytes, n, signature.data(), 1024, 0, &pair.priv, hashType, 1);
        ASSERT_GT(size, 0) << hashType;
        EXPECT_TRUE(TPKI::PublicVerify(bytes, n, signature.data(), size, 0, &pair.pub, hashType, 1))
            << hashType;
        // The second signature goes into the upper half of the same buffer with a capacity of 512,
        // so the first one stays intact for the checks further down.
        const std::int32_t publicSize =
            TPKI::PublicSign(bytes, n, signature.data() + 512, 512, 0, &pair.pub, hashType, 0);
        ASSERT_GT(publicSize, 0) << hashType;
        EXPECT_TRUE(
            TPKI::PrivateVerify(bytes, n, signature.data() + 512, publicSize, 0, &pair.priv, hashType, 0));

        std::string changed = data;
        // Flips one bit, turning the space after "order" into '!'. The length stays the same, so
        // only the content can make the check fail.
        changed[5] ^= 1;
        EXPECT_FALSE(TPKI::PublicVerify(reinterpret_cast<const std::uint8_t*>(changed.data()), n,
                                        signature.data(), size, 0, &pair.pub, hashType, 1))
            << hashType;
        // This key has the same size as the right one, so the refusal cannot come from a size
        // mismatch.
        EXPECT_FALSE(
            TPKI::PublicVerify(bytes, n, signature.data(), size, 0, &pairOf(1024, 0).pub, hashType, 1));
    }
}

TEST(TpkiSign, SmallOutputMissingKeyAndUnknownHash) {
    const Pair& pair = pairOf(512, 0);
    const std::uint8_t data[] = "abc";
    std::vector<std::uint8_t> out(67, 0xEE);
    // A 512-bit signature needs 68 bytes. Too small or missing output gives 0, whereas a failed
    // encryption gives -1 as in the type 4 case below.
    EXPECT_EQ(TPKI::PrivateSign(data, 3, out.data(), 67, 0, &pair.priv, 7, 0), 0);
    EXPECT_EQ(out, std::vector<std::uint8_t>(67, 0xEE));
    EXPECT_EQ(TPKI::PrivateSign(data, 3, nullptr, 100, 0, &pair.priv, 7, 0), 0);
    // No digest class: an empty message, which no key can encrypt.
    std::vector<std::uint8_t> big(1024);
    EXPECT_EQ(TPKI::PrivateSign(data, 3, big.data(), 1024, 0, &pair.priv, 4, 0), -1);
    EXPECT_FALSE(TPKI::PublicVerify(data, 3, nullptr, 68, 0, &pair.pub, 7, 0));

    g_reports.clear();
    const DebugSink old = set_debug_sink([](const char* text) { g_reports += text; });
    // A null key makes signing return 0 and verifying return false, and each of the four calls
    // also reports its failed condition to the sink. These are EXPECT checks, so a failure does
    // not leave the test before the old sink is put back.
    EXPECT_EQ(TPKI::PrivateSign(data, 3, big.data(), 1024, 0, nullptr, 7, 0), 0);
    EXPECT_EQ(TPKI::PublicSign(data, 3, big.data(), 1024, 0, nullptr, 7, 0), 0);
    EXPECT_FALSE(TPKI::PublicVerify(data, 3, big.data(), 68, 0, nullptr, 7, 0));
    EXPECT_FALSE(TPKI::PrivateVerify(data, 3, big.data(), 68, 0, nullptr, 7, 0));
    set_debug_sink(old);
    // The reports are searched as substrings of the collected text, so their order and whatever
    // surrounds them do not matter.
    for (const char* line : {"FILE:security/tpki LINE:317 EXCEPTION: pPriKey!=NULL",
                             "FILE:security/tpki LINE:415 EXCEPTION: pPubKey!=NULL",
                             "FILE:security/tpki LINE:365 EXCEPTION: pPubKey!=NULL",
                             "FILE:security/tpki LINE:462 EXCEPTION: pPriKey!=NULL"}) {
        EXPECT_NE(g_reports.find(line), std::string::npos) << line << "\n" << g_reports;
    }
}

TEST(TpkiCheck, FreshPairPassesAndAMixedPairFails) {
    const TPKI pki;
    EXPECT_TRUE(pki.CheckKeyPair(0, &pairOf(512, 0).pub, &pairOf(512, 0).priv));
    EXPECT_TRUE(pki.CheckKeyPair(0, &pairOf(1024, 1).pub, &pairOf(1024, 1).priv));
    // Both halves are valid 512-bit keys but come from pairs with different exponent flags, so
    // only a check that relates the two can tell them apart.
    EXPECT_FALSE(pki.CheckKeyPair(0, &pairOf(512, 1).pub, &pairOf(512, 0).priv));
    Pair alt;
    ASSERT_EQ(pki.GenerateKeyAlt(&alt.pub, &alt.priv, 0, 768, 0), 0);
    EXPECT_TRUE(pki.CheckKeyPair(0, &alt.pub, &alt.priv));
}

}  // namespace
