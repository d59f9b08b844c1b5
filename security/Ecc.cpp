/*
 * Generates elliptic-curve key pairs with OpenSSL and uses them to encrypt, decrypt, sign and
 * verify. A key is a byte record whose first byte holds the curve index and a public flag; the
 * calls that use a key rebuild the curve and the point or scalar from it, so they share only
 * constants. Public encryption masks each block with a multiple of the public point and private
 * decryption removes the mask, while private encryption sends the input in clear with signatures
 * that public decryption checks. Key generation and these four calls return 0 for success, but
 * signing and verifying return 1.
 */
#include "security/Ecc.h"

#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "security/PackedBigNumber.h"
#include "security/TpkiSupport.h"
#include "security/detail/SecureBuffer.h"

namespace {

constexpr int kCurveCount = static_cast<int>(std::size(kEccSizes));
// Entry i must be the curve whose bit size is kEccSizes[i], because makeCurve uses one index for
// both. Key records store that index, so reordering the lists changes the meaning of existing
// keys.
constexpr int kCurveNids[] = {NID_X9_62_prime192v1, NID_secp224r1, NID_X9_62_prime256v1, NID_secp384r1,
                              NID_secp521r1};
// The top bit of a record's first byte; the other seven are the curve index. 0x82 marks a public
// key on curve 2, 0x02 a private one.
constexpr std::uint8_t kPublicFlag = 0x80;
// Fills the unused bytes of an embedded number, which keeps even an empty chunk from becoming
// zero.
constexpr std::uint8_t kEmbedFill = 0x88;
// A masked pair can meet the public multiple's x by chance; a new multiplier then serves.
constexpr int kMaskAttempts = 16;
// Bounds the retries of signDigest, which happen only when r or s comes out as zero.
constexpr int kSignAttempts = 102400;

struct GroupDeleter {
    void operator()(EC_GROUP* group) const { EC_GROUP_free(group); }
};
// The clearing form wipes the coordinates, since some of these points are the secret masks of
// encrypted blocks.
struct PointDeleter {
    void operator()(EC_POINT* point) const { EC_POINT_clear_free(point); }
};
using Group = std::unique_ptr<EC_GROUP, GroupDeleter>;
using Point = std::unique_ptr<EC_POINT, PointDeleter>;
using Ctx = BnCtxPtr;

// Uses OpenSSL's secure heap where one is set up. The result can be null, so it has to be tested
// before use.
BnPtr newBn() {
    return BnPtr(BN_secure_new());
}

// A curve with its field prime and order, and the key read from a record.
struct Curve {
    int index = 0;
    std::int32_t bits = 0;
    Group group;
    // These members are allocated with the object; makeCurve is where a failed allocation is
    // noticed.
    BnPtr p = newBn();
    BnPtr order = newBn();
    Ctx ctx{BN_CTX_secure_new()};

    // Rounds down, to size input chunks, while limbs() rounds up so that any coordinate fits. For
    // 224 bits they give 3 and 4, for 521 bits 8 and 9.
    std::int32_t c() const { return bits / 64; }
    std::int32_t limbs() const { return (bits + 63) / 64; }
    // The largest packed coordinate.
    std::int32_t maxPacked() const { return 8 * limbs() + 2; }
};

bool makeCurve(int index, Curve& curve) {
    if (index < 0 || index >= kCurveCount) {
        return false;
    }
    curve.index = index;
    curve.bits = kEccSizes[index];
    curve.group.reset(EC_GROUP_new_by_curve_name(kCurveNids[index]));
    // The order of the tests matters: each pointer is checked before OpenSSL receives it. The
    // curve is usable only after a true result.
    return curve.group && curve.p && curve.order && curve.ctx &&
           EC_GROUP_get_curve(curve.group.get(), curve.p.get(), nullptr, nullptr, curve.ctx.get()) == 1 &&
           EC_GROUP_get_order(curve.group.get(), curve.order.get(), curve.ctx.get()) == 1;
}

// Affine coordinates of Jacobian (X, Y, Z): x = X / Z^2, y = Y / Z^3 modulo p.
bool toAffine(const Curve& curve, const BIGNUM* X, const BIGNUM* Y, const BIGNUM* Z, BIGNUM* x, BIGNUM* y) {
    BN_CTX* ctx = curve.ctx.get();
    BnPtr zInv = newBn(), t = newBn();
    // t is Z^-2 while x is computed and is then raised to Z^-3 for y. With p = 23 and Z = 2 the
    // inverse is 12, t is 6 and then 3, and (4, 8) becomes (1, 1). Z = 0 has no inverse and fails.
    return zInv && t && BN_mod_inverse(zInv.get(), Z, curve.p.get(), ctx) &&
           BN_mod_sqr(t.get(), zInv.get(), curve.p.get(), ctx) &&
           BN_mod_mul(x, X, t.get(), curve.p.get(), ctx) &&
           BN_mod_mul(t.get(), t.get(), zInv.get(), curve.p.get(), ctx) &&
           BN_mod_mul(y, Y, t.get(), curve.p.get(), ctx);
}

// Three packed coordinates as an affine pair.
bool readPair(ByteReader& in, const Curve& curve, BIGNUM* x, BIGNUM* y) {
    BnPtr X = read_packed(in);
    // A failed read stops the ones after it, so a null Z stands for a failure of any of the three.
    BnPtr Y = X ? read_packed(in) : nullptr;
    BnPtr Z = Y ? read_packed(in) : nullptr;
    return Z && toAffine(curve, X.get(), Y.get(), Z.get(), x, y);
}

// The pair as Jacobian coordinates with Z = 1; zero coordinates cannot be packed.
bool writePair(ByteWriter& out, const BIGNUM* x, const BIGNUM* y) {
    BnPtr one(BN_new());
    // Both sizes are tested before the first write, so a zero coordinate adds nothing to the
    // output.
    return one && BN_one(one.get()) && packed_size(x) != 0 && packed_size(y) != 0 && write_packed(out, x) &&
           write_packed(out, y) && write_packed(out, one.get());
}

// An on-curve point from affine coordinates (OpenSSL checks the curve equation).
Point pointOf(const Curve& curve, const BIGNUM* x, const BIGNUM* y) {
    Point point(EC_POINT_new(curve.group.get()));
    if (!point ||
        EC_POINT_set_affine_coordinates(curve.group.get(), point.get(), x, y, curve.ctx.get()) != 1) {
        return nullptr;
    }
    return point;
}

// `y` may be null when only x is wanted, as in signing. The point at infinity has no affine
// coordinates and gives false.
bool affineOf(const Curve& curve, const EC_POINT* point, BIGNUM* x, BIGNUM* y) {
    return EC_POINT_get_affine_coordinates(curve.group.get(), point, x, y, curve.ctx.get()) == 1;
}

// The chord addition of two affine pairs that need not lie on the curve: it uses neither curve
// coefficient, so (M + S) + (-S) gives back M exactly. Fails when the x coordinates are equal.
bool chordAdd(const Curve& curve, const BIGNUM* x1, const BIGNUM* y1, const BIGNUM* x2, const BIGNUM* y2,
              BIGNUM* x3, BIGNUM* y3) {
    BN_CTX* ctx = curve.ctx.get();
    const BIGNUM* p = curve.p.get();
    // lambda = (y2 - y1) / (x2 - x1), x3 = lambda^2 - x1 - x2, y3 = lambda (x1 - x3) - y1. With p
    // = 23, (3, 10) + (9, 7) has lambda 11 and gives (17, 20); adding (9, 16), the negative of (9,
    // 7), gives (3, 10) again.
    BnPtr dx = newBn(), dy = newBn(), lambda = newBn(), x = newBn(), y = newBn();
    if (!dx || !dy || !lambda || !x || !y || !BN_mod_sub(dx.get(), x2, x1, p, ctx) || BN_is_zero(dx.get()) ||
        !BN_mod_sub(dy.get(), y2, y1, p, ctx) || !BN_mod_inverse(lambda.get(), dx.get(), p, ctx) ||
        !BN_mod_mul(lambda.get(), lambda.get(), dy.get(), p, ctx) ||
        !BN_mod_sqr(x.get(), lambda.get(), p, ctx) || !BN_mod_sub(x.get(), x.get(), x1, p, ctx) ||
        !BN_mod_sub(x.get(), x.get(), x2, p, ctx) || !BN_mod_sub(y.get(), x1, x.get(), p, ctx) ||
        !BN_mod_mul(y.get(), y.get(), lambda.get(), p, ctx) || !BN_mod_sub(y.get(), y.get(), y1, p, ctx)) {
        return false;
    }
    // Results are copied out last, so x3 and y3 may be the same numbers as the inputs.
    return BN_copy(x3, x.get()) && BN_copy(y3, y.get());
}

// The point belongs to the group held in `curve`, so the two must be filled and used together.
struct PublicKey {
    Curve curve;
    Point q;
};

struct PrivateKey {
    Curve curve;
    BnPtr d;
};

// Gives -1 for a null record, an unknown curve or the wrong kind of key, which stops a private
// record from being read as a public one.
std::int32_t recordIndex(const std::uint8_t* record, bool isPublic) {
    if (record == nullptr || ((record[0] & kPublicFlag) != 0) != isPublic) {
        return -1;
    }
    const int index = record[0] & ~kPublicFlag;
    return index < kCurveCount ? index : -1;
}

bool readPublic(const std::uint8_t* record, PublicKey& key) {
    const int index = recordIndex(record, true);
    if (index < 0 || !makeCurve(index, key.curve)) {
        return false;
    }
    std::int32_t size = 0;
    // The record carries no length, so the largest size for its curve bounds the reading, 103
    // bytes for 256 bits. The caller's buffer must be that long.
    ecc_key_blob_sizes(key.curve.bits, &size, nullptr);
    ByteReader reader(record, static_cast<std::size_t>(size));
    reader.skip(1);
    BnPtr x = newBn(), y = newBn();
    if (!x || !y || !readPair(reader, key.curve, x.get(), y.get())) {
        return false;
    }
    key.q = pointOf(key.curve, x.get(), y.get());
    return key.q != nullptr;
}

bool readPrivate(const std::uint8_t* record, PrivateKey& key) {
    const int index = recordIndex(record, false);
    if (index < 0 || !makeCurve(index, key.curve)) {
        return false;
    }
    std::int32_t size = 0;
    ecc_key_blob_sizes(key.curve.bits, nullptr, &size);
    ByteReader reader(record, static_cast<std::size_t>(size));
    reader.skip(1);
    key.d = read_packed(reader);
    return key.d && BN_cmp(key.d.get(), key.curve.order.get()) < 0;
}

// A uniform number from 1 to the order minus 1.
bool randomScalar(const Curve& curve, BIGNUM* k) {
    // The range call can return 0, which has no inverse and would turn every point into infinity,
    // so it is drawn again.
    do {
        if (BN_priv_rand_range(k, curve.order.get()) != 1) {
            return false;
        }
    } while (BN_is_zero(k));
    return true;
}

// The digest as a number of at most the order's bit length (ANSI X9.62).
bool digestNumber(const Curve& curve, const std::uint8_t* digest, std::int32_t length, BIGNUM* m) {
    const int b = BN_num_bits(curve.order.get());
    if (length < 0 || (length > 0 && digest == nullptr)) {
        return false;
    }
    if (8 * length > b) {
        // Keeps the leftmost bits. For a 521-bit order, 68 bytes (544 bits) are cut to 66 (528
        // bits) and shifted right by 8 - 521 % 8 = 7, leaving 521. The number can still exceed the
        // order; the modular steps that use it reduce it.
        length = (b + 7) / 8;
        if (!BN_bin2bn(digest, length, m)) {
            return false;
        }
        return 8 * length <= b || BN_rshift(m, m, 8 - b % 8);
    }
    return BN_bin2bn(digest, length, m) != nullptr;
}

// Makes an ECDSA signature and returns 1, or 0 on failure, when s and r may hold leftovers. It
// takes s before r, while verifyDigest takes r first.
int signDigest(const Curve& curve, const BIGNUM* d, const std::uint8_t* digest, std::int32_t length,
               BIGNUM* s, BIGNUM* r) {
    BN_CTX* ctx = curve.ctx.get();
    const BIGNUM* n = curve.order.get();
    BnPtr m = newBn(), k = newBn(), kInv = newBn(), x = newBn(), t = newBn();
    Point point(EC_POINT_new(curve.group.get()));
    if (!m || !k || !kInv || !x || !t || !point || !digestNumber(curve, digest, length, m.get())) {
        return 0;
    }
    for (int attempt = 0; attempt < kSignAttempts; ++attempt) {
        // Each attempt needs a new secret k, because two different digests signed with one k
        // reveal the private key. r is the x coordinate of k times the generator, reduced by the
        // order.
        if (!randomScalar(curve, k.get()) ||
            !EC_POINT_mul(curve.group.get(), point.get(), k.get(), nullptr, nullptr, ctx) ||
            !affineOf(curve, point.get(), x.get(), nullptr) || !BN_nnmod(r, x.get(), n, ctx)) {
            return 0;
        }
        if (BN_is_zero(r)) {
            continue;
        }
        // s = k^-1 (m + d r) mod n
        if (!BN_mod_inverse(kInv.get(), k.get(), n, ctx) || !BN_mod_mul(t.get(), d, r, n, ctx) ||
            !BN_mod_add(t.get(), t.get(), m.get(), n, ctx) || !BN_mod_mul(s, t.get(), kInv.get(), n, ctx)) {
            return 0;
        }
        if (!BN_is_zero(s)) {
            return 1;
        }
    }
    return 0;
}

// Returns 1 for a match, 0 for a mismatch and -1 when a number is missing or a step fails. Since s
// = k^-1 (m + d r), k equals u1 + d u2 with u1 = m / s and u2 = r / s. So u1 times the generator
// plus u2 times q is the signer's point again, and its x must reduce to r.
int verifyDigest(const Curve& curve, const EC_POINT* q, const std::uint8_t* digest, std::int32_t length,
                 const BIGNUM* r, const BIGNUM* s) {
    BN_CTX* ctx = curve.ctx.get();
    const BIGNUM* n = curve.order.get();
    if (r == nullptr || s == nullptr) {
        return -1;
    }
    // Both numbers must lie from 1 to n - 1; among other things, s = 0 would have no inverse.
    if (BN_is_zero(r) || BN_is_negative(r) || BN_cmp(r, n) >= 0 || BN_is_zero(s) || BN_is_negative(s) ||
        BN_cmp(s, n) >= 0) {
        return 0;
    }
    BnPtr m = newBn(), w = newBn(), u1 = newBn(), u2 = newBn(), x = newBn();
    Point point(EC_POINT_new(curve.group.get()));
    if (!m || !w || !u1 || !u2 || !x || !point || !digestNumber(curve, digest, length, m.get()) ||
        !BN_mod_inverse(w.get(), s, n, ctx) || !BN_mod_mul(u1.get(), m.get(), w.get(), n, ctx) ||
        !BN_mod_mul(u2.get(), r, w.get(), n, ctx) ||
        !EC_POINT_mul(curve.group.get(), point.get(), u1.get(), q, u2.get(), ctx)) {
        return -1;
    }
    // Infinity is caught before affineOf, which would fail on it and turn a mismatch into -1.
    if (EC_POINT_is_at_infinity(curve.group.get(), point.get())) {
        return 0;
    }
    if (!affineOf(curve, point.get(), x.get(), nullptr) || !BN_nnmod(x.get(), x.get(), n, ctx)) {
        return -1;
    }
    return BN_cmp(x.get(), r) == 0 ? 1 : 0;
}

bool putOutput(const std::vector<std::uint8_t>& bytes, std::uint8_t* output, std::int32_t* outputLength,
               std::int32_t capacity) {
    // Callers build the whole result before this single copy, so an earlier failure or a result
    // over the capacity leaves the output and its length untouched.
    if (bytes.size() > static_cast<std::size_t>(capacity)) {
        return false;
    }
    std::memcpy(output, bytes.data(), bytes.size());
    *outputLength = static_cast<std::int32_t>(bytes.size());
    return true;
}

// Wipes a vector that held plain text.
struct WipeOnExit {
    // The guard must be declared after its vector, so that it is destroyed first, while the bytes
    // still exist.
    std::vector<std::uint8_t>& bytes;
    ~WipeOnExit() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

}  // namespace

// ecc_generate_key takes any result other than 0 as an unsupported size.
int ecc_curve_index_for_size(std::int32_t bits, int* index) {
    return tpki_find_size_index(kEccSizes, kCurveCount, bits, index);
}

// A record is its first byte plus packed numbers of up to 8 * limbs + 2 bytes, three in a public
// key and one in a private key. For 256 bits that is 1 + 3 * 34 = 103 and 1 + 34 = 35. Either
// pointer may be null. The result is 0 whether or not a curve of that size exists.
int ecc_key_blob_sizes(std::int32_t bits, std::int32_t* publicSize, std::int32_t* privateSize) {
    const std::int32_t limbs = (bits + 63) / 64;
    if (publicSize != nullptr) {
        *publicSize = 24 * limbs + 7;
    }
    if (privateSize != nullptr) {
        *privateSize = 8 * limbs + 3;
    }
    return 0;
}

std::int32_t ecc_cipher_size(const std::uint8_t* record, std::int32_t length) {
    if (record == nullptr || length <= 0) {
        return -1;
    }
    const bool isPublic = (record[0] & kPublicFlag) != 0;
    const int index = recordIndex(record, isPublic);
    if (index < 0) {
        return -1;
    }
    // 64-bit arithmetic lets the products grow past the 32-bit range, which the last line then
    // reports as -1.
    const std::int64_t bits = kEccSizes[index];
    const std::int64_t c = bits / 64;
    const std::int64_t packed = 8 * ((bits + 63) / 64) + 2;
    // Both divisions round up to whole blocks. With 256 bits (c = 4, packed = 34) and 100 bytes, a
    // public key takes 62 bytes a block: 161 / 62 = 2 blocks of six numbers, 408 bytes. A private
    // key signs 32-byte chunks: 131 / 32 = 4, giving 100 + 4 + 2 * 34 * 4 = 376.
    const std::int64_t size = isPublic ? (length + 16 * c - 3) / (16 * c - 2) * 6 * packed
                                       : length + 4 + 2 * packed * ((length + 8 * c - 1) / (8 * c));
    return size > INT32_MAX ? -1 : static_cast<std::int32_t>(size);
}

// Draws the scalar d, multiplies the generator by it and writes both records. No buffer lengths
// are passed, so each buffer must hold what ecc_key_blob_sizes reports. The second argument is
// ignored.
int ecc_generate_key(std::int32_t bits, std::int32_t /*exponentFlag*/, std::uint8_t* publicKey,
                     std::uint8_t* privateKey) {
    int index = 0;
    Curve curve;
    if (publicKey == nullptr || privateKey == nullptr || ecc_curve_index_for_size(bits, &index) != 0 ||
        !makeCurve(index, curve)) {
        return 1;
    }
    BnPtr d = newBn(), x = newBn(), y = newBn();
    Point q(EC_POINT_new(curve.group.get()));
    if (!d || !x || !y || !q || !randomScalar(curve, d.get()) ||
        !EC_POINT_mul(curve.group.get(), q.get(), d.get(), nullptr, nullptr, curve.ctx.get()) ||
        !affineOf(curve, q.get(), x.get(), y.get())) {
        return 1;
    }
    std::vector<std::uint8_t> pub;
    ByteWriter pubWriter(pub);
    pubWriter.putU8(static_cast<std::uint8_t>(kPublicFlag | index));
    if (!writePair(pubWriter, x.get(), y.get())) {
        return 1;
    }
    std::memcpy(publicKey, pub.data(), pub.size());
    std::vector<std::uint8_t> priv;
    WipeOnExit wipe{priv};
    ByteWriter privWriter(priv);
    privWriter.putU8(static_cast<std::uint8_t>(index));
    if (!write_packed(privWriter, d.get())) {
        return 1;
    }
    std::memcpy(privateKey, priv.data(), priv.size());
    return 0;
}

// Lays out a length byte, the data and the fill in whole 8-byte words and reads them as a
// little-endian number, so the length is its lowest byte. The bytes 41 42 become 02 41 42 88 88 88
// 88 88, the number 0x8888888888424102.
int ecc_embed_bytes(BIGNUM* number, const std::uint8_t* bytes, std::int32_t length) {
    if (number == nullptr || length < 0 || length > 254 || (length > 0 && bytes == nullptr)) {
        return 1;
    }
    std::vector<std::uint8_t> image(8 * static_cast<std::size_t>((length + 8) / 8), kEmbedFill);
    WipeOnExit wipe{image};
    image[0] = static_cast<std::uint8_t>(length);
    std::copy(bytes, bytes + length, image.begin() + 1);
    return BN_lebin2bn(image.data(), static_cast<int>(image.size()), number) != nullptr ? 0 : 1;
}

// Reverses ecc_embed_bytes and returns the data length, or -1. Padding to the full coordinate
// width puts the length byte at image[0] whatever the number's size.
int ecc_extract_bytes(const BIGNUM* number, std::int32_t bits, std::uint8_t* bytes, std::int32_t capacity) {
    const std::int32_t width = 8 * ((bits + 63) / 64);
    std::vector<std::uint8_t> image(static_cast<std::size_t>(width));
    WipeOnExit wipe{image};
    if (number == nullptr || BN_bn2lebinpad(number, image.data(), width) != width) {
        return -1;
    }
    const std::int32_t length = image[0];
    // The length comes out of the decrypted number, so it is held to the image and to the caller's
    // buffer before the copy.
    if (length > width - 1 || length > capacity) {
        return -1;
    }
    std::copy(image.begin() + 1, image.begin() + 1 + length, bytes);
    return length;
}

// Each block takes up to two chunks of input as the pair M = (mx, my). It emits C1, k times the
// generator, and C2 = M + S, where S is k times the public point. M is generally not on the curve,
// which is why chordAdd does this sum instead of OpenSSL.
int ecc_public_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                       const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey) {
    PublicKey key;
    if (output == nullptr || outputLength == nullptr || input == nullptr || inputLength <= 0 ||
        !readPublic(publicKey, key)) {
        return 1;
    }
    const Curve& curve = key.curve;
    // One byte in each 8 * c() is left for the length, so a chunk is 31 bytes for 256 bits and 63
    // for 521.
    const std::int32_t chunk = 8 * curve.c() - 1;
    BnPtr mx = newBn(), my = newBn(), k = newBn(), c1x = newBn(), c1y = newBn(), sx = newBn(), sy = newBn(),
          c2x = newBn(), c2y = newBn();
    Point c1(EC_POINT_new(curve.group.get())), s(EC_POINT_new(curve.group.get()));
    if (!mx || !my || !k || !c1x || !c1y || !sx || !sy || !c2x || !c2y || !c1 || !s) {
        return 1;
    }
    std::vector<std::uint8_t> out;
    ByteWriter writer(out);
    for (std::int32_t at = 0; at < inputLength;) {
        const std::int32_t xLength = std::min(chunk, inputLength - at);
        // This is 0 once x has taken the rest of the input; the empty chunk is embedded all the
        // same, so a block always has both numbers. For 256 bits, 100 bytes split into 31 + 31 and
        // 31 + 7.
        const std::int32_t yLength = std::min(chunk, inputLength - at - xLength);
        // Each chunk must stay below the field prime, or it would not come back.
        if (ecc_embed_bytes(mx.get(), input + at, xLength) != 0 ||
            ecc_embed_bytes(my.get(), input + at + xLength, yLength) != 0 ||
            BN_cmp(mx.get(), curve.p.get()) >= 0 || BN_cmp(my.get(), curve.p.get()) >= 0) {
            return 1;
        }
        bool masked = false;
        for (int attempt = 0; attempt < kMaskAttempts && !masked; ++attempt) {
            // A fresh multiplier for every block.
            if (!randomScalar(curve, k.get()) ||
                !EC_POINT_mul(curve.group.get(), c1.get(), k.get(), nullptr, nullptr, curve.ctx.get()) ||
                !EC_POINT_mul(curve.group.get(), s.get(), nullptr, key.q.get(), k.get(), curve.ctx.get()) ||
                !affineOf(curve, c1.get(), c1x.get(), c1y.get()) ||
                !affineOf(curve, s.get(), sx.get(), sy.get())) {
                return 1;
            }
            // M and S may share an x, or the sum may have a zero coordinate that cannot be packed;
            // either way a new k is drawn.
            masked = chordAdd(curve, mx.get(), my.get(), sx.get(), sy.get(), c2x.get(), c2y.get()) &&
                     packed_size(c2x.get()) != 0 && packed_size(c2y.get()) != 0;
        }
        if (!masked || !writePair(writer, c1x.get(), c1y.get()) || !writePair(writer, c2x.get(), c2y.get())) {
            return 1;
        }
        at += xLength + yLength;
    }
    return putOutput(out, output, outputLength, capacity) ? 0 : 1;
}

// The mask comes back because d times C1 is d k times the generator, which is k times the public
// point, the S used in encryption. A block that fails ends the call before anything reaches the
// output.
int ecc_private_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* privateKey) {
    PrivateKey key;
    if (output == nullptr || outputLength == nullptr || input == nullptr || inputLength <= 0 ||
        !readPrivate(privateKey, key)) {
        return 1;
    }
    const Curve& curve = key.curve;
    BnPtr c1x = newBn(), c1y = newBn(), c2x = newBn(), c2y = newBn(), tx = newBn(), ty = newBn(),
          mx = newBn(), my = newBn();
    Point t(EC_POINT_new(curve.group.get()));
    if (!c1x || !c1y || !c2x || !c2y || !tx || !ty || !mx || !my || !t) {
        return 1;
    }
    std::vector<std::uint8_t> plain;
    WipeOnExit wipe{plain};
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(8 * curve.limbs()));
    WipeOnExit wipePiece{piece};
    ByteReader reader(input, static_cast<std::size_t>(inputLength));
    while (reader.remaining() > 0) {
        if (!readPair(reader, curve, c1x.get(), c1y.get()) ||
            !readPair(reader, curve, c2x.get(), c2y.get())) {
            return 1;
        }
        // C1 must be a curve point; T = d x C1; M = C2 + (-T).
        Point c1 = pointOf(curve, c1x.get(), c1y.get());
        // The negative of (x, y) is (x, p - y), hence the subtraction from p. C2 stays a bare
        // pair, since pointOf would refuse one that is off the curve.
        if (!c1 ||
            !EC_POINT_mul(curve.group.get(), t.get(), nullptr, c1.get(), key.d.get(), curve.ctx.get()) ||
            !affineOf(curve, t.get(), tx.get(), ty.get()) ||
            !BN_mod_sub(ty.get(), curve.p.get(), ty.get(), curve.p.get(), curve.ctx.get()) ||
            !chordAdd(curve, c2x.get(), c2y.get(), tx.get(), ty.get(), mx.get(), my.get())) {
            return 1;
        }
        // Taking x before y restores the order in which encryption filled them.
        for (const BIGNUM* coordinate : {mx.get(), my.get()}) {
            const int n = ecc_extract_bytes(coordinate, curve.bits, piece.data(),
                                            static_cast<std::int32_t>(piece.size()));
            if (n < 0) {
                return 1;
            }
            plain.insert(plain.end(), piece.begin(), piece.begin() + n);
        }
    }
    return putOutput(plain, output, outputLength, capacity) ? 0 : 1;
}

// Writes the input length in 4 bytes, the input itself, readable as it was, and then one
// signature, s before r, for each chunk.
int ecc_private_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* privateKey) {
    PrivateKey key;
    if (output == nullptr || outputLength == nullptr || input == nullptr || inputLength <= 0 ||
        !readPrivate(privateKey, key)) {
        return 1;
    }
    // A chunk of this size has no more bits than the curve, so digestNumber uses all of it; the
    // tail of a longer one would be left out of the signature.
    const std::int32_t chunk = 8 * key.curve.c();
    BnPtr s = newBn(), r = newBn();
    std::vector<std::uint8_t> out;
    ByteWriter writer(out);
    writer.putI32(inputLength);
    writer.putBytes(std::span<const std::uint8_t>(input, static_cast<std::size_t>(inputLength)));
    for (std::int32_t at = 0; at < inputLength; at += chunk) {
        const std::int32_t length = std::min(chunk, inputLength - at);
        if (!s || !r || signDigest(key.curve, key.d.get(), input + at, length, s.get(), r.get()) != 1 ||
            !write_packed(writer, s.get()) || !write_packed(writer, r.get())) {
            return 1;
        }
    }
    return putOutput(out, output, outputLength, capacity) ? 0 : 1;
}

// Returns the text inside the output of ecc_private_encrypt, copying it only after the signature
// of every chunk has matched.
int ecc_public_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                       const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey) {
    PublicKey key;
    if (output == nullptr || outputLength == nullptr || input == nullptr || inputLength <= 0 ||
        !readPublic(publicKey, key)) {
        return 1;
    }
    // Must equal the chunk size in ecc_private_encrypt, or the signatures would be checked against
    // other bytes.
    const std::int32_t chunk = 8 * key.curve.c();
    ByteReader reader(input, static_cast<std::size_t>(inputLength));
    std::int32_t n = 0;
    // The length is read from the input, so it is checked against the capacity and the bytes left
    // before it serves as an offset and a copy size.
    if (!reader.readI32(n) || n <= 0 || n > capacity || reader.remaining() < static_cast<std::size_t>(n)) {
        return 1;
    }
    const std::uint8_t* plain = input + 4;
    reader.skip(static_cast<std::size_t>(n));
    for (std::int32_t at = 0; at < n; at += chunk) {
        BnPtr s = read_packed(reader);
        BnPtr r = s ? read_packed(reader) : nullptr;
        if (!r || verifyDigest(key.curve, key.q.get(), plain + at, std::min(chunk, n - at), r.get(),
                               s.get()) != 1) {
            return 1;
        }
    }
    std::memcpy(output, plain, static_cast<std::size_t>(n));
    *outputLength = n;
    return 0;
}

// Signs the bytes as given, without hashing them; digestNumber drops what exceeds the order's bit
// length.
int ecc_sign_digest(const std::uint8_t* digest, std::int32_t length, BIGNUM* s, BIGNUM* r,
                    const std::uint8_t* privateKey) {
    PrivateKey key;
    if (s == nullptr || r == nullptr || !readPrivate(privateKey, key)) {
        return 0;
    }
    return signDigest(key.curve, key.d.get(), digest, length, s, r);
}

// Callers must compare the result with 1: an unreadable key or a failed step gives -1, which also
// counts as true.
int ecc_verify_digest(const std::uint8_t* digest, std::int32_t length, const BIGNUM* r, const BIGNUM* s,
                      const std::uint8_t* publicKey) {
    PublicKey key;
    if (!readPublic(publicKey, key)) {
        return -1;
    }
    return verifyDigest(key.curve, key.q.get(), digest, length, r, s);
}

int ecc_check_key_pair(const std::uint8_t* privateKey, const std::uint8_t* publicKey) {
    PrivateKey priv;
    PublicKey pub;
    // Points of different curves cannot be compared, so the indexes must agree first.
    if (!readPrivate(privateKey, priv) || !readPublic(publicKey, pub) ||
        priv.curve.index != pub.curve.index) {
        return 1;
    }
    Point q(EC_POINT_new(priv.curve.group.get()));
    // The pair fits when d times the generator is the public point. EC_POINT_cmp gives 1 for
    // different points and -1 for an error, and both end as 1 here.
    return q &&
                   EC_POINT_mul(priv.curve.group.get(), q.get(), priv.d.get(), nullptr, nullptr,
                                priv.curve.ctx.get()) &&
                   EC_POINT_cmp(priv.curve.group.get(), q.get(), pub.q.get(), priv.curve.ctx.get()) == 0
               ? 0
               : 1;
}

// Returns 1 when a new key pair signs and verifies a fixed text a thousand times, and 0 otherwise,
// also for an unsupported size.
int ecc_sign_verify_test(std::int32_t bits) {
    static constexpr char kText[] = "The quick brown fox jumps over the lazy dog while the market opens!!";
    // The calls below pass 68 as a literal. Its 544 bits exceed the order of every curve listed
    // above, so the cut in digestNumber is exercised too.
    static_assert(sizeof kText - 1 == 68);
    std::int32_t publicSize = 0;
    std::int32_t privateSize = 0;
    ecc_key_blob_sizes(bits, &publicSize, &privateSize);
    std::vector<std::uint8_t> pub(static_cast<std::size_t>(publicSize));
    SecureBuffer priv(static_cast<std::size_t>(privateSize));
    if (ecc_generate_key(bits, 0, pub.data(), priv.data()) != 0) {
        return 0;
    }
    BnPtr s = newBn(), r = newBn();
    const auto* text = reinterpret_cast<const std::uint8_t*>(kText);
    for (int pass = 0; pass < 1000; ++pass) {
        // A failed step gets one more try, and only a second failure ends the test. Numbers that
        // could not be allocated are refused by ecc_sign_digest, which also leads to 0.
        if ((ecc_sign_digest(text, 68, s.get(), r.get(), priv.data()) != 1 &&
             ecc_sign_digest(text, 68, s.get(), r.get(), priv.data()) != 1) ||
            (ecc_verify_digest(text, 68, r.get(), s.get(), pub.data()) != 1 &&
             ecc_verify_digest(text, 68, r.get(), s.get(), pub.data()) != 1)) {
            return 0;
        }
    }
    return 1;
}
