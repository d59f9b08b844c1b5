/*
 * Derives a code's market, tick and daily price limits from its leading characters and its name,
 * and checks how many decimals a text carries. The limits build on each other: marketOf steers
 * limitPercent, whose percentage priceLimits applies to the previous close. Nothing is kept
 * between calls.
 */
#include "tools/simbroker/ExchangeRules.h"

namespace simbroker {

std::int32_t marketOf(std::string_view code) {
    return !code.empty() && (code[0] == '5' || code[0] == '6' || code[0] == '9') ? 1 : 0;
}

int priceDecimals(std::string_view code) {
    if (marketOf(code) == 1) {
        return code.starts_with('5') || code.starts_with("900") ? 3 : 2;
    }
    for (const std::string_view prefix : {"10", "12", "131", "15", "16"}) {
        if (code.starts_with(prefix)) {
            return 3;
        }
    }
    return 2;
}

int limitPercent(std::string_view name, std::string_view code) {
    // The name is tested before the code, so an N name has no limit under any code, and an ST name
    // gets 5 even where its prefix alone would give 0.
    if (name.starts_with('N')) {
        return 0;
    }
    if (name.starts_with('S') || name.find("ST") != std::string_view::npos) {
        return 5;
    }
    if (marketOf(code) == 1) {
        return code.starts_with("58") ? 0 : 10;
    }
    for (const std::string_view prefix : {"03", "08", "10", "11", "12", "13"}) {
        if (code.starts_with(prefix)) {
            return 0;
        }
    }
    return code.starts_with('4') ? 5 : 10;
}

std::optional<PriceLimits> priceLimits(std::string_view name, std::string_view code,
                                       std::int64_t closeTicks) {
    const int percent = limitPercent(name, code);
    if (percent == 0 || closeTicks <= 0) {
        return std::nullopt;
    }
    // Integer arithmetic keeps the half-up rounding exact: a close of 1005 ticks at 10 percent
    // gives 904.5 and 1105.5, hence 905 and 1106.
    const auto rounded = [](std::int64_t hundredthsOfTicks) { return (hundredthsOfTicks + 50) / 100; };
    return PriceLimits{rounded(closeTicks * (100 - percent)), rounded(closeTicks * (100 + percent))};
}

bool withinDecimals(std::string_view text, int decimals) {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) {
        return true;
    }
    std::string_view fraction = text.substr(point + 1);
    // Trailing zeros don't count: with one decimal allowed, "10.500" passes and "10.55" does not.
    while (fraction.ends_with('0')) {
        fraction.remove_suffix(1);
    }
    return fraction.size() <= static_cast<std::size_t>(decimals);
}

}  // namespace simbroker
