#pragma once
// The broker's side of the trade login key exchange, with its own raw RSA over OpenSSL's BIGNUM (never
// the client's engine), its own Base64 and percent coders, and switches for hostile key offers.
//
// Request 98 gets the key offer "type=<client bits>&pkey=<server record>"; request 99 carries the
// client's public record encrypted with the server key and gets "Key=<pass phrase>" encrypted with
// the client's key. The pass phrase then keys the connection's bodies.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace simbroker {

enum class KeyOfferFault {
    None,
    TypeTooSmall,  // "type=5"
    TypeTooLarge,  // "type=2048"
    ShortKey,      // a server record of 200 bytes
    NoKey,         // the reply to 99 without "Key="
    Huge,          // an offer of 4 MB: the server record followed by Base64 padding
};

class KeyExchangeServer {
public:
    // A fresh server key of serverBits (a multiple of 16, at most 1024) with exponent 65537.
    explicit KeyExchangeServer(int serverBits = 1024);
    ~KeyExchangeServer();
    KeyExchangeServer(const KeyExchangeServer&) = delete;
    KeyExchangeServer& operator=(const KeyExchangeServer&) = delete;

    // The server's 260-byte public record: little-endian bit count, modulus and exponent right-aligned
    // big-endian in 128-byte fields.
    const std::vector<std::uint8_t>& publicRecord() const { return record_; }

    // The text of the reply to 98 asking the client for a key of clientBits.
    std::string offer(int clientBits, KeyOfferFault fault = KeyOfferFault::None) const;

    // Reads the client key message (the percent-coded value of "skey"); false when it is not one.
    // On success clientRecord holds the client's 260-byte public record.
    bool readClientKey(const std::string& message, std::vector<std::uint8_t>& clientRecord) const;

    // The text of the reply to 99: "Key=" and the pass phrase encrypted with the client record.
    static std::string passPhraseReply(const std::vector<std::uint8_t>& clientRecord,
                                       const std::string& phrase);

    // The coders of the exchange, written here independently of the runtime's.
    static std::string base64Encode(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> base64Decode(const std::string& text);
    static std::string percentEncode(const std::string& text);
    static std::string percentDecode(const std::string& text);

private:
    struct Key;
    std::unique_ptr<Key> key_;
    std::vector<std::uint8_t> record_;
};

}  // namespace simbroker
