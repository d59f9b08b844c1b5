#pragma once
// The type-1 engine: RSA of 128 to 4096 bits over OpenSSL, exponent 65537, each block the plain
// chunk followed by zero bytes (mode 25906), through the raw RSA operation.
//
// Records (each number a packed big number, see PackedBigNumber.h):
//   public:  size index (0 to 6), n, e
//   private: size index, n, d, e, p, q, d mod (p - 1), d mod (q - 1), q^-1 mod p
// A record is read only within the size its index allows, so a damaged record cannot make the
// reader run past it. Cipher text: the k-byte blocks in order (k = size / 8), no length field.
//
// Every operation returns 0 for success and 1 for failure.

#include <cstdint>

// The largest record sizes for a bit count (numbers of full length, a one-limb exponent).
int rsa1_key_blob_sizes(std::int32_t bits, std::int32_t* publicSize, std::int32_t* privateSize);
// ceil(n / k) x k for a record's block size, or -1 for a bad record or n of 0 or less.
std::int32_t rsa1_cipher_size(const std::uint8_t* record, std::int32_t length);

int rsa1_generate_key(std::int32_t bits, std::int32_t exponentFlag, std::uint8_t* publicKey,
                      std::uint8_t* privateKey);

// The output holds `capacity` bytes; an output that would not fit fails the operation.
int rsa1_public_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey);
int rsa1_private_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                         const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* privateKey);
int rsa1_private_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                         const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* privateKey);
int rsa1_public_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey);

// 0 when OpenSSL's key check accepts the private record and the public record carries the same
// modulus and exponent.
int rsa1_check_key_pair(const std::uint8_t* privateKey, const std::uint8_t* publicKey);

// Mode 25906. Filling: the data at the start of the k-byte block, zeros after it; 1, or 0 when
// the data is empty, longer than the block, or holds a zero byte (it would not come back whole).
int zero_text_padding_add(std::uint8_t* block, std::int32_t k, const std::uint8_t* data, std::int32_t m);
// Check, on the RSA result without its leading zero bytes (f bytes): writes k - f zeros and then
// the bytes before the first zero; returns their count (k when there is no zero), or -1 when f
// exceeds k.
int zero_text_padding_check(std::uint8_t* output, std::int32_t k, const std::uint8_t* decrypted,
                            std::int32_t f);
