// The runtime's splitters and lookups over arbitrary text.
#include "runtime/StringRoutines.h"
#include "runtime/TextRoutines.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const char separator = static_cast<char>(data[0]);
    // From 0 to 7, so it stays below the eight slots of parts and values and also tries a limit of
    // zero.
    const int limit = data[1] % 8;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    // A zero byte as separator makes this an empty string, so that case is reached too.
    const char separatorText[2] = {separator, '\0'};
    char* parts[8];
    char* values[8];
    char out[64];

    std::string work = text;
    string_split_ex(work.data(), separatorText, 1, limit & 1, parts, limit);
    // Each call that takes writable text starts from a new copy, so that it sees the whole input
    // and not what the call before left.
    work = text;
    string_split_pairs(work.data(), limit, parts, values, separatorText, "=");
    work = text;
    string_split_sections(work.data(), static_cast<int>(work.size()), parts, values, limit);
    work = text;
    string_split_exact(work.data(), separatorText, limit, parts);
    string_get_value(text.c_str(), out, sizeof out, "key", separatorText, '=');
    // The output size runs from 1 to 8, never 0.
    string_get_value_char(text.c_str(), out, limit + 1, "key", separator, '=');

    work = text;
    // Each one-character separator replaced by "<>" needs one more byte: three separators with a
    // limit of 2 do not fit.
    work.resize(text.size() + static_cast<std::size_t>(limit));  // the capacity is the buffer's size
    string_replace(work.data(), static_cast<int>(work.size()), separatorText, "<>");
    work = text;
    work.resize(work.size() + limit);
    string_lf_to_crlf(work.data(), static_cast<int>(work.size()) + 1);
    work = text;
    string_remove_lines(work.data(), separatorText);
    work = text;
    decode_unicode_escapes(work.data());
    wildcard_match(text.c_str(), separatorText);
    return 0;
}
