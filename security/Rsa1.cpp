/*
 * Encrypts and decrypts data with raw RSA, block by block, using keys kept as compact records
 * whose first byte picks the key size. Encryption, decryption and the key check begin with
 * readRecord, which turns a record into an OpenSSL key and a list of its numbers. encrypt and
 * decrypt then pass each block of k bytes through rawBlock, with the zero_text_padding pair
 * filling and stripping the blocks. Key generation runs the other way: it gathers eight numbers in
 * the order of kPrivateFields, from OpenSSL or the type-0 engine, and writeRecord makes both
 * records from them. Code that picks numbers by position depends on that order.
 */
#include "security/Rsa1.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "security/PackedBigNumber.h"
#include "security/Rsa0.h"
#include "security/TpkiSupport.h"
#include "security/detail/SecureBuffer.h"

namespace {

struct ParamBldDeleter {
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamDeleter {
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
using Pkey = PkeyPtr;
using PkeyCtx = PkeyCtxPtr;

// A record stores an index into kRsa1Sizes, not a bit count, so reordering that table would change
// the meaning of records already written.
constexpr int kSizeCount = static_cast<int>(std::size(kRsa1Sizes));

// The private record's numbers in record order, with OpenSSL's parameter names.
constexpr const char* kPrivateFields[] = {OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_D,
                                          OSSL_PKEY_PARAM_RSA_E,         OSSL_PKEY_PARAM_RSA_FACTOR1,
                                          OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
                                          OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
// The exponent is second here but third in the private order, so code that handles both kinds of
// record must use a different position for each.
constexpr const char* kPublicFields[] = {OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_E};

// A record after reading. Position 0 of the numbers is the modulus in both kinds; the exponent e
// is at 2 in a private record and at 1 in a public one. After a failed readRecord the fields may
// be partly filled, and callers drop the whole object.
struct Rsa1Key {
    Pkey pkey;
    std::int32_t bits = 0;
    std::vector<BnPtr> numbers;  // in record order
};

// Reads a record within the size its index allows.
bool readRecord(const std::uint8_t* record, bool isPrivate, Rsa1Key& key) {
    // The index is checked before it is used to look up the size, and the size in turn sets how
    // far the reader may go.
    if (record == nullptr || record[0] >= kSizeCount) {
        return false;
    }
    key.bits = kRsa1Sizes[record[0]];
    std::int32_t publicSize = 0;
    std::int32_t privateSize = 0;
    rsa1_key_blob_sizes(key.bits, &publicSize, &privateSize);
    // The limit is the largest record for this size, not the length of the caller's buffer, which
    // is not passed in. Callers therefore need buffers of the size that rsa1_key_blob_sizes gives.
    ByteReader reader(record, static_cast<std::size_t>(isPrivate ? privateSize : publicSize));
    reader.skip(1);
    const std::size_t count = isPrivate ? std::size(kPrivateFields) : std::size(kPublicFields);
    for (std::size_t i = 0; i < count; ++i) {
        key.numbers.push_back(read_packed(reader));
        if (!key.numbers.back()) {
            return false;
        }
    }
    // The block size follows from the index: the modulus must have exactly that many bits.
    if (BN_num_bits(key.numbers[0].get()) != key.bits) {
        return false;
    }
    // The builder refers to the pushed numbers until OSSL_PARAM_BLD_to_param copies them out, so
    // key.numbers must stay alive and unchanged up to that call.
    std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter> bld(OSSL_PARAM_BLD_new());
    if (!bld) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (OSSL_PARAM_BLD_push_BN(bld.get(), isPrivate ? kPrivateFields[i] : kPublicFields[i],
                                   key.numbers[i].get()) != 1) {
            return false;
        }
    }
    std::unique_ptr<OSSL_PARAM, ParamDeleter> params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &pkey, isPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY,
                          params.get()) != 1) {
        return false;
    }
    key.pkey.reset(pkey);
    return true;
}

// The private record's numbers in record order from a type-0 private record.
std::vector<BnPtr> numbersOfRsa0(const RsaPrivateKeyBlob& priv) {
    namespace f = rsa0_field;
    // The type-0 record holds e before d, while this order needs d before e, so the fields cannot
    // be taken in offset order. Shorter numbers are right-aligned in their fields, and BN_bin2bn
    // drops the leading zeros.
    const std::pair<std::size_t, std::size_t> fields[] = {
        {f::kModulus, f::kLongField},        {f::kPrivateExponent, f::kLongField},
        {f::kPublicExponent, f::kLongField}, {f::kPrime1, f::kShortField},
        {f::kPrime2, f::kShortField},        {f::kExponent1, f::kShortField},
        {f::kExponent2, f::kShortField},     {f::kCoefficient, f::kShortField}};
    std::vector<BnPtr> numbers;
    for (const auto& [offset, size] : fields) {
        numbers.emplace_back(BN_bin2bn(priv.bytes + offset, static_cast<int>(size), nullptr));
    }
    return numbers;
}

std::vector<BnPtr> numbersOfPkey(const EVP_PKEY* pkey) {
    std::vector<BnPtr> numbers;
    for (const char* name : kPrivateFields) {
        // A null pointer makes OpenSSL allocate the number, which then belongs to the caller; the
        // vector takes it over.
        BIGNUM* raw = nullptr;
        EVP_PKEY_get_bn_param(pkey, name, &raw);
        numbers.emplace_back(raw);
    }
    return numbers;
}

// Writes the public (n, e) or the private record from the numbers in private-record order.
bool writeRecord(const std::vector<BnPtr>& numbers, int index, bool isPrivate, std::uint8_t* record) {
    // The record is put together aside and copied only when all its numbers are packed, so a
    // failure leaves the destination untouched.
    std::vector<std::uint8_t> bytes;
    ByteWriter writer(bytes);
    writer.putU8(static_cast<std::uint8_t>(index));
    // Positions in the private order: 0 is n and 2 is e, which is all a public record holds.
    const std::vector<std::size_t> order =
        isPrivate ? std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7} : std::vector<std::size_t>{0, 2};
    for (std::size_t i : order) {
        if (i >= numbers.size() || !write_packed(writer, numbers[i].get())) {
            OPENSSL_cleanse(bytes.data(), bytes.size());
            return false;
        }
    }
    std::memcpy(record, bytes.data(), bytes.size());
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return true;
}

// One raw RSA operation on a block of exactly the modulus's size.
bool rawBlock(EVP_PKEY* pkey, bool usePrivate, const std::uint8_t* in, std::size_t k, std::uint8_t* out) {
    // Without padding, RSA encryption is just the public exponent and decryption just the private
    // one. That is why a "private encrypt" also goes through EVP_PKEY_decrypt and a "public
    // decrypt" through EVP_PKEY_encrypt. OpenSSL refuses an input whose value is not below the
    // modulus.
    PkeyCtx ctx(EVP_PKEY_CTX_new(pkey, nullptr));
    if (!ctx || (usePrivate ? EVP_PKEY_decrypt_init(ctx.get()) : EVP_PKEY_encrypt_init(ctx.get())) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1) {
        return false;
    }
    std::size_t size = k;
    const int done = usePrivate ? EVP_PKEY_decrypt(ctx.get(), out, &size, in, k)
                                : EVP_PKEY_encrypt(ctx.get(), out, &size, in, k);
    return done == 1 && size == k;
}

// Since the data sits at the high end of the block, its first bytes decide whether the block stays
// below the modulus, even for a short chunk: with a modulus starting with C0 hex, a chunk starting
// with E0 is refused and one starting with 41 passes. On failure *outputLength is not set, though
// earlier blocks may already be in the output.
int encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
            const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* record, bool isPrivate) {
    Rsa1Key key;
    if (output == nullptr || input == nullptr || inputLength <= 0 || !readRecord(record, isPrivate, key)) {
        return 1;
    }
    const std::int32_t k = key.bits / 8;
    // Rounds up to whole blocks, in 64 bits so that the sum cannot overflow. With k = 128, 300
    // bytes give 427 / 128 = 3 blocks, or 384 bytes, and the last chunk holds 44.
    const std::int64_t total = (std::int64_t{inputLength} + k - 1) / k * k;
    if (total > capacity) {
        return 1;
    }
    SecureBuffer block(static_cast<std::size_t>(k));
    for (std::int32_t at = 0; at < inputLength; at += k) {
        const std::int32_t m = std::min(k, inputLength - at);
        // Refused blocks: a chunk with a zero byte, or one whose filled block reaches the modulus.
        if (zero_text_padding_add(block.data(), k, input + at, m) != 1 ||
            !rawBlock(key.pkey.get(), isPrivate, block.data(), static_cast<std::size_t>(k), output + at)) {
            return 1;
        }
    }
    *outputLength = static_cast<std::int32_t>(total);
    return 0;
}

// Reverses encrypt with the other key of the pair. The plain text is packed without gaps, so the
// write position advances by the restored count, not by k.
int decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
            const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* record, bool isPrivate) {
    Rsa1Key key;
    if (output == nullptr || input == nullptr || inputLength <= 0 || !readRecord(record, isPrivate, key)) {
        return 1;
    }
    const std::int32_t k = key.bits / 8;
    // Each block restores at most k bytes, so an output as large as the cipher text is enough for
    // every write below. The capacity is compared with that upper bound, even if the plain text
    // turns out shorter.
    if (inputLength % k != 0 || inputLength > capacity) {
        return 1;
    }
    SecureBuffer block(static_cast<std::size_t>(k));
    std::int32_t written = 0;
    for (std::int32_t at = 0; at < inputLength; at += k) {
        if (!rawBlock(key.pkey.get(), isPrivate, input + at, static_cast<std::size_t>(k), block.data())) {
            return 1;
        }
        // zero_text_padding_check expects the number without its leading zeros, while the raw
        // operation returns all k bytes. A block made by encrypt starts with a data byte, which is
        // never zero, so nothing is skipped for it.
        std::int32_t skip = 0;
        while (skip < k && block[static_cast<std::size_t>(skip)] == 0) {
            ++skip;
        }
        const int restored = zero_text_padding_check(output + written, k, block.data() + skip, k - skip);
        if (restored <= 0) {
            return 1;
        }
        written += restored;
    }
    *outputLength = written;
    return 0;
}

}  // namespace

// Either pointer may be null when only one size is wanted. For 1024 bits the public size is 8 x 16
// + 13 = 141 and the private size 25 + 256 + 64 + 256 = 601.
int rsa1_key_blob_sizes(std::int32_t bits, std::int32_t* publicSize, std::int32_t* privateSize) {
    if (publicSize != nullptr) {
        *publicSize = 8 * (bits / 64) + 13;
    }
    if (privateSize != nullptr) {
        *privateSize = 25 + 16 * (bits / 64) + 8 * ((bits + 1) / 128) + 32 * ((bits - (bits + 1) / 2) / 64);
    }
    return 0;
}

std::int32_t rsa1_cipher_size(const std::uint8_t* record, std::int32_t length) {
    if (record == nullptr || record[0] >= kSizeCount || length <= 0) {
        return -1;
    }
    // k is 64 bits wide, so the rounding is too. With k = 128, a length of 2147483647 rounds up to
    // 2147483648, which no longer fits the result and gives -1.
    const std::int64_t k = kRsa1Sizes[record[0]] / 8;
    const std::int64_t size = (length + k - 1) / k * k;
    return size > INT32_MAX ? -1 : static_cast<std::int32_t>(size);
}

// The exponent flag has no effect: both branches use 65537. A size that is not in kRsa1Sizes is
// refused before any key is made.
int rsa1_generate_key(std::int32_t bits, std::int32_t /*exponentFlag*/, std::uint8_t* publicKey,
                      std::uint8_t* privateKey) {
    int index = 0;
    if (publicKey == nullptr || privateKey == nullptr ||
        tpki_find_size_index(kRsa1Sizes, kSizeCount, bits, &index) != 0) {
        return 1;
    }
    std::vector<BnPtr> numbers;
    if (bits < 512) {
        // OpenSSL generates no RSA keys below 512 bits; the type-0 engine does, with 65537 too.
        RsaPublicKeyBlob pub;
        RsaPrivateKeyBlob priv;
        if (rsa0_generate_key(static_cast<std::uint32_t>(bits), 1, &pub, &priv) != kRsa0Ok) {
            return 1;
        }
        numbers = numbersOfRsa0(priv);
        OPENSSL_cleanse(priv.bytes, sizeof priv.bytes);
    } else {
        PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
        BnPtr e(BN_new());
        EVP_PKEY* raw = nullptr;
        if (!ctx || !e || !BN_set_word(e.get(), 65537) || EVP_PKEY_keygen_init(ctx.get()) != 1 ||
            EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
            EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx.get(), e.get()) != 1 ||
            EVP_PKEY_generate(ctx.get(), &raw) != 1) {
            return 1;
        }
        Pkey pkey(raw);
        numbers = numbersOfPkey(pkey.get());
    }
    // The public record is written first, so if the private one fails, the call returns 1 with the
    // public record already filled.
    return writeRecord(numbers, index, false, publicKey) && writeRecord(numbers, index, true, privateKey) ? 0
                                                                                                          : 1;
}

// Data encrypted here is restored by rsa1_private_decrypt, and data from rsa1_private_encrypt by
// rsa1_public_decrypt. The four functions differ only in direction and in the kind of record they
// read.
int rsa1_public_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey) {
    return encrypt(output, outputLength, capacity, input, inputLength, publicKey, false);
}

int rsa1_private_encrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                         const std::uint8_t* input, std::int32_t inputLength,
                         const std::uint8_t* privateKey) {
    return encrypt(output, outputLength, capacity, input, inputLength, privateKey, true);
}

int rsa1_private_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                         const std::uint8_t* input, std::int32_t inputLength,
                         const std::uint8_t* privateKey) {
    return decrypt(output, outputLength, capacity, input, inputLength, privateKey, true);
}

int rsa1_public_decrypt(std::uint8_t* output, std::int32_t* outputLength, std::int32_t capacity,
                        const std::uint8_t* input, std::int32_t inputLength, const std::uint8_t* publicKey) {
    return decrypt(output, outputLength, capacity, input, inputLength, publicKey, false);
}

int rsa1_check_key_pair(const std::uint8_t* privateKey, const std::uint8_t* publicKey) {
    Rsa1Key priv;
    Rsa1Key pub;
    // The numbers are compared first, with e at position 2 of the private record and 1 of the
    // public one. EVP_PKEY_check then tests only the private key, which covers the public record
    // because both share n and e.
    if (!readRecord(privateKey, true, priv) || !readRecord(publicKey, false, pub) ||
        BN_cmp(priv.numbers[0].get(), pub.numbers[0].get()) != 0 ||
        BN_cmp(priv.numbers[2].get(), pub.numbers[1].get()) != 0) {
        return 1;
    }
    PkeyCtx ctx(EVP_PKEY_CTX_new(priv.pkey.get(), nullptr));
    return ctx && EVP_PKEY_check(ctx.get()) == 1 ? 0 : 1;
}

// The first zero byte later marks the end of the data, so the data may hold none: 41 00 42 would
// come back as 41 alone. A chunk of exactly k bytes gets no zeros at all.
int zero_text_padding_add(std::uint8_t* block, std::int32_t k, const std::uint8_t* data, std::int32_t m) {
    if (m <= 0 || m > k || std::find(data, data + m, 0) != data + m) {
        return 0;
    }
    std::memcpy(block, data, static_cast<std::size_t>(m));
    std::memset(block + m, 0, static_cast<std::size_t>(k - m));
    return 1;
}

int zero_text_padding_check(std::uint8_t* output, std::int32_t k, const std::uint8_t* decrypted,
                            std::int32_t f) {
    if (f > k || f < 0) {
        return -1;
    }
    // With k = f = 16 and 5 data bytes, s is 5: no zeros are written in front, 5 bytes are copied
    // and 5 is returned. Without a zero, s equals f and the block counts as full.
    const std::int32_t s = static_cast<std::int32_t>(std::find(decrypted, decrypted + f, 0) - decrypted);
    std::memset(output, 0, static_cast<std::size_t>(k - f));
    std::memcpy(output + (k - f), decrypted, static_cast<std::size_t>(s < f ? s : f));
    return s < f ? s : k;
}
