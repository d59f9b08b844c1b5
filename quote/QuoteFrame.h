#pragma once
// The quote protocol's framing: the 10-byte request header, the 16-byte reply header, reassembly of
// a reply from the bytes read and inflating of a compressed body. All fields are little-endian.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

constexpr std::size_t kQuoteRequestHeaderSize = 10;
constexpr std::size_t kQuoteReplyHeaderSize = 16;
// packetLen and rawLen are 16-bit: no body is longer on the wire or after inflating.
constexpr std::size_t kQuoteMaxBody = 0xFFFF;

// The request header followed by the payload; absent when the payload does not fit a 16-bit length.
std::optional<std::vector<std::uint8_t>> buildQuoteRequest(std::span<const std::uint8_t> payload,
                                                           std::int16_t mainID, std::int16_t assisID);

struct QuoteReplyHeader {
    std::uint8_t info = 0;  // bit 0x10: the body is a zlib stream
    std::uint16_t mainID = 0;
    std::uint16_t assisID = 0;
    std::uint16_t command = 0;
    std::uint16_t packetLen = 0;
    std::uint16_t rawLen = 0;

    bool theCompressed() const { return (info & 0x10) != 0; }
    // Fields that do not lie wholly inside the bytes read as 0.
    static QuoteReplyHeader parse(std::span<const std::uint8_t> bytes);
};

// The whole length of a reply whose first bytes these are, once the header is in.
std::optional<std::size_t> quoteReplyLength(std::span<const std::uint8_t> bytes);

// The packet handed to views from one complete reply: the header followed by the plain body. Absent
// when a compressed body does not inflate to exactly rawLen bytes.
std::optional<std::vector<std::uint8_t>> quoteReplyPacket(std::span<const std::uint8_t> reply);

// Collects the bytes of one reply. A reply is complete when exactly its announced length has arrived;
// bytes beyond it in the same stream mean the stream is out of step, and the whole buffer is dropped.
class QuoteReplyAssembler {
public:
    enum class State { NeedMore, Complete, Overlong };
    State append(std::span<const std::uint8_t> bytes);
    // The complete reply (valid after Complete until the next append or reset).
    const std::vector<std::uint8_t>& reply() const { return buffer_; }
    void reset() { buffer_.clear(); }
    std::size_t buffered() const { return buffer_.size(); }

private:
    std::vector<std::uint8_t> buffer_;
};
