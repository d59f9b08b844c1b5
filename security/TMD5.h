/*
 * Declares the MD5 hash, which produces a 16-byte digest on top of the block handling in
 * TIteratedHash.
 */
#pragma once
// MD5 (RFC 1321).

#include "security/THashModule.h"

class TMD5 : public TIteratedHash<unsigned int> {
public:
    TMD5();
    void Final(std::uint8_t* digest) override;
    std::uint32_t DigestSize() const override { return 16; }

protected:
    void ResetState() override;
    void TransformBlock(const std::uint8_t* block) override;
};
