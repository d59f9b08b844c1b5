#include "tools/simbroker/ReplyCompression.h"

#include <zlib.h>

namespace simbroker {

std::vector<std::uint8_t> deflateBytes(std::span<const std::uint8_t> in, bool gzip) {
    z_stream stream{};
    // 15 + 16 asks zlib for a gzip wrapper.
    if (deflateInit2(&stream, 6, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(in.size())) + 32);
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void damageDeflateStream(std::vector<std::uint8_t>& stream) {
    // zlib writes a 2-byte zlib header (no preset dictionary) or a 10-byte gzip header (no name).
    const bool gzip = stream.size() >= 2 && stream[0] == 0x1F && stream[1] == 0x8B;
    const std::size_t header = gzip ? 10 : 2;
    if (stream.size() <= header) {
        stream.resize(header + 1, 0);
    }
    // A block's first three bits are BFINAL and the two of BTYPE; BTYPE 11 is reserved.
    stream[header] |= 0x06;
}

}  // namespace simbroker
