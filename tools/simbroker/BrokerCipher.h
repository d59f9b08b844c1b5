#pragma once
// The trade body cipher built from OpenSSL's single DES, independent of the client's own code, so that
// a mistake shared by both sides cannot hide. The tests use it as their reference too.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace simbroker {

// Whether OpenSSL offers single DES here (the legacy provider); the other calls abort without it.
bool available();
// One 8-byte block through OpenSSL's single DES (ECB, no padding).
std::array<std::uint8_t, 8> des(const std::uint8_t* key8, const std::uint8_t* in8, bool encrypt);
// The server's 24-byte block composed of OpenSSL single-DES steps with the half-block exchanges.
std::array<std::uint8_t, 24> block24(const std::uint8_t* key24, const std::uint8_t* in24, bool encrypt);
// Whole buffer, 24 bytes at a time.
std::vector<std::uint8_t> crypt(const std::uint8_t* key24, std::vector<std::uint8_t> data, bool encrypt);
// OpenSSL's DES-EDE3 ECB (K1, K2, K3) over whole 8-byte blocks.
std::vector<std::uint8_t> ede3(const std::uint8_t* key24, const std::vector<std::uint8_t>& data);
// The pass-phrase key derivation built on block24.
std::array<std::uint8_t, 24> deriveKey(const std::string& phrase);

}  // namespace simbroker
