/*
 * Runs public-key operations in place on the caller's buffer, picking the engine from the key type
 * on each call. Type 0 is cut into key-sized blocks with a length trailer by rsa0Encrypt and
 * rsa0Decrypt, while types 1 and 2 go through a function table in engineRun. Both paths build the
 * result in a separate work area and copy it back only after the engine has succeeded. Signing and
 * verifying sit on top: signedMessage builds the text, sign encrypts it with one half of the pair,
 * and verify decrypts with the other half and compares.
 */
#include "security/TPKI.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "runtime/ByteStream.h"
#include "runtime/Diagnostics.h"
#include "runtime/TextRoutines.h"
#include "security/Ecc.h"
#include "security/Rsa0.h"
#include "security/Rsa1.h"
#include "security/THashRender.h"
#include "security/TpkiSupport.h"
#include "security/detail/SecureBuffer.h"

namespace {

// The position in this list is the index callers pass to GetKeyBits, so reordering it or inserting
// in the middle changes what existing indexes mean.
constexpr std::int32_t kRsa0Sizes[] = {128, 256, 512, 768, 1024};

// The span only views a size array and does not own it, so the arrays must have static lifetime.
struct SizeList {
    std::span<const std::int32_t> sizes;
    std::int32_t defaultBits;
};

SizeList sizeList(std::int32_t keyType) {
    switch (keyType) {
        case kTpkiRsa1:
            return {kRsa1Sizes, 1024};
        case kTpkiEcc:
            return {kEccSizes, 224};
        default:
            return {kRsa0Sizes, 512};
    }
}

// Where the invariant reports of the signing and verifying operations point.
constexpr int kPrivateSignKeyLine = 317;
constexpr int kPrivateSignDigestLine = 336;
constexpr int kPublicVerifyKeyLine = 365;
constexpr int kPublicVerifyDigestLine = 384;
constexpr int kPublicSignKeyLine = 415;
constexpr int kPublicSignDigestLine = 434;
constexpr int kPrivateVerifyKeyLine = 462;
constexpr int kPrivateVerifyDigestLine = 481;
constexpr const char* kModule = "security/tpki";
// Size in bytes of the raw digest buffer in signedMessage, and also the limit its hex-length check
// uses.
constexpr std::size_t kDigestArea = 513;

// Rounds the key's bits up to bytes: 512 bits give 64. The 64-bit sum keeps the added 7 from
// overflowing. Callers must treat the 0 for a null key as a failure, since k is a divisor in the
// size formulas.
std::int32_t rsa0BlockBytes(const void* key) {
    return key == nullptr ? 0
                          : static_cast<std::int32_t>(
                                (std::int64_t{rsa0_key_bits(static_cast<const std::uint8_t*>(key))} + 7) / 8);
}

// Rounds n up to whole blocks and adds the 4-byte trailer. With k = 64, n = 100 gives 2 blocks and
// 132 bytes, and n = 64 gives 68. k must not be 0.
std::int64_t rsa0CipherSize(std::int64_t k, std::int64_t n) {
    return (n + k - 1) / k * k + 4;
}

using BlockOp = int (*)(std::uint8_t* output, const std::uint8_t* input, std::uint32_t length,
                        const void* key);

// Gives the public operation the common BlockOp signature. The key arrives untyped and is cast
// without a check, so the caller must pair this function with a public record and privateBlock
// with a private one.
int publicBlock(std::uint8_t* output, const std::uint8_t* input, std::uint32_t length, const void* key) {
    return rsa0_public_block(output, nullptr, input, length, *static_cast<const RsaPublicKeyBlob*>(key));
}

int privateBlock(std::uint8_t* output, const std::uint8_t* input, std::uint32_t length, const void* key) {
    return rsa0_private_block(output, nullptr, input, length, *static_cast<const RsaPrivateKeyBlob*>(key));
}

// Blocks of k plain bytes (the last one zero-filled in the work area) through the block
// operation, then the plain length as a 32-bit little-endian trailer. A block that is not below
// the modulus fails the whole operation: it cannot be decrypted again.
std::int32_t rsa0Encrypt(std::uint8_t* buffer, std::int32_t n, std::int32_t capacity, const void* key,
                         BlockOp op) {
    const std::int64_t k = rsa0BlockBytes(key);
    // The upper bound of 128 bytes matches 1024 bits, the largest size in kRsa0Sizes.
    if (n <= 0 || buffer == nullptr || k == 0 || k > 128) {
        return -1;
    }
    const std::int64_t size = rsa0CipherSize(k, n);
    // Compared in 64 bits, because rounding up can exceed the 32-bit range. Once it passes, size
    // is at most capacity, so the cast in the return statement cannot lose anything.
    if (size > capacity) {
        return -1;
    }
    const std::int64_t body = size - 4;
    // The cipher text is longer than the plain text and a later block may still fail, so the
    // blocks are collected here and the caller's buffer stays unchanged until all have succeeded.
    SecureBuffer work(static_cast<std::size_t>(body));
    SecureBuffer block(static_cast<std::size_t>(k));
    for (std::int64_t at = 0; at < body; at += k) {
        // With n = 100 and k = 64 the second block takes 36 bytes, and the other 28 stay zero from
        // the memset.
        const std::int64_t take = std::min<std::int64_t>(k, n - at);
        std::memset(block.data(), 0, block.size());
        std::memcpy(block.data(), buffer + at, static_cast<std::size_t>(take));
        if (op(work.data() + at, block.data(), static_cast<std::uint32_t>(k), key) != kRsa0Ok) {
            return -1;
        }
    }
    std::memcpy(buffer, work.data(), work.size());
    std::vector<std::uint8_t> trailer;
    ByteWriter(trailer).putI32(n);
    std::memcpy(buffer + body, trailer.data(), trailer.size());
    return static_cast<std::int32_t>(size);
}

// Undoes rsa0Encrypt: reads the plain length from the trailer, checks it against the number of
// blocks, decrypts the blocks and drops the zero fill. The operation must be the opposite key
// direction of the one used to encrypt.
std::int32_t rsa0Decrypt(std::uint8_t* buffer, std::int32_t length, std::int32_t capacity, const void* key,
                         BlockOp op) {
    const std::int64_t k = rsa0BlockBytes(key);
    // A valid input is whole blocks plus 4 bytes: with k = 64, lengths 68 and 132 pass and 100
    // does not.
    if (length <= 0 || buffer == nullptr || k == 0 || k > 128 || length < 4 || (length - 4) % k != 0) {
        return -1;
    }
    ByteReader reader(buffer + length - 4, 4);
    std::int32_t n = 0;
    reader.readI32(n);
    const std::int64_t body = length - 4;
    // The stored length must need exactly the blocks that are present: a 128-byte body with k = 64
    // accepts only 65 to 128. This also guarantees that n does not exceed the work area when the
    // result is copied back.
    if (n < 0 || body != (std::int64_t{n} + k - 1) / k * k || n > capacity || n > length) {
        return -1;
    }
    // A bare trailer reaches this point only with n = 0, so there is nothing to decrypt and the
    // result is an empty text.
    if (body == 0) {
        return n;
    }
    SecureBuffer work(static_cast<std::size_t>(body));
    for (std::int64_t at = 0; at < body; at += k) {
        if (op(work.data() + at, buffer + at, static_cast<std::uint32_t>(k), key) != kRsa0Ok) {
            return -1;
        }
    }
    // Copies only the n real bytes, which leaves out the zero fill of the last block.
    std::memcpy(buffer, work.data(), static_cast<std::size_t>(n));
    return n;
}

// The engines of key types 1 and 2.
using EngineOp = int (*)(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                         const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* key);
using EngineSize = std::int32_t (*)(const std::uint8_t* key, std::int32_t length);

// The four operations share one signature, so engineRun can take the wanted one as a pointer to
// member and apply it to whichever engine the key type selects.
struct Engine {
    EngineSize cipherSize;
    EngineOp publicEncrypt;
    EngineOp privateDecrypt;
    EngineOp privateEncrypt;
    EngineOp publicDecrypt;
};

// Returns null for type 0 and for unknown types. Encryption and size queries therefore fail on an
// unknown type, while key generation and the size lists treat it as type 0. The tables are static,
// so the returned pointer stays valid.
const Engine* engineOf(std::int32_t keyType) {
    static constexpr Engine kRsa1 = {rsa1_cipher_size, rsa1_public_encrypt, rsa1_private_decrypt,
                                     rsa1_private_encrypt, rsa1_public_decrypt};
    static constexpr Engine kEcc = {ecc_cipher_size, ecc_public_encrypt, ecc_private_decrypt,
                                    ecc_private_encrypt, ecc_public_decrypt};
    switch (keyType) {
        case kTpkiRsa1:
            return &kRsa1;
        case kTpkiEcc:
            return &kEcc;
        default:
            return nullptr;
    }
}

// The engine turns the buffer's first `length` bytes into a work area of its cipher size; the
// result is copied back only when it fits the capacity.
std::int32_t engineRun(std::int32_t keyType, EngineOp Engine::*op, std::uint8_t* buffer, std::int32_t length,
                       std::int32_t capacity, const void* key) {
    const Engine* engine = engineOf(keyType);
    if (engine == nullptr || buffer == nullptr || key == nullptr || length <= 0) {
        return -1;
    }
    const auto* record = static_cast<const std::uint8_t*>(key);
    // The cipher size of the input length sizes the work area for decryption too, and is passed to
    // the engine as its output limit.
    const std::int32_t size = engine->cipherSize(record, length);
    if (size <= 0) {
        return -1;
    }
    SecureBuffer work(static_cast<std::size_t>(size));
    std::int32_t produced = 0;
    // The engine reports success with 0 and its real output length in produced. That length, not
    // the work area size, is what has to fit the caller's capacity.
    if ((engine->*op)(work.data(), &produced, size, buffer, length, record) != 0 || produced < 0 ||
        produced > capacity) {
        return -1;
    }
    std::memcpy(buffer, work.data(), static_cast<std::size_t>(produced));
    return produced;
}

// The buffer has one character more than the hex digits, as room for a terminating null, which is
// then removed: 20 bytes use 41 characters and return 40.
std::string upperHex(const std::uint8_t* bytes, std::size_t count) {
    std::string text(2 * count + 1, '\0');
    bytes_to_hex(bytes, static_cast<int>(count), text.data(), static_cast<int>(text.size()));
    text.pop_back();
    return text;
}

// The text that is signed: the data, its hex text, or the hex text of its digest.
std::string signedMessage(const std::uint8_t* data, std::int32_t length, std::int32_t hashType,
                          std::int32_t hexFlag, int digestLine) {
    // A null pointer or a length of zero or less counts as an empty message, not as an error.
    const std::size_t count = data == nullptr || length <= 0 ? 0 : static_cast<std::size_t>(length);
    // hexFlag matters only without a hash; a digest is always turned into hex text.
    if (hashType == -1) {
        if (hexFlag != 0 && count > 0) {
            return upperHex(data, count);
        }
        return std::string(reinterpret_cast<const char*>(data), count);
    }
    THashRender render;
    render.SetType(hashType);
    render.Update(data, static_cast<std::uint32_t>(count));
    // Digest sizes from 256 bytes up are reported: 255 gives 511 and passes, 256 gives 513.
    if (render.DigestSize() * 2 + 1 >= kDigestArea) {
        report_verify_failure(kModule, digestLine, "HashRender.DigestSize()*2+1<size_of(acHashData)");
    }
    std::uint8_t digest[kDigestArea] = {};
    render.Final(digest);
    return upperHex(digest, std::min<std::size_t>(render.DigestSize(), kDigestArea));
}

using Encrypt = std::int32_t (TPKI::*)(std::int32_t, std::uint8_t*, std::int32_t, std::int32_t,
                                       const void*) const;

// Shared body of PrivateSign and PublicSign, which differ only in the encrypting member, the key
// and the values used for reports. The message is built before the output is checked, so a
// digest-size report can appear even when no output is given.
std::int32_t sign(const std::uint8_t* data, std::int32_t length, std::uint8_t* output, std::int32_t capacity,
                  std::int32_t keyType, const void* key, std::int32_t hashType, std::int32_t hexFlag,
                  Encrypt encrypt, int keyLine, const char* keyCondition, int digestLine) {
    if (key == nullptr) {
        report_verify_failure(kModule, keyLine, keyCondition);
        return 0;
    }
    const std::string message = signedMessage(data, length, hashType, hexFlag, digestLine);
    if (output == nullptr || capacity == 0) {
        return 0;
    }
    TPKI pki;
    const auto n = static_cast<std::int32_t>(message.size());
    // Checked before the message is copied into output. For type 0 the cipher size is at least 4
    // bytes more than the message, so passing this test means the copy fits as well.
    const std::int32_t size = pki.GetCipherSize(keyType, key, n);
    if (size == -1 || static_cast<std::uint32_t>(size) > static_cast<std::uint32_t>(capacity)) {
        return 0;
    }
    std::memcpy(output, message.data(), message.size());
    // Encrypts the message where it lies in output. An empty message, possible only without a
    // hash, makes this return -1 for type 0.
    return (pki.*encrypt)(keyType, output, n, capacity, key);
}

// Shared body of PublicVerify and PrivateVerify. It rebuilds the message with the same hashType
// and hexFlag as signing, so both sides must pass the same values or the comparison fails.
bool verify(const std::uint8_t* data, std::int32_t length, const std::uint8_t* signature,
            std::int32_t signatureLength, std::int32_t keyType, const void* key, std::int32_t hashType,
            std::int32_t hexFlag, Encrypt decrypt, int keyLine, const char* keyCondition, int digestLine) {
    if (key == nullptr) {
        report_verify_failure(kModule, keyLine, keyCondition);
        return false;
    }
    const std::string message = signedMessage(data, length, hashType, hexFlag, digestLine);
    if (signature == nullptr || signatureLength <= 0) {
        return false;
    }
    TPKI pki;
    // Here the signature length is treated as a plain length, which gives a work size with room to
    // spare: for type 0 with k = 64, a 132-byte signature gets 196 bytes.
    const std::int32_t size = pki.GetCipherSize(keyType, key, signatureLength);
    if (size <= 0 || size < signatureLength) {
        return false;
    }
    SecureBuffer work(static_cast<std::size_t>(size));
    // Decryption works in place and the signature is const, so it runs on a copy. The size test
    // above keeps this copy inside the work area.
    std::memcpy(work.data(), signature, static_cast<std::size_t>(signatureLength));
    const std::int32_t n = (pki.*decrypt)(keyType, work.data(), signatureLength, size, key);
    // Lengths are compared first, so a matching prefix is not enough and memcmp stays within the
    // decrypted bytes.
    return n >= 0 && static_cast<std::size_t>(n) == message.size() &&
           std::memcmp(work.data(), message.data(), message.size()) == 0;
}

}  // namespace

std::int32_t TPKI::GetKeyBits(std::int32_t keyType, std::int32_t index) const {
    const SizeList list = sizeList(keyType);
    // For type 0, index 1 gives 256, while -1 or 5 falls back to 512.
    if (index < 0 || static_cast<std::size_t>(index) >= list.sizes.size()) {
        return list.defaultBits;
    }
    return list.sizes[static_cast<std::size_t>(index)];
}

std::int32_t TPKI::NormalizeKeyBits(std::int32_t keyType, std::int32_t bits) const {
    const SizeList list = sizeList(keyType);
    // An unlisted size becomes the default, not the nearest size: 1000 bits for type 0 becomes
    // 512, not 1024.
    return std::find(list.sizes.begin(), list.sizes.end(), bits) != list.sizes.end() ? bits
                                                                                     : list.defaultBits;
}

std::int32_t TPKI::GetKeyBytes(const void* key) const {
    return rsa0BlockBytes(key);
}

std::int32_t TPKI::GenerateKey(void* publicKey, void* privateKey, std::int32_t keyType, std::int32_t bits,
                               std::int32_t exponentFlag) const {
    if (keyType == kTpkiRsa1) {
        return rsa1_generate_key(bits, exponentFlag, static_cast<std::uint8_t*>(publicKey),
                                 static_cast<std::uint8_t*>(privateKey));
    }
    if (keyType == kTpkiEcc) {
        return ecc_generate_key(bits, exponentFlag, static_cast<std::uint8_t*>(publicKey),
                                static_cast<std::uint8_t*>(privateKey));
    }
    // Rejected before the cast to unsigned, which would turn -1 into 4294967295.
    if (bits < 0) {
        return kRsa0BadKeySize;
    }
    return rsa0_generate_key(static_cast<std::uint32_t>(bits), exponentFlag,
                             static_cast<RsaPublicKeyBlob*>(publicKey),
                             static_cast<RsaPrivateKeyBlob*>(privateKey));
}

std::int32_t TPKI::GenerateKeyAlt(void* publicKey, void* privateKey, std::int32_t keyType, std::int32_t bits,
                                  std::int32_t exponentFlag) const {
    // Only type 0 has a second generator, so the other two engines take the normal path.
    if (keyType == kTpkiRsa1 || keyType == kTpkiEcc) {
        return GenerateKey(publicKey, privateKey, keyType, bits, exponentFlag);
    }
    if (bits < 0) {
        return kRsa0BadKeySize;
    }
    return rsa0_generate_key_alt(static_cast<std::uint32_t>(bits), exponentFlag,
                                 static_cast<RsaPublicKeyBlob*>(publicKey),
                                 static_cast<RsaPrivateKeyBlob*>(privateKey));
}

std::int32_t TPKI::GetCipherSize(std::int32_t keyType, const void* key, std::int32_t length) const {
    if (keyType != kTpkiRsa0) {
        const Engine* engine = engineOf(keyType);
        return engine == nullptr || key == nullptr
                   ? -1
                   : engine->cipherSize(static_cast<const std::uint8_t*>(key), length);
    }
    const std::int64_t k = rsa0BlockBytes(key);
    // Stops a zero block size from reaching the division. A length of 0 is accepted and gives 4,
    // the trailer alone.
    if (k == 0 || length < 0) {
        return -1;
    }
    const std::int64_t size = rsa0CipherSize(k, length);
    // Near the top of the range the rounded size no longer fits: with k = 64, a length of
    // 2147483647 rounds up to 2147483648 before the trailer is added.
    return size > INT32_MAX ? -1 : static_cast<std::int32_t>(size);
}

std::int32_t TPKI::PublicEncrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                                 std::int32_t capacity, const void* publicKey) const {
    if (keyType != kTpkiRsa0) {
        return engineRun(keyType, &Engine::publicEncrypt, buffer, length, capacity, publicKey);
    }
    return rsa0Encrypt(buffer, length, capacity, publicKey, publicBlock);
}

std::int32_t TPKI::PrivateDecrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                                  std::int32_t capacity, const void* privateKey) const {
    if (keyType != kTpkiRsa0) {
        return engineRun(keyType, &Engine::privateDecrypt, buffer, length, capacity, privateKey);
    }
    return rsa0Decrypt(buffer, length, capacity, privateKey, privateBlock);
}

// Same framing as PublicEncrypt but with the private block operation, so PublicDecrypt with the
// matching public key reverses it.
std::int32_t TPKI::PrivateEncrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                                  std::int32_t capacity, const void* privateKey) const {
    if (keyType != kTpkiRsa0) {
        return engineRun(keyType, &Engine::privateEncrypt, buffer, length, capacity, privateKey);
    }
    return rsa0Encrypt(buffer, length, capacity, privateKey, privateBlock);
}

std::int32_t TPKI::PublicDecrypt(std::int32_t keyType, std::uint8_t* buffer, std::int32_t length,
                                 std::int32_t capacity, const void* publicKey) const {
    if (keyType != kTpkiRsa0) {
        return engineRun(keyType, &Engine::publicDecrypt, buffer, length, capacity, publicKey);
    }
    return rsa0Decrypt(buffer, length, capacity, publicKey, publicBlock);
}

std::int32_t TPKI::PrivateSign(const std::uint8_t* data, std::int32_t length, std::uint8_t* output,
                               std::int32_t capacity, std::int32_t keyType, const void* pPriKey,
                               std::int32_t hashType, std::int32_t hexFlag) {
    return sign(data, length, output, capacity, keyType, pPriKey, hashType, hexFlag, &TPKI::PrivateEncrypt,
                kPrivateSignKeyLine, "pPriKey!=NULL", kPrivateSignDigestLine);
}

std::int32_t TPKI::PublicSign(const std::uint8_t* data, std::int32_t length, std::uint8_t* output,
                              std::int32_t capacity, std::int32_t keyType, const void* pPubKey,
                              std::int32_t hashType, std::int32_t hexFlag) {
    return sign(data, length, output, capacity, keyType, pPubKey, hashType, hexFlag, &TPKI::PublicEncrypt,
                kPublicSignKeyLine, "pPubKey!=NULL", kPublicSignDigestLine);
}

bool TPKI::PublicVerify(const std::uint8_t* data, std::int32_t length, const std::uint8_t* signature,
                        std::int32_t signatureLength, std::int32_t keyType, const void* pPubKey,
                        std::int32_t hashType, std::int32_t hexFlag) {
    return verify(data, length, signature, signatureLength, keyType, pPubKey, hashType, hexFlag,
                  &TPKI::PublicDecrypt, kPublicVerifyKeyLine, "pPubKey!=NULL", kPublicVerifyDigestLine);
}

bool TPKI::PrivateVerify(const std::uint8_t* data, std::int32_t length, const std::uint8_t* signature,
                         std::int32_t signatureLength, std::int32_t keyType, const void* pPriKey,
                         std::int32_t hashType, std::int32_t hexFlag) {
    return verify(data, length, signature, signatureLength, keyType, pPriKey, hashType, hexFlag,
                  &TPKI::PrivateDecrypt, kPrivateVerifyKeyLine, "pPriKey!=NULL", kPrivateVerifyDigestLine);
}

// Tests the pair by use instead of comparing key fields, so it works the same way for each engine.
// A failure of the random generator also returns false, so false does not prove that the keys
// differ.
bool TPKI::CheckKeyPair(std::int32_t keyType, const void* publicKey, const void* privateKey) const {
    // 128 random letters and digits, drawn from OpenSSL's generator.
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    constexpr std::int32_t kLength = 128;
    // Leaves room for the cipher text: for type 0 with a 768-bit key, 128 characters take two
    // 96-byte blocks and the trailer, 196 bytes.
    constexpr std::int32_t kCapacity = 1024;
    SecureBuffer text(kLength);
    if (RAND_bytes(text.data(), kLength) != 1) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // 248 = 4 x 62: redraw above it so that every character is equally likely.
        while (text[i] >= 248) {
            if (RAND_bytes(&text[i], 1) != 1) {
                return false;
            }
        }
        // Values 0 to 247 remain, so each of the 62 characters has exactly four of them; 247 % 62
        // = 61 selects 'z'.
        text[i] = static_cast<std::uint8_t>(kAlphabet[text[i] % 62]);
    }
    const auto roundTrip = [&](Encrypt encrypt, const void* encryptKey, Encrypt decrypt,
                               const void* decryptKey) {
        // Each direction gets its own buffer, because encryption overwrites the text that the
        // result is later compared with.
        SecureBuffer buffer(kCapacity);
        std::memcpy(buffer.data(), text.data(), kLength);
        const std::int32_t size = (this->*encrypt)(keyType, buffer.data(), kLength, kCapacity, encryptKey);
        return size > 0 && (this->*decrypt)(keyType, buffer.data(), size, kCapacity, decryptKey) == kLength &&
               std::memcmp(buffer.data(), text.data(), kLength) == 0;
    };
    // The second direction runs only if the first succeeded, and both must pass.
    return roundTrip(&TPKI::PublicEncrypt, publicKey, &TPKI::PrivateDecrypt, privateKey) &&
           roundTrip(&TPKI::PrivateEncrypt, privateKey, &TPKI::PublicDecrypt, publicKey);
}

std::int32_t TPKI::GetKeyBlobSize(std::int32_t keyType, std::int32_t index, std::int32_t publicFlag) const {
    // An index outside the list gives the record size for the type's default bits, not an error.
    const std::int32_t bits = GetKeyBits(keyType, index);
    switch (keyType) {
        // For 1024 bits the public record is 8 * 16 + 13 = 141 bytes and the private one 25 + 256
        // + 64 + 256 = 601.
        case kTpkiRsa1:
            // Numbers of full length, an exponent of one limb.
            return publicFlag != 0
                       ? 8 * (bits / 64) + 13
                       : 25 + 16 * (bits / 64) + 8 * ((bits + 1) / 128) + 32 * ((bits - (bits + 1) / 2) / 64);
        case kTpkiEcc: {
            std::int32_t publicSize = 0;
            std::int32_t privateSize = 0;
            ecc_key_blob_sizes(bits, &publicSize, &privateSize);
            return publicFlag != 0 ? publicSize : privateSize;
        }
        // Type 0 records have a fixed size, so bits plays no part here. Unknown types get the same
        // sizes.
        default:
            return publicFlag != 0 ? 260 : 708;
    }
}
