#pragma once
// Prices as whole ticks: hundredths, or thousandths for a security quoted to three decimals. Most
// decimal prices have no exact binary value (10.26f is 10.2600002, 10.26 as a double 10.2599999), so
// a float and a double of one price can compare either way; prices that are compared, coloured or
// bounded are compared as ticks. No state; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace price_ticks {

// Ticks per unit: 1000 when the decimals are 3, 100 otherwise.
std::int64_t perUnit(int decimals);
// The ticks of a plain decimal text ("10.26", " 9.5", "-0.01"), digits past the tick rounded half
// up; none for an empty text, one that is not a number, or one too large for a price.
std::optional<std::int64_t> fromText(std::string_view text, int decimals);
// The nearest tick of a binary value, such as a float of a quote: exact for any price it was made
// from. 0 for a value that is not finite or too large for a price.
std::int64_t fromValue(double value, int decimals);
// The value of whole ticks, as near as a double holds it.
double toValue(std::int64_t ticks, int decimals);
// The ticks written with the decimals ("11.29", "2.580", "-0.05").
std::string toText(std::int64_t ticks, int decimals);
// -1, 0 or 1: `price` below, at or above `reference`, each taken to its nearest tick.
int compare(double price, double reference, int decimals);

}  // namespace price_ticks
