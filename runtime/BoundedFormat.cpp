/*
 * Formats printf-style text through vsnprintf. The variadic forms hand their arguments to the
 * va_list forms, which keep the bounds; appending first finds the end of the text already there
 * and formats into what is left. format_number takes no buffer from its caller and grows a string
 * instead.
 */
#include "runtime/BoundedFormat.h"

#include <cstdio>
#include <cstring>

int ruv_vnsprintf(char* buffer, int size, const char* format, va_list args) {
    if (size < 1 || buffer == nullptr) {
        return 0;
    }
    const int n = std::vsnprintf(buffer, static_cast<std::size_t>(size), format, args);
    // An output of exactly size characters loses its last one to the terminator: "abcd" into 4
    // bytes leaves "abc" and gives 3, while "abcde" gives 5.
    if (n < 0 || n == size) {
        buffer[size - 1] = '\0';
        return size - 1;
    }
    return n;
}

int ruv_nsprintf(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = ruv_vnsprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int ruv_vnscatprintf(char* buffer, int size, const char* format, va_list args) {
    if (size <= 0 || buffer == nullptr) {
        return 0;
    }
    // Bounded scan: a buffer without a terminator inside `size` has no room either.
    const void* end = std::memchr(buffer, '\0', static_cast<std::size_t>(size));
    if (end == nullptr) {
        return 0;
    }
    const int length = static_cast<int>(static_cast<const char*>(end) - buffer);
    if (length + 1 >= size) {
        return 0;
    }
    // The room counts the terminator's byte: "abc" in 8 bytes leaves 5, so four more characters
    // fit.
    const int room = size - length;
    const int n = std::vsnprintf(buffer + length, static_cast<std::size_t>(room), format, args);
    if (n < 0 || n == room) {
        buffer[size - 1] = '\0';
        return size - length - 1;
    }
    return n;
}

int ruv_nscatprintf(char* buffer, int size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = ruv_vnscatprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

std::string format_number(const char* format, double value) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) {
        return {};
    }
    if (static_cast<std::size_t>(n) < sizeof buffer) {
        return std::string(buffer, static_cast<std::size_t>(n));
    }
    // The count leaves out the terminator, so one byte is added for the second pass and cut off
    // after it.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}
