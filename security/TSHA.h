#pragma once
// SHA-1 (FIPS 180-1) over the block machinery: digests everything fed since the last Final.

#include "security/THashModule.h"

class TSHA : public TIteratedHash<unsigned int> {
public:
    TSHA();
    void Final(std::uint8_t* digest) override;
    std::uint32_t DigestSize() const override { return 20; }

protected:
    void ResetState() override;
    void TransformBlock(const std::uint8_t* block) override;
};
