#pragma once
// Selects one hash class by its type code and forwards to it.

#include <cstdint>
#include <memory>
#include <string>

#include "security/THashModule.h"

// Digest type codes; 4, 5 and codes outside 0 to 9 select no class.
enum HashRenderType : std::int32_t {
    kHashMD2 = 0,
    kHashMD5 = 1,
    kHashSHA = 2,
    kHashSHA1 = 3,
    kHashSHA224 = 6,
    kHashSHA256 = 7,
    kHashSHA384 = 8,
    kHashSHA512 = 9,
};

class THashRender {
public:
    THashRender() = default;
    virtual ~THashRender() = default;

    // 1 when the code selects a class (a new object replaces the old one), else 0.
    int SetType(std::int32_t type);
    // 1 when an object took the bytes, or wrote its digest; else 0.
    int Update(const void* data, std::uint32_t length);
    int Final(std::uint8_t* digest);
    std::uint32_t DigestSize() const;
    std::int32_t GetType() const { return m_nType; }
    // The display name in UTF-8.
    std::string GetName() const;

private:
    std::int32_t m_nType = 0;
    std::unique_ptr<THashModule> m_pHash;
};
