#pragma once
// The coding of the trade login key exchange: the server's key offer read and checked, a fresh client
// key pair, the client key message, and the session pass phrase decrypted. Raw RSA with the client's
// chosen exponent and an unauthenticated server key are what the trade server speaks; the checks
// below refuse what would make them weaker still or crash us.

#include <cstdint>
#include <optional>
#include <string>

class RuvT2EE {
public:
    // Client key sizes that we accept from an offer.
    static constexpr std::int32_t kMinClientBits = 512;
    static constexpr std::int32_t kMaxClientBits = 1024;

    // The client key message for a key offer of bits and the server key text (percent-coded Base64
    // of the 260-byte record); nullopt with a reason when the offer is refused. Overwrites the
    // process's key store.
    std::optional<std::string> GetSecrityKey(std::int32_t bits, const std::string& pubkey,
                                             std::string* reason = nullptr) const;
    // The session pass phrase from the text after "Key="; nullopt with a reason when it cannot be read.
    std::optional<std::string> GetDeskey(const std::string& text, std::string* reason = nullptr) const;
};
