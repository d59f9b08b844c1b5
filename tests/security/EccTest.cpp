/*
 * Exercises curve keys, encryption and signatures, through TPKI and through the ecc_ functions
 * beneath it. One key pair per curve is generated on first use and shared by the tests, so a test
 * that damages a record works on a copy. Encryption and signing overwrite their input buffer,
 * which is why tests save the plain or signed bytes before the next call. For signatures OpenSSL
 * acts as a second opinion: packedAt and openSslEcKey rebuild its key from the packed records, and
 * each side verifies what the other signed.
 */
#include "security/Ecc.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/param_build.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OpenSslRsa.h"
#include "security/TPKI.h"

namespace {

// Shares its index with kBits and eccPair. The same number appears in a record's first byte: 0x80
// + index for a public key, the bare index for a private one.
const char* const kGroupNames[] = {"P-192", "P-224", "P-256", "P-384", "P-521"};
const std::int32_t kBits[] = {192, 224, 256, 384, 521};

// GenerateKey gets bare pointers without sizes, so these arrays must be big enough for the largest
// curve.
struct EccPair {
    std::int32_t bits = 0;
    Bytes pub = Bytes(256, 0);
    Bytes priv = Bytes(128, 0);
};

const EccPair& eccPair(int index) {
    // The static is filled once, on the first call from whichever test comes first, and later
    // calls return the same pairs. The index must be 0 to 4, as it isn't checked.
    static std::vector<EccPair> cache = [] {
        std::vector<EccPair> pairs(5);
        for (int i = 0; i < 5; ++i) {
            pairs[i].bits = kBits[i];
            EXPECT_EQ(TPKI().GenerateKey(pairs[i].pub.data(), pairs[i].priv.data(), kTpkiEcc, kBits[i], 0),
                      0);
        }
        return pairs;
    }();
    return cache[static_cast<std::size_t>(index)];
}

// Our own reading of packed numbers for the OpenSSL side.
Bn packedAt(const Bytes& bytes, std::size_t& at) {
    // A packed number starts with its length in units of 8 bytes, then a byte skipped here, then
    // the value with its lowest byte first. A count of 4 means 32 bytes and moves the position on
    // by 34, to the next number.
    const std::size_t size = 8u * bytes[at];
    Bn value(BN_lebin2bn(bytes.data() + at + 2, static_cast<int>(size), nullptr));
    at += 2 + size;
    return value;
}

// OpenSSL's key from our records: the public point (Z is 1 in our records) and, when given, the
// private scalar.
Pkey openSslEcKey(int index, const Bytes& pub, const Bytes* priv) {
    // Byte 0 holds the kind and curve, so the numbers start at 1.
    std::size_t at = 1;
    // The order matters: x is read first and moves the position on to y.
    Bn x = packedAt(pub, at), y = packedAt(pub, at);
    // Rounds up to whole bytes: 521 bits need 66.
    const int width = (kBits[index] + 7) / 8;
    Bytes point(1 + 2 * static_cast<std::size_t>(width));
    // 4 marks an uncompressed point, followed by x and y at full width. The padded conversion
    // keeps leading zeros, without which a small coordinate would shift the layout.
    point[0] = 4;
    BN_bn2binpad(x.get(), point.data() + 1, width);
    BN_bn2binpad(y.get(), point.data() + 1 + width, width);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, kGroupNames[index], 0);
    OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    // Declared outside the branch because the builder only refers to the number until
    // OSSL_PARAM_BLD_to_param copies it.
    Bn d;
    if (priv != nullptr) {
        std::size_t privAt = 1;
        d = packedAt(*priv, privAt);
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, d.get());
    }
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    // Stays null if OpenSSL rejects the data, which the caller's ASSERT_TRUE then reports.
    EVP_PKEY* key = nullptr;
    EVP_PKEY_fromdata_init(ctx);
    EVP_PKEY_fromdata(ctx, &key, priv != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return Pkey(key);
}

TEST(Ecc, SizesOfRecordsAndTexts) {
    const TPKI pki;
    const EccPair& p256 = eccPair(2);
    // The figures fit the layouts used below. Public: 100 bytes take two blocks of up to 62, each
    // six numbers of 34 bytes, so 2 * 6 * 34 = 408. Private: 4 + 100 bytes, plus two such numbers
    // for each of four 32-byte chunks, 104 + 272 = 376.
    EXPECT_EQ(pki.GetCipherSize(kTpkiEcc, p256.pub.data(), 100), 408);
    EXPECT_EQ(pki.GetCipherSize(kTpkiEcc, p256.priv.data(), 100), 376);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(eccPair(i).pub[0], 0x80 + i);
        EXPECT_EQ(eccPair(i).priv[0], i);
    }
    Bytes pub(256), priv(128);
    // 200 bits matches no curve, and key generation reports that with 1, not -1.
    EXPECT_EQ(pki.GenerateKey(pub.data(), priv.data(), kTpkiEcc, 200, 0), 1);
}

TEST(Ecc, EmbeddingLayout) {
    // Reading from the lowest byte, the image is the chunk's length, the chunk, then 0x88 up to a
    // multiple of 8. Three bytes need 1 + 3 + 4 fill = 8, seven need no fill, and eight go to 16.
    const struct {
        Bytes chunk;
        Bytes image;
    } cases[] = {
        {{0x61, 0x62, 0x63}, {3, 0x61, 0x62, 0x63, 0x88, 0x88, 0x88, 0x88}},
        {Bytes(7, 0x41), {7, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41}},
        {Bytes(8, 0x41),
         {8, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}},
        {{}, {0, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88}},
    };
    Bn number(BN_new());
    for (const auto& c : cases) {
        ASSERT_EQ(ecc_embed_bytes(number.get(), c.chunk.data(), static_cast<std::int32_t>(c.chunk.size())),
                  0);
        Bytes image(c.image.size());
        BN_bn2lebinpad(number.get(), image.data(), static_cast<int>(image.size()));
        EXPECT_EQ(image, c.image);
        // The byte count matches because the top byte is nonzero in each case; a BIGNUM doesn't
        // count leading zeros.
        EXPECT_EQ(BN_num_bytes(number.get()), static_cast<int>(c.image.size()));
        Bytes back(64);
        ASSERT_EQ(ecc_extract_bytes(number.get(), 256, back.data(), 64), static_cast<int>(c.chunk.size()));
        EXPECT_EQ(Bytes(back.begin(), back.begin() + static_cast<std::ptrdiff_t>(c.chunk.size())), c.chunk);
    }
}

TEST(Ecc, EncryptionRoundTripsOnEveryCurve) {
    const TPKI pki;
    for (int i = 0; i < 5; ++i) {
        const EccPair& pair = eccPair(i);
        // 46 fills one P-192 block and 47 starts a second. 23 is half a block: with its length
        // byte it takes 24 bytes, the full 192 bits.
        for (std::int32_t n : {1, 23, 46, 47, 100, 300}) {
            std::vector<std::uint8_t> buffer(4096, 0);
            for (std::int32_t j = 0; j < n; ++j) {
                buffer[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(j * 7);  // zeros included
            }
            const std::vector<std::uint8_t> plain(buffer.begin(), buffer.begin() + n);
            const std::int32_t size = pki.PublicEncrypt(kTpkiEcc, buffer.data(), n, 4096, pair.pub.data());
            ASSERT_GT(size, 0) << pair.bits << "/" << n;
            EXPECT_LE(size, pki.GetCipherSize(kTpkiEcc, pair.pub.data(), n));
            ASSERT_EQ(pki.PrivateDecrypt(kTpkiEcc, buffer.data(), size, 4096, pair.priv.data()), n);
            EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n), plain);
        }
        EXPECT_TRUE(pki.CheckKeyPair(kTpkiEcc, pair.pub.data(), pair.priv.data())) << pair.bits;
        EXPECT_EQ(ecc_check_key_pair(pair.priv.data(), pair.pub.data()), 0);
    }
    // Keys from different curves must not pass as a pair.
    EXPECT_FALSE(pki.CheckKeyPair(kTpkiEcc, eccPair(1).pub.data(), eccPair(0).priv.data()));
}

TEST(Ecc, EveryBlockHasItsOwnMultiplier) {
    const EccPair& pair = eccPair(0);  // P-192: 46 plain bytes a block
    std::vector<std::uint8_t> buffer(4096, 'm');
    const std::int32_t size = TPKI().PublicEncrypt(kTpkiEcc, buffer.data(), 92, 4096, pair.pub.data());
    ASSERT_GT(size, 0);
    const Bytes cipher(buffer.begin(), buffer.begin() + size);
    std::size_t at = 0;
    Bn first = packedAt(cipher, at);
    // A block is six numbers, so after the first one five more are skipped to reach the second
    // block's C1.
    for (int i = 0; i < 5; ++i) {
        packedAt(cipher, at);
    }
    Bn second = packedAt(cipher, at);
    EXPECT_NE(BN_cmp(first.get(), second.get()), 0) << "the same C1 twice means the same multiplier";
}

TEST(Ecc, ChunkReachingTheFieldPrimeIsRefused) {
    const TPKI pki;
    // 31 bytes of 0xFF above the length byte 0x1F make a 256-bit number larger than the P-256
    // prime, so it can't be a coordinate. With 0x41 on top the number stays below the prime and
    // the same length is accepted.
    std::vector<std::uint8_t> buffer(4096, 0xFF);
    EXPECT_EQ(pki.PublicEncrypt(kTpkiEcc, buffer.data(), 31, 4096, eccPair(2).pub.data()), -1);
    // A refused call must not have overwritten the input.
    EXPECT_EQ(buffer[0], 0xFF);
    std::fill(buffer.begin(), buffer.end(), 0x41);
    EXPECT_GT(pki.PublicEncrypt(kTpkiEcc, buffer.data(), 31, 4096, eccPair(2).pub.data()), 0);
}

TEST(Ecc, SignedTextVerifiesAndBreaksOnAnyChange) {
    const TPKI pki;
    const EccPair& pair = eccPair(2);
    std::vector<std::uint8_t> buffer(4096, 0);
    // The 70 bytes are signed as chunks of 32, 32 and 6, each with its own s and r.
    const std::string text = "a signed text of seventy bytes, a little over two chunks of 32 bytes..";
    std::copy(text.begin(), text.end(), buffer.begin());
    const auto n = static_cast<std::int32_t>(text.size());
    const std::int32_t size = pki.PrivateEncrypt(kTpkiEcc, buffer.data(), n, 4096, pair.priv.data());
    ASSERT_GT(size, n + 4);
    const std::vector<std::uint8_t> signedText(buffer.begin(), buffer.begin() + size);
    ASSERT_EQ(pki.PublicDecrypt(kTpkiEcc, buffer.data(), size, 4096, pair.pub.data()), n);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + n), text);

    std::vector<std::uint8_t> changed = signedText;
    // Index 10 lies before the signatures, which start at 4 + 70 = 74.
    changed[10] ^= 1;
    EXPECT_EQ(pki.PublicDecrypt(kTpkiEcc, changed.data(), size, 4096, pair.pub.data()), -1);
    // Without the last chunk's signature (s and r of up to 34 bytes each).
    std::size_t at = 4 + static_cast<std::size_t>(n);
    // Skips s and r of the first two chunks. Cutting there leaves the text complete but its last 6
    // bytes unsigned.
    for (int i = 0; i < 4; ++i) {
        packedAt(signedText, at);
    }
    changed = signedText;
    EXPECT_EQ(
        pki.PublicDecrypt(kTpkiEcc, changed.data(), static_cast<std::int32_t>(at), 4096, pair.pub.data()),
        -1);
    EXPECT_EQ(pki.PublicDecrypt(kTpkiEcc, changed.data(), size, 4096, eccPair(3).pub.data()), -1);
}

TEST(Ecc, OpenSslVerifiesOurSignaturesAndWeVerifyItsOwn) {
    for (int i = 0; i < 5; ++i) {
        const EccPair& pair = eccPair(i);
        // The private scalar is included because the same key later signs on the OpenSSL side.
        Pkey key = openSslEcKey(i, pair.pub, &pair.priv);
        ASSERT_TRUE(key) << pair.bits;
        // The lengths fall on both sides of the curve sizes. A 64-byte digest is longer than a
        // P-192 number, so both sides must shorten it alike, to its leftmost bits.
        for (std::size_t digestLength : {20u, 32u, 64u}) {
            Bytes digest(digestLength);
            for (std::size_t j = 0; j < digestLength; ++j) {
                digest[j] = static_cast<std::uint8_t>(0xA5 ^ (j * 29));
            }
            // Ours, checked by OpenSSL.
            Bn s(BN_new()), r(BN_new());
            ASSERT_EQ(ecc_sign_digest(digest.data(), static_cast<std::int32_t>(digestLength), s.get(),
                                      r.get(), pair.priv.data()),
                      1);
            ECDSA_SIG* sig = ECDSA_SIG_new();
            // ecc_sign_digest hands out s before r, while OpenSSL takes r first. ECDSA_SIG_set0
            // takes ownership, so it gets duplicates and the originals stay with their holders.
            ECDSA_SIG_set0(sig, BN_dup(r.get()), BN_dup(s.get()));
            unsigned char* der = nullptr;
            const int derLength = i2d_ECDSA_SIG(sig, &der);
            ECDSA_SIG_free(sig);
            EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
            EVP_PKEY_verify_init(ctx);
            EXPECT_EQ(
                EVP_PKEY_verify(ctx, der, static_cast<std::size_t>(derLength), digest.data(), digestLength),
                1)
                << pair.bits << "/" << digestLength;
            OPENSSL_free(der);

            // OpenSSL's, checked by us.
            EVP_PKEY_sign_init(ctx);
            std::size_t length = 0;
            // The call without a buffer gives the largest possible size. The DER form can be
            // shorter, so the next call updates the length, and that value is what gets parsed.
            EVP_PKEY_sign(ctx, nullptr, &length, digest.data(), digestLength);
            Bytes signature(length);
            ASSERT_EQ(EVP_PKEY_sign(ctx, signature.data(), &length, digest.data(), digestLength), 1);
            EVP_PKEY_CTX_free(ctx);
            // d2i moves the pointer it is given, so it gets a separate one.
            const unsigned char* p = signature.data();
            ECDSA_SIG* theirs = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(length));
            ASSERT_NE(theirs, nullptr);
            EXPECT_EQ(ecc_verify_digest(digest.data(), static_cast<std::int32_t>(digestLength),
                                        ECDSA_SIG_get0_r(theirs), ECDSA_SIG_get0_s(theirs), pair.pub.data()),
                      1)
                << pair.bits << "/" << digestLength;
            // The first byte counts on each curve, even where a long digest is shortened, so this
            // change must break the signature.
            digest[0] ^= 1;
            EXPECT_EQ(ecc_verify_digest(digest.data(), static_cast<std::int32_t>(digestLength),
                                        ECDSA_SIG_get0_r(theirs), ECDSA_SIG_get0_s(theirs), pair.pub.data()),
                      0);
            ECDSA_SIG_free(theirs);
        }
    }
}

TEST(Ecc, DamagedRecordsAreRefused) {
    const TPKI pki;
    std::vector<std::uint8_t> buffer(4096, 'a');
    Bytes pub = eccPair(2).pub;
    // Bytes 1 and 2 head the packed x, so index 5 is within its value.
    pub[5] ^= 1;  // the point leaves the curve
    EXPECT_EQ(pki.PublicEncrypt(kTpkiEcc, buffer.data(), 10, 4096, pub.data()), -1);
    pub = eccPair(2).pub;
    // Curve numbers end at 4, so 0x85 names no curve.
    pub[0] = 0x85;
    EXPECT_EQ(pki.PublicEncrypt(kTpkiEcc, buffer.data(), 10, 4096, pub.data()), -1);
    EXPECT_EQ(pki.PublicEncrypt(kTpkiEcc, buffer.data(), 10, 4096, eccPair(2).priv.data()), -1)
        << "wrong kind";
    pub = eccPair(2).pub;
    // 40 units are 320 bytes, more than the 256-byte record.
    pub[1] = 40;  // a coordinate longer than the record can hold
    EXPECT_EQ(pki.PublicEncrypt(kTpkiEcc, buffer.data(), 10, 4096, pub.data()), -1);
    // A cipher text cut inside a number.
    const std::int32_t size = pki.PublicEncrypt(kTpkiEcc, buffer.data(), 10, 4096, eccPair(2).pub.data());
    ASSERT_GT(size, 0);
    EXPECT_EQ(pki.PrivateDecrypt(kTpkiEcc, buffer.data(), size - 3, 4096, eccPair(2).priv.data()), -1);
}

TEST(Ecc, ComponentSignsAndVerifiesWithCurveKeys) {
    const EccPair& pair = eccPair(4);
    const std::uint8_t data[] = "transfer 1000.00 to the bank";
    std::vector<std::uint8_t> signature(4096);
    // 28 is the text without its terminator. Verifying only 27 of those bytes below must fail.
    const std::int32_t size =
        TPKI::PrivateSign(data, 28, signature.data(), 4096, kTpkiEcc, pair.priv.data(), 7, 0);
    ASSERT_GT(size, 0);
    EXPECT_TRUE(TPKI::PublicVerify(data, 28, signature.data(), size, kTpkiEcc, pair.pub.data(), 7, 0));
    EXPECT_FALSE(TPKI::PublicVerify(data, 27, signature.data(), size, kTpkiEcc, pair.pub.data(), 7, 0));
}

TEST(Ecc, SignVerifyExercisePasses) {
    EXPECT_EQ(ecc_sign_verify_test(192), 1);
}

}  // namespace
