#pragma once
// The number form of the type-1 and type-2 key records and cipher texts: a limb count c (1 to
// 255), a sign byte (always 0 here), then the value as c 64-bit limbs, least significant first,
// each little-endian. Zero cannot be packed; a reader refuses a zero limb count or a zero top limb.

#include <openssl/bn.h>

#include <cstdint>
#include <vector>

#include "runtime/ByteStream.h"
#include "security/detail/OpenSslPtr.h"

inline constexpr int kMaxPackedLimbs = 255;

// The packed size of a number, or 0 when it cannot be packed (zero, negative, 256 limbs or more).
std::size_t packed_size(const BIGNUM* value);
// Appends the packed number; false (nothing written) when it cannot be packed.
bool write_packed(ByteWriter& out, const BIGNUM* value);
// Reads one packed number; null when it does not lie inside the reader or is malformed.
BnPtr read_packed(ByteReader& in);

// One packed number into or out of a bounded buffer; 0 on success with *length the bytes used,
// 1 when refused (capacity 1 or less, or smaller than the packed size; a malformed number).
int pack_big_number(const BIGNUM* value, std::uint8_t* buffer, std::int32_t capacity, std::int32_t* length);
int unpack_big_number(BIGNUM* value, const std::uint8_t* buffer, std::int32_t capacity, std::int32_t* length);
