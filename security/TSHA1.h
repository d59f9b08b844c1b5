#pragma once
// SHA-1 of everything fed since the last Final, and a one-call SHA-1 of a byte string.

#include <cstddef>

#include "security/TSHA.h"

class TSHA1 : public THashModule {
public:
    void Update(const void* data, std::uint32_t length) override;
    // Without any Update since the last Final this is the digest of the empty message.
    void Final(std::uint8_t* digest) override;
    std::uint32_t DigestSize() const override { return 20; }

private:
    TSHA m_sha;
};

// The SHA-1 of `length` bytes into `output` (at least 20 bytes). Returns `output`, or null for a
// null input with a nonzero length or an output smaller than 20 bytes (nothing is written then).
std::uint8_t* sha1_digest(const void* input, std::size_t length, std::uint8_t* output,
                          std::size_t outputSize);
