/*
 * Checks RSA key generation, the raw block operations and the prime search underneath them, using
 * OpenSSL's big numbers, its raw RSA and its command line as independent references. A helper
 * generates the key records, whose fields are then read at fixed offsets as big-endian numbers.
 * The parameterised tests repeat the arithmetic and round trips over a range of key sizes. The
 * remaining tests pin down refusals, number ranges and small examples, often with buffers filled
 * beforehand to show what was or was not written.
 */
#include "security/Rsa0.h"

#include <openssl/rand.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>

#include "OpenSslRsa.h"

namespace {

// exponentFlag 0 selects the public exponent 3 and 1 selects 65537; strongPrimes selects the
// alternative generator.
struct KeyCase {
    std::uint32_t bits;
    int exponentFlag;
    bool strongPrimes;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
    return os << c.bits << " bits, e=" << (c.exponentFlag == 0 ? 3 : 65537)
              << (c.strongPrimes ? ", strong" : "");
}

struct KeyPair {
    RsaPublicKeyBlob pub{};
    RsaPrivateKeyBlob priv{};
};

KeyPair generate(const KeyCase& c) {
    KeyPair pair;
    const int status = c.strongPrimes ? rsa0_generate_key_alt(c.bits, c.exponentFlag, &pair.pub, &pair.priv)
                                      : rsa0_generate_key(c.bits, c.exponentFlag, &pair.pub, &pair.priv);
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value. After a
    // failure the caller still gets the pair.
    EXPECT_EQ(status, kRsa0Ok);
    return pair;
}

// A random block of k bytes below the modulus.
Bytes randomBlockBelow(const BIGNUM* n, std::size_t k) {
    Bn x(BN_new());
    BN_rand_range(x.get(), n);
    // Padding to k bytes keeps leading zeros, so a small random value still makes a full block.
    return bnBytes(x.get(), k);
}

class GeneratedKey : public ::testing::TestWithParam<KeyCase> {};

// Checked with OpenSSL's BN only: exact bit length, p > q, both prime, e x d = 1 mod phi, the CRT
// values, and every field right-aligned in its place.
TEST_P(GeneratedKey, HasTheRightShapeAndArithmetic) {
    const KeyCase c = GetParam();
    const KeyPair pair = generate(c);
    const std::uint8_t* pub = pair.pub.bytes;
    const std::uint8_t* priv = pair.priv.bytes;
    // Rounds up to whole bytes: 129 bits need 17, and the first of them then holds a single bit.
    const std::uint32_t k = (c.bits + 7) / 8;

    EXPECT_EQ(pub[0] | pub[1] << 8 | pub[2] << 16 | pub[3] << 24, static_cast<int>(c.bits));
    EXPECT_EQ(0, std::memcmp(pub, priv, 260)) << "the private record starts with the public one";
    // The modulus is right-aligned in its 128-byte field. For 512 bits the first 64 bytes are
    // zero, and the next one cannot be, as the bit length is exact.
    EXPECT_TRUE(std::all_of(pub + 4, pub + 4 + 128 - k, [](std::uint8_t b) { return b == 0; }));
    EXPECT_NE(pub[4 + 128 - k], 0);
    Bytes exponent(128, 0);
    if (c.exponentFlag == 0) {
        exponent[127] = 3;
    } else {
        // 65537 is 01 00 01 in bytes, at the end of the field.
        exponent[125] = 1;
        exponent[127] = 1;
    }
    EXPECT_EQ(Bytes(pub + 132, pub + 260), exponent);

    Bn n = recordNumber(pub, 4, 128), e = recordNumber(pub, 132, 128), d = recordNumber(priv, 260, 128);
    Bn p = recordNumber(priv, 388, 64), q = recordNumber(priv, 452, 64), dP = recordNumber(priv, 516, 64);
    Bn dQ = recordNumber(priv, 580, 64), qInv = recordNumber(priv, 644, 64);
    // The deleter is a plain function pointer, so it has to be handed over along with the context.
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> owner(BN_CTX_new(), BN_CTX_free);
    BN_CTX* ctx = owner.get();
    EXPECT_EQ(BN_num_bits(n.get()), static_cast<int>(c.bits));
    EXPECT_GT(BN_cmp(p.get(), q.get()), 0);
    EXPECT_EQ(BN_check_prime(p.get(), ctx, nullptr), 1);
    EXPECT_EQ(BN_check_prime(q.get(), ctx, nullptr), 1);
    // p1 and q1 are copies because they are reduced by one in place, while p and q are still
    // needed for the coefficient.
    Bn t(BN_new()), p1(BN_dup(p.get())), q1(BN_dup(q.get())), phi(BN_new());
    BN_mul(t.get(), p.get(), q.get(), ctx);
    EXPECT_EQ(BN_cmp(t.get(), n.get()), 0);
    BN_sub_word(p1.get(), 1);
    BN_sub_word(q1.get(), 1);
    BN_mul(phi.get(), p1.get(), q1.get(), ctx);
    // The inverse is checked modulo (p-1)(q-1) itself. A private exponent reduced by the least
    // common multiple of p-1 and q-1 would in general fail here.
    BN_mod_mul(t.get(), e.get(), d.get(), phi.get(), ctx);
    EXPECT_TRUE(BN_is_one(t.get()));
    // The two short exponents are d reduced by p-1 and by q-1, which lets the private operation
    // work modulo each prime separately.
    BN_mod(t.get(), d.get(), p1.get(), ctx);
    EXPECT_EQ(BN_cmp(t.get(), dP.get()), 0);
    BN_mod(t.get(), d.get(), q1.get(), ctx);
    EXPECT_EQ(BN_cmp(t.get(), dQ.get()), 0);
    // The coefficient inverts q modulo p, not p modulo q, so swapping the primes would break it.
    BN_mod_mul(t.get(), q.get(), qInv.get(), p.get(), ctx);
    EXPECT_TRUE(BN_is_one(t.get()));
}

// Public then private gives the input back, both ways round, and the public block is exactly
// OpenSSL's BN_mod_exp.
TEST_P(GeneratedKey, BlocksRoundTripAndMatchBnModExp) {
    const KeyCase c = GetParam();
    const KeyPair pair = generate(c);
    const std::uint32_t k = (c.bits + 7) / 8;
    Bn n = recordNumber(pair.pub.bytes, 4, 128), e = recordNumber(pair.pub.bytes, 132, 128);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> owner(BN_CTX_new(), BN_CTX_free);
    BN_CTX* ctx = owner.get();
    for (int round = 0; round < 8; ++round) {
        // Staying below the modulus is required: a larger block is refused, and reduction would
        // make the round trip lose the input.
        const Bytes plain = randomBlockBelow(n.get(), k);
        Bytes cipher(k), back(k);
        std::uint32_t length = 0;
        ASSERT_EQ(rsa0_public_block(cipher.data(), &length, plain.data(), k, pair.pub), kRsa0Ok);
        EXPECT_EQ(length, k);
        Bn x(BN_bin2bn(plain.data(), static_cast<int>(k), nullptr)), y(BN_new());
        BN_mod_exp(y.get(), x.get(), e.get(), n.get(), ctx);
        // Both sides are k bytes wide, so a result with leading zeros must have been padded too.
        EXPECT_EQ(cipher, bnBytes(y.get(), k));
        ASSERT_EQ(rsa0_private_block(back.data(), &length, cipher.data(), k, pair.priv), kRsa0Ok);
        EXPECT_EQ(back, plain);
        // The other way round, as in signing: the private operation is applied to the plain block
        // and the public one undoes it.
        ASSERT_EQ(rsa0_private_block(cipher.data(), &length, plain.data(), k, pair.priv), kRsa0Ok);
        ASSERT_EQ(rsa0_public_block(back.data(), &length, cipher.data(), k, pair.pub), kRsa0Ok);
        EXPECT_EQ(back, plain);
    }
}

// 128 and 1024 bits are the ends of the accepted range. 129 and 1023 are not whole bytes, so they
// exercise the rounding of the block size.
INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedKey,
                         ::testing::Values(KeyCase{128, 0, false}, KeyCase{256, 1, false},
                                           KeyCase{512, 0, false}, KeyCase{512, 1, false},
                                           KeyCase{768, 0, false}, KeyCase{1024, 0, false},
                                           KeyCase{1024, 1, false}, KeyCase{129, 0, false},
                                           KeyCase{1023, 1, false}, KeyCase{128, 1, true},
                                           KeyCase{512, 0, true}, KeyCase{1024, 1, true}));

// The openssl command line, raw RSA both ways, on keys we generated.
TEST(Rsa0, MatchesOpensslPkeyutlWithoutPadding) {
    if (!haveOpenSslCommand()) {
        GTEST_SKIP() << "no openssl command line";
    }
    const std::string dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
    for (const KeyCase c : {KeyCase{512, 0, false}, KeyCase{1024, 1, false}}) {
        const KeyPair pair = generate(c);
        const std::uint32_t k = c.bits / 8;
        // A full key is built, because both the public and the private file are written from it.
        Pkey key = pkeyFromPrivateRecord(pair.priv.bytes);
        ASSERT_TRUE(key);
        writePublicPem(key.get(), dir + "/pub.pem");
        writePrivatePem(key.get(), dir + "/priv.pem");
        // Lets OpenSSL check that the parts of the key agree before the results are compared.
        ASSERT_EQ(
            std::system(("openssl pkey -check -noout -in " + dir + "/priv.pem >/dev/null 2>&1").c_str()), 0);
        Bn n = recordNumber(pair.pub.bytes, 4, 128);
        // With padding switched off the command needs an input of exactly the modulus size and
        // below the modulus.
        const Bytes plain = randomBlockBelow(n.get(), k);
        writeFile(dir + "/plain", plain);

        Bytes ours(k);
        std::uint32_t length = 0;
        ASSERT_EQ(rsa0_public_block(ours.data(), &length, plain.data(), k, pair.pub), kRsa0Ok);
        ASSERT_EQ(std::system(("openssl pkeyutl -encrypt -pubin -inkey " + dir + "/pub.pem -pkeyopt " +
                               "rsa_padding_mode:none -in " + dir + "/plain -out " + dir + "/cipher")
                                  .c_str()),
                  0);
        EXPECT_EQ(readFile(dir + "/cipher"), ours) << c;

        // The private operation gets the plain block rather than the cipher, so this result does
        // not depend on the encryption above.
        ASSERT_EQ(rsa0_private_block(ours.data(), &length, plain.data(), k, pair.priv), kRsa0Ok);
        ASSERT_EQ(std::system(("openssl pkeyutl -decrypt -inkey " + dir + "/priv.pem -pkeyopt " +
                               "rsa_padding_mode:none -in " + dir + "/plain -out " + dir + "/decrypted")
                                  .c_str()),
                  0);
        EXPECT_EQ(readFile(dir + "/decrypted"), ours) << c;
    }
    std::filesystem::remove_all(dir);
}

TEST(Rsa0, KeyFromOpenSslWorksInOurBlocks) {
    Pkey key = generateOpenSslKey(1024, 3);
    ASSERT_TRUE(key);
    const Bytes record = publicRecordOf(key.get());
    RsaPublicKeyBlob pub{};
    std::copy(record.begin(), record.end(), pub.bytes);
    Bn n = recordNumber(pub.bytes, 4, 128);
    const Bytes plain = randomBlockBelow(n.get(), 128);
    Bytes ours(128);
    // The length pointer may be null when the caller does not need the length.
    ASSERT_EQ(rsa0_public_block(ours.data(), nullptr, plain.data(), 128, pub), kRsa0Ok);
    EXPECT_EQ(rawPublic(key.get(), plain), ours);
}

TEST(Rsa0, SmallExponentExample) {
    KeyPair pair = generate({512, 0, false});
    // 2 to the power 3 is 8, far below the modulus, so no reduction takes place and the result is
    // known for any key. The 0xEE filling proves that the leading zeros are written as well.
    Bytes two(64, 0), eight(64, 0), out(64, 0xEE);
    two[63] = 2;
    eight[63] = 8;
    std::uint32_t length = 0;
    ASSERT_EQ(rsa0_public_block(out.data(), &length, two.data(), 64, pair.pub), kRsa0Ok);
    EXPECT_EQ(out, eight);
    EXPECT_EQ(length, 64u);
}

TEST(Rsa0, BlockNotBelowTheModulusIsRefusedAndWritesNothing) {
    KeyPair pair = generate({512, 1, false});
    // The 64 significant bytes of a 512-bit modulus, which start halfway into the 128-byte field.
    // The modulus itself is the smallest value to be refused, and 64 bytes of 0xFF are the
    // largest.
    const Bytes modulus(pair.pub.bytes + 4 + 64, pair.pub.bytes + 132);
    const Bytes allOnes(64, 0xFF);
    for (const Bytes& input : {modulus, allOnes}) {
        Bytes out(64, 0xEE);
        // An arbitrary start value, to show that a refusal leaves the length alone too.
        std::uint32_t length = 77;
        EXPECT_EQ(rsa0_public_block(out.data(), &length, input.data(), 64, pair.pub), kRsa0NotBelowModulus);
        EXPECT_EQ(rsa0_private_block(out.data(), &length, input.data(), 64, pair.priv), kRsa0NotBelowModulus);
        EXPECT_EQ(out, Bytes(64, 0xEE));
        EXPECT_EQ(length, 77u);
    }
}

TEST(Rsa0, SizesOutsideTheListFailAtOnceAndLeaveTheRecords) {
    // 127 and 1025 lie just outside the accepted range. For the largest value, bits + 7 wraps to 6
    // in 32 bits, so a check made after rounding to bytes would see a size of 0.
    for (std::uint32_t bits : {0u, 1u, 5u, 9u, 64u, 127u, 1025u, 2048u, 0xFFFFFFFFu}) {
        RsaPublicKeyBlob pub;
        RsaPrivateKeyBlob priv;
        // The filling would reveal even a partly written record.
        std::memset(pub.bytes, 0xAB, sizeof pub.bytes);
        std::memset(priv.bytes, 0xAB, sizeof priv.bytes);
        EXPECT_EQ(rsa0_generate_key(bits, 0, &pub, &priv), kRsa0BadKeySize) << bits;
        EXPECT_EQ(rsa0_generate_key_alt(bits, 1, &pub, &priv), kRsa0BadKeySize) << bits;
        EXPECT_TRUE(std::all_of(pub.bytes, pub.bytes + 260, [](std::uint8_t b) { return b == 0xAB; }));
        EXPECT_TRUE(std::all_of(priv.bytes, priv.bytes + 708, [](std::uint8_t b) { return b == 0xAB; }));
    }
}

TEST(Rsa0, MalformedRecordsAreRefused) {
    KeyPair pair = generate({512, 0, false});
    const Bytes one(64, 1);
    Bytes out(128);
    // Starts from a valid key, so that only the bit count is wrong.
    RsaPublicKeyBlob bad = pair.pub;
    bad.bytes[0] = 0;
    bad.bytes[1] = 8;  // 2048 bits
    EXPECT_EQ(rsa0_public_block(out.data(), nullptr, one.data(), 64, bad), kRsa0BadKey);
    bad = pair.pub;
    // The low byte is already 0, since 512 is 0x200, so changing this byte gives 0x100.
    bad.bytes[1] = 1;  // 256 bits: a modulus longer than its bit count
    EXPECT_EQ(rsa0_public_block(out.data(), nullptr, one.data(), 64, bad), kRsa0BadKey);
    // An all-zero record claims a size of 0 bits.
    RsaPrivateKeyBlob zero{};
    EXPECT_EQ(rsa0_private_block(out.data(), nullptr, one.data(), 64, zero), kRsa0BadKey);
}

TEST(Rsa0, ProbablePrimeTestRejectsFermatPseudoprimes) {
    // In decimal these are 3, 5, 65537, 4294967291 and 2 to the power 127 minus 1.
    for (const char* prime : {"3", "5", "10001", "FFFFFFFB", "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}) {
        EXPECT_TRUE(rsa0_probable_prime(bnFromHex(prime).get())) << prime;
    }
    // 65535, then 341, 561, 1105, 1387, 1729 and 2047: composites that pass the base-2 Fermat test.
    for (const char* composite : {"FFFF", "155", "231", "451", "56B", "6C1", "7FF", "1"}) {
        EXPECT_FALSE(rsa0_probable_prime(bnFromHex(composite).get())) << composite;
    }
}

TEST(Rsa0, PrimeSearchSkipsPseudoprimesAndStaysInRange) {
    Bn e3 = bnFromHex("3"), e65537 = bnFromHex("10001"), out(BN_new());
    // Start 511 makes 2047 = 23 x 89 the first candidate of the 11-bit range.
    ASSERT_TRUE(rsa0_find_prime(out.get(), 11, bnFromHex("1FF").get(), e65537.get()));
    // Candidates have their top two bits set, so 11 bits cover 1536 to 2047, and 1536 + 511 is
    // 2047. The search has to move on from there to another number in the range.
    EXPECT_NE(BN_get_word(out.get()), 2047u);
    EXPECT_TRUE(rsa0_probable_prime(out.get()));
    EXPECT_GE(BN_get_word(out.get()), 1536u);
    // 13 is the only prime from 12 to 15, and 13 - 1 is a multiple of 3.
    EXPECT_FALSE(rsa0_find_prime(out.get(), 4, bnFromHex("0").get(), e3.get()));
    // 65537 does not divide 12, so now 13 is accepted.
    ASSERT_TRUE(rsa0_find_prime(out.get(), 4, bnFromHex("0").get(), e65537.get()));
    EXPECT_EQ(BN_get_word(out.get()), 13u);
    Bn start(BN_new());
    for (int round = 0; round < 20; ++round) {
        // The start has up to 32 bits while the range covers only 16, so the search must bring a
        // large start into range itself.
        BN_rand(start.get(), 32, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
        ASSERT_TRUE(rsa0_find_prime(out.get(), 16, start.get(), e3.get()));
        const BN_ULONG p = BN_get_word(out.get());
        // The range begins at 49152, which is even, so the smallest odd candidate is 49153.
        EXPECT_GE(p, 49153u);
        EXPECT_LE(p, 65535u);
        // A remainder of 0 would make p divisible by 3, and a remainder of 1 would make p - 1
        // divisible by 3.
        EXPECT_EQ(p % 3, 2u) << p;
        EXPECT_TRUE(rsa0_probable_prime(out.get())) << p;
    }
}

TEST(Rsa0, RandomBitsHaveTheFixedTopAndBottomBits) {
    // The top bit is set, the next one clear and the lowest set. Four bits give 1001 or 1011, that
    // is 9 or 11, within the bounds 8 and 11; sixteen bits end at 0xBFFF, 49151.
    const struct {
        int bits;
        BN_ULONG low;
        BN_ULONG high;
    } cases[] = {{4, 8, 11}, {12, 2049, 3071}, {16, 32769, 49151}};
    Bn out(BN_new());
    for (const auto& c : cases) {
        for (int round = 0; round < 50; ++round) {
            ASSERT_TRUE(rsa0_random_bits(out.get(), c.bits));
            const BN_ULONG v = BN_get_word(out.get());
            EXPECT_GE(v, c.low);
            EXPECT_LE(v, c.high);
            EXPECT_TRUE(v & 1);
        }
    }
}

TEST(Rsa0, StrongPrimeHasExactlyTheBitsAsked) {
    Bn e = bnFromHex("3"), out(BN_new());
    for (int bits : {64, 100, 256}) {
        ASSERT_TRUE(rsa0_strong_prime(out.get(), bits, e.get()));
        EXPECT_EQ(BN_num_bits(out.get()), bits);
        EXPECT_TRUE(rsa0_probable_prime(out.get()));
        // A remainder of 1 would make the prime minus one a multiple of the exponent 3, leaving 3
        // without an inverse.
        EXPECT_NE(BN_mod_word(out.get(), 3), 1u);
    }
}

TEST(Rsa0, AddSecondsToClockCarries) {
    // The clock is hours, minutes, seconds. 3725 seconds are 1:02:05, so 10:59:50 gives 55
    // seconds, 61 minutes carried to 1, and 10 + 1 + 1 = 12 hours. Hours do not wrap at midnight:
    // 23:59:55 plus 10 seconds is 24:00:05.
    const struct {
        std::uint32_t seconds;
        std::int32_t start[3];
        std::int32_t end[3];
    } cases[] = {
        {3725, {10, 59, 50}, {12, 1, 55}}, {10, {23, 59, 55}, {24, 0, 5}}, {0, {1, 2, 3}, {1, 2, 3}}};
    for (const auto& c : cases) {
        // A copy, because the function changes the clock in place and the table is constant.
        std::int32_t clock[3] = {c.start[0], c.start[1], c.start[2]};
        add_seconds_to_clock(c.seconds, clock);
        EXPECT_EQ(clock[0], c.end[0]);
        EXPECT_EQ(clock[1], c.end[1]);
        EXPECT_EQ(clock[2], c.end[2]);
    }
}

}  // namespace
