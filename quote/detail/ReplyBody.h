#pragma once
// Reads named fields of a quote reply at body offsets. A field that does not lie wholly inside
// the packet reads as the value the caller started from, and a text never reaches past the end.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace quote_detail {

static_assert(std::endian::native == std::endian::little, "fields are copied as they lie on the wire");

// The 16-byte reply header in front of every body.
inline constexpr std::size_t kReplyHeaderSize = 16;

class ReplyBody {
public:
    explicit ReplyBody(std::span<const std::uint8_t> packet)
        : body_(packet.size() >= kReplyHeaderSize ? packet.subspan(kReplyHeaderSize)
                                                  : std::span<const std::uint8_t>()) {}

    // Inline, so that a field read is one compare and one load.
    template <typename T>
    T get(std::size_t offset, T initial = T{}) const {
        if (offset <= body_.size() && sizeof(T) <= body_.size() - offset) {
            std::memcpy(&initial, body_.data() + offset, sizeof(T));
        }
        return initial;
    }
    // A float figure (price, amount, ratio). NaN and infinities are no figure a market has: they
    // read as 0, the records' "no figure", so nothing downstream computes with or shows them.
    float figure(std::size_t offset) const {
        const float value = get<float>(offset);
        return std::isfinite(value) ? value : 0.0f;
    }
    // Bytes [offset, offset + length) cut to the body.
    std::string_view bytes(std::size_t offset, std::size_t length) const {
        if (offset >= body_.size()) {
            return {};
        }
        std::size_t n = length < body_.size() - offset ? length : body_.size() - offset;
        return {reinterpret_cast<const char*>(body_.data() + offset), n};
    }
    bool holds(std::size_t offset, std::size_t length) const {
        return offset <= body_.size() && length <= body_.size() - offset;
    }
    // How many whole records of `recordSize` fit from `offset`, at most `announced`.
    std::size_t wholeRecords(std::size_t offset, std::int64_t announced, std::size_t recordSize) const {
        if (announced <= 0 || offset > body_.size()) {
            return 0;
        }
        std::size_t fit = (body_.size() - offset) / recordSize;
        return static_cast<std::size_t>(announced) < fit ? static_cast<std::size_t>(announced) : fit;
    }
    std::size_t size() const { return body_.size(); }

private:
    std::span<const std::uint8_t> body_;
};

// An ASCII field (code, pinyin initials) up to its first NUL.
inline std::string asciiField(std::string_view field) {
    return std::string(field.substr(0, field.find('\0')));
}

}  // namespace quote_detail
