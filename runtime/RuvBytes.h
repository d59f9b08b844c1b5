#pragma once
// Range-guarded copy out of a byte buffer: every parser of outside input reads through it,
// so a short or damaged reply reads as the zeros the parser started from.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

struct RuvRange {
    static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();
    std::size_t location = kNotFound;
    std::size_t length = 0;
};

// Copies data[location, location + length) into dest only when the location is not kNotFound and
// the whole range lies inside data; otherwise copies nothing and dest keeps its contents.
// Returns whether it copied.
bool getRuvBytes(std::span<const std::uint8_t> data, void* dest, RuvRange range);
