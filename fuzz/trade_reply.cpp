// The trade reply parser on arbitrary payloads. The first byte picks the flags and the Raw-Length:
// bits 0-2 the compressed flag and the encryption value, bits 3-7 a length of 0 to 29 times 512, or
// (30) any 32-bit length from the next four bytes, or (31) one within 32 KiB of the text bound from
// the next two, so that the whole range of announced lengths is reached.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "trade/ParseRecv.h"
#include "trade/TradeBodyCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool keyed = (des3_set_key_from_phrase("fuzz"), true);
    (void)keyed;
    if (size < 1) {
        return 0;
    }
    ParseRecv reply;
    reply.bcompressed = data[0] & 1;
    reply.bencrypted = (data[0] >> 1) & 3;
    const int lengthKind = data[0] >> 3;
    std::size_t used = 1;
    if (lengthKind < 30) {
        reply.rawlen = lengthKind * 512;
    } else if (lengthKind == 30 && size >= 5) {
        reply.rawlen =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(data[1]) | std::uint32_t{data[2]} << 8 |
                                      std::uint32_t{data[3]} << 16 | std::uint32_t{data[4]} << 24);
        used = 5;
    } else if (lengthKind == 31 && size >= 3) {
        const int offset = (data[1] | data[2] << 8) - 32768;
        reply.rawlen = static_cast<std::int32_t>(ParseRecv::kMaxReplyText) + offset;
        used = 3;
    }
    const std::span<const std::uint8_t> payload(data + used, size - used);
    const int rc = reply.parseit(payload);
    // A reply is a table within the bounds, or a failure without one.
    std::size_t cells = 0;
    for (std::size_t row = 0; row < reply.sData.size(); ++row) {
        cells += reply.sData[row].size();
    }
    if (cells > ParseRecv::kMaxReplyCells ||
        reply.sData.text().size() > ParseRecv::kMaxReplyText * 3 / 2 + 1 ||
        (rc == 3 && !reply.bsucflag && !reply.sData.empty())) {
        std::abort();
    }
    // A failure is the server's own triple or the unreadable-reply error: no damaged text passes as
    // the server's words.
    if (!reply.bsucflag && rc == 0 &&
        !ParseRecv::isServerErrorTriple(reply.psErrorSign, reply.psErrorNum, reply.psErrorData)) {
        std::abort();
    }
    if (!reply.bsucflag && rc == 3 && (reply.psErrorSign != "S" || reply.psErrorNum != "-104")) {
        std::abort();
    }
    for (int row = -1; row <= reply.nrownum; ++row) {
        for (const auto& column : reply.sFieldColstr) {
            (void)reply.getFieldData(row, column.m_dwFieldId);
        }
    }
    DisplayRow row;
    reply.getItemData(row, 0, 60);
    reply.getItemData2(row, 0, 10, nullptr);
    return 0;
}
