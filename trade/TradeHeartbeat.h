#pragma once
// The trade heartbeat: from a successful login until the logout, every 30 s, request 0 from window
// index 0 with the session of the login, sent only while logged in.

#include "trade/TradeSessionHub.h"
#include "trade/TradeTimers.h"

class TradeHeartbeat {
public:
    static constexpr double kInterval = 30.0;

    TradeHeartbeat(TradeSessionHub& hub, TradeTimers& timers) : hub_(hub), timers_(timers) {}
    ~TradeHeartbeat() { stopCHB(); }
    TradeHeartbeat(const TradeHeartbeat&) = delete;
    TradeHeartbeat& operator=(const TradeHeartbeat&) = delete;

    // Schedules the timer; a timer already running is replaced, so that logins never add up.
    void initCHBThread();
    // One tick.
    void startSendCHB();
    // Stops the timer (the trade logout).
    void stopCHB();
    bool isRunning() const { return wtCHBTimer != 0; }

private:
    TradeSessionHub& hub_;
    TradeTimers& timers_;
    TradeTimers::TimerId wtCHBTimer = 0;
};
