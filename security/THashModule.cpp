/*
 * Gathers input of any length into fixed-size blocks for hashes over 32-bit words, and offers a
 * one-call digest for every hash class. Update counts the bits and hands each full block to the
 * derived class's TransformBlock; PadFinalBlock prepares the end of the message for the derived
 * class to finish. The fill level of the buffer is not stored but worked out from the bit count,
 * so the two must change together.
 */
#include "security/THashModule.h"

#include <cstring>

#include "runtime/Diagnostics.h"

// A negative length counts as 0. Nothing is reset first, so bytes fed since the last Final become
// part of this digest.
void THashModule::CalculateDigest(std::uint8_t* digest, const void* input, std::int32_t length) {
    Update(input, static_cast<std::uint32_t>(length < 0 ? 0 : length));
    Final(digest);
}

// Both sizes are in bytes; a 20-byte state makes five 32-bit words. The state starts as zeros,
// because a base constructor cannot reach the derived ResetState.
template <typename Word>
TIteratedHash<Word>::TIteratedHash(std::uint32_t blockSize, std::uint32_t stateSize)
    : m_nBlockSize(blockSize),
      m_pData(new std::uint8_t[blockSize]()),
      m_nStateWords(stateSize / sizeof(Word)),
      m_pState(new Word[stateSize / sizeof(Word)]()) {}

template <typename Word>
void TIteratedHash<Word>::Update(const void* data, std::uint32_t length) {
    if (data == nullptr && length != 0) {
        report_verify_failure("security/tsha1", __LINE__, "data!=NULL");
        return;
    }
    // pendingBytes uses only the low count word, which wraps every 2^29 bytes; the remainder
    // survives the wrap only if the block size divides that number.
    if ((m_nBlockSize & (m_nBlockSize - 1)) != 0 || length == 0) {
        return;
    }
    const auto* in = static_cast<const std::uint8_t*>(data);
    // Must be read before the count grows, since it is derived from the count.
    const std::uint32_t pending = pendingBytes();
    const std::uint32_t oldLo = m_nCountLo;
    m_nCountLo += length << 3;
    if (m_nCountLo < oldLo) {
        ++m_nCountHi;
    }
    // The shift by 3 above loses the top three bits of the length, which belong in the high word:
    // 2^29 bytes add 0 to the low word and 1 here.
    m_nCountHi += length >> 29;

    if (pending != 0) {
        // With 64-byte blocks, 60 bytes pending and 70 new ones, 4 complete the buffer, 64 are
        // compressed directly and 2 stay for later.
        const std::uint32_t room = m_nBlockSize - pending;
        if (length < room) {
            std::memcpy(m_pData.get() + pending, in, length);
            return;
        }
        std::memcpy(m_pData.get() + pending, in, room);
        TransformBlock(m_pData.get());
        in += room;
        length -= room;
    }
    // Whole blocks are compressed straight from the caller's memory.
    while (length >= m_nBlockSize) {
        TransformBlock(in);
        in += m_nBlockSize;
        length -= m_nBlockSize;
    }
    if (length != 0) {
        std::memcpy(m_pData.get(), in, length);
    }
}

// With 64-byte blocks and the length at 56, 55 pending bytes still fit in one block, while 56 need
// an extra one. The bytes from lengthPosition on are left for the caller to fill before it
// compresses the block.
template <typename Word>
void TIteratedHash<Word>::PadFinalBlock(std::uint32_t lengthPosition, std::uint8_t padByte) {
    std::uint32_t pending = pendingBytes();
    m_pData[pending++] = padByte;
    if (pending > lengthPosition) {
        std::memset(m_pData.get() + pending, 0, m_nBlockSize - pending);
        TransformBlock(m_pData.get());
        std::memset(m_pData.get(), 0, lengthPosition);
    } else {
        std::memset(m_pData.get() + pending, 0, lengthPosition - pending);
    }
}

// The member bodies are in this source file, so another word type needs its own line here.
template class TIteratedHash<unsigned int>;
