#pragma once
// Builds reply payloads (the 20-byte head and a body) for the parser tests.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/TextCodec.h"
#include "trade/ParseRecv.h"

struct ReplyHead {
    std::uint8_t compressed = 0;
    std::uint8_t encrypted = 0;
    std::uint32_t transkey = 0;
    std::uint64_t session = 0;
};

inline std::vector<std::uint8_t> makePayload(const std::vector<std::uint8_t>& body,
                                             const ReplyHead& head = {}) {
    std::vector<std::uint8_t> p = {0x00, 0x01, head.compressed, head.encrypted, 0x00};
    for (int i = 0; i < 4; ++i)
        p.push_back(static_cast<std::uint8_t>(head.transkey >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        p.push_back(static_cast<std::uint8_t>(head.session >> (8 * i)));
    p.insert(p.end(), {'|', '\r', '\n'});
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Parses a plain reply whose text is given in UTF-8 (sent as GB18030).
inline ParseRecv parsePlain(const std::string& utf8, int* result = nullptr) {
    const std::string gb = utf8ToGb18030(utf8);
    ParseRecv reply;
    const int rc = reply.parseit(makePayload({gb.begin(), gb.end()}));
    if (result != nullptr)
        *result = rc;
    return reply;
}
