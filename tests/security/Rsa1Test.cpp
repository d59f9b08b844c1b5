/*
 * Checks type-1 RSA from the byte level up: padding a text into a block, packing big numbers, the
 * key record layout, then encryption and signing through TPKI. Key pairs come from a cache kept
 * for the whole run, except where generation itself is tested, and a test that damages a key works
 * on a copy. Encryption through TPKI runs in place, so one buffer holds first the plain text and
 * then the cipher text. OpenSSL serves as the independent reference for the record layout and the
 * public operation.
 */
#include "security/Rsa1.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenSslRsa.h"
#include "security/PackedBigNumber.h"
#include "security/TPKI.h"

namespace {

// Our own reading of a packed number, for the checks against OpenSSL: count, sign, LE limbs.
Bn unpackForTest(const Bytes& record, std::size_t& at) {
    // A limb is 8 bytes, so a packed number takes 2 + 8 * count bytes. Moving `at` past it lets
    // the caller read the modulus and then the exponent with two calls in a row.
    const std::size_t bytes = 8u * record[at];
    Bn value(BN_lebin2bn(record.data() + at + 2, static_cast<int>(bytes), nullptr));
    at += 2 + bytes;
    return value;
}

struct Type1Pair {
    Bytes pub = Bytes(1024, 0);
    Bytes priv = Bytes(4096, 0);
};

// Generates a pair on the first request for a size and returns the stored one afterwards. The
// result is checked with EXPECT_EQ because GoogleTest's ASSERT macros need a function that returns
// void; a failed generation is therefore reported, but the pair is cached all the same.
const Type1Pair& type1Pair(std::int32_t bits) {
    static std::vector<std::pair<std::int32_t, Type1Pair>> cache;
    for (const auto& entry : cache) {
        if (entry.first == bits) {
            return entry.second;
        }
    }
    Type1Pair pair;
    EXPECT_EQ(TPKI().GenerateKey(pair.pub.data(), pair.priv.data(), kTpkiRsa1, bits, 0), 0);
    cache.emplace_back(bits, pair);
    return cache.back().second;
}

// Padding fills the rest of the block with zeros and returns 1. It returns 0 for an empty text,
// for one longer than the block, and for one with a zero byte in it.
TEST(ZeroTextPadding, FillsAndRefuses) {
    const std::uint8_t abc[] = {0x61, 0x62, 0x63};
    std::vector<std::uint8_t> block(8, 0xEE);
    EXPECT_EQ(zero_text_padding_add(block.data(), 8, abc, 3), 1);
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0x61, 0x62, 0x63, 0, 0, 0, 0, 0}));
    const std::uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(zero_text_padding_add(block.data(), 8, nine, 9), 0);
    const std::uint8_t withZero[] = {0x61, 0x00, 0x63};
    EXPECT_EQ(zero_text_padding_add(block.data(), 8, withZero, 3), 0) << "a zero byte would cut the text";
    EXPECT_EQ(zero_text_padding_add(block.data(), 8, abc, 0), 0);
}

TEST(ZeroTextPadding, CheckRestoresTheChunk) {
    const std::uint8_t padded[] = {0x61, 0x62, 0x63, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> out(8, 0xEE);
    EXPECT_EQ(zero_text_padding_check(out.data(), 8, padded, 8), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 3),
              (std::vector<std::uint8_t>{0x61, 0x62, 0x63}));
    const std::uint8_t full[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A block without a zero byte is a text that fills it, so the full 8 comes back. With 9 as the
    // input length the text could outgrow the 8-byte output, and the result is -1.
    EXPECT_EQ(zero_text_padding_check(out.data(), 8, full, 8), 8);
    EXPECT_EQ(out, std::vector<std::uint8_t>(full, full + 8));
    EXPECT_EQ(zero_text_padding_check(out.data(), 8, full, 9), -1);
}

TEST(PackedBigNumber, LayoutAndRefusals) {
    Bn e = bnFromHex("10001");
    std::uint8_t buffer[16] = {};
    std::int32_t length = 0;
    ASSERT_EQ(pack_big_number(e.get(), buffer, 16, &length), 0);
    // 65537 is 0x010001 and fits one limb: count 1, sign 0, then 01 00 01 and five zero bytes, 10
    // bytes in all. Capacity 9 is one byte short, and capacity 1 cannot even hold the count and
    // the sign.
    EXPECT_EQ(Bytes(buffer, buffer + length), (Bytes{1, 0, 1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(pack_big_number(e.get(), buffer, 9, &length), 1);
    EXPECT_EQ(pack_big_number(e.get(), buffer, 1, &length), 1);
    Bn zero = bnFromHex("0");
    EXPECT_EQ(pack_big_number(zero.get(), buffer, 16, &length), 1);

    Bn out(BN_new());
    // Only one form of a number is accepted: at least one limb, a non-zero top limb, sign 0, and
    // limbs that end inside the given length. In the last case a count of 2 needs 18 bytes but
    // only 10 are there.
    const struct {
        const char* what;
        Bytes bytes;
        int result;
    } cases[] = {{"good", {1, 0, 1, 0, 1, 0, 0, 0, 0, 0}, 0},
                 {"zero limb count", {0, 0, 1, 0, 1, 0, 0, 0, 0, 0}, 1},
                 {"zero top limb", {2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
                 {"negative", {1, 1, 1, 0, 1, 0, 0, 0, 0, 0}, 1},
                 {"limbs past the end", {2, 0, 1, 0, 1, 0, 0, 0, 0, 0}, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(
            unpack_big_number(out.get(), c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()), &length),
            c.result)
            << c.what;
    }
    // The good record was unpacked first, so finding its value here shows that the four refused
    // records left the output number alone.
    EXPECT_EQ(BN_get_word(out.get()), 65537u);
}

TEST(Rsa1, RecordLayoutMatchesOpenSsl) {
    const Type1Pair& pair = type1Pair(1024);
    EXPECT_EQ(pair.pub[0], 4);
    std::size_t at = 1;
    Bn n = unpackForTest(pair.pub, at);
    Bn e = unpackForTest(pair.pub, at);
    // One size byte, then 2 + 128 bytes of modulus and 2 + 8 bytes of exponent: 1 + 130 + 10 =
    // 141.
    EXPECT_EQ(at, 141u) << "1024-bit public record";
    EXPECT_EQ(BN_num_bits(n.get()), 1024);
    EXPECT_EQ(BN_get_word(e.get()), 65537u);

    // The public operation on one block equals OpenSSL's raw RSA with n and e.
    Bytes record(260, 0);
    // The helper takes the type-0 layout: bit length in little-endian order (0, 4 is 1024),
    // modulus from offset 4 and exponent from offset 132, both big-endian and padded to 128 bytes.
    record[0] = 0;
    record[1] = 4;
    BN_bn2binpad(n.get(), record.data() + 4, 128);
    BN_bn2binpad(e.get(), record.data() + 132, 128);
    Pkey key = pkeyFromPublicRecord(record.data());
    Bytes block(128, 'z');
    std::vector<std::uint8_t> cipher(128);
    std::int32_t length = 0;
    ASSERT_EQ(rsa1_public_encrypt(cipher.data(), &length, 128, block.data(), 128, pair.pub.data()), 0);
    EXPECT_EQ(length, 128);
    EXPECT_EQ(rawPublic(key.get(), block), cipher);
    // The private record goes first here and 0 means a match, while TPKI::CheckKeyPair takes the
    // public key first and returns a bool.
    EXPECT_EQ(rsa1_check_key_pair(pair.priv.data(), pair.pub.data()), 0);
}

TEST(Rsa1, TextWithoutZerosRoundTripsBothWays) {
    const TPKI pki;
    for (std::int32_t bits : {512, 1024}) {
        const Type1Pair& pair = type1Pair(bits);
        std::string text;
        for (int i = 0; i < 100; ++i) {
            // The values run from 1 to 127. A zero would be refused by the padding, and a first
            // byte below 0x80 keeps each block below a modulus whose top bit is set.
            text += static_cast<char>(1 + (i * 37) % 127);
        }
        for (bool privateFirst : {false, true}) {
            std::vector<std::uint8_t> buffer(text.begin(), text.end());
            buffer.resize(1024, 0);
            const void* first = privateFirst ? pair.priv.data() : pair.pub.data();
            const void* second = privateFirst ? pair.pub.data() : pair.priv.data();
            const std::int32_t size = privateFirst ? pki.PrivateEncrypt(1, buffer.data(), 100, 1024, first)
                                                   : pki.PublicEncrypt(1, buffer.data(), 100, 1024, first);
            ASSERT_EQ(size, pki.GetCipherSize(1, first, 100));
            // Rounds up to whole blocks with no length trailer: 100 bytes give two 64-byte blocks
            // or one 128-byte block, 128 bytes either way. Decryption finds the 100 again by
            // dropping the zero padding.
            EXPECT_EQ(size, (100 + bits / 8 - 1) / (bits / 8) * (bits / 8));
            const std::int32_t n = privateFirst ? pki.PublicDecrypt(1, buffer.data(), size, 1024, second)
                                                : pki.PrivateDecrypt(1, buffer.data(), size, 1024, second);
            ASSERT_EQ(n, 100);
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 100), text);
        }
    }
    EXPECT_TRUE(pki.CheckKeyPair(1, type1Pair(512).pub.data(), type1Pair(512).priv.data()));
    EXPECT_FALSE(pki.CheckKeyPair(1, type1Pair(1024).pub.data(), type1Pair(512).priv.data()));
}

TEST(Rsa1, ComponentSignsAndVerifiesWithType1Keys) {
    const Type1Pair& pair = type1Pair(1024);
    const std::uint8_t data[] = "transfer 1000.00 to the bank";
    std::vector<std::uint8_t> signature(1024);
    const std::int32_t size =
        TPKI::PrivateSign(data, 28, signature.data(), 1024, kTpkiRsa1, pair.priv.data(), 9, 0);
    ASSERT_EQ(size, 128);
    EXPECT_TRUE(TPKI::PublicVerify(data, 28, signature.data(), size, kTpkiRsa1, pair.pub.data(), 9, 0));
    // The same signature checked against the text without its last letter must fail.
    EXPECT_FALSE(TPKI::PublicVerify(data, 27, signature.data(), size, kTpkiRsa1, pair.pub.data(), 9, 0));
}

TEST(Rsa1, RefusesWhatWouldNotComeBack) {
    const TPKI pki;
    const Type1Pair& pair = type1Pair(512);
    std::vector<std::uint8_t> buffer(1024, 'a');
    // Offset 70 falls in the second 64-byte block, so the refusal must also cover blocks after the
    // first.
    buffer[70] = 0;
    const std::vector<std::uint8_t> before = buffer;
    EXPECT_EQ(pki.PublicEncrypt(1, buffer.data(), 100, 1024, pair.pub.data()), -1)
        << "a zero byte in the text";
    std::fill(buffer.begin(), buffer.begin() + 64, 0xFF);
    EXPECT_EQ(pki.PublicEncrypt(1, buffer.data(), 64, 1024, pair.pub.data()), -1)
        << "a block above the modulus";
    std::fill(buffer.begin(), buffer.end(), 'a');
    // 100 bytes need two 64-byte blocks, so a capacity of 127 is one byte short of 128.
    EXPECT_EQ(pki.PublicEncrypt(1, buffer.data(), 100, 127, pair.pub.data()), -1) << "capacity";
    EXPECT_EQ(pki.PrivateDecrypt(1, buffer.data(), 100, 1024, pair.priv.data()), -1) << "not whole blocks";
}

TEST(Rsa1, DamagedRecordsAreRefused) {
    const TPKI pki;
    const Type1Pair& pair = type1Pair(512);
    std::vector<std::uint8_t> buffer(1024, 'a');
    Bytes bad = pair.pub;
    bad[0] = 7;
    EXPECT_EQ(pki.PublicEncrypt(1, buffer.data(), 10, 1024, bad.data()), -1);
    EXPECT_EQ(pki.GetCipherSize(1, bad.data(), 10), -1);
    bad = pair.pub;
    bad[1] = 200;  // a modulus longer than a 512-bit record can hold
    EXPECT_EQ(pki.PublicEncrypt(1, buffer.data(), 10, 1024, bad.data()), -1);
    bad = pair.pub;
    bad[0] = 1;  // says 256 bits
    EXPECT_EQ(pki.PublicEncrypt(1, buffer.data(), 10, 1024, bad.data()), -1);
    Bytes priv = pair.priv;
    // Byte 0 is the size and byte 1 the limb count of the modulus, which makes byte 2 its sign.
    priv[2] = 1;  // negative modulus
    EXPECT_EQ(pki.PrivateDecrypt(1, buffer.data(), 64, 1024, priv.data()), -1);
}

TEST(Rsa1, OnlyListedSizesAreGenerated) {
    Bytes pub(1024), priv(4096);
    EXPECT_EQ(TPKI().GenerateKey(pub.data(), priv.data(), kTpkiRsa1, 1000, 0), 1);
    EXPECT_EQ(rsa1_generate_key(1000, 0, pub.data(), priv.data()), 1);
    // Below OpenSSL's smallest RSA key: made by the type-0 generator, used through OpenSSL.
    ASSERT_EQ(TPKI().GenerateKey(pub.data(), priv.data(), kTpkiRsa1, 128, 0), 0);
    EXPECT_EQ(pub[0], 0);
    std::vector<std::uint8_t> buffer(64, 'k');
    // A 128-bit key has 16-byte blocks, so 20 bytes take two blocks and give 32.
    ASSERT_EQ(TPKI().PublicEncrypt(kTpkiRsa1, buffer.data(), 20, 64, pub.data()), 32);
    ASSERT_EQ(TPKI().PrivateDecrypt(kTpkiRsa1, buffer.data(), 32, 64, priv.data()), 20);
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 20),
              std::vector<std::uint8_t>(20, 'k'));
}

}  // namespace
