// Reads arbitrary bytes as a damaged keyed archive, as the self-selected list and the settings are
// salvaged, and checks that an archive as written, cut anywhere, salvages to a first part of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyedArchive.h"

namespace {

constexpr std::string_view kClass = "C";

// Every kind of member, and the objects element by element, taking the failure mark member by
// member as a salvage does.
void readAll(ArchiveDecoder& d, int depth) {
    for (std::string_view key : {"i", "s", "b", "l", "o", "z"}) {
        d.contains(key);
        d.decodeInt32(key);
        d.decodeFloat(key);
        d.decodeBool(key);
        d.decodeOptionalString(key);
        d.decodeBytes(key);
        d.decodeDate(key);
        d.decodeStrings(key);
        if (depth < 4) {
            if (auto child = d.decodeObject(key, kClass)) {
                readAll(*child, depth + 1);
            }
            for (auto& child : d.decodeEachObject(key, kClass)) {
                if (child) {
                    readAll(*child, depth + 1);
                }
            }
        }
        d.takeFailure();
    }
}

void check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> texts = salvageKeyedStrings(text, kClass, "l");
    if (std::optional<ArchiveDecoder> root = salvageKeyedArchive(text, kClass)) {
        readAll(*root, 0);
    }
    // An archive that reads whole salvages to what it holds.
    if (std::optional<ArchiveDecoder> whole = parseKeyedArchive(text, kClass)) {
        const std::vector<std::string> list = whole->decodeStrings("l");
        check(whole->failed() || list == texts);
    }

    // The texts written with a member before and after them, cut anywhere: a member either reads
    // as written or not at all, and the list keeps a first part of its texts.
    const auto count = static_cast<std::int64_t>(texts.size());
    ArchiveEncoder encoder{std::string(kClass)};
    encoder.encodeInt("i", count);
    encoder.encodeStrings("l", texts);
    encoder.encodeInt("z", -count);
    const std::string written = keyedArchiveText(encoder);
    // A few dozen ends, placed after the input's length so that every end is tried over many inputs.
    const std::size_t step = std::max<std::size_t>(1, written.size() / 32);
    for (std::size_t end = size % step; end <= written.size(); end += step) {
        const std::string_view cut = std::string_view(written).substr(0, end);
        const std::vector<std::string> part = salvageKeyedStrings(cut, kClass, "l");
        check(part.size() <= texts.size() && std::equal(part.begin(), part.end(), texts.begin()));
        std::optional<ArchiveDecoder> root = salvageKeyedArchive(cut, kClass);
        if (!root) {
            continue;
        }
        check(!root->contains("i") || root->decodeInt("i") == count);
        check(!root->contains("z") || root->decodeInt("z") == -count);
        check(root->decodeStrings("l") == part && !root->failed());
        // Whatever the cut left of the members, a member that is missing counts only when the cut
        // went through them.
        check(root->salvaged() || (root->contains("i") && root->contains("l") && root->contains("z")));
    }
    return 0;
}
