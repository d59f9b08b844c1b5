#pragma once
// One quote reply as a view receives it.

#include <cstdint>
#include <vector>

class HqResultData {
public:
    // The 16-byte reply header as received followed by the plain (inflated) body; empty on a failure.
    std::vector<std::uint8_t> resultData;
    std::int32_t receiveLen = 0;
    // 1 a good reply; 0 no data (time-out, network down, proxy failure, body that failed to inflate);
    // -1 a read that brought nothing.
    std::int32_t resultStat = 0;
};
