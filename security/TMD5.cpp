/*
 * Computes MD5 by giving TIteratedHash a start state, a 64-byte block transform and a finishing
 * step. TransformBlock folds each block into m_pState, and Final completes the last block and
 * writes the state out. The constructor and Final both end in ResetState, so one object can digest
 * several messages in turn.
 */
#include "security/TMD5.h"

#include <array>
#include <bit>
#include <cstring>

#include "runtime/Diagnostics.h"

namespace {

// Per-step shift amounts and the sine-derived constants of RFC 1321.
constexpr std::array<std::uint32_t, 64> kShift = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                                  5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                                  4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                                  6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Built byte by byte, so host byte order and alignment do not matter: 01 02 03 04 gives
// 0x04030201.
std::uint32_t loadLe(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

void storeLe(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

TMD5::TMD5() : TIteratedHash<unsigned int>(64, 16) {
    ResetState();
}

void TMD5::ResetState() {
    m_nCountLo = m_nCountHi = 0;
    m_pState[0] = 0x67452301;
    m_pState[1] = 0xefcdab89;
    m_pState[2] = 0x98badcfe;
    m_pState[3] = 0x10325476;
}

void TMD5::TransformBlock(const std::uint8_t* block) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = loadLe(block + 4 * i);
    }
    std::uint32_t a = m_pState[0], b = m_pState[1], c = m_pState[2], d = m_pState[3];
    for (std::uint32_t i = 0; i < 64; ++i) {
        std::uint32_t f;
        std::uint32_t g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // The word order changes per round: steps 16, 17 and 18 read words 1, 6 and 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d must be saved before the shift below overwrites it, because it becomes the
        // next a.
        const std::uint32_t next = d;
        d = c;
        c = b;
        b = b + std::rotl(a + f + kSine[i] + x[g], static_cast<int>(kShift[i]));
        a = next;
    }
    // Adding to the old state, not replacing it, chains this block to the ones before it.
    m_pState[0] += a;
    m_pState[1] += b;
    m_pState[2] += c;
    m_pState[3] += d;
}

void TMD5::Final(std::uint8_t* digest) {
    // Returning before the padding leaves the running hash intact, so a later call can still
    // finish it.
    if (digest == nullptr) {
        report_verify_failure("security/tsha1", __LINE__, "digest!=NULL");
        return;
    }
    // The message length fills bytes 56 to 63, low word first. The counters are stored unscaled,
    // so they must already count bits.
    PadFinalBlock(56, 0x80);
    storeLe(m_pData.get() + 56, m_nCountLo);
    storeLe(m_pData.get() + 60, m_nCountHi);
    TransformBlock(m_pData.get());
    for (int i = 0; i < 4; ++i) {
        storeLe(digest + 4 * i, m_pState[i]);
    }
    ResetState();
}
