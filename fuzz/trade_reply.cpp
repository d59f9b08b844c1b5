// The trade reply parser on arbitrary payloads: the first byte picks the flags and the Raw-Length.

#include <cstddef>
#include <cstdint>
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
    reply.rawlen = (data[0] >> 3) * 512;
    const std::span<const std::uint8_t> payload(data + 1, size - 1);
    reply.parseit(payload);
    for (int row = -1; row <= reply.nrownum; ++row) {
        for (const auto& column : reply.sFieldColstr) {
            (void)reply.getFieldData(row, column.m_dwFieldId);
        }
    }
    DisplayRow cells;
    reply.getItemData(cells, 0, 60);
    reply.getItemData2(cells, 0, 10, nullptr);
    return 0;
}
