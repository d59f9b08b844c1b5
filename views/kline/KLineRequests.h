#pragma once
// The chart's four requests (command 4617), as the page sends them for it: what each asks for
// follows from the chart's period, adjustment and the bars it holds.

#include <cstdint>

#include "quote/HqStockPage.h"
#include "views/kline/KLineModel.h"

enum FxtRequestIndex : std::int32_t {
    kFxtOpen = 1,     // open or reload a stock: quote, bars and ticks
    kFxtReload = 2,   // a new period or adjustment: bars only
    kFxtOlder = 3,    // older bars: bars only
    kFxtRefresh = 4,  // the refresh timer: quote and ticks only, in the short form without adjustment
};

// The request of index `requestIndex` (1 to 4) for the chart's stock in market `setcode`, with the tick
// list's row count.
CombDataRequest fxtRequest(const KLineModel& chart, FxtRequestIndex requestIndex, std::int32_t setcode,
                           std::int32_t tickCount);
