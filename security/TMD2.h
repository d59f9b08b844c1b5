#pragma once
// MD2 (RFC 1319), written here because the OpenSSL of the target systems has none.

#include "security/THashModule.h"

class TMD2 : public THashModule {
public:
    TMD2();
    ~TMD2() override;
    void Update(const void* data, std::uint32_t length) override;
    void Final(std::uint8_t* digest) override;
    std::uint32_t DigestSize() const override { return 16; }

private:
    void processBlock();

    // X (48 bytes: state, current block, block XOR state) followed by the 16-byte checksum.
    std::uint32_t m_nWorkSize = 64;
    std::unique_ptr<std::uint8_t[]> m_pWork;
    std::uint32_t m_nFilled = 0;
};
