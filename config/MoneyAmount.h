#pragma once
// Money figures as the trade panel shows them, and the figure that no reply has given.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

// A money figure that no reply has given (the reply that carries it failed or has not come). It is
// NaN, so that a total taken with it stays unknown instead of passing for a zero the broker never sent.
inline constexpr double kUnknownAmount = std::numeric_limits<double>::quiet_NaN();
inline bool knownAmount(double value) {
    return !std::isnan(value);
}

// An amount as the funds lines and the fund-balance rows show it: three decimals for US dollars
// (currency code 1), two for the others; "--" when it is unknown.
std::string amountText(double value, std::int32_t bz);
