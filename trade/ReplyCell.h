#pragma once
// Reading a trade reply cell as a number: the leading number of the text, 0 when there is none.

#include <cstdint>
#include <string_view>

// The leading decimal integer (blanks and a sign allowed), clamped to 32 bits; 0 when none.
std::int32_t replyCellInt(std::string_view text);
// The leading decimal number (blanks, sign, fraction and exponent allowed); 0 when none.
double replyCellNumber(std::string_view text);
// A yes/no cell: the low 8 bits of its integer, non-zero meaning yes.
bool replyCellFlag(std::string_view text);
