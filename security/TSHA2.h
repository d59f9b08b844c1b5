#pragma once
// SHA-224 and SHA-256 (FIPS 180-2) over Mbed TLS, digesting everything fed since the last Final.

#include <mbedtls/sha256.h>

#include "security/THashModule.h"

class TSHA2 : public THashModule {
public:
    explicit TSHA2(std::int32_t is224 = 0);
    ~TSHA2() override;
    TSHA2(const TSHA2&) = delete;
    TSHA2& operator=(const TSHA2&) = delete;

    void Update(const void* data, std::uint32_t length) override;
    void Final(std::uint8_t* digest) override;
    std::uint32_t DigestSize() const override { return m_nIs224 != 0 ? 28 : 32; }

private:
    std::int32_t m_nIs224;
    mbedtls_sha256_context m_ctx;
};
