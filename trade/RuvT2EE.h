#pragma once
// The coding of the trade login key exchange: the server's key offer read and checked, a fresh client
// key pair, the client key message, and the session pass phrase decrypted. Raw RSA with the client's
// chosen exponent and an unauthenticated server key are what the trade server speaks; the checks
// below refuse what would make them weaker still or crash us. The client key's exponent is 65537:
// with exponent 3 the pass phrase, sent unpadded at the front of the block, falls to a cube root.

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/SecretText.h"

class RuvT2EE {
public:
    // Client key sizes that we accept from an offer.
    static constexpr std::int32_t kMinClientBits = 512;
    static constexpr std::int32_t kMaxClientBits = 1024;
    // The client key's public exponent, and the one a broker may still ask for.
    static constexpr std::int32_t kDefaultExponent = 65537;
    static constexpr std::int32_t kWeakExponent = 3;

    // The client key message for a key offer of bits and the server key text (percent-coded Base64
    // of the 260-byte record); nullopt with a reason when the offer is refused. The client key has
    // exponent 3 when `exponent` is 3, otherwise 65537. Overwrites the process's key store.
    std::optional<std::string> GetSecrityKey(std::int32_t bits, const std::string& pubkey,
                                             std::int32_t exponent = kDefaultExponent,
                                             std::string* reason = nullptr) const;
    // The session pass phrase from the text after "Key="; nullopt with a reason when it cannot be read.
    // It wipes itself when dropped, and a successful read wipes the client's private key.
    std::optional<SecretText> GetDeskey(const std::string& text, std::string* reason = nullptr) const;
};
