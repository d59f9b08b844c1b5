#pragma once
// The "%f" text of a float (six decimals, rounded exactly as printf does) and the "%i" text of an
// integer, without a formatted print: quote pages write ten prices a row on every refresh.

#include <cstddef>
#include <cstdint>

// The longest text either gives: sign, 39 integer digits of the largest float, point, six decimals.
inline constexpr std::size_t kFixedTextMax = 48;

// Writes the text at out (room for kFixedTextMax characters, no terminator) and returns its end.
char* writeFixed6(char* out, float v);
char* writeDecimal(char* out, std::int32_t v);
