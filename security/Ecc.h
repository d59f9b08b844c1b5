#pragma once
// The type-2 engine: keys on the NIST prime curves P-192, P-224, P-256, P-384 and P-521 over
// OpenSSL's curve arithmetic, with an encryption of its own (two plain chunks become a pair that
// is masked with a random multiple of the public point) and, in place of private-key encryption,
// ECDSA signatures over the plain text's chunks.
//
// Records (packed big numbers, see PackedBigNumber.h):
//   public:  0x80 + size index, then X, Y, Z of the public point (Jacobian; we write Z = 1)
//   private: size index, then the private scalar
// Records and cipher texts are read only within their sizes; points read from them must lie on
// the curve, except the masked pair.
//
// Unless stated, operations return 0 for success and 1 for failure.

#include <openssl/bn.h>

#include <cstdint>

int ecc_curve_index_for_size(std::int32_t bits, int* index);
int ecc_key_blob_sizes(std::int32_t bits, std::int32_t* publicSize, std::int32_t* privateSize);
// Upper bound of the output for `length` bytes: for a public record the cipher text, for a
// private record the signed text; -1 for a bad record or a length of 0 or less.
std::int32_t ecc_cipher_size(const std::uint8_t* record, std::int32_t length);

int ecc_generate_key(std::int32_t bits, std::int32_t exponentFlag, std::uint8_t* publicKey,
                     std::uint8_t* privateKey);

// Encryption with the public record; each block has its own random multiplier.
int ecc_public_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                       const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey);
int ecc_private_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* privateKey);
// The signed text: the plain length (32-bit little-endian), the plain bytes, then s and r of each
// chunk's ECDSA signature.
int ecc_private_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* privateKey);
// The plain bytes of a signed text whose every chunk verifies.
int ecc_public_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                       const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey);

// ECDSA (ANSI X9.62, SEC 1) over a digest that the caller made. Signing: 1 signed, 0 failed.
// Verifying: 1 valid, 0 invalid, -1 error.
int ecc_sign_digest(const std::uint8_t* digest, std::int32_t length, BIGNUM* s, BIGNUM* r,
                    const std::uint8_t* privateKey);
int ecc_verify_digest(const std::uint8_t* digest, std::int32_t length, const BIGNUM* r, const BIGNUM* s,
                      const std::uint8_t* publicKey);

// 0 when the public record's point is the private scalar times the base point.
int ecc_check_key_pair(const std::uint8_t* privateKey, const std::uint8_t* publicKey);

// A chunk of `length` bytes as a number: its little-endian image is the length byte, the bytes,
// then 0x88 up to a multiple of 8 bytes. Extraction reads it back from a coordinate of a curve
// of `bits` bits (-1 when the length byte is too large, else the byte count written).
int ecc_embed_bytes(BIGNUM* number, const std::uint8_t* bytes, std::int32_t length);
int ecc_extract_bytes(const BIGNUM* number, std::int32_t bits, std::uint8_t* bytes, std::int32_t capacity);

// Signs and verifies a fixed 68-character text 1000 times on a fresh key: 1 when every
// signature verified, else 0.
int ecc_sign_verify_test(std::int32_t bits);
