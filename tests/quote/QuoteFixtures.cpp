/*
 * Supplies the quote tests with bytes: packets from files, recorded requests from a text table,
 * and bodies built in a test. The packets share one shape, a 16-byte header followed by the plain
 * body, so a parser can take either kind.
 */
#include "QuoteFixtures.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace quote_test {

std::vector<std::uint8_t> loadPacket(const std::string& name) {
    std::ifstream in(std::string(HVMB_TEST_DATA_DIR) + "/" + name + ".bin", std::ios::binary);
    std::vector<std::uint8_t> wire((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and ends up here too.
    if (wire.size() < 16) {
        throw std::runtime_error("missing fixture " + name);
    }
    // Lengths are stored low byte first: 0x2C 0x01 means 300.
    std::size_t packed = wire[12] | wire[13] << 8;
    uLongf raw = wire[14] | wire[15] << 8;
    std::vector<std::uint8_t> packet(wire.begin(), wire.begin() + 16);
    packet.resize(16 + raw);
    if (packed != wire.size() - 16 ||
        uncompress(packet.data() + 16, &raw, wire.data() + 16, packed) != Z_OK) {
        throw std::runtime_error("bad fixture " + name);
    }
    // uncompress has set raw to the length it really wrote, so a body shorter than announced loses
    // its zero tail.
    packet.resize(16 + raw);
    return packet;
}

const std::map<std::string, std::vector<std::uint8_t>>& expectedRequests() {
    // The table is read once, on the first call; a name given twice keeps its last bytes.
    static const auto table = [] {
        std::map<std::string, std::vector<std::uint8_t>> t;
        std::ifstream in(std::string(HVMB_TEST_DATA_DIR) + "/requests.txt");
        std::string name, hexText;
        while (in >> name >> hexText) {
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i + 1 < hexText.size(); i += 2) {
                bytes.push_back(static_cast<std::uint8_t>(std::stoi(hexText.substr(i, 2), nullptr, 16)));
            }
            t[name] = bytes;
        }
        return t;
    }();
    return table;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

CombDataRequest combRequest(std::int32_t setcode, std::int32_t flags, std::int32_t period,
                            std::int32_t startxh) {
    CombDataRequest r;
    r.setcode = setcode;
    r.flags = flags;
    r.period = period;
    r.mulNum = 1;
    r.startxh = startxh;
    r.recNum = 280;
    r.tickStartx = -1;
    r.tickWantnum = 30;
    return r;
}

std::vector<std::uint8_t> packetOf(std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> packet(16, 0);
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

}  // namespace quote_test
