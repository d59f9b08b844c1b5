#pragma once
// Shared field writers of the quote requests.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "runtime/ByteStream.h"

namespace quote_detail {

inline bool isSixDigitCode(std::string_view code) {
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The 6-byte code field: the code when it is six ASCII digits, otherwise zeros, so that a wrong
// code can never shift the fields behind it.
inline void putCode(ByteWriter& w, std::string_view code) {
    if (isSixDigitCode(code)) {
        w.putBytes(code);
    } else {
        w.putZeros(6);
    }
}

}  // namespace quote_detail
