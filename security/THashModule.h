#pragma once
// The digest interface shared by every hash class, and the block machinery of the hashes over
// 32-bit words (MD5, SHA-1).

#include <cstdint>
#include <memory>

class TAlgoBase {
public:
    virtual ~TAlgoBase() = default;
};

class THashModule : public TAlgoBase {
public:
    // A null `data` with a nonzero length is a caller's fault: it is reported and nothing is fed.
    virtual void Update(const void* data, std::uint32_t length) = 0;
    // Writes DigestSize() bytes and starts a new message.
    virtual void Final(std::uint8_t* digest) = 0;
    virtual std::uint32_t DigestSize() const = 0;
    virtual void CalculateDigest(std::uint8_t* digest, const void* input, std::int32_t length);
};

template <typename Word>
class TIteratedHash : public THashModule {
public:
    void Update(const void* data, std::uint32_t length) override;

protected:
    TIteratedHash(std::uint32_t blockSize, std::uint32_t stateSize);

    virtual void ResetState() = 0;
    // Compresses one block of the standard's byte order into the state.
    virtual void TransformBlock(const std::uint8_t* block) = 0;
    // Pads the pending bytes with `padByte` and zeros up to `lengthPosition`, compressing an extra
    // block when the length field no longer fits behind the pad byte.
    void PadFinalBlock(std::uint32_t lengthPosition, std::uint8_t padByte);

    std::uint32_t m_nBlockSize;
    std::uint32_t m_nCountLo = 0;
    std::uint32_t m_nCountHi = 0;
    std::unique_ptr<std::uint8_t[]> m_pData;
    std::uint32_t m_nStateWords;
    std::unique_ptr<Word[]> m_pState;

private:
    std::uint32_t pendingBytes() const { return (m_nCountLo / 8) % m_nBlockSize; }
};

extern template class TIteratedHash<unsigned int>;
