/*
 * Generates an RSA key pair and carries both directions of the exchange as plain modular
 * exponentiation, with no padding scheme. The constructor makes the key and lays its public half
 * out as a record, which offer() turns into text. readClientKey() undoes the text coding, decrypts
 * block by block with the private exponent and returns the peer's record, which passPhraseReply()
 * then encrypts under. Both encrypted messages share one form: whole blocks of the modulus size,
 * followed by an unencrypted four-byte little-endian count of the real bytes.
 */
#include "tools/simbroker/KeyExchangeServer.h"

#include <openssl/bn.h>

#include <cstring>

namespace simbroker {

namespace {

// The sum of a four-byte bit count and two fields of kField bytes: 4 + 128 + 128 = 260.
constexpr std::size_t kRecordSize = 260;
constexpr std::size_t kField = 128;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct CtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Bn number(const std::uint8_t* bytes, std::size_t size) {
    return Bn(BN_bin2bn(bytes, static_cast<int>(size), nullptr));
}

// value^exponent mod modulus, as exactly width big-endian bytes; empty when it does not fit.
std::vector<std::uint8_t> modExp(const std::vector<std::uint8_t>& value, const BIGNUM* exponent,
                                 const BIGNUM* modulus, std::size_t width) {
    Ctx ctx(BN_CTX_new());
    Bn in = number(value.data(), value.size());
    Bn out(BN_new());
    // RSA only maps values below the modulus back to themselves. A larger one would be reduced and
    // lose information, so it is refused instead.
    if (BN_cmp(in.get(), modulus) >= 0 ||
        BN_mod_exp(out.get(), in.get(), exponent, modulus, ctx.get()) != 1) {
        return {};
    }
    std::vector<std::uint8_t> bytes(width);
    // Leading zero bytes are kept, so that the results of successive blocks can be joined without
    // losing their positions.
    if (BN_bn2binpad(out.get(), bytes.data(), static_cast<int>(width)) < 0) {
        return {};
    }
    return bytes;
}

}  // namespace

// Only n and e are copied into the public record; d stays here for readClientKey(), and bits fixes
// the block size used there.
struct KeyExchangeServer::Key {
    Bn n{BN_new()};
    Bn e{BN_new()};
    Bn d{BN_new()};
    int bits = 0;
};

KeyExchangeServer::KeyExchangeServer(int serverBits) : key_(std::make_unique<Key>()) {
    Ctx ctx(BN_CTX_new());
    Bn p(BN_new()), q(BN_new()), p1(BN_new()), q1(BN_new()), phi(BN_new());
    BN_set_word(key_->e.get(), 65537);
    // New primes are drawn until the product has exactly serverBits bits, so that the announced
    // bit count and the block size derived from it are true of the modulus.
    while (true) {
        BN_generate_prime_ex(p.get(), serverBits / 2, 0, nullptr, nullptr, nullptr);
        BN_generate_prime_ex(q.get(), serverBits / 2, 0, nullptr, nullptr, nullptr);
        BN_mul(key_->n.get(), p.get(), q.get(), ctx.get());
        if (BN_num_bits(key_->n.get()) != serverBits) {
            continue;
        }
        BN_sub(p1.get(), p.get(), BN_value_one());
        BN_sub(q1.get(), q.get(), BN_value_one());
        BN_mul(phi.get(), p1.get(), q1.get(), ctx.get());
        // The inverse exists only if e shares no factor with (p - 1)(q - 1). Without it there is
        // no private exponent, and both primes are drawn again.
        if (BN_mod_inverse(key_->d.get(), key_->e.get(), phi.get(), ctx.get()) != nullptr) {
            break;
        }
    }
    key_->bits = serverBits;
    record_.assign(kRecordSize, 0);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: 1024 is 0x400 and becomes 00 04 00 00.
        record_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(serverBits >> (8 * i));
    }
    BN_bn2binpad(key_->n.get(), record_.data() + 4, kField);
    // 65537 fills the last three bytes of its field as 01 00 01, after 125 zeros.
    BN_bn2binpad(key_->e.get(), record_.data() + 4 + kField, kField);
}

// Defined here because unique_ptr can only delete a Key where the type is complete.
KeyExchangeServer::~KeyExchangeServer() = default;

std::string KeyExchangeServer::offer(int clientBits, KeyOfferFault fault) const {
    // These two faults falsify only the announced number; the record that follows is still the
    // real one.
    const int bits = fault == KeyOfferFault::TypeTooSmall   ? 5
                     : fault == KeyOfferFault::TypeTooLarge ? 2048
                                                            : clientBits;
    std::vector<std::uint8_t> record = record_;
    if (fault == KeyOfferFault::ShortKey) {
        // 200 bytes keep the bit count, the modulus and 68 bytes of the exponent field, so the
        // exponent's value at the field's end is cut off. The cut is made in a copy, which leaves
        // record_ whole for later offers.
        record.resize(200);
    }
    std::string text = "type=" + std::to_string(bits) + "&pkey=" + percentEncode(base64Encode(record));
    if (fault == KeyOfferFault::Huge) {
        text.resize(4 * 1024 * 1024, 'A');
    }
    return text;
}

bool KeyExchangeServer::readClientKey(const std::string& message,
                                      std::vector<std::uint8_t>& clientRecord) const {
    const std::vector<std::uint8_t> cipher = base64Decode(percentDecode(message));
    // The block size in bytes, rounded up: 1024 bits give 128.
    const auto k = static_cast<std::size_t>((key_->bits + 7) / 8);
    // At least one block and no partial one. A 260-byte record is 348 characters of unbroken
    // Base64, which takes three 128-byte blocks, so that message has 384 + 4 = 388 bytes.
    if (cipher.size() < 4 + k || (cipher.size() - 4) % k != 0) {
        return false;
    }
    const std::size_t blocks = (cipher.size() - 4) / k;
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i) {
        length |= static_cast<std::size_t>(cipher[cipher.size() - 4 + static_cast<std::size_t>(i)])
                  << (8 * i);
    }
    // The count may not claim more than the blocks can hold.
    if (length > blocks * k) {
        return false;
    }
    std::string plain;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::vector<std::uint8_t> block(cipher.begin() + static_cast<std::ptrdiff_t>(b * k),
                                              cipher.begin() + static_cast<std::ptrdiff_t>((b + 1) * k));
        const auto out = modExp(block, key_->d.get(), key_->n.get(), k);
        if (out.empty()) {
            return false;
        }
        plain.append(out.begin(), out.end());
    }
    // Cuts off the filler of the last block, 384 - 348 = 36 bytes in the example above, before the
    // inner Base64 is decoded. The output is assigned before its size is checked, so callers may
    // use it only after true.
    clientRecord = base64Decode(plain.substr(0, length));
    return clientRecord.size() == kRecordSize;
}

// Needs a record of the full 260 bytes, as readClientKey() delivers it on success, because the
// fields are read at fixed offsets. The block size comes from the bit count in that record, not
// from the server's key.
std::string KeyExchangeServer::passPhraseReply(const std::vector<std::uint8_t>& clientRecord,
                                               const std::string& phrase) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits |= static_cast<std::uint32_t>(clientRecord[static_cast<std::size_t>(i)]) << (8 * i);
    }
    const std::size_t k = (bits + 7) / 8;
    Bn n = number(clientRecord.data() + 4, kField);
    Bn e = number(clientRecord.data() + 4 + kField, kField);
    std::vector<std::uint8_t> cipher;
    for (std::size_t at = 0; at < phrase.size(); at += k) {
        // The phrase goes to the front of the block and zeros fill the rest: 16 characters in a
        // 128-byte block leave 112 zeros.
        std::vector<std::uint8_t> block(k, 0);
        std::memcpy(block.data(), phrase.data() + at, std::min(k, phrase.size() - at));
        const auto out = modExp(block, e.get(), n.get(), k);
        cipher.insert(cipher.end(), out.begin(), out.end());
    }
    for (int i = 0; i < 4; ++i) {
        // The reader needs the count to tell the phrase from the zeros behind it.
        cipher.push_back(static_cast<std::uint8_t>(phrase.size() >> (8 * i)));
    }
    return "Key=" + percentEncode(base64Encode(cipher));
}

// Packs three bytes into 24 bits and emits them as four characters, with "=" for each missing
// byte: the single byte 0x4D becomes "TQ==".
std::string KeyExchangeServer::base64Encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// Characters outside the alphabet are skipped, not rejected, so line breaks and "=" have no effect
// and decoding never fails.
std::vector<std::uint8_t> KeyExchangeServer::base64Decode(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int have = 0;
    for (const char c : text) {
        // strchr also finds the terminating zero, which would pass for a 65th digit.
        const char* at = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
        if (at == nullptr) {
            continue;
        }
        acc = (acc << 6) | static_cast<std::uint32_t>(at - kAlphabet);
        if (++have == 4) {
            out.push_back(static_cast<std::uint8_t>(acc >> 16));
            out.push_back(static_cast<std::uint8_t>(acc >> 8));
            out.push_back(static_cast<std::uint8_t>(acc));
            acc = 0;
            have = 0;
        }
    }
    // Two leftover characters carry 12 bits, of which the top 8 are data: "TQ" is 19 * 64 + 16 =
    // 1232, and 1232 >> 4 gives 0x4D back. Three carry 18 bits and give two bytes; a single one is
    // too short for a byte and is dropped.
    if (have == 2) {
        out.push_back(static_cast<std::uint8_t>(acc >> 4));
    } else if (have == 3) {
        out.push_back(static_cast<std::uint8_t>(acc >> 10));
        out.push_back(static_cast<std::uint8_t>(acc >> 2));
    }
    return out;
}

std::string KeyExchangeServer::percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Unsigned, so that bytes above 127 give table indexes from 0 to 15 rather than negative
        // ones.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

std::string KeyExchangeServer::percentDecode(const std::string& text) {
    auto hex = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape that is cut short or has a bad digit is copied as it stands. "%2B" gives 2 *
        // 16 + 11 = 43, the "+".
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];  // "+" stays "+"
        }
    }
    return out;
}

}  // namespace simbroker
