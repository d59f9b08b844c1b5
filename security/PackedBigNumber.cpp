/*
 * Moves numbers between OpenSSL and the packed form at two levels: over byte streams, where
 * several numbers can follow one another, and over bounded caller buffers. The buffer functions
 * are built on the stream functions. The write side measures first, so a number that cannot be
 * packed is refused before any byte goes out.
 */
#include "security/PackedBigNumber.h"

#include <algorithm>
#include <cstring>

std::size_t packed_size(const BIGNUM* value) {
    if (value == nullptr || BN_is_zero(value) || BN_is_negative(value)) {
        return 0;
    }
    // Rounds up to whole limbs: a 9-byte number takes (9 + 7) / 8 = 2 limbs and packs into 18
    // bytes.
    const int limbs = (BN_num_bytes(value) + 7) / 8;
    return limbs > kMaxPackedLimbs ? 0 : 2 + 8 * static_cast<std::size_t>(limbs);
}

bool write_packed(ByteWriter& out, const BIGNUM* value) {
    const std::size_t size = packed_size(value);
    if (size == 0) {
        return false;
    }
    std::vector<std::uint8_t> limbs(size - 2);
    if (BN_bn2lebinpad(value, limbs.data(), static_cast<int>(limbs.size())) !=
        static_cast<int>(limbs.size())) {
        return false;
    }
    out.putU8(static_cast<std::uint8_t>(limbs.size() / 8));
    out.putU8(0);
    out.putBytes(limbs);
    std::fill(limbs.begin(), limbs.end(), 0);
    return true;
}

BnPtr read_packed(ByteReader& in) {
    std::uint8_t limbs = 0;
    std::uint8_t sign = 0;
    const std::size_t start = in.position();
    // The count is checked against the remaining bytes before anything is allocated: 3 limbs need
    // 24 more bytes. A refusal seeks back to where the number began.
    if (!in.readU8(limbs) || !in.readU8(sign) || limbs == 0 || sign != 0 || in.remaining() < 8u * limbs) {
        in.seek(start);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(8u * limbs);
    in.readBytes(bytes);
    // Refusing a zero top limb leaves each value a single packed form, the one packed_size
    // measures.
    const bool topLimbZero = std::all_of(bytes.end() - 8, bytes.end(), [](std::uint8_t b) { return b == 0; });
    BnPtr value(topLimbZero ? nullptr : BN_lebin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    std::fill(bytes.begin(), bytes.end(), 0);
    if (!value) {
        in.seek(start);
    }
    return value;
}

int pack_big_number(const BIGNUM* value, std::uint8_t* buffer, std::int32_t capacity, std::int32_t* length) {
    const std::size_t size = packed_size(value);
    if (buffer == nullptr || capacity <= 1 || size == 0 || size > static_cast<std::size_t>(capacity)) {
        return 1;
    }
    std::vector<std::uint8_t> out;
    ByteWriter writer(out);
    write_packed(writer, value);
    std::memcpy(buffer, out.data(), out.size());
    std::fill(out.begin(), out.end(), 0);
    if (length != nullptr) {
        *length = static_cast<std::int32_t>(size);
    }
    return 0;
}

int unpack_big_number(BIGNUM* value, const std::uint8_t* buffer, std::int32_t capacity,
                      std::int32_t* length) {
    if (value == nullptr || buffer == nullptr || capacity <= 1) {
        return 1;
    }
    ByteReader reader(buffer, static_cast<std::size_t>(capacity));
    BnPtr read = read_packed(reader);
    // A malformed number is refused before the copy, so value keeps its old content.
    if (!read || !BN_copy(value, read.get())) {
        return 1;
    }
    if (length != nullptr) {
        *length = static_cast<std::int32_t>(reader.position());
    }
    return 0;
}
