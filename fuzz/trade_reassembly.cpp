// HTTP reply reassembly of the trade connection: the input is cut into chunks at the bytes 0xFF.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "trade/TradeReplyAssembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TradeReplyAssembler assembler;
    std::vector<TradeReplyFrame> replies;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            if (!assembler.append(std::span(data + start, i - start), replies)) {
                if (assembler.buffered() != 0)
                    std::abort();
            }
            start = i + 1;
        }
    }
    for (const auto& reply : replies) {
        if (reply.payload.size() > TradeReplyAssembler::kMaxContentLength || reply.rawLength < 0)
            std::abort();
    }
    return 0;
}
