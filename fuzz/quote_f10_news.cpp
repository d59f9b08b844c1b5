// Company-information and news replies over arbitrary packets.

#include <cstddef>
#include <cstdint>
#include <span>

#include "quote/HqF10News.h"

// The packet goes through each company-information and news reader in turn, and each list read
// must fit the bytes given: two 152-byte sections out of 303 bytes trap.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> packet(data, size);
    std::vector<F10Title_Unit> sections;
    getF10CFGAsn_ALL(packet, sections);
    if (sections.size() * 152 > size) {
        __builtin_trap();
    }
    getF10TxtAsnEx(packet);
    getF10CFGAsn(packet, sections);
    // The vector is passed in again uncleared, so this bound covers whatever it holds after both
    // calls.
    if (sections.size() * 100 > size) {
        __builtin_trap();
    }
    getF10TxtAsn(packet);
    InfoTitleResult titles = getInfoTitleDataAns(1, packet);
    if (titles.INFOTITLE && titles.INFOTITLE->size() * 372 > size) {
        __builtin_trap();
    }
    InfoTextResult text = getInfoTextDataAns(1, packet);
    if (text.INFODATA.size() > size) {
        __builtin_trap();
    }
    return 0;
}
