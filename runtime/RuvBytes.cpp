#include "runtime/RuvBytes.h"

#include <cstring>

bool getRuvBytes(std::span<const std::uint8_t> data, void* dest, RuvRange range) {
    if (range.location == RuvRange::kNotFound || range.location > data.size()) {
        return false;
    }
    // Compare against what is left rather than adding, so a huge length cannot wrap around.
    if (range.length > data.size() - range.location) {
        return false;
    }
    if (range.length != 0) {
        std::memcpy(dest, data.data() + range.location, range.length);
    }
    return true;
}
