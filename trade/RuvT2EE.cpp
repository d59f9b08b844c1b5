/*
 * Carries out the client's side of the login key exchange in two calls. GetSecrityKey unwraps and
 * checks the server's public key, generates a client pair and returns the client's public key
 * encrypted under the server's; GetDeskey then decrypts the pass phrase with the private half. The
 * pair lives in a process-wide store between the calls, so all instances share it, and a new offer
 * that gets as far as key generation replaces the pair an earlier one was waiting on.
 */
#include "trade/RuvT2EE.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "runtime/UrlBase64.h"
#include "security/Rsa0.h"
#include "security/TPKI.h"

namespace {

// Size of every fixed work buffer here, and the capacity passed to the coding and encryption
// calls.
constexpr int kWork = 1024;

// One set of keys for the process; each exchange overwrites it.
struct KeyStore {
    // Guards all three blobs together; held from the first use of the store to the end of each
    // call, so one exchange cannot replace keys another is using.
    std::mutex lock;
    RsaPublicKeyBlob server{};
    RsaPublicKeyBlob clientPublic{};
    RsaPrivateKeyBlob clientPrivate{};
};

KeyStore& keyStore() {
    static KeyStore store;
    return store;
}

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Always returns false so that a check can return it directly; callers returning an optional
// ignore the result. The reason pointer may be null.
bool refuse(std::string* reason, const char* why) {
    if (reason != nullptr) {
        *reason = why;
    }
    return false;
}

// The server record must be a usable RSA key: its bit count that of its modulus, an odd modulus, and
// 3 <= e < n.
bool checkServerKey(const RsaPublicKeyBlob& key, std::string* reason) {
    using namespace rsa0_field;
    // The fields have a fixed width, and leading zero bytes do not change the number read from
    // them.
    Bn n(BN_bin2bn(key.bytes + kModulus, kLongField, nullptr));
    Bn e(BN_bin2bn(key.bytes + kPublicExponent, kLongField, nullptr));
    Bn three(BN_new());
    if (!n || !e || !three || BN_set_word(three.get(), 3) != 1) {
        return refuse(reason, "out of memory");
    }
    // BN_num_bits counts from the highest set bit, so a record declaring 1024 bits whose modulus
    // has its top bit clear counts as at most 1023 and is refused.
    if (rsa0_key_bits(key.bytes) != static_cast<std::uint32_t>(BN_num_bits(n.get()))) {
        return refuse(reason, "server key bit count does not match its modulus");
    }
    if (!BN_is_odd(n.get())) {
        return refuse(reason, "server key modulus is even");
    }
    // An exponent of 1 would leave the client key text unencrypted.
    if (BN_cmp(e.get(), three.get()) < 0 || BN_cmp(e.get(), n.get()) >= 0) {
        return refuse(reason, "server key exponent outside 3 <= e < n");
    }
    return true;
}

}  // namespace

std::optional<std::string> RuvT2EE::GetSecrityKey(std::int32_t bits, const std::string& pubkey,
                                                  std::int32_t exponent, std::string* reason) const {
    // Tested before the store is touched, so a refused size leaves the current keys alone. 1000
    // passes as 125 whole bytes; 1020 leaves a remainder of 4 and is refused.
    if (bits < kMinClientBits || bits > kMaxClientBits || bits % 8 != 0) {
        refuse(reason, "offered key size outside 512..1024 or not a multiple of 8");
        return std::nullopt;
    }
    char decoded[kWork] = {};
    if (pubkey.size() >= kWork || url_decode(pubkey.c_str(), decoded, kWork) < 0) {
        refuse(reason, "server key text too long");
        return std::nullopt;
    }
    std::uint8_t record[kWork] = {};
    // The exact length match guarantees that the memcpy into the store copies a whole record.
    if (base64_decode(decoded, record, kWork) != static_cast<int>(sizeof(RsaPublicKeyBlob))) {
        refuse(reason, "server key record is not 260 bytes");
        return std::nullopt;
    }
    auto& store = keyStore();
    std::lock_guard lock(store.lock);
    // The record is checked in place; a refused one stays in the store, but the return below comes
    // before anything is encrypted with it.
    std::memcpy(store.server.bytes, record, sizeof store.server.bytes);
    if (!checkServerKey(store.server, reason)) {
        return std::nullopt;
    }
    const TPKI pki;
    // The component's exponent flag: 0 for exponent 3, any other value for 65537.
    const std::int32_t exponentFlag = exponent == kWeakExponent ? 0 : 1;
    if (pki.GenerateKey(&store.clientPublic, &store.clientPrivate, kTpkiRsa0, bits, exponentFlag) != 0) {
        refuse(reason, "client key generation failed");
        return std::nullopt;
    }
    // The key travels as Base64 text, not raw bytes: 260 bytes become 348 characters.
    char text[kWork] = {};
    const int textLength =
        base64_encode(store.clientPublic.bytes, sizeof store.clientPublic.bytes, text, kWork);
    std::uint8_t buffer[kWork] = {};
    // The extra byte copies the terminating zero. PublicEncrypt then works in place, replacing the
    // text in this buffer with the cipher bytes.
    std::memcpy(buffer, text, static_cast<std::size_t>(textLength) + 1);
    const int cipherLength = pki.PublicEncrypt(kTpkiRsa0, buffer, textLength, kWork, &store.server);
    if (cipherLength < 0) {
        refuse(reason, "server key refused the client key");
        return std::nullopt;
    }
    char coded[kWork] = {};
    if (base64_encode(buffer, cipherLength, coded, kWork) < 0) {
        refuse(reason, "client key message too long");
        return std::nullopt;
    }
    // Room for every character percent-coded, so that an unlucky key never fails here.
    std::string message(3 * std::strlen(coded) + 1, '\0');
    // Cuts the string to the length actually written. A "+" can grow to "%2B", hence three bytes
    // per character, plus one for the terminator.
    message.resize(
        static_cast<std::size_t>(url_encode(coded, message.data(), static_cast<int>(message.size()))));
    return message;
}

std::optional<SecretText> RuvT2EE::GetDeskey(const std::string& text, std::string* reason) const {
    char decoded[kWork] = {};
    if (text.size() >= kWork || url_decode(text.c_str(), decoded, kWork) < 0) {
        refuse(reason, "pass phrase message too long");
        return std::nullopt;
    }
    std::uint8_t buffer[kWork] = {};
    const int length = base64_decode(decoded, buffer, kWork);
    auto& store = keyStore();
    std::lock_guard lock(store.lock);
    // Undecodable or empty input skips decryption and becomes -1, so the single test below covers
    // both kinds of failure.
    const int n =
        length <= 0 ? -1 : TPKI().PrivateDecrypt(kTpkiRsa0, buffer, length, kWork, &store.clientPrivate);
    if (n <= 0 || n >= kWork) {
        refuse(reason, "pass phrase message cannot be decrypted");
        return std::nullopt;
    }
    // Built directly inside the optional, which avoids a temporary holding the phrase. The phrase
    // ends at the first zero byte, or at n if there is none: with 128 bytes decrypted and the
    // first zero at index 16, 16 characters are kept.
    std::optional<SecretText> phrase(
        std::in_place,
        std::string_view(reinterpret_cast<const char*>(buffer),
                         strnlen(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n))));
    // Wiped before the empty test so that both outcomes clear the plaintext; a plain memset on a
    // buffer about to go out of scope could be optimised away.
    OPENSSL_cleanse(buffer, sizeof buffer);
    if (phrase->empty()) {
        refuse(reason, "empty pass phrase");
        return std::nullopt;
    }
    // The exchange is over: nothing else may ever be decrypted with this key.
    OPENSSL_cleanse(store.clientPrivate.bytes, sizeof store.clientPrivate.bytes);
    return phrase;
}
