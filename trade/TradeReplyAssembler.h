#pragma once
// Reassembles trade replies from the byte stream of the connection: an HTTP/1.1 header whose
// "Content-Length:" gives the payload that follows the empty line.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct TradeReplyFrame {
    std::vector<std::uint8_t> payload;  // the 20-byte reply head and the body
    std::int32_t rawLength = 0;         // "Raw-Length:"
    std::int32_t compressLength = 0;    // "Compress-Length:"
};

class TradeReplyAssembler {
public:
    static constexpr std::size_t kMaxContentLength = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxHeaderLength = 64 * 1024;

    // Appends a chunk and moves every complete reply into `out`, in order. Returns false when the
    // buffer holds bytes that can never become a reply (no "HTTP/1.1" start, an oversized or
    // malformed header); the buffer is then dropped.
    bool append(std::span<const std::uint8_t> chunk, std::vector<TradeReplyFrame>& out);
    void reset();
    std::size_t buffered() const { return buffer_.size(); }

    // The decimal value of a header line within the header text (leading blanks allowed); 0 when
    // the header is missing or has no CR LF after it; -1 when the value is not a number in range.
    static std::int64_t headerValue(std::string_view header, std::string_view name);

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t needed_ = 0;  // bytes the buffer must hold before the reply under way is complete
};
