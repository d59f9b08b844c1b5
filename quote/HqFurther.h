#pragma once
// Quote commands that no page sends today: the pinyin stock selection (4616), ticks on their own
// (4608) and a past day's minutes (4613).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "quote/QuoteRecords.h"

// 12 bytes: the typed text in an 8-byte field.
std::vector<std::uint8_t> getPYXGReq(std::string_view typed);
struct PyxgResult {
    std::int32_t RESULTSTAT = 0;
    std::int32_t NUM = 0;
    // Hits in the keyboard wizard's own match type, ready to replace its list.
    std::vector<ProcessInfo> STOCK;
    bool operator==(const PyxgResult&) const = default;
};
// True when entries were found.
bool getPYXGAns(std::int32_t status, std::span<const std::uint8_t> packet, PyxgResult& result);

std::vector<std::uint8_t> getTickDataReqEx(std::string_view gpcode, std::int32_t setcode, std::int32_t startx,
                                           std::int32_t wantnum);
// Appends ticks until the first one without a minute.
void getTIckDaraAns(std::span<const std::uint8_t> packet, std::vector<TickInfo>& list);

// As getTIckDaraAns; also gives the 16-bit value at body 2 and answers the 32-bit value at body 4.
std::int32_t getTIckDaraAnsEx(std::span<const std::uint8_t> packet, std::vector<TickInfo>& list,
                              std::int16_t* headValue);

std::vector<std::uint8_t> getHisMinuteDataReq(std::string_view gpcode, std::int32_t setcode,
                                              std::int32_t theDate);
// `current` is the stock's snapshot: its previous close gives each point's change rate, and an
// index's volumes are divided by 100.
void getHisMinuteDataAsn(std::span<const std::uint8_t> packet, std::int32_t* value,
                         std::vector<Minute_Unit>& list, const SinHqInfo& current);
