#pragma once
// Two records that name the parts of the quote transport. Nothing creates them: the connection
// writes the header bytes itself (quote/QuoteFrame.h).

#include <cstdint>
#include <utility>
#include <vector>

// The fields of the quote request header, with the values a new record starts from.
struct TagReqHeader {
    std::uint8_t info = 12;
    std::int32_t mainID = 1;
    std::int32_t assisID = 1;
    std::uint8_t priority = 0;
    std::int32_t packetLen = 10;
    std::int32_t rawLen = 10;
};

// A unit of received data.
struct RecDataUnit {
    RecDataUnit() = default;
    explicit RecDataUnit(std::vector<std::uint8_t> data) : recData(std::move(data)) {}
    std::int32_t threadName = 0;
    std::vector<std::uint8_t> recData;
    std::int32_t httpFlag = 0;
};
