// The market-structure table over arbitrary text: rows are taken or skipped, never read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/ScInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ScInfo table;
    table.parseScInfos(std::string_view(reinterpret_cast<const char*>(data), size));
    if (table.m_bHasSCStruc() != table.m_scinfos().has_value()) {
        __builtin_trap();
    }
    table.GetNowSC("600000", -1);
    return 0;
}
