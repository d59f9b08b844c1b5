#pragma once
// Numbers at the start of configuration texts, read the forgiving way the broker files expect:
// "12abc" is 12, "abc" is 0.

#include <cstdint>
#include <string_view>

namespace config_detail {

// Leading white space skipped, an optional sign, then decimal digits up to the first other
// character; 0 when there are none; values beyond the 32-bit range clamp to its ends.
std::int32_t textIntValue(std::string_view text);

// Leading white space skipped, then the longest decimal floating-point number (sign, digits,
// point, exponent); 0 when there is none or when it lies outside the float range.
float textFloatValue(std::string_view text);

}  // namespace config_detail
