/*
 * Runs DES through OpenSSL and builds a 24-byte block cipher, a buffer cipher and a key derivation
 * on top of it. Single blocks go from des into block24, which crypt repeats over a buffer and
 * deriveKey chains over a phrase, while ede3 hands its whole buffer to OpenSSL's triple DES. Both
 * routes end in run, which picks the algorithm by key width and aborts the process on failure, so
 * a caller that wants to carry on without DES asks available first.
 */
#include "tools/simbroker/BrokerCipher.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace simbroker {
namespace {

// Fetched once: single DES lives in the legacy provider since OpenSSL 3.
EVP_CIPHER* fetch(const char* name) {
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // Loading a provider explicitly turns off OpenSSL's automatic loading of the default one, so
    // without this line the triple DES fetch could fail.
    static OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)base;
    return EVP_CIPHER_fetch(nullptr, name, nullptr);
}

EVP_CIPHER* cipherFor(int width) {
    static EVP_CIPHER* des = fetch("DES-ECB");
    static EVP_CIPHER* ede3 = fetch("DES-EDE3-ECB");
    return width == 8 ? des : ede3;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "simbroker: OpenSSL %s failed\n", what);
    std::abort();
}

std::vector<std::uint8_t> run(int width, const std::uint8_t* key, const std::uint8_t* in, std::size_t len,
                              bool encrypt) {
    EVP_CIPHER* cipher = cipherFor(width);
    if (cipher == nullptr) {
        fail(width == 8 ? "DES-ECB (legacy provider)" : "DES-EDE3-ECB");
    }
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    std::vector<std::uint8_t> out(len + 16);
    int n = 0;
    int tail = 0;
    // With padding off the output is as long as the input, and a length that is not a multiple of
    // 8 fails in the final call and aborts. A null context skips the other calls, and freeing null
    // is harmless.
    const bool ok = ctx != nullptr &&
                    EVP_CipherInit_ex(ctx, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) == 1 &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
                    EVP_CipherUpdate(ctx, out.data(), &n, in, static_cast<int>(len)) == 1 &&
                    EVP_CipherFinal_ex(ctx, out.data() + n, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        fail("cipher");
    }
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

}  // namespace

std::array<std::uint8_t, 8> des(const std::uint8_t* key8, const std::uint8_t* in8, bool encrypt) {
    const auto v = run(8, key8, in8, 8, encrypt);
    std::array<std::uint8_t, 8> out{};
    std::memcpy(out.data(), v.data(), 8);
    return out;
}

std::array<std::uint8_t, 24> block24(const std::uint8_t* key24, const std::uint8_t* in24, bool encrypt) {
    std::array<std::uint8_t, 24> b{};
    std::memcpy(b.data(), in24, 24);
    const std::uint8_t* keys[3] = {key24, key24 + 8, key24 + 16};
    const bool encrypts[3] = {true, false, true};
    for (int pass = 0; pass < 3; ++pass) {
        // Encrypting goes E(K1), D(K2), E(K3) on each 8-byte part; decrypting takes the keys
        // backwards with each direction inverted: D(K3), E(K2), D(K1).
        const std::uint8_t* key = encrypt ? keys[pass] : keys[2 - pass];
        const bool enc = encrypt ? encrypts[pass] : !encrypts[pass];
        for (int part = 0; part < 3; ++part) {
            const auto r = des(key, b.data() + 8 * part, enc);
            std::memcpy(b.data() + 8 * part, r.data(), 8);
        }
        // Swaps bytes 4-7 with 8-11 and 12-15 with 16-19, which carries data between the parts;
        // without it each part would be plain triple DES. The swap undoes itself, so decryption
        // uses it unchanged.
        if (pass < 2) {
            for (int i = 0; i < 4; ++i) {
                std::swap(b[4 + i], b[8 + i]);
                std::swap(b[12 + i], b[16 + i]);
            }
        }
    }
    return b;
}

bool available() {
    return cipherFor(8) != nullptr && cipherFor(24) != nullptr;
}

std::vector<std::uint8_t> crypt(const std::uint8_t* key24, std::vector<std::uint8_t> data, bool encrypt) {
    // A tail shorter than 24 bytes stays as it is: of 50 bytes, the last 2 are returned unchanged.
    for (std::size_t off = 0; off + 24 <= data.size(); off += 24) {
        const auto r = block24(key24, data.data() + off, encrypt);
        std::memcpy(data.data() + off, r.data(), 24);
    }
    return data;
}

std::vector<std::uint8_t> ede3(const std::uint8_t* key24, const std::vector<std::uint8_t>& data) {
    return run(24, key24, data.data(), data.size(), true);
}

std::array<std::uint8_t, 24> deriveKey(const std::string& phrase) {
    const std::array<std::uint8_t, 24> start = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                                0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10,
                                                0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67};
    std::array<std::uint8_t, 24> key = start;
    std::size_t pos = 0;
    // The running key is the data and the start value is the cipher key in each round. A phrase of
    // 30 characters takes two rounds, 24 and then 6; an empty one still takes one.
    do {
        for (std::size_t i = 0; i < 24 && pos < phrase.size(); ++i, ++pos) {
            key[i] ^= static_cast<std::uint8_t>(phrase[pos] & 0x7F);
        }
        key = block24(start.data(), key.data(), true);
    } while (pos < phrase.size());
    return key;
}

}  // namespace simbroker
