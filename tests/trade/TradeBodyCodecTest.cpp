/*
 * Checks the DES and 24-byte triple DES routines, the derivation of a key from a phrase, and the
 * inflating of reply bodies. The ciphers are compared with published vectors and with the separate
 * implementation in simbroker, the inflater with fixture files. The triple DES functions work on
 * shared state: a schedule or phrase has to be set before a block or buffer is processed, and it
 * stays in force until the next one is set. Tests that use the key therefore set their own phrase
 * first.
 */
#include "trade/TradeBodyCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "TestData.h"
#include "tools/simbroker/BrokerCipher.h"
#include "trade/Des.h"

namespace {

// Runs one block through a schedule built for this call. The direction is fixed when the schedule
// is set up, so decrypting needs a setup of its own. Key and input must hold at least 8 bytes.
std::vector<std::uint8_t> ourDes(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& in,
                                 DesMode mode) {
    DesKeySchedule ks;
    desKeySetup(key.data(), mode, ks);
    std::vector<std::uint8_t> out(8);
    desCryptBlock(ks, in.data(), out.data());
    return out;
}

struct DesVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

TEST(Des, PublishedVectors) {
    const DesVector vectors[] = {
        // FIPS 81, ECB example ("Now is t")
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        // the worked example of the standard's commentary
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        // all-zero key and block (NBS validation table, first row of the variable-plaintext set)
        {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key);
        EXPECT_EQ(ourDes(hexBytes(v.key), hexBytes(v.plain), DesMode::Encrypt), hexBytes(v.cipher));
        EXPECT_EQ(ourDes(hexBytes(v.key), hexBytes(v.cipher), DesMode::Decrypt), hexBytes(v.plain));
    }
}

TEST(Des, MatchesOpenSslOnRandomKeysAndBlocks) {
    // A fixed seed gives the same keys and blocks in each run, so a failing round can be repeated.
    std::mt19937 rng(46);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> key(8), block(8);
        // The parity bits of the key are left random, so the comparison also requires both sides
        // to treat them alike.
        for (auto& b : key)
            b = static_cast<std::uint8_t>(rng());
        for (auto& b : block)
            b = static_cast<std::uint8_t>(rng());
        const auto ref = simbroker::des(key.data(), block.data(), true);
        ASSERT_EQ(ourDes(key, block, DesMode::Encrypt), std::vector<std::uint8_t>(ref.begin(), ref.end()));
        const auto back = simbroker::des(key.data(), block.data(), false);
        ASSERT_EQ(ourDes(key, block, DesMode::Decrypt), std::vector<std::uint8_t>(back.begin(), back.end()));
    }
}

TEST(Des3Block, EqualsCompositionOfOpenSslSingleDesSteps) {
    std::mt19937 rng(81);
    for (int round = 0; round < 40; ++round) {
        Des3Key key;
        std::uint8_t in[24];
        for (auto& b : key)
            b = static_cast<std::uint8_t>(rng());
        for (auto& b : in)
            b = static_cast<std::uint8_t>(rng());
        for (int mode : {0, 1}) {
            // Builds the schedules that des3_crypt_block24 then uses without being handed a key,
            // so this must come first. Mode 0 encrypts and mode 1 decrypts, as the mode == 0
            // passed to the reference shows.
            des3_set_schedules(key, mode);
            std::uint8_t out[24];
            des3_crypt_block24(in, out);
            const auto ref = simbroker::block24(key.data(), in, mode == 0);
            ASSERT_EQ(0, std::memcmp(out, ref.data(), 24)) << "mode " << mode;
        }
    }
}

TEST(Des3Block, ExchangesMixTheThreeParts) {
    // Three equal parts would stay equal under plain EDE3 per part; the exchanges make them differ.
    const Des3Key key = kD3desDefaultKey;
    std::vector<std::uint8_t> part = hexBytes("0011223344556677");
    std::vector<std::uint8_t> block;
    for (int i = 0; i < 3; ++i)
        block.insert(block.end(), part.begin(), part.end());
    des3_set_schedules(key, 0);
    std::vector<std::uint8_t> ours(24);
    des3_crypt_block24(block.data(), ours.data());
    // This shows just that the exchanges change the result; the exact bytes are covered by the
    // comparison with block24 in the test before.
    EXPECT_NE(ours, simbroker::ede3(key.data(), block));
}

TEST(Des3Key, DerivationCases) {
    // 24 bytes fill exactly one step of the derivation. The cases lie on both sides of that limit:
    // nothing, a short phrase, a full step and one byte more.
    const std::string phrase24 = "abcdefghijklmnopqrstuvwx";
    const std::string cases[] = {
        "", phrase24, phrase24 + "y", "QKRW#$4562#39", std::string("\xE4\xB8\xAD-key", 6),
    };
    for (const auto& phrase : cases) {
        SCOPED_TRACE(phrase);
        // Each phrase replaces the key of the one before. The reference knows the phrase alone, so
        // a derivation that built on the previous key would fail from the second case on.
        des3_set_key_from_phrase(phrase);
        const auto ref = simbroker::deriveKey(phrase);
        EXPECT_EQ(des3_process_key(), Des3Key(ref));
    }
}

TEST(Des3Key, EmptyPhraseIsDefaultKeyEncryptedOnce) {
    des3_set_key_from_phrase("");
    // The default key serves as both key and data: with no phrase bytes to mix in, one encryption
    // of it remains.
    const auto once = simbroker::block24(kD3desDefaultKey.data(), kD3desDefaultKey.data(), true);
    EXPECT_EQ(des3_process_key(), Des3Key(once));
}

TEST(Des3Key, TwentyFifthByteStartsASecondStep) {
    const std::string phrase24 = "ABCDEFGHIJKLMNOPQRSTUVWX";
    des3_set_key_from_phrase(phrase24);
    Des3Key afterOne = des3_process_key();
    // Rebuilds the second step by hand: the 25th byte is XORed into the first byte of the first
    // step's result, which is then encrypted again under the default key.
    afterOne[0] ^= 'Z';
    const auto two = simbroker::block24(kD3desDefaultKey.data(), afterOne.data(), true);
    des3_set_key_from_phrase(phrase24 + "Z");
    EXPECT_EQ(des3_process_key(), Des3Key(two));
}

TEST(Des3Key, HighBitOfPhraseBytesIsIgnored) {
    // 0xE4 without its high bit is 0x64, so both phrases must give one key. The 'x' is no hex
    // digit and ends the escape, which makes each phrase two bytes long.
    des3_set_key_from_phrase("\xE4x");
    const Des3Key high = des3_process_key();
    des3_set_key_from_phrase("\x64x");
    EXPECT_EQ(des3_process_key(), high);
}

TEST(Des3Key, SetFromPhraseLeavesCallerTextAndMakeKeyClearsIt) {
    const std::string phrase = "session-phrase";
    const std::string copy = phrase;
    des3_set_key_from_phrase(phrase);
    EXPECT_EQ(phrase, copy);
    // Bytes after the first NUL are not part of the phrase.
    const Des3Key k = des3_process_key();
    // The length 19 is 14 bytes of phrase, the NUL and 4 bytes of tail. Without the explicit
    // length the string would end at the NUL and the test would show nothing.
    des3_set_key_from_phrase(std::string("session-phrase\0tail", 19));
    EXPECT_EQ(des3_process_key(), k);

    std::vector<char> writable(phrase.begin(), phrase.end());
    // des3_make_key gets a bare pointer without a length, so the phrase needs its terminating NUL.
    writable.push_back('\0');
    Des3Key made{};
    des3_make_key(writable.data(), made);
    EXPECT_EQ(made, k);
    // The whole buffer has to read as zero afterwards, so a caller cannot use its phrase again
    // after making the key.
    for (char c : writable)
        EXPECT_EQ(c, '\0');
}

TEST(Des3Buffer, DecryptUndoesEncryptAndMatchesReference) {
    des3_set_key_from_phrase("round-trip");
    // 72 bytes are three whole blocks of 24, so no tail stays unencrypted and the round trip
    // covers each byte.
    std::vector<std::uint8_t> plain(72);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7 + 1);
    auto buf = plain;
    des3_encrypt_buffer(buf.data(), buf.size());
    EXPECT_EQ(buf, simbroker::crypt(des3_process_key().data(), plain, true));
    EXPECT_NE(buf, plain);
    auto cipher = buf;
    des3_decrypt_buffer(buf.data(), buf.size());
    EXPECT_EQ(buf, plain);

    // Buffers use the key in force at the time of the call. After a change of phrase, the cipher
    // text made earlier no longer decrypts to the plain text.
    des3_set_key_from_phrase("another key");
    des3_decrypt_buffer(cipher.data(), cipher.size());
    EXPECT_NE(cipher, plain);
}

TEST(Des3Buffer, EmptyAndRaggedTailsAreLeftAlone) {
    des3_set_key_from_phrase("tails");
    // 30 bytes are one block of 24 and a tail of 6. The tail stays as it was, so a caller that
    // needs everything encrypted has to pad to a multiple of 24.
    std::vector<std::uint8_t> buf(30, 0x5A);
    des3_encrypt_buffer(buf.data(), 0);
    EXPECT_EQ(buf, std::vector<std::uint8_t>(30, 0x5A));
    des3_encrypt_buffer(buf.data(), buf.size());
    EXPECT_EQ(std::vector<std::uint8_t>(buf.begin() + 24, buf.end()), std::vector<std::uint8_t>(6, 0x5A));
}

// The length goes in as the capacity and comes back as the number of bytes produced. On failure
// the result is empty, so partial bytes cannot be taken for output.
std::vector<std::uint8_t> inflateAll(const std::vector<std::uint8_t>& in, std::size_t capacity, int& rc) {
    std::vector<std::uint8_t> out(capacity);
    std::size_t len = capacity;
    rc = zlib_inflate_auto(in.data(), in.size(), out.data(), len);
    out.resize(rc == 0 ? len : 0);
    return out;
}

TEST(Inflate, ZlibAndGzipGiveThePythonPlainText) {
    const auto plain = readFixture("table.txt");
    ASSERT_FALSE(plain.empty());
    for (const char* name : {"table.zlib", "table.gz"}) {
        SCOPED_TRACE(name);
        int rc = 1;
        // The spare 1024 bytes would expose output longer than the text. This call also sets rc,
        // so the check of rc has to follow it.
        EXPECT_EQ(inflateAll(readFixture(name), plain.size() + 1024, rc), plain);
        EXPECT_EQ(rc, 0);
    }
}

TEST(Inflate, RawDeflateAndGarbageAreRefused) {
    // Starts at 0 so that the -1 must come from the call. Raw deflate has no header by which the
    // format could be recognised.
    int rc = 0;
    inflateAll(readFixture("table.deflate"), 4096, rc);
    EXPECT_EQ(rc, -1);
    inflateAll(bytesOf("not compressed at all"), 4096, rc);
    EXPECT_EQ(rc, -1);
}

TEST(Inflate, BoundsGivePartialOutput) {
    const auto plain = readFixture("table.txt");
    int rc = -1;
    // A capacity below the data fills exactly the capacity.
    EXPECT_EQ(inflateAll(readFixture("table.zlib"), 10, rc),
              std::vector<std::uint8_t>(plain.begin(), plain.begin() + 10));
    EXPECT_EQ(rc, 0);
    // Truncated input gives what was produced so far: a prefix of the text.
    auto gz = readFixture("table.gz");
    // Half of the file keeps the gzip header but loses the end of the data, so the format is
    // recognised and the stream simply stops early.
    gz.resize(gz.size() / 2);
    const auto part = inflateAll(gz, 4096, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_LT(part.size(), plain.size());
    EXPECT_TRUE(std::equal(part.begin(), part.end(), plain.begin()));
    // Empty input produces nothing and is no failure.
    EXPECT_TRUE(inflateAll({}, 16, rc).empty());
    EXPECT_EQ(rc, 0);
}

}  // namespace
