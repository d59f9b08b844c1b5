/*
 * Turns the fixed-layout RSA records into OpenSSL keys and back, and runs unpadded RSA with them.
 * One helper builds both public and private keys and another runs both directions; a flag selects
 * which. Keys and numbers are returned in owning pointers, so callers free nothing. A key that
 * cannot be built comes back null, and a failed RSA operation gives empty bytes.
 */
#include "OpenSslRsa.h"

#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

struct CtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;

// Reads 260 bytes of the record for a public key and 708 for a full one (644 + 64). The bit count
// in the first four bytes is not used; the size follows from the modulus.
Pkey fromParams(const std::uint8_t* record, bool full) {
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    Bn n = recordNumber(record, 4, 128);
    Bn e = recordNumber(record, 132, 128);
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get());
    OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get());
    // The builder stores only pointers to the numbers until OSSL_PARAM_BLD_to_param runs, so they
    // have to stay alive until then.
    std::vector<Bn> keep;
    if (full) {
        const struct {
            const char* name;
            std::size_t offset;
            std::size_t size;
        } fields[] = {{OSSL_PKEY_PARAM_RSA_D, 260, 128},        {OSSL_PKEY_PARAM_RSA_FACTOR1, 388, 64},
                      {OSSL_PKEY_PARAM_RSA_FACTOR2, 452, 64},   {OSSL_PKEY_PARAM_RSA_EXPONENT1, 516, 64},
                      {OSSL_PKEY_PARAM_RSA_EXPONENT2, 580, 64}, {OSSL_PKEY_PARAM_RSA_COEFFICIENT1, 644, 64}};
        for (const auto& field : fields) {
            keep.push_back(recordNumber(record, field.offset, field.size));
            OSSL_PARAM_BLD_push_BN(bld, field.name, keep.back().get());
        }
    }
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &key, full ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) != 1) {
        key = nullptr;
    }
    // The key holds its own copy of the values, so the parameters can go whether or not it was
    // built.
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    return Pkey(key);
}

// Without padding the block must be as long as the modulus and below it as a number. Decrypting is
// then the bare private operation, which also works on plain text.
Bytes raw(EVP_PKEY* key, const Bytes& block, bool isPrivate) {
    PkeyCtx ctx(EVP_PKEY_CTX_new(key, nullptr));
    const int init = isPrivate ? EVP_PKEY_decrypt_init(ctx.get()) : EVP_PKEY_encrypt_init(ctx.get());
    // The padding can be set only once the context has been initialised for an operation.
    if (init != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1) {
        return {};
    }
    Bytes out(block.size() + 16);
    // Goes in as the capacity of the buffer and comes back as the length written.
    std::size_t size = out.size();
    const int done = isPrivate ? EVP_PKEY_decrypt(ctx.get(), out.data(), &size, block.data(), block.size())
                               : EVP_PKEY_encrypt(ctx.get(), out.data(), &size, block.data(), block.size());
    if (done != 1) {
        return {};
    }
    out.resize(size);
    return out;
}

}  // namespace

Bn recordNumber(const std::uint8_t* record, std::size_t offset, std::size_t size) {
    // Leading zeros do not matter: a 512-bit modulus sits behind 64 zero bytes in its 128-byte
    // field.
    return Bn(BN_bin2bn(record + offset, static_cast<int>(size), nullptr));
}

Bn bnFromHex(const char* hex) {
    // Starting from null makes BN_hex2bn allocate the number.
    BIGNUM* bn = nullptr;
    BN_hex2bn(&bn, hex);
    return Bn(bn);
}

// Pads with zeros on the left, so 8 at width 64 is 63 zero bytes and an 8. The number must fit the
// width.
Bytes bnBytes(const BIGNUM* bn, std::size_t width) {
    Bytes out(width);
    BN_bn2binpad(bn, out.data(), static_cast<int>(width));
    return out;
}

Pkey pkeyFromPublicRecord(const std::uint8_t* record) {
    return fromParams(record, false);
}
Pkey pkeyFromPrivateRecord(const std::uint8_t* record) {
    return fromParams(record, true);
}

Pkey generateOpenSslKey(int bits, unsigned exponent) {
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    Bn e(BN_new());
    BN_set_word(e.get(), exponent);
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
        EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1 ||
        EVP_PKEY_generate(ctx.get(), &key) != 1) {
        return nullptr;
    }
    return Pkey(key);
}

Bytes publicRecordOf(const EVP_PKEY* key) {
    // Null pointers make OpenSSL allocate both numbers, which are therefore freed below.
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
    EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e);
    // The fields take at most 128 bytes, so the modulus may have up to 1024 bits. Its bit count is
    // stored low byte first, 1024 as 00 04 00 00.
    Bytes record(260, 0);
    const auto bits = static_cast<std::uint32_t>(BN_num_bits(n));
    for (int i = 0; i < 4; ++i) {
        record[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    BN_bn2binpad(n, record.data() + 4, 128);
    BN_bn2binpad(e, record.data() + 132, 128);
    BN_free(n);
    BN_free(e);
    return record;
}

Bytes rawPublic(EVP_PKEY* key, const Bytes& block) {
    return raw(key, block, false);
}
Bytes rawPrivate(EVP_PKEY* key, const Bytes& block) {
    return raw(key, block, true);
}

std::string writePublicPem(const EVP_PKEY* key, const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "w");
    PEM_write_bio_PUBKEY(bio, key);
    BIO_free(bio);
    return path;
}

std::string writePrivatePem(const EVP_PKEY* key, const std::string& path) {
    BIO* bio = BIO_new_file(path.c_str(), "w");
    // No cipher is given, so the file is unencrypted and the command line asks for no pass phrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(bio);
    return path;
}

std::string makeTempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    std::string pattern = "/tmp/hvmb-security-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

Bytes readFile(const std::string& path) {
    // A file that cannot be opened reads as empty bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool haveOpenSslCommand() {
    return std::system("openssl version >/dev/null 2>&1") == 0;
}
