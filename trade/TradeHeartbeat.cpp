/*
 * Runs a repeating timer whose ticks send the heartbeat query while logged in; starting first
 * cancels any earlier timer, and id 0 means none is running.
 */
#include "trade/TradeHeartbeat.h"

#include "trade/TradeRequestIndex.h"

void TradeHeartbeat::initCHBThread() {
    stopCHB();
    wtCHBTimer = timers_.scheduleRepeating(kInterval, [this] { startSendCHB(); });
}

void TradeHeartbeat::startSendCHB() {
    if (!hub_.tradeLoginFlag()) {
        return;
    }
    hub_.sendTradeQueryData(TradeRequestIndex::kHeartbeat, 0, hub_.heartbeatSessionID());
}

void TradeHeartbeat::stopCHB() {
    if (wtCHBTimer != 0) {
        timers_.invalidate(wtCHBTimer);
        wtCHBTimer = 0;
    }
}
