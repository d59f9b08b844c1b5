#pragma once
// The built-in RSA engine of key type 0: raw RSA on one block (no padding), with the fixed-size
// key records that the trade server exchanges with us. Arithmetic is OpenSSL's BIGNUM.

#include <openssl/bn.h>

#include <cstddef>
#include <cstdint>

// Public record, 260 bytes: bit count (u32, little-endian), modulus (128), public exponent (128).
struct RsaPublicKeyBlob {
    std::uint8_t bytes[260];
};

// Private record, 708 bytes: the public fields, then d (128), p (64, the larger prime), q (64),
// d mod (p - 1), d mod (q - 1) and q^-1 mod p (64 each). Never leaves the process.
struct RsaPrivateKeyBlob {
    std::uint8_t bytes[708];
};

static_assert(sizeof(RsaPublicKeyBlob) == 260 && sizeof(RsaPrivateKeyBlob) == 708);

// Every number in both records is big-endian and right-aligned in its field.
namespace rsa0_field {
inline constexpr std::size_t kBits = 0;
inline constexpr std::size_t kModulus = 4;
inline constexpr std::size_t kPublicExponent = 132;
inline constexpr std::size_t kPrivateExponent = 260;
inline constexpr std::size_t kPrime1 = 388;
inline constexpr std::size_t kPrime2 = 452;
inline constexpr std::size_t kExponent1 = 516;
inline constexpr std::size_t kExponent2 = 580;
inline constexpr std::size_t kCoefficient = 644;
inline constexpr std::size_t kLongField = 128;
inline constexpr std::size_t kShortField = 64;
}  // namespace rsa0_field

enum Rsa0Status : int {
    kRsa0Ok = 0,
    // The block's value is not below the modulus.
    kRsa0NotBelowModulus = 1025,
    // A key size the engine does not generate: below 128 or above 1024 bits.
    kRsa0BadKeySize = 1031,
    // A key record that cannot be used (bit count out of range, a modulus longer than its bit
    // count, a zero or missing number), or OpenSSL failed.
    kRsa0BadKey = 1032,
};

inline constexpr std::uint32_t kRsa0MinBits = 128;
inline constexpr std::uint32_t kRsa0MaxBits = 1024;

// The bit count of a record (its first field).
std::uint32_t rsa0_key_bits(const std::uint8_t* record);

// One raw RSA block. The input is a big-endian number; on success the output gets exactly
// (bit count + 7) / 8 bytes and *outputLength that count. On any other status the output is
// left untouched.
int rsa0_public_block(std::uint8_t* output, std::uint32_t* outputLength, const std::uint8_t* input,
                      std::uint32_t inputLength, const RsaPublicKeyBlob& key);
// The same with the private key, through the Chinese remainder theorem.
int rsa0_private_block(std::uint8_t* output, std::uint32_t* outputLength, const std::uint8_t* input,
                       std::uint32_t inputLength, const RsaPrivateKeyBlob& key);

// A key pair of exactly `bits` bits, public exponent 3 (flag 0) or 65537 (any other flag).
// kRsa0BadKeySize, with both records untouched, for a size outside 128 to 1024 bits.
int rsa0_generate_key(std::uint32_t bits, int exponentFlag, RsaPublicKeyBlob* publicKey,
                      RsaPrivateKeyBlob* privateKey);
// The same with strong primes (p - 1 and p + 1 each have a large prime factor).
int rsa0_generate_key_alt(std::uint32_t bits, int exponentFlag, RsaPublicKeyBlob* publicKey,
                          RsaPrivateKeyBlob* privateKey);

// The building blocks of key generation; all return false only when OpenSSL fails.
// An odd number of exactly `bits` bits (at least 2) whose second-highest bit is clear.
bool rsa0_random_bits(BIGNUM* out, int bits);
// A probable prime of `bits` bits (at least 4) from 3 x 2^(bits-2) to 2^bits - 1, found by
// stepping through the odd numbers from `start` (taken modulo 2^(bits-2)) with wrap-around, with
// gcd(prime - 1, e) = 1. False, too, when the range holds no such prime.
bool rsa0_find_prime(BIGNUM* out, int bits, const BIGNUM* start, const BIGNUM* e);
// A strong prime from 3 x 2^(bits-2) to 2^bits - 1 (bits at least 64) with gcd(prime - 1, e) = 1.
bool rsa0_strong_prime(BIGNUM* out, int bits, const BIGNUM* e);
// Miller-Rabin with random bases (OpenSSL's test, with trial division first).
bool rsa0_probable_prime(const BIGNUM* m);

// Wall-clock arithmetic kept in this module: adds `seconds` to an hours/minutes/seconds record,
// carrying into minutes and hours; hours are not wrapped at 24.
void add_seconds_to_clock(std::uint32_t seconds, std::int32_t clock[3]);
