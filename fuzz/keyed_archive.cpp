// Reads arbitrary bytes as a keyed archive and decodes every kind of member from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/KeyedArchive.h"

namespace {

void decodeAll(ArchiveDecoder& d, int depth) {
    // Each key is asked for as every type in turn, so a member present under it also meets the
    // decoders of the wrong type.
    for (std::string_view key : {"i", "d", "b", "s", "x", "t", "o", "l", "m"}) {
        d.decodeInt(key);
        d.decodeInt32(key);
        d.decodeDouble(key);
        d.decodeFloat(key);
        d.decodeBool(key);
        d.decodeString(key);
        d.decodeBytes(key);
        d.decodeDate(key);
        d.decodeStrings(key);
        // Bounds the recursion whatever the input nests: the root is depth 0, and objects at depth
        // 4 still have their plain members read but are not descended into.
        if (depth < 4) {
            if (auto child = d.decodeObject(key, "C")) {
                decodeAll(*child, depth + 1);
            }
            for (auto& child : d.decodeObjects(key, "C")) {
                decodeAll(child, depth + 1);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Bytes that give no archive end the run here; decoded values are discarded, since only the
    // reading itself is exercised.
    if (auto d = parseKeyedArchive(text, "C")) {
        decodeAll(*d, 0);
    }
    return 0;
}
