/*
 * Implements RSA over fixed-layout key records: a block operation for each half of a key pair, and
 * two ways to generate a pair. Numbers sit in the records as big-endian fields padded with leading
 * zeros, found by the offsets and widths of rsa0_field. A block is handled as a plain number below
 * the modulus; no padding scheme is applied here. Both generators share one routine that takes its
 * prime search as a function pointer and derives the other key numbers from the two primes and the
 * exponent. The clock helper at the end is independent of the RSA code.
 */
#include "security/Rsa0.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "runtime/ByteStream.h"
#include "security/detail/OpenSslPtr.h"
#include "security/detail/SecureBuffer.h"

namespace {

namespace f = rsa0_field;

using Bn = BnPtr;
using Ctx = BnCtxPtr;

Bn newBn() {
    return newSecureBn();
}

Bn readField(const std::uint8_t* record, std::size_t offset, std::size_t size) {
    return Bn(BN_bin2bn(record + offset, static_cast<int>(size), nullptr));
}

// BN_bn2binpad fills the whole width with leading zeros and fails when the value is too wide, so
// false means the number does not fit its field.
bool writeField(std::uint8_t* record, std::size_t offset, std::size_t size, const BIGNUM* value) {
    return BN_bn2binpad(value, record + offset, static_cast<int>(size)) == static_cast<int>(size);
}

void writeBits(std::uint8_t* record, std::uint32_t bits) {
    std::vector<std::uint8_t> out;
    ByteWriter(out).putU32(bits);
    std::copy(out.begin(), out.end(), record + f::kBits);
}

// A usable modulus: a bit count the engine knows, and a modulus that fits it.
bool usableModulus(std::uint32_t bits, const BIGNUM* n) {
    // Keeping the modulus within the stated bit count matters to encodeBlock, which sizes its
    // output from that count: a result below the modulus then always fits.
    return bits >= 1 && bits <= kRsa0MaxBits && n != nullptr && !BN_is_zero(n) &&
           static_cast<std::uint32_t>(BN_num_bits(n)) <= bits;
}

// Writes a fixed-width block whatever the size of m: 1024 bits give k = 128 bytes, and 1020 bits
// also give (1020 + 7) / 8 = 128. The output must have room for k bytes; outputLength may be null.
bool encodeBlock(std::uint8_t* output, std::uint32_t* outputLength, std::uint32_t bits, const BIGNUM* m) {
    const std::uint32_t k = (bits + 7) / 8;
    if (BN_bn2binpad(m, output, static_cast<int>(k)) != static_cast<int>(k)) {
        return false;
    }
    if (outputLength != nullptr) {
        *outputLength = k;
    }
    return true;
}

// Nonzero random bytes, decoded big-endian: the random start of a prime search.
bool randomStart(BIGNUM* out, int bytes) {
    SecureBuffer buffer(64);
    if (bytes > 64 || RAND_priv_bytes(buffer.data(), bytes) != 1) {
        return false;
    }
    // A zero byte is redrawn on its own until it is nonzero, so the first byte is nonzero too and
    // the number has the full byte length.
    for (int i = 0; i < bytes; ++i) {
        while (buffer[static_cast<std::size_t>(i)] == 0) {
            if (RAND_priv_bytes(&buffer[static_cast<std::size_t>(i)], 1) != 1) {
                return false;
            }
        }
    }
    return BN_bin2bn(buffer.data(), bytes, out) != nullptr;
}

bool coprimeToExponent(const BIGNUM* candidate, const BIGNUM* e, BN_CTX* ctx) {
    // gcd(c - 1, e) = gcd((c - 1) mod e, e): word arithmetic for the usual small exponents.
    if (BN_num_bits(e) <= 32) {
        const BN_ULONG word = BN_get_word(e);
        const BN_ULONG rest = BN_mod_word(candidate, word);
        // Adding word before subtracting 1 avoids an unsigned wrap when rest is 0. With e = 3,
        // candidate 11 leaves 2, so gcd(1, 3) = 1 and it passes; 13 leaves 1, so gcd(0, 3) = 3 and
        // it is refused. BN_mod_word reports an error as all ones, which also covers a zero
        // exponent before the % is reached.
        return rest != static_cast<BN_ULONG>(-1) && std::gcd((rest + word - 1) % word, word) == 1;
    }
    Bn minusOne(BN_dup(candidate));
    Bn g = newBn();
    return minusOne && g && BN_sub_word(minusOne.get(), 1) && BN_gcd(g.get(), minusOne.get(), e, ctx) &&
           BN_is_one(g.get());
}

// x^e mod n. Public exponents are small (3, 65537): a few plain modular products cost less than
// setting up Montgomery arithmetic for one block.
bool publicPower(BIGNUM* result, const BIGNUM* x, const BIGNUM* e, const BIGNUM* n, BN_CTX* ctx) {
    const int eBits = BN_num_bits(e);
    if (eBits > 32) {
        return BN_mod_exp(result, x, e, n, ctx) == 1;
    }
    if (!BN_copy(result, x)) {
        return false;
    }
    // Square-and-multiply from the second-highest bit down; the top bit is covered by starting at
    // x. Exponent 3 costs one squaring and one product, 65537 costs sixteen squarings and one
    // product. The result must be a different object from x, which is still multiplied in after
    // the result has changed.
    for (int bit = eBits - 2; bit >= 0; --bit) {
        if (!BN_mod_sqr(result, result, n, ctx) ||
            (BN_is_bit_set(e, bit) && !BN_mod_mul(result, result, x, n, ctx))) {
            return false;
        }
    }
    return true;
}

using PrimeMaker = bool (*)(BIGNUM* out, int bits, const BIGNUM* e);

bool searchedPrime(BIGNUM* out, int bits, const BIGNUM* e) {
    Bn start = newBn();
    const int digits = (bits + 31) / 32;
    // The start is drawn in whole 32-bit words: a 500-bit prime takes 16 words, or 64 bytes. That
    // is the most randomStart accepts, so this maker serves primes of up to 512 bits.
    return start && randomStart(start.get(), 4 * digits) && rsa0_find_prime(out, bits, start.get(), e);
}

// Builds both records from two primes of the right sizes, then copies them out.
int generate(std::uint32_t bits, int exponentFlag, RsaPublicKeyBlob* publicKey, RsaPrivateKeyBlob* privateKey,
             PrimeMaker makePrime) {
    if (bits < kRsa0MinBits || bits > kRsa0MaxBits) {
        return kRsa0BadKeySize;
    }
    if (publicKey == nullptr || privateKey == nullptr) {
        return kRsa0BadKey;
    }
    Ctx ctx(BN_CTX_secure_new());
    Bn e = newBn(), p = newBn(), q = newBn(), n = newBn(), d = newBn(), dP = newBn(), dQ = newBn(),
       qInv = newBn(), p1 = newBn(), q1 = newBn(), phi = newBn();
    if (!ctx || !e || !p || !q || !n || !d || !dP || !dQ || !qInv || !p1 || !q1 || !phi ||
        !BN_set_word(e.get(), exponentFlag == 0 ? 3 : 65537)) {
        return kRsa0BadKey;
    }
    // An odd size gives its extra bit to p: 1023 splits into 512 and 511. With both primes at or
    // above 3 x 2^(size-2), the product is at least 9 x 2^(bits-4), which is above the 8 x
    // 2^(bits-4) = 2^(bits-1) needed for the full bit count.
    const int pBits = static_cast<int>((bits + 1) / 2);
    const int qBits = static_cast<int>(bits / 2);
    // Both prime makers keep p and q at or above 3 x 2^(size-2), so the modulus has the full bit
    // count; the check only guards that promise.
    do {
        if (!makePrime(p.get(), pBits, e.get())) {
            return kRsa0BadKey;
        }
        // Equal primes would make the key trivially breakable: draw q again.
        do {
            if (!makePrime(q.get(), qBits, e.get())) {
                return kRsa0BadKey;
            }
        } while (BN_cmp(p.get(), q.get()) == 0);
        if (!BN_mul(n.get(), p.get(), q.get(), ctx.get())) {
            return kRsa0BadKey;
        }
    } while (static_cast<std::uint32_t>(BN_num_bits(n.get())) != bits);
    // The larger prime becomes p. This has to come before the values below are derived, because dP
    // belongs to p, dQ to q, and qInv is the inverse of q modulo p.
    if (BN_cmp(p.get(), q.get()) < 0) {
        BN_swap(p.get(), q.get());
    }
    // With this flag set, OpenSSL takes its constant-time path when it inverts q modulo p.
    BN_set_flags(p.get(), BN_FLG_CONSTTIME);
    BN_set_flags(q.get(), BN_FLG_CONSTTIME);
    // The inverse d exists because the prime makers accept only primes whose p - 1 shares no
    // factor with e. Small example: p = 11, q = 5 and e = 3 give phi = 40, d = 27 (3 x 27 = 81 = 1
    // mod 40), dP = 27 mod 10 = 7, dQ = 27 mod 4 = 3 and qInv = 9 (5 x 9 = 45 = 1 mod 11).
    if (!BN_copy(p1.get(), p.get()) || !BN_sub_word(p1.get(), 1) || !BN_copy(q1.get(), q.get()) ||
        !BN_sub_word(q1.get(), 1) || !BN_mul(phi.get(), p1.get(), q1.get(), ctx.get()) ||
        !BN_mod_inverse(d.get(), e.get(), phi.get(), ctx.get()) ||
        !BN_mod(dP.get(), d.get(), p1.get(), ctx.get()) || !BN_mod(dQ.get(), d.get(), q1.get(), ctx.get()) ||
        !BN_mod_inverse(qInv.get(), q.get(), p.get(), ctx.get())) {
        return kRsa0BadKey;
    }

    // Both records are assembled in local buffers and copied out only when every field has fitted,
    // so a failed generation leaves the caller's records as they were.
    SecureBuffer pub(sizeof(RsaPublicKeyBlob));
    SecureBuffer priv(sizeof(RsaPrivateKeyBlob));
    writeBits(pub.data(), bits);
    writeBits(priv.data(), bits);
    const bool written = writeField(pub.data(), f::kModulus, f::kLongField, n.get()) &&
                         writeField(pub.data(), f::kPublicExponent, f::kLongField, e.get()) &&
                         writeField(priv.data(), f::kModulus, f::kLongField, n.get()) &&
                         writeField(priv.data(), f::kPublicExponent, f::kLongField, e.get()) &&
                         writeField(priv.data(), f::kPrivateExponent, f::kLongField, d.get()) &&
                         writeField(priv.data(), f::kPrime1, f::kShortField, p.get()) &&
                         writeField(priv.data(), f::kPrime2, f::kShortField, q.get()) &&
                         writeField(priv.data(), f::kExponent1, f::kShortField, dP.get()) &&
                         writeField(priv.data(), f::kExponent2, f::kShortField, dQ.get()) &&
                         writeField(priv.data(), f::kCoefficient, f::kShortField, qInv.get());
    if (!written) {
        return kRsa0BadKey;
    }
    std::memcpy(publicKey->bytes, pub.data(), pub.size());
    std::memcpy(privateKey->bytes, priv.data(), priv.size());
    return kRsa0Ok;
}

}  // namespace

// The record must hold at least 4 bytes. The count is returned as stored; the block functions
// check it with usableModulus before relying on it.
std::uint32_t rsa0_key_bits(const std::uint8_t* record) {
    ByteReader reader(record, 4);
    std::uint32_t bits = 0;
    reader.readU32(bits);
    return bits;
}

int rsa0_public_block(std::uint8_t* output, std::uint32_t* outputLength, const std::uint8_t* input,
                      std::uint32_t inputLength, const RsaPublicKeyBlob& key) {
    const std::uint32_t bits = rsa0_key_bits(key.bytes);
    Ctx ctx(BN_CTX_new());
    Bn n = readField(key.bytes, f::kModulus, f::kLongField);
    Bn e = readField(key.bytes, f::kPublicExponent, f::kLongField);
    Bn c(BN_bin2bn(input, static_cast<int>(inputLength), nullptr));
    Bn m = newBn();
    if (!ctx || !m || !c || !e || !usableModulus(bits, n.get()) || BN_is_zero(e.get()) || output == nullptr) {
        return kRsa0BadKey;
    }
    // The comparison is by value, so leading zero bytes in the input do no harm. Numbers at or
    // above n are refused because they would share a result with a smaller one: modulo 55, 60 and
    // 5 give the same power.
    if (BN_cmp(c.get(), n.get()) >= 0) {
        return kRsa0NotBelowModulus;
    }
    if (!publicPower(m.get(), c.get(), e.get(), n.get(), ctx.get()) ||
        !encodeBlock(output, outputLength, bits, m.get())) {
        return kRsa0BadKey;
    }
    return kRsa0Ok;
}

int rsa0_private_block(std::uint8_t* output, std::uint32_t* outputLength, const std::uint8_t* input,
                       std::uint32_t inputLength, const RsaPrivateKeyBlob& key) {
    const std::uint32_t bits = rsa0_key_bits(key.bytes);
    // A secure context takes its temporaries from OpenSSL's secure heap when one is set up; they
    // hold values derived from the primes here.
    Ctx ctx(BN_CTX_secure_new());
    Bn n = readField(key.bytes, f::kModulus, f::kLongField);
    Bn p = readField(key.bytes, f::kPrime1, f::kShortField);
    Bn q = readField(key.bytes, f::kPrime2, f::kShortField);
    Bn dP = readField(key.bytes, f::kExponent1, f::kShortField);
    Bn dQ = readField(key.bytes, f::kExponent2, f::kShortField);
    Bn qInv = readField(key.bytes, f::kCoefficient, f::kShortField);
    Bn c(BN_bin2bn(input, static_cast<int>(inputLength), nullptr));
    Bn cP = newBn(), cQ = newBn(), mP = newBn(), mQ = newBn(), t = newBn();
    if (!ctx || !c || !p || !q || !dP || !dQ || !qInv || !cP || !cQ || !mP || !mQ || !t ||
        !usableModulus(bits, n.get()) || BN_is_zero(p.get()) || BN_is_zero(q.get()) || output == nullptr) {
        return kRsa0BadKey;
    }
    if (BN_cmp(c.get(), n.get()) >= 0) {
        return kRsa0NotBelowModulus;
    }
    // The flags must be set before the exponentiations, where they select OpenSSL's constant-time
    // code. Tracing the recombination with p = 11, q = 5, dP = 7, dQ = 3, qInv = 9 and c = 13: cP
    // = 2 gives mP = 128 mod 11 = 7, cQ = 3 gives mQ = 27 mod 5 = 2, then (7 - 2) x 9 mod 11 = 1,
    // and 2 + 5 x 1 = 7. Indeed 7^3 = 343 = 13 mod 55.
    for (BIGNUM* secret : {p.get(), q.get(), dP.get(), dQ.get()}) {
        BN_set_flags(secret, BN_FLG_CONSTTIME);
    }
    // m = mQ + q x ((mP - mQ) x qInv mod p)
    const bool ok = BN_mod(cP.get(), c.get(), p.get(), ctx.get()) &&
                    BN_mod(cQ.get(), c.get(), q.get(), ctx.get()) &&
                    BN_mod_exp(mP.get(), cP.get(), dP.get(), p.get(), ctx.get()) &&
                    BN_mod_exp(mQ.get(), cQ.get(), dQ.get(), q.get(), ctx.get()) &&
                    BN_mod_sub(t.get(), mP.get(), mQ.get(), p.get(), ctx.get()) &&
                    BN_mod_mul(t.get(), t.get(), qInv.get(), p.get(), ctx.get()) &&
                    BN_mul(t.get(), t.get(), q.get(), ctx.get()) && BN_add(t.get(), t.get(), mQ.get()) &&
                    BN_cmp(t.get(), n.get()) < 0;
    // The recombined number is at most (p - 1) x q + (q - 1) = pq - 1. It can reach n only when
    // the record's modulus is smaller than the product of its primes, and such a result is refused
    // before anything is written.
    if (!ok || !encodeBlock(output, outputLength, bits, t.get())) {
        return kRsa0BadKey;
    }
    return kRsa0Ok;
}

int rsa0_generate_key(std::uint32_t bits, int exponentFlag, RsaPublicKeyBlob* publicKey,
                      RsaPrivateKeyBlob* privateKey) {
    return generate(bits, exponentFlag, publicKey, privateKey, searchedPrime);
}

int rsa0_generate_key_alt(std::uint32_t bits, int exponentFlag, RsaPublicKeyBlob* publicKey,
                          RsaPrivateKeyBlob* privateKey) {
    // rsa0_strong_prime needs at least 64 bits for each prime, so this variant cannot succeed for
    // keys under 128 bits.
    return generate(bits, exponentFlag, publicKey, privateKey, rsa0_strong_prime);
}

bool rsa0_random_bits(BIGNUM* out, int bits) {
    if (bits < 2 || !BN_rand(out, bits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ODD)) {
        return false;
    }
    // Clearing the second-highest bit leaves room to step upwards without changing the bit count.
    // For 8 bits the value is odd and lies between 129 and 191, so a search by twos has 193 to 255
    // still ahead of it.
    return BN_clear_bit(out, bits - 2) == 1;
}

bool rsa0_probable_prime(const BIGNUM* m) {
    Ctx ctx(BN_CTX_new());
    // An allocation failure or an error in the test counts as not prime.
    return ctx && BN_check_prime(m, ctx.get(), nullptr) == 1;
}

// Maps start into the top quarter of the bit range: with u = 2^(bits-2), the search begins at
// (start mod u) + 3u, made odd. For 8 bits u is 64, so a start of 1000 gives 40 + 192 = 232, then
// 233. out is written only on success.
bool rsa0_find_prime(BIGNUM* out, int bits, const BIGNUM* start, const BIGNUM* e) {
    if (bits < 4) {
        return false;
    }
    Ctx ctx(BN_CTX_secure_new());
    Bn u = newBn(), high = newBn(), r = newBn();
    if (!ctx || !u || !high || !r || !BN_set_bit(u.get(), bits - 2) || !BN_set_bit(high.get(), bits) ||
        !BN_sub_word(high.get(), 2) || !BN_nnmod(r.get(), start, u.get(), ctx.get()) ||
        !BN_add(r.get(), r.get(), u.get()) || !BN_add(r.get(), r.get(), u.get()) ||
        !BN_add(r.get(), r.get(), u.get())) {
        return false;
    }
    if (!BN_is_odd(r.get()) && !BN_add_word(r.get(), 1)) {
        return false;
    }
    // The range [3 x 2^(bits-2), 2^bits) holds 2^(bits-3) odd numbers. A small range may hold no
    // acceptable prime, so the search gives up after visiting each once; large ranges always hold one.
    const std::uint64_t limit = bits < 60 ? (std::uint64_t{1} << (bits - 3)) + 1 : UINT64_MAX;
    for (std::uint64_t visited = 0; visited < limit; ++visited) {
        bool smallFactor = false;
        // Cheap trial divisions spare most composites the costly prime test. With bits at least 4
        // the candidates are 13 or more, so a multiple of one of these divisors is never that
        // prime itself.
        for (BN_ULONG divisor : {3, 5, 7, 11}) {
            if (BN_mod_word(r.get(), divisor) == 0) {
                smallFactor = true;
                break;
            }
        }
        if (!smallFactor && coprimeToExponent(r.get(), e, ctx.get()) && rsa0_probable_prime(r.get())) {
            return BN_copy(out, r.get()) != nullptr;
        }
        // Wraps the search around inside its range. For 8 bits high is 254: candidate 255 drops by
        // 64 to 191, and the step of 2 below makes it 193, the first odd number of the range.
        if (BN_cmp(r.get(), high.get()) > 0 && !BN_sub(r.get(), r.get(), u.get())) {
            return false;
        }
        if (!BN_add_word(r.get(), 2)) {
            return false;
        }
    }
    return false;
}

// Builds a prime p with large prime factors around it: t divides p - 1, r divides p + 1, and s
// divides t - 1. s and t are found once; r is drawn again whenever its candidates for p run out.
bool rsa0_strong_prime(BIGNUM* out, int bits, const BIGNUM* e) {
    if (bits < 64) {
        return false;
    }
    Ctx ctx(BN_CTX_secure_new());
    Bn s = newBn(), t = newBn(), twoS = newBn(), r = newBn(), tr = newBn(), x = newBn(), y = newBn(),
       step = newBn(), p = newBn(), low = newBn(), rest = newBn(), tMinus1 = newBn(), rMinus1 = newBn();
    if (!ctx || !s || !t || !twoS || !r || !tr || !x || !y || !step || !p || !low || !rest || !tMinus1 ||
        !rMinus1) {
        return false;
    }
    // The sizes leave room for many candidates. For 512 bits, lk = 10, o = 250 and sBits = 250 - 8
    // = 242. As r gets 500 - tBits bits, t x r stays below about 2^500 and the step 2tr below
    // 2^501, while the range from 3 x 2^510 to 2^512 is 2^510 wide: some 512 candidates for each
    // r.
    const int lk = std::bit_width(static_cast<unsigned>(bits));
    const int o = (bits - 2 - lk) / 2;
    const int sBits = o - std::bit_width(static_cast<unsigned>(o));
    // s prime, then t = 2js + 1 prime.
    if (!rsa0_random_bits(s.get(), sBits)) {
        return false;
    }
    while (!rsa0_probable_prime(s.get())) {
        if (!BN_add_word(s.get(), 2)) {
            return false;
        }
    }
    if (!BN_lshift1(twoS.get(), s.get()) || !BN_copy(t.get(), twoS.get()) || !BN_add_word(t.get(), 1)) {
        return false;
    }
    // Stepping by 2s keeps t odd and t - 1 a multiple of s. With s = 7 the search tries 15, then
    // stops at 29.
    while (!rsa0_probable_prime(t.get())) {
        if (!BN_add(t.get(), t.get(), twoS.get())) {
            return false;
        }
    }
    const int tBits = BN_num_bits(t.get());
    // From 3 x 2^(bits-2) rather than 2^(bits-1): two such primes always give a modulus of the full
    // bit count.
    if (!BN_set_bit(low.get(), bits - 1) || !BN_set_bit(low.get(), bits - 2) ||
        !BN_copy(tMinus1.get(), t.get()) || !BN_sub_word(tMinus1.get(), 1)) {
        return false;
    }
    for (;;) {
        if (!rsa0_random_bits(r.get(), bits - lk - tBits - 2)) {
            return false;
        }
        while (!rsa0_probable_prime(r.get())) {
            if (!BN_add_word(r.get(), 2)) {
                return false;
            }
        }
        // x = 1 mod t and x = -1 mod r, odd.
        if (!BN_mul(tr.get(), t.get(), r.get(), ctx.get()) || !BN_copy(rMinus1.get(), r.get()) ||
            !BN_sub_word(rMinus1.get(), 1) ||
            !BN_mod_exp(x.get(), r.get(), tMinus1.get(), tr.get(), ctx.get()) ||
            !BN_mod_exp(y.get(), t.get(), rMinus1.get(), tr.get(), ctx.get()) ||
            !BN_mod_sub(x.get(), x.get(), y.get(), tr.get(), ctx.get())) {
            return false;
        }
        // By Fermat, r^(t-1) is 1 mod t and 0 mod r, and t^(r-1) the reverse, so their difference
        // has both residues wanted. With t = 3 and r = 5 it is 10 - 6 = 4. That is even, so the
        // odd product 15 is added, giving 19 with the same residues. From a lower bound of 192 and
        // step 30, the first candidate is 6 x 30 + 19 = 199: 3 divides 198 and 5 divides 200.
        if (!BN_is_odd(x.get()) && !BN_add(x.get(), x.get(), tr.get())) {
            return false;
        }
        // The smallest p = x mod step from the lower bound.
        if (!BN_lshift1(step.get(), tr.get()) || !BN_sub(rest.get(), low.get(), x.get()) ||
            !BN_add(rest.get(), rest.get(), step.get()) || !BN_sub_word(rest.get(), 1) ||
            !BN_div(rest.get(), nullptr, rest.get(), step.get(), ctx.get()) ||
            !BN_mul(p.get(), rest.get(), step.get(), ctx.get()) || !BN_add(p.get(), p.get(), x.get())) {
            return false;
        }
        while (BN_num_bits(p.get()) < bits) {
            if (!BN_add(p.get(), p.get(), step.get())) {
                return false;
            }
        }
        // Each step of 2tr keeps p odd and its residues intact. Once p outgrows the bit count, the
        // outer loop starts again with a new r.
        while (BN_num_bits(p.get()) == bits) {
            if (coprimeToExponent(p.get(), e, ctx.get()) && rsa0_probable_prime(p.get())) {
                return BN_copy(out, p.get()) != nullptr;
            }
            if (!BN_add(p.get(), p.get(), step.get())) {
                return false;
            }
        }
    }
}

// clock holds hours, minutes and seconds, with minutes and seconds expected in 0 to 59. Each
// addend is then at most 59, so one carry per field is enough. Seconds carry first because they
// can push the minutes over: 10:59:30 plus 3690 seconds (1:01:30) gives 11, 60, 60, then 11, 61,
// 0, then 12:01:00. Hours are not wrapped at 24.
void add_seconds_to_clock(std::uint32_t seconds, std::int32_t clock[3]) {
    clock[0] += static_cast<std::int32_t>(seconds / 3600);
    clock[1] += static_cast<std::int32_t>((seconds % 3600) / 60);
    clock[2] += static_cast<std::int32_t>(seconds % 60);
    if (clock[2] > 59) {
        clock[2] -= 60;
        clock[1] += 1;
    }
    if (clock[1] > 59) {
        clock[1] -= 60;
        clock[0] += 1;
    }
}
