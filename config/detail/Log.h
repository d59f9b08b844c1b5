#pragma once

#include <string_view>

namespace config_detail {
// One line on standard error about a configuration resource that could not be used.
void logProblem(std::string_view line);
}  // namespace config_detail
