/*
 * Builds the request the page sends for a chart: the request index picks the parts asked for, and
 * the model's period, bar count and adjustment fill in the rest.
 */
#include "views/kline/KLineRequests.h"

CombDataRequest fxtRequest(const KLineModel& chart, FxtRequestIndex requestIndex, std::int32_t setcode,
                           std::int32_t tickCount) {
    CombDataRequest r;
    r.setcode = setcode;
    switch (requestIndex) {
        case kFxtOpen:
            r.flags = kCombSnapshot | kCombBars | kCombTicks;
            break;
        case kFxtRefresh:
            r.flags = kCombSnapshot | kCombTicks;
            break;
        // Reloading and paging differ only in startxh, so a reload starts at the newest bar only
        // if the model holds no bars by then.
        default:
            r.flags = kCombBars;
            break;
    }
    r.period = chart.periodIndex();
    r.mulNum = 1;
    // Counted back from the newest bar: the next page starts where the bars held end.
    r.startxh = chart.m_ReadNum();
    r.recNum = chart.m_PerReadNum();
    r.tickStartx = -1;
    r.tickWantnum = tickCount;
    r.wParam = requestIndex == kFxtRefresh ? 0 : chart.fqFlag();
    r.lParam = 0;
    return r;
}
