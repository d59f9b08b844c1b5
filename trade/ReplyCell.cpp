/*
 * Turns the text of a reply cell into a number without ever failing: blanks and one sign are
 * skipped, the leading number is read, and whatever follows it is ignored. Text with no leading
 * number gives 0, so callers cannot tell it from a real zero.
 */
#include "trade/ReplyCell.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace {

std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    // The cast matters: isspace is undefined for negative char values, which bytes of non-ASCII
    // text can be.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return text.substr(i);
}

}  // namespace

std::int32_t replyCellInt(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
        // Holding the value at 2147483648 keeps long digit runs from overflowing 64 bits, and is
        // one above the maximum so that "-2147483648" stays exact. "99999999999" ends as
        // 2147483647.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            value = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
        }
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

double replyCellNumber(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Only digits or a point may start the number: no "inf", "nan" or hexadecimal forms.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) {
        return 0.0;
    }
    double value = 0.0;
    // Parsing stops at the first character that does not fit, so "12.50abc" gives 12.5 and "1,234"
    // gives 1. A lone point or a value out of double's range sets ec and gives 0.
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

bool replyCellFlag(std::string_view text) {
    // Only the low byte counts: "256" reads as no, "-1" as yes.
    return (replyCellInt(text) & 0xFF) != 0;
}
