// The broker configuration reader over arbitrary bytes: any document, well-formed or not, must give a
// configuration or none with a reason, without a crash, a leak or a read out of bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/QsConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string problem;
    const std::optional<JyConfig> config = readJyConfig(text, problem);
    if (!config && problem.empty()) {
        __builtin_trap();  // every refusal says why
    }
    YybRange range;
    parseYybPrefix(text, range);
    if (range.nRealNum() < 0 || range.nRealNum() > YybRange::kMaxRanges) {
        __builtin_trap();
    }
    return 0;
}
