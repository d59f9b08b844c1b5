#pragma once
// What the loopback tests against the simulated broker share: the platform transport with a clock the
// test sets, and a trade request built by hand.

#include <cstdint>
#include <string>
#include <vector>

#include "net/PlatformNetTransport.h"
#include "trade/TradeBodyCodec.h"

class ClockedTransport : public PlatformNetTransport {
public:
    std::int64_t now() override { return clock; }
    std::int64_t clock = 5000;
};

// The 20-byte head and the key=value text, zero-filled to whole blocks and encrypted with the process
// key.
inline std::vector<std::uint8_t> tradeRequest(std::int32_t window, std::int16_t req, const std::string& text,
                                              std::uint64_t session = 0) {
    const std::uint32_t transkey =
        (static_cast<std::uint32_t>(window) << 16) | static_cast<std::uint16_t>(req);
    std::vector<std::uint8_t> out = {0, 1, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(transkey >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(session >> (8 * i)));
    out.insert(out.end(), {'|', '\r', '\n'});
    std::vector<std::uint8_t> body(text.begin(), text.end());
    body.resize((body.size() + 23) / 24 * 24, 0);
    des3_encrypt_buffer(body.data(), body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
