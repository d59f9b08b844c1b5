/*
 * Computes the 16-byte MD2 digest in a single work area that holds the state, the current message
 * block, a mixing copy and the running checksum. Update fills the message part and runs
 * processBlock whenever 16 bytes are there; Final pads, feeds the checksum as one more block and
 * clears everything for the next message. Between calls fewer than 16 bytes are waiting, and both
 * Update and Final rely on that.
 */
#include "security/TMD2.h"

#include <algorithm>
#include <cstring>

#include "runtime/Diagnostics.h"

namespace {

// The RFC's permutation of 0..255 built from the digits of pi.
constexpr std::uint8_t kPiSubst[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243,
    192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,
    103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142,
    187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,
    128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179,
    72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184, 56,  210, 150, 164, 125, 182,
    118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100, 113, 135, 32,  134, 91,  207, 101,
    230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,  97,  105, 52,  64,  126, 15,
    85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,  44,  83,  13,  110,
    133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193, 171, 250,
    36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,
    49,  68,  80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20};

// Length of the part that the 18 passes mix, and so also the offset of the checksum, which must
// lie outside it.
constexpr std::uint32_t kState = 48;

}  // namespace

// Bytes 0 to 15 are the state, 16 to 31 the message block, 32 to 47 the XOR of the two, and 48 to
// 63 the checksum. All zeros is MD2's starting state, so no further setup is needed.
TMD2::TMD2() : m_pWork(new std::uint8_t[64]()) {}

TMD2::~TMD2() {
    std::memset(m_pWork.get(), 0, m_nWorkSize);
}

void TMD2::processBlock() {
    std::uint8_t* x = m_pWork.get();
    std::uint8_t* checksum = x + kState;
    for (int i = 0; i < 16; ++i) {
        x[32 + i] = static_cast<std::uint8_t>(x[16 + i] ^ x[i]);
    }
    // The checksum has to be updated before the passes below, because they overwrite the message
    // block. Each byte depends on the one before it, and the first on the last byte left by the
    // previous block.
    std::uint8_t last = checksum[15];
    for (int i = 0; i < 16; ++i) {
        checksum[i] ^= kPiSubst[x[16 + i] ^ last];
        last = checksum[i];
    }
    // t carries over from one byte to the next and from one pass to the next, so the loops cannot
    // be reordered. The cast keeps the sum modulo 256.
    std::uint8_t t = 0;
    for (int pass = 0; pass < 18; ++pass) {
        for (std::uint32_t k = 0; k < kState; ++k) {
            x[k] ^= kPiSubst[t];
            t = x[k];
        }
        t = static_cast<std::uint8_t>(t + pass);
    }
    m_nFilled = 0;
}

void TMD2::Update(const void* data, std::uint32_t length) {
    if (data == nullptr && length != 0) {
        report_verify_failure("security/tsha1", __LINE__, "data!=NULL");
        return;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    while (length != 0) {
        // With 10 bytes waiting and 30 new ones, the loop takes 6, then 16, then 8, and processes
        // two blocks.
        const std::uint32_t take = std::min<std::uint32_t>(16 - m_nFilled, length);
        std::memcpy(m_pWork.get() + 16 + m_nFilled, in, take);
        m_nFilled += take;
        in += take;
        length -= take;
        if (m_nFilled == 16) {
            processBlock();
        }
    }
}

void TMD2::Final(std::uint8_t* digest) {
    // A null digest returns before any padding, so the message stays open and can still be
    // finished.
    if (digest == nullptr) {
        report_verify_failure("security/tsha1", __LINE__, "digest!=NULL");
        return;
    }
    // Each pad byte holds the pad length: 3 waiting bytes get 13 bytes of value 13. A message that
    // ends on a block boundary gets a whole block of 16s, so padding is never empty.
    const auto pad = static_cast<std::uint8_t>(16 - m_nFilled);
    std::memset(m_pWork.get() + 16 + m_nFilled, pad, pad);
    processBlock();
    // The checksum goes in as the last block; copy it first, since processing changes it.
    std::uint8_t checksum[16];
    std::memcpy(checksum, m_pWork.get() + kState, 16);
    std::memcpy(m_pWork.get() + 16, checksum, 16);
    processBlock();
    std::memcpy(digest, m_pWork.get(), 16);
    // Zeroing the state and the checksum is also the reset for the next message.
    std::memset(m_pWork.get(), 0, m_nWorkSize);
    m_nFilled = 0;
}
