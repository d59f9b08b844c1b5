#pragma once
// What the exchanges and the banks check of a price or an amount before anything is booked: the
// tick of a code, the day's price limits from the previous close, and money to the cent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simbroker {

// The market of a code: 1 Shanghai for codes starting with 5, 6 or 9, else 0 Shenzhen.
std::int32_t marketOf(std::string_view code);

// The decimals a code's prices are quoted to, as the market table the demo bundle ships has them:
// three for funds, bonds, repos and Shanghai's B shares, two for the rest.
int priceDecimals(std::string_view code);

// The day's price limit in percent of the previous close: none (0) for a new listing's first day
// (a name starting with N), bonds, repos and warrants; 5 for ST shares and the third board; 10 else.
int limitPercent(std::string_view name, std::string_view code);

struct PriceLimits {
    std::int64_t down = 0;  // ticks
    std::int64_t up = 0;
};
// The lowest and highest price the day takes, in ticks of the previous close's, each rounded half
// up to the tick; none for a code without limits or without a close.
std::optional<PriceLimits> priceLimits(std::string_view name, std::string_view code, std::int64_t closeTicks);

// Whether a decimal text carries no digit other than trailing zeros beyond `decimals` places.
bool withinDecimals(std::string_view text, int decimals);

}  // namespace simbroker
