#pragma once
// The compression of reply bodies that both listeners share: zlib or gzip at the level the broker's
// servers use, and the corrupt-compression fault's damage to such a stream.

#include <cstdint>
#include <span>
#include <vector>

namespace simbroker {

// Level 6 with a zlib wrapper, or a gzip one when asked.
std::vector<std::uint8_t> deflateBytes(std::span<const std::uint8_t> in, bool gzip = false);

// Leaves the zlib or gzip header intact and gives the first deflate block the reserved block type,
// so that an inflater gets past the header and then stops at once with a data error.
void damageDeflateStream(std::vector<std::uint8_t>& stream);

}  // namespace simbroker
