// The quote replies' text fields against the C library: the "%f" text of any float against
// snprintf, and the GB18030 decoder against iconv driven as a lenient decoder, over arbitrary bytes.

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "runtime/FixedText.h"
#include "runtime/TextCodec.h"

namespace {

// A byte that starts no valid character becomes U+FFFD and the next byte is read; a character cut
// off at the end becomes one U+FFFD.
std::string iconvDecode(std::string_view in) {
    static iconv_t cd = iconv_open("UTF-8", "GB18030");
    std::string out;
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (left > 0) {
        char buf[256];
        char* dst = buf;
        std::size_t room = sizeof buf;
        const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
        const int error = errno;
        out.append(buf, static_cast<std::size_t>(dst - buf));
        if (rc != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        out += "\xEF\xBF\xBD";
        if (error == EINVAL) {
            break;
        }
        ++src;
        --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every four bytes are one float.
    for (std::size_t at = 0; at + 4 <= size; at += 4) {
        float v;
        std::memcpy(&v, data + at, 4);
        if (v != v) {
            continue;  // nan's sign is printed differently by the libraries
        }
        char ours[kFixedTextMax];
        char theirs[64];
        const std::size_t n = static_cast<std::size_t>(writeFixed6(ours, v) - ours);
        const int m = std::snprintf(theirs, sizeof theirs, "%f", static_cast<double>(v));
        if (m < 0 || n != static_cast<std::size_t>(m) || std::memcmp(ours, theirs, n) != 0) {
            __builtin_trap();
        }
    }
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (gb18030ToUtf8(text) != iconvDecode(text)) {
        __builtin_trap();
    }
    return 0;
}
