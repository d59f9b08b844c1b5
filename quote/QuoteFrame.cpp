/*
 * Builds request packets and turns the bytes of a reply back into a packet with a plain body.
 * Incoming bytes go through the assembler until the announced length is reached; the complete
 * buffer can then be passed on for checking and inflating. Both steps take the length from the
 * same function, so they agree on where a reply ends.
 */
#include "quote/QuoteFrame.h"

#include <zlib.h>

#include "runtime/ByteStream.h"
#include "runtime/RuvBytes.h"

namespace {

constexpr std::uint8_t kRequestInfo = 0;  // version 0, nothing compressed or encrypted
constexpr std::uint8_t kPriority = 1;

// A field that does not lie wholly inside the bytes reads as 0.
std::uint8_t u8At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint8_t raw[1] = {};
    getRuvBytes(bytes, raw, {offset, sizeof raw});
    return raw[0];
}

std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    std::uint8_t raw[2] = {};
    getRuvBytes(bytes, raw, {offset, sizeof raw});
    std::uint16_t value = 0;
    ByteReader(raw, sizeof raw).readU16(value);
    return value;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> buildQuoteRequest(std::span<const std::uint8_t> payload,
                                                           std::int16_t mainID, std::int16_t assisID) {
    // Keeps the casts to 16 bits below from cutting the length short.
    if (payload.size() > kQuoteMaxBody) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> packet;
    packet.reserve(kQuoteRequestHeaderSize + payload.size());
    ByteWriter writer(packet);
    // The order of the writes is the wire layout: 1 + 2 + 2 + 1 + 2 + 2 bytes make up the 10-byte
    // header.
    writer.putU8(kRequestInfo);
    writer.putI16(mainID);
    writer.putI16(assisID);
    writer.putU8(kPriority);
    // Requests are never compressed: the wire length and the raw length are the same.
    writer.putU16(static_cast<std::uint16_t>(payload.size()));
    writer.putU16(static_cast<std::uint16_t>(payload.size()));
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

QuoteReplyHeader QuoteReplyHeader::parse(std::span<const std::uint8_t> bytes) {
    QuoteReplyHeader h;
    h.info = u8At(bytes, 4);
    h.mainID = u16At(bytes, 5);
    h.assisID = u16At(bytes, 7);
    h.command = u16At(bytes, 10);
    h.packetLen = u16At(bytes, 12);
    h.rawLen = u16At(bytes, 14);
    return h;
}

std::optional<std::size_t> quoteReplyLength(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kQuoteReplyHeaderSize) {
        return std::nullopt;
    }
    return kQuoteReplyHeaderSize + QuoteReplyHeader::parse(bytes).packetLen;
}

std::optional<std::vector<std::uint8_t>> quoteReplyPacket(std::span<const std::uint8_t> reply) {
    // A reply shorter than its header has no length and compares unequal, so it is refused here
    // too.
    if (quoteReplyLength(reply) != reply.size()) {
        return std::nullopt;
    }
    const QuoteReplyHeader header = QuoteReplyHeader::parse(reply);
    if (!header.theCompressed()) {
        return std::vector<std::uint8_t>(reply.begin(), reply.end());
    }
    std::vector<std::uint8_t> packet(reply.begin(), reply.begin() + kQuoteReplyHeaderSize);
    packet.resize(kQuoteReplyHeaderSize + header.rawLen);
    // Goes in as the room available and comes out as the bytes written. A body that would inflate
    // beyond rawLen fails instead of overrunning the packet.
    uLongf inflated = header.rawLen;
    const int rc = uncompress(packet.data() + kQuoteReplyHeaderSize, &inflated,
                              reply.data() + kQuoteReplyHeaderSize, header.packetLen);
    // A body that inflates to another size than announced is as damaged as one that does not inflate.
    if (rc != Z_OK || inflated != header.rawLen) {
        return std::nullopt;
    }
    return packet;
}

QuoteReplyAssembler::State QuoteReplyAssembler::append(std::span<const std::uint8_t> bytes) {
    // The buffer survives Complete, so reset() must come before the next reply, or its bytes count
    // as surplus. With packetLen 4 the length is 20: 18 bytes give NeedMore, 20 Complete and 21
    // Overlong.
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    const auto length = quoteReplyLength(buffer_);
    if (!length || buffer_.size() < *length) {
        return State::NeedMore;
    }
    if (buffer_.size() > *length) {
        buffer_.clear();
        return State::Overlong;
    }
    return State::Complete;
}
