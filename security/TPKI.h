#pragma once
// The one entry to public-key cryptography: key sizes, key-pair generation, encryption and
// decryption in both key directions, signing and verifying, and a key-pair self-check, over three
// engines chosen per call by the key type. It keeps no state: callers make a local object.
//
// Key records are caller-owned byte blocks: type 0 uses RsaPublicKeyBlob / RsaPrivateKeyBlob;
// types 1 and 2 use their engines' records, whose first byte indexes the type's size list.
// Encryption and decryption work in place in the caller's buffer. Every failure is -1 (or 0 /
// false where noted) and leaves the buffer as it was.

#include <cstdint>

enum TpkiKeyType : std::int32_t {
    kTpkiRsa0 = 0,  // built-in RSA with fixed-size records (the trade login's key exchange)
    kTpkiRsa1 = 1,  // RSA over OpenSSL with zero-text filling
    kTpkiEcc = 2,   // NIST prime curves
};

class TPKI {
public:
    virtual ~TPKI() = default;

    // The size at `index` of the type's list, or the type's default outside it. Unknown types use
    // the type-0 list.
    std::int32_t GetKeyBits(std::int32_t keyType, std::int32_t index) const;
    // `bits` when the type lists it, otherwise the type's default.
    std::int32_t NormalizeKeyBits(std::int32_t keyType, std::int32_t bits) const;
    // (bit count + 7) / 8 of a type-0 record; 0 without one.
    std::int32_t GetKeyBytes(const void* key) const;

    // 0 on success. Type 0 (and unknown types): 1031 for a size below 128 or above 1024 bits,
    // records untouched. Types 1 and 2: 1 on any failure, an unlisted size included.
    // `exponentFlag` 0 gives exponent 3 for type 0, any other value 65537; types 1 and 2 ignore it.
    std::int32_t GenerateKey(void* publicKey, void* privateKey, std::int32_t keyType, std::int32_t bits,
                             std::int32_t exponentFlag) const;
    // As GenerateKey; type 0 builds strong primes.
    std::int32_t GenerateKeyAlt(void* publicKey, void* privateKey, std::int32_t keyType, std::int32_t bits,
                                std::int32_t exponentFlag) const;

    // Size of the cipher text of `length` plain bytes, or -1.
    std::int32_t GetCipherSize(std::int32_t keyType, const void* key, std::int32_t length) const;

    // In place: the result replaces the input at the start of `buffer` (`capacity` bytes).
    std::int32_t PublicEncrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                               std::int32_t capacity, const void* publicKey) const;
    std::int32_t PrivateDecrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                                std::int32_t capacity, const void* privateKey) const;
    std::int32_t PrivateEncrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                                std::int32_t capacity, const void* privateKey) const;
    std::int32_t PublicDecrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                               std::int32_t capacity, const void* publicKey) const;

    // Signs the message (the data; its upper-case hex text when hashType is -1 and hexFlag is
    // set; else the upper-case hex text of its digest of hashType) by encrypting it into `output`.
    // Returns the signature length, -1 when the encryption fails, or 0 for a missing key (reported),
    // a missing output or one too small.
    static std::int32_t PrivateSign(const std::uint8_t* data, std::int32_t length, std::uint8_t* output,
                                    std::int32_t capacity, std::int32_t keyType, const void* pPriKey,
                                    std::int32_t hashType, std::int32_t hexFlag);
    static std::int32_t PublicSign(const std::uint8_t* data, std::int32_t length, std::uint8_t* output,
                                   std::int32_t capacity, std::int32_t keyType, const void* pPubKey,
                                   std::int32_t hashType, std::int32_t hexFlag);
    // True when the signature decrypts to exactly the message built as in signing.
    static bool PublicVerify(const std::uint8_t* data, std::int32_t length, const std::uint8_t* signature,
                             std::int32_t signatureLength, std::int32_t keyType, const void* pPubKey,
                             std::int32_t hashType, std::int32_t hexFlag);
    static bool PrivateVerify(const std::uint8_t* data, std::int32_t length, const std::uint8_t* signature,
                              std::int32_t signatureLength, std::int32_t keyType, const void* pPriKey,
                              std::int32_t hashType, std::int32_t hexFlag);

    // Encrypts a random 128-character text both ways with the pair; true when both come back.
    bool CheckKeyPair(std::int32_t keyType, const void* publicKey, const void* privateKey) const;

    // Size of the public (publicFlag nonzero) or private record for the size at `index`.
    std::int32_t GetKeyBlobSize(std::int32_t keyType, std::int32_t index, std::int32_t publicFlag) const;
};
