// The pinyin selection, tick and past-minute replies, and the replies of the commands that wait for
// their answer, over arbitrary packets.

#include <cstddef>
#include <cstdint>
#include <span>

#include "quote/HqBlocking.h"
#include "quote/HqFurther.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> packet(data, size);
    PyxgResult hits;
    getPYXGAns(1, packet, hits);
    // Each hit must be backed by at least 19 bytes of input, so a count announced in the packet
    // cannot by itself produce hits.
    if (hits.STOCK.size() * 19 > size) {
        __builtin_trap();
    }
    std::vector<TickInfo> ticks;
    std::int16_t head = 0;
    getTIckDaraAnsEx(packet, ticks, &head);
    std::vector<Minute_Unit> points;
    std::int32_t value = 0;
    SinHqInfo current;
    // The previous close comes from byte 20, a whole number from 0 to 255; inputs of 20 bytes or
    // fewer give 0, the case without a close.
    current.closeP = size > 20 ? static_cast<float>(data[20]) : 0.0f;
    getHisMinuteDataAsn(packet, &value, points, current);
    if ((ticks.size() * 12 > size) || (points.size() * 14 > size)) {
        __builtin_trap();
    }
    getStockChainAsn(packet);
    getCurrStockAsn(packet, current);
    getMinuteDataAsn(packet, points, current);
    std::vector<Analyse_Unit> bars;
    getAnalyseDataAsn(packet, bars);
    getSCVersionAsn(packet);
    // The minute points are checked a second time because getMinuteDataAsn was given the same
    // vector.
    if ((points.size() * 14 > size) || (bars.size() * 32 > size)) {
        __builtin_trap();
    }
    return 0;
}
