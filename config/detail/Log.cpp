/*
 * Prints a length-bounded view to standard error behind a fixed prefix.
 */
#include "config/detail/Log.h"

#include <cstdio>

namespace config_detail {
void logProblem(std::string_view line) {
    std::fprintf(stderr, "hvmb config: %.*s\n", static_cast<int>(line.size()), line.data());
}
}  // namespace config_detail
