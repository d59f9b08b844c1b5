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

// The bytes of a server reply on the wire: the HTTP header and the payload with the transkey of
// window:req.
inline std::string replyBytes(std::int16_t window, std::int16_t req, const std::string& utf8Text,
                              std::uint64_t session = 0) {
    const std::string gb = utf8ToGb18030(utf8Text);
    ReplyHead head;
    head.transkey = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(window)) << 16) |
                    static_cast<std::uint16_t>(req);
    head.session = session;
    const auto payload = makePayload({gb.begin(), gb.end()}, head);
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) +
           "\r\nRaw-Length: " + std::to_string(gb.size()) + "\r\n\r\n" +
           std::string(payload.begin(), payload.end());
}
