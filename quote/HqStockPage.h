#pragma once
// The combined stock-page exchange (4617): one request whose flag word selects the sections of
// the reply: snapshot, minutes, K-line bars, ticks, finance figures and share-capital changes.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quote/QuoteRecords.h"

enum CombDataFlag : std::uint32_t {
    kCombSnapshot = 0x01,
    kCombMinutes = 0x02,
    kCombBars = 0x04,
    kCombTicks = 0x08,
    kCombFinance = 0x20,
    kCombCapitalChanges = 0x40,
};

// The result of a 4617 reply, one member per section; a section the flag word did not announce
// stays absent. A reply whose sections do not fill its body is refused whole: RESULTSTAT 0 and
// every section absent.
struct CombDataResult {
    std::int32_t RESULTSTAT = 0;
    std::int32_t FLAG = 0;
    std::optional<SinHqInfo> GGHQ;
    std::optional<std::vector<Minute_Unit>> ZST;
    std::optional<std::vector<Analyse_Unit>> FXT;
    std::optional<std::int16_t> FXTOFFSET;
    std::optional<std::vector<TickInfo>> TICK;
    std::optional<FinanceData> CWSJ;
    std::optional<std::vector<GBBQInfo>> GBBQ;
    bool operator==(const CombDataResult&) const = default;
};

struct CombDataRequest {
    std::int32_t setcode = 0;
    std::int32_t flags = 0;
    std::int32_t period = 4;  // 0 5 min, 1 15 min, 2 30 min, 3 60 min, 4 day, 5 week, 6 month
    std::int32_t mulNum = 1;
    std::int32_t startxh = 0;  // bars the chart already holds
    std::int32_t recNum = 280;
    std::int32_t tickStartx = -1;
    std::int32_t tickWantnum = 0;
    std::int32_t wParam = 0;  // price adjustment: 0 none, 1 forward, 2 backward
    std::int32_t lParam = 0;
};

// 34 bytes.
std::vector<std::uint8_t> getCombDataReqEx(std::string_view gpcode, const CombDataRequest& r);
// The same without the adjustment and the reserved field (26 bytes).
std::vector<std::uint8_t> getCombDataReq(std::string_view gpcode, const CombDataRequest& r);

CombDataResult getCombDataAns(std::int32_t status, std::span<const std::uint8_t> packet);

// The finance section's figures from a 170-byte block at a body offset.
inline constexpr std::size_t kFinanceSectionSize = 170;
