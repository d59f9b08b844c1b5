#pragma once
// The fields of a K-line bar that the indicator engine reads. The chart keeps its bars in its own
// record; it hands the engine these five values per bar, oldest bar first.

#include <cstdint>

struct ZbBar {
    float openp = 0;
    float highp = 0;
    float lowp = 0;
    float closep = 0;
    std::int32_t volumn = 0;
};
