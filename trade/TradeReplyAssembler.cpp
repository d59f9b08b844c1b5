/*
 * Cuts a growing byte buffer into HTTP-style replies. A chunk goes to the end of the buffer, and a
 * loop then takes complete replies off the front, reading their lengths through headerValue and
 * leaving an unfinished rest for the next call. The buffer and the byte count it waits for live
 * between calls, so chunks must arrive in stream order.
 */
#include "trade/TradeReplyAssembler.h"

#include <algorithm>

namespace {

constexpr std::string_view kHttp = "HTTP/1.1";
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

}  // namespace

std::int64_t TradeReplyAssembler::headerValue(std::string_view header, std::string_view name) {
    const std::size_t at = header.find(name);
    if (at == std::string_view::npos) {
        return 0;
    }
    const std::size_t start = at + name.size();
    const std::size_t end = header.find("\r\n", start);
    if (end == std::string_view::npos) {
        return 0;
    }
    std::string_view value = header.substr(start, end - start);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
        value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
        value.remove_suffix(1);
    }
    if (value.empty()) {
        return 0;
    }
    std::int64_t number = 0;
    for (char c : value) {
        if (c < '0' || c > '9') {
            return -1;
        }
        number = number * 10 + (c - '0');
        // Checked after each digit, so the product above cannot overflow: the limit is 16 MiB * 64
        // = 1073741824, which also fits an int32.
        if (number > static_cast<std::int64_t>(kMaxContentLength) * 64) {
            return -1;
        }
    }
    return number;
}

void TradeReplyAssembler::reset() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    needed_ = 0;
}

// Replies completed before an unsound one in the same call stay in `out` even when the answer is
// false.
bool TradeReplyAssembler::append(std::span<const std::uint8_t> chunk, std::vector<TradeReplyFrame>& out) {
    buffer_.insert(buffer_.end(), chunk.begin(), chunk.end());
    if (buffer_.size() < needed_) {
        return true;  // the reply under way is still short; no need to look again
    }
    needed_ = 0;
    std::size_t consumed = 0;
    bool sound = true;
    while (consumed < buffer_.size()) {
        const std::string_view text(reinterpret_cast<const char*>(buffer_.data()) + consumed,
                                    buffer_.size() - consumed);
        // A reply starts with its status line; anything else is not ours to wait for.
        if (text.substr(0, std::min(text.size(), kHttp.size())) !=
            kHttp.substr(0, std::min(text.size(), kHttp.size()))) {
            sound = false;
            break;
        }
        const std::size_t headerEnd = text.find(kHeaderEnd);
        if (headerEnd == std::string_view::npos) {
            sound = text.size() <= kMaxHeaderLength;
            break;
        }
        // Header lines are looked for in the header only, never in a payload.
        const std::string_view header = text.substr(0, headerEnd + 2);
        const std::int64_t contentLength = headerValue(header, "Content-Length:");
        const std::int64_t rawLength = headerValue(header, "Raw-Length:");
        const std::int64_t compressLength = headerValue(header, "Compress-Length:");
        if (contentLength < 0 || contentLength > static_cast<std::int64_t>(kMaxContentLength) ||
            rawLength < 0 || rawLength > INT32_MAX || compressLength < 0 || compressLength > INT32_MAX) {
            sound = false;
            break;
        }
        const std::size_t payloadStart = headerEnd + kHeaderEnd.size();
        const std::size_t total = payloadStart + static_cast<std::size_t>(contentLength);
        if (total > text.size()) {
            // Counted from the buffer start, not from this reply: with 200 bytes consumed, a
            // payload start of 64 and a length of 100, it is 364. Once the consumed bytes are
            // erased below it becomes 164.
            needed_ = consumed + total;
            break;
        }
        TradeReplyFrame frame;
        const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(consumed + payloadStart);
        frame.payload.assign(first, first + static_cast<std::ptrdiff_t>(contentLength));
        frame.rawLength = static_cast<std::int32_t>(rawLength);
        frame.compressLength = static_cast<std::int32_t>(compressLength);
        out.push_back(std::move(frame));
        consumed += total;
    }
    if (!sound) {
        reset();
        return false;
    }
    // Erased once after the loop, so the offsets used inside it stay valid.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
    needed_ = needed_ > consumed ? needed_ - consumed : 0;
    return true;
}
