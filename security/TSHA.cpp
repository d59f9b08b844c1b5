/*
 * Computes SHA-1 by giving TIteratedHash a five-word state, a 64-byte block transform and a
 * big-endian finishing step. TransformBlock mixes each block into m_pState, and Final pads,
 * appends the length and writes 20 bytes. Both the constructor and Final reset the state, so an
 * object can be reused after each digest.
 */
#include "security/TSHA.h"

#include <bit>

#include "runtime/Diagnostics.h"

namespace {

std::uint32_t loadBe(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
           std::uint32_t{p[3]};
}

void storeBe(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
}

}  // namespace

TSHA::TSHA() : TIteratedHash<unsigned int>(64, 20) {
    ResetState();
}

void TSHA::ResetState() {
    m_nCountLo = m_nCountHi = 0;
    m_pState[0] = 0x67452301;
    m_pState[1] = 0xEFCDAB89;
    m_pState[2] = 0x98BADCFE;
    m_pState[3] = 0x10325476;
    m_pState[4] = 0xC3D2E1F0;
}

void TSHA::TransformBlock(const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = loadBe(block + 4 * i);
    }
    // Each word depends on earlier ones, up to 16 back, so the schedule must be filled in rising
    // order.
    for (int i = 16; i < 80; ++i) {
        w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    std::uint32_t a = m_pState[0], b = m_pState[1], c = m_pState[2], d = m_pState[3], e = m_pState[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f;
        std::uint32_t k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        // t uses all five old values, so it is computed before they shift along.
        const std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = t;
    }
    m_pState[0] += a;
    m_pState[1] += b;
    m_pState[2] += c;
    m_pState[3] += d;
    m_pState[4] += e;
}

void TSHA::Final(std::uint8_t* digest) {
    if (digest == nullptr) {
        report_verify_failure("security/tsha1", __LINE__, "digest!=NULL");
        return;
    }
    PadFinalBlock(56, 0x80);
    // The high count word comes first here, the reverse of TMD5.
    storeBe(m_pData.get() + 56, m_nCountHi);
    storeBe(m_pData.get() + 60, m_nCountLo);
    TransformBlock(m_pData.get());
    for (int i = 0; i < 5; ++i) {
        storeBe(digest + 4 * i, m_pState[i]);
    }
    ResetState();
}
