#pragma once
// Reply packets and request payloads written by data/make_fixtures.py.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "quote/HqStockPage.h"

namespace quote_test {

// The packet a parser sees: the 16-byte header of the fixture and its body inflated.
std::vector<std::uint8_t> loadPacket(const std::string& name);
// name -> payload bytes, from requests.txt.
const std::map<std::string, std::vector<std::uint8_t>>& expectedRequests();
std::string hex(std::span<const std::uint8_t> bytes);
// A packet around a plain body (zero header), for replies built in a test.
std::vector<std::uint8_t> packetOf(std::span<const std::uint8_t> body);
// A stock-page request of the fixtures: one period of 280 bars, ticks from the newest, 30 of them.
CombDataRequest combRequest(std::int32_t setcode, std::int32_t flags, std::int32_t period,
                            std::int32_t startxh);

}  // namespace quote_test
