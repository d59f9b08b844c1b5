#pragma once
// SHA-384 and SHA-512 (FIPS 180-2) over Mbed TLS, digesting everything fed since the last Final.

#include <mbedtls/sha512.h>

#include "security/THashModule.h"

class TSHA4 : public THashModule {
public:
    explicit TSHA4(std::int32_t is384 = 0);
    ~TSHA4() override;
    TSHA4(const TSHA4&) = delete;
    TSHA4& operator=(const TSHA4&) = delete;

    void Update(const void* data, std::uint32_t length) override;
    void Final(std::uint8_t* digest) override;
    std::uint32_t DigestSize() const override { return m_nIs384 != 0 ? 48 : 64; }

private:
    std::int32_t m_nIs384;
    mbedtls_sha512_context m_ctx;
};
