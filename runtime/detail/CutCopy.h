#pragma once
// Copies a text into a caller's buffer of `size` bytes, cut to size - 1 characters and terminated;
// nothing is written for a null output or a size below 1. Returns the number of characters kept.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace detail {

inline std::size_t cutCopy(std::string_view text, char* output, std::size_t size) {
    if (output == nullptr || size < 1) {
        return 0;
    }
    const std::size_t n = std::min(text.size(), size - 1);
    if (n > 0) {
        std::memmove(output, text.data(), n);
    }
    output[n] = '\0';
    return n;
}

inline std::size_t cutCopy(std::string_view text, char* output, int size) {
    return size < 1 ? 0 : cutCopy(text, output, static_cast<std::size_t>(size));
}

}  // namespace detail
