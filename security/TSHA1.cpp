/*
 * Puts argument checks in front of TSHA and adds sha1_digest, a one-call form that returns null on
 * bad arguments.
 */
#include "security/TSHA1.h"

#include <algorithm>
#include <limits>

#include "runtime/Diagnostics.h"

void TSHA1::Update(const void* data, std::uint32_t length) {
    // A null pointer is accepted with length 0, as an empty update.
    if (data == nullptr && length != 0) {
        report_verify_failure("security/tsha1", __LINE__, "data!=NULL");
        return;
    }
    m_sha.Update(data, length);
}

void TSHA1::Final(std::uint8_t* digest) {
    if (digest == nullptr) {
        report_verify_failure("security/tsha1", __LINE__, "digest!=NULL");
        return;
    }
    m_sha.Final(digest);
}

std::uint8_t* sha1_digest(const void* input, std::size_t length, std::uint8_t* output,
                          std::size_t outputSize) {
    if ((input == nullptr && length != 0) || output == nullptr || outputSize < 20) {
        return nullptr;
    }
    TSHA sha;
    const auto* in = static_cast<const std::uint8_t*>(input);
    while (length != 0) {
        // Update takes a 32-bit length, so longer input goes in pieces of at most 4294967232
        // bytes, a multiple of the 64-byte block.
        const auto take = static_cast<std::uint32_t>(
            std::min<std::size_t>(length, std::numeric_limits<std::uint32_t>::max() & ~63u));
        sha.Update(in, take);
        in += take;
        length -= take;
    }
    sha.Final(output);
    return output;
}
