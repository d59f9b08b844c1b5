#pragma once
// The trade body codec: the process key, its derivation from a pass phrase, the 24-byte triple-DES
// block of the trade server, whole-buffer encryption and decryption, and the inflater of compressed
// reply bodies. Plain functions over one process-wide key.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using Des3Key = std::array<std::uint8_t, 24>;

// The published d3des code's fixed starting key; every key derivation starts from it.
inline constexpr Des3Key kD3desDefaultKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                             0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10,
                                             0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67};

// Derives the process key from the phrase (bytes up to the first NUL); the caller's text is unchanged.
void des3_set_key_from_phrase(std::string_view phrase);
// Derives a key from a writable NUL-terminated phrase; clears the phrase bytes it consumes.
void des3_make_key(char* phrase, Des3Key& key);
// Builds the three schedules of this thread for mode 0 (encrypt) or 1 (decrypt).
void des3_set_schedules(const Des3Key& key, int mode);
// One 24-byte block through the current schedules; in and out may be the same bytes.
void des3_crypt_block24(const std::uint8_t* in24, std::uint8_t* out24);
// Schedules from the process key, then every whole 24-byte block of the buffer in place.
void des3_crypt_buffer(int mode, std::uint8_t* buffer, std::size_t length);
void des3_encrypt_buffer(std::uint8_t* buffer, std::size_t length);
void des3_decrypt_buffer(std::uint8_t* buffer, std::size_t length);
// The current process key (all zero until the first derivation).
const Des3Key& des3_process_key();

// Inflates a zlib- or gzip-wrapped stream into out; outLength is the capacity on entry and the
// count produced on return. 0 on success (also when a bound is reached first), -1 on failure.
int zlib_inflate_auto(const std::uint8_t* in, std::size_t inLength, std::uint8_t* out,
                      std::size_t& outLength);
