#pragma once
// Reply packets and request payloads written by data/make_fixtures.py.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace quote_test {

// The packet a parser sees: the 16-byte header of the fixture and its body inflated.
std::vector<std::uint8_t> loadPacket(const std::string& name);
// name -> payload bytes, from requests.txt.
const std::map<std::string, std::vector<std::uint8_t>>& expectedRequests();
std::string hex(std::span<const std::uint8_t> bytes);
// A packet around a plain body (zero header), for replies built in a test.
std::vector<std::uint8_t> packetOf(std::span<const std::uint8_t> body);

}  // namespace quote_test
