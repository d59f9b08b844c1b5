// Quote reply reassembly and inflating: the input is cut into reads at the bytes 0xFF; every
// complete reply is turned into the packet a view would get.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quote/QuoteFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuoteReplyAssembler assembler;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i != size && data[i] != 0xFF) {
            continue;
        }
        const auto state = assembler.append(std::span(data + start, i - start));
        start = i + 1;
        if (state == QuoteReplyAssembler::State::Overlong && assembler.buffered() != 0) {
            std::abort();
        }
        if (state != QuoteReplyAssembler::State::Complete) {
            continue;
        }
        const auto header = QuoteReplyHeader::parse(assembler.reply());
        if (assembler.reply().size() != kQuoteReplyHeaderSize + header.packetLen) {
            std::abort();
        }
        if (const auto packet = quoteReplyPacket(assembler.reply())) {
            const std::size_t body = header.theCompressed() ? header.rawLen : header.packetLen;
            if (packet->size() != kQuoteReplyHeaderSize + body) {
                std::abort();
            }
        }
        assembler.reset();
    }
    return 0;
}
