// Key records and cipher texts as a peer could send them, through every decryption and the
// public-key encryption of the three key types.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "security/TPKI.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::int32_t keyType = data[0] % 3;
    // The record takes the bytes up to a split point chosen by the input; the rest is the text.
    const std::size_t split = std::min<std::size_t>(size - 1, 1 + data[1] * 4);
    std::vector<std::uint8_t> record(4096, 0);
    std::memcpy(record.data(), data + 2, std::min(record.size(), split > 2 ? split - 2 : 0));
    const std::uint8_t* text = data + split;
    const auto length = static_cast<std::int32_t>(size - split);

    const TPKI pki;
    std::vector<std::uint8_t> buffer(8192, 0);
    using Op =
        std::int32_t (TPKI::*)(std::int32_t, std::uint8_t*, std::int32_t, std::int32_t, const void*) const;
    for (Op op : {&TPKI::PrivateDecrypt, &TPKI::PublicDecrypt, &TPKI::PublicEncrypt}) {
        std::memcpy(buffer.data(), text, static_cast<std::size_t>(length));
        (pki.*op)(keyType, buffer.data(), length, 1024, record.data());
    }
    pki.GetCipherSize(keyType, record.data(), length);
    return 0;
}
