// The combined stock-page reply over arbitrary packets.

#include <cstddef>
#include <cstdint>
#include <span>

#include "quote/HqStockPage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CombDataResult r = getCombDataAns(1, std::span<const std::uint8_t>(data, size));
    std::size_t records = (r.ZST ? r.ZST->size() * 14 : 0) + (r.FXT ? r.FXT->size() * 32 : 0) +
                          (r.TICK ? r.TICK->size() * 12 : 0) + (r.GBBQ ? r.GBBQ->size() * 21 : 0);
    // Everything read lies inside the packet.
    if (records > size || (r.GGHQ && size < 16 + 4 + 165) || (r.CWSJ && size < 16 + 4 + 170)) {
        __builtin_trap();
    }
    // A reply is read whole or refused whole: every announced section, or none.
    const auto flags = static_cast<std::uint32_t>(r.FLAG);
    const bool whole = r.GGHQ.has_value() == bool(flags & kCombSnapshot) &&
                       r.ZST.has_value() == bool(flags & kCombMinutes) &&
                       r.TICK.has_value() == bool(flags & kCombTicks) &&
                       r.CWSJ.has_value() == bool(flags & kCombFinance) &&
                       r.GBBQ.has_value() == bool(flags & kCombCapitalChanges);
    const bool none = !r.GGHQ && !r.ZST && !r.FXT && !r.FXTOFFSET && !r.TICK && !r.CWSJ && !r.GBBQ;
    if (r.RESULTSTAT == 1 ? !whole : !none) {
        __builtin_trap();
    }
    return 0;
}
