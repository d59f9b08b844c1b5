// Percent and Base64 decoding of text that arrives from a server, into buffers of every size.
#include "runtime/UrlBase64.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte picks the output size, so that the bounds are hit at every length.
    const int n = data[0] * 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    auto out = std::make_unique<char[]>(static_cast<std::size_t>(n) + 1);

    url_decode(text.c_str(), out.get(), n);
    base64_decode(text.c_str(), out.get(), n);
    base64_decode_terminated(text.c_str(), out.get(), n);
    url_encode(text.c_str(), out.get(), n);
    base64_encode(text.data(), static_cast<int>(text.size()), out.get(), n);

    std::string copy = text;
    url_decode_in_place(copy.data());
    return 0;
}
