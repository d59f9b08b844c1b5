// The information-link reader over arbitrary page bytes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quote/InfoLinks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<InfoUnit> links;
    const std::int32_t found =
        getInformationTitleData(links, std::string_view(reinterpret_cast<const char*>(data), size));
    // Every link takes at least "<a href=x>" of the page, and none comes without its address.
    if (found < 0 || static_cast<std::size_t>(found) != links.size() || links.size() * 10 > size) {
        __builtin_trap();
    }
    for (const InfoUnit& unit : links) {
        if (unit.href.empty() || unit.theIndex != 0 || unit.unitID != 0) {
            __builtin_trap();
        }
    }
    return 0;
}
