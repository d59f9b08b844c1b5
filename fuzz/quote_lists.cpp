// The quote-list replies over arbitrary packets: code lists, domain pages, masked lists.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quote/HqSnapshot.h"

namespace {
// The limit keeps arithmetic on accepted prices far from float overflow: just under 1e6 divided by
// the smallest accepted close, 0.01, is about 1e8.
bool sane(float v) { return std::isfinite(v) && std::fabs(v) < 1e6f; }

// No previous close gives no change figures; sane prices give finite ones.
void checkChangeFigures(const std::vector<SinHqInfo>& list) {
    for (const SinHqInfo& hq : list) {
        // Written as a negated comparison so that a nan close counts as no close; a nan change
        // figure also differs from 0 and traps.
        if (!(hq.closeP > 0) && (hq.zad != 0 || hq.zaf != 0 || hq.zef != 0)) {
            __builtin_trap();
        }
        // The bid is held as text, and strtof turns unreadable text into 0.
        float bid = hq.buyP.empty() ? 0 : std::strtof(hq.buyP[0].c_str(), nullptr);
        bool inputsSane = hq.closeP >= 0.01f && sane(hq.closeP) && sane(hq.nowP) && sane(hq.maxP) && sane(hq.minP) &&
                          sane(bid);
        if (inputsSane && !(std::isfinite(hq.zad) && std::isfinite(hq.zaf) && std::isfinite(hq.zef))) {
            __builtin_trap();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> packet(data, size);
    std::vector<SinHqInfo> list;
    getCombHQAns(list, packet);
    if (list.size() * kSnapshotRecordSize > size) {
        __builtin_trap();
    }
    checkChangeFigures(list);
    std::int16_t total = 0;
    getMultiCurrStockDataAsn(list, &total, packet);
    checkChangeFigures(list);
    // Emptied first, so that the 16-byte bound counts no records left from the earlier replies.
    list.clear();
    getCombHQMaskAns(list, packet);
    if (list.size() * 16 > size) {
        __builtin_trap();
    }
    return 0;
}
