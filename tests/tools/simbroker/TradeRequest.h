#pragma once
// A trade request as the builders make it: the 20-byte head and the key=value text, zero-filled to
// whole blocks and encrypted with the process key.

#include <cstdint>
#include <string>
#include <vector>

#include "trade/TradeBodyCodec.h"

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
