// The start-up replies over arbitrary packets: host base data, code-table pages, version.

#include <cstddef>
#include <cstdint>
#include <span>

#include "quote/HqStartup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> packet(data, size);
    HqHostBase base;
    getHostBaseDataAnsEx(base, packet, localNow());
    getHostBaseDataAns(base, packet, localNow());
    std::int32_t n = getAllStockChainAsn(base, packet);
    // Never more records than whole 30-byte records in the packet.
    if (n < 0 || static_cast<std::size_t>(n) * 30 > size || base.szStockArray.size() + base.shStockArray.size() !=
                                                                  static_cast<std::size_t>(n)) {
        __builtin_trap();
    }
    serverDateTime(base, localNow());
    getSoftVerAns(1, packet);
    return 0;
}
