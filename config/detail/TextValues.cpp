/*
 * Reads a number from the front of a text and ignores whatever follows it. Both readers skip
 * blanks and take the sign off by hand before they look at digits, and neither reports an error:
 * unreadable input gives zero.
 */
#include "config/detail/TextValues.h"

#include <charconv>
#include <limits>

namespace config_detail {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    return text.substr(i);
}

}  // namespace

std::int32_t textIntValue(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) {
            break;
        }
        // Stop growing once past the range; the rest of the digits cannot bring it back.
        if (value <= kMax + 1) {
            // The guard keeps value at or below 21474836489, far inside 64 bits, however long the
            // text. "-99999999999" stops growing at 9999999999, becomes negative and clamps to
            // -2147483648.
            value = value * 10 + (c - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > kMax) {
        return static_cast<std::int32_t>(kMax);
    }
    if (value < kMin) {
        return static_cast<std::int32_t>(kMin);
    }
    return static_cast<std::int32_t>(value);
}

float textFloatValue(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        // std::from_chars takes no leading plus, so the sign goes first. A second sign fails the
        // digit test below: "+-5" gives 0, while "-.5x" gives -0.5.
        text.remove_prefix(1);
    }
    // Only plain decimal notation: no "inf", "nan" or hexadecimal forms.
    if (text.empty() ||
        !(isDigit(text.front()) || (text.front() == '.' && text.size() > 1 && isDigit(text[1])))) {
        return 0.0f;
    }
    float value = 0.0f;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc()) {
        return 0.0f;
    }
    return negative ? -value : value;
}

}  // namespace config_detail
