#pragma once
// What every trading page tells the hub around its requests: that the user acted (both stamps of the
// last trade activity: the client state's, kept while the panel is unlocked, and the hub's, which the
// main view's auto-lock counts the idle time from), and the session id a reply carries.

#include "config/ClientInfo.h"
#include "quote/EGetData.h"
#include "trade/TradePageLink.h"

namespace tradepage {

inline void stampTradeActivity(EGetData& hub) {
    if (const auto& state = hub.clientinfos()) {
        state->jyhasoper();
    }
    hub.jyhasoper();
}

// A reply the server answered in time renews the session id; a local failure or a time-out does not.
inline void keepSession(EGetData& hub, const TradeAnswer& answer) {
    if (answer.answered() && !answer.reply.IsTimeOut()) {
        hub.SetSessionID(answer.reply.sessionID);
    }
}

}  // namespace tradepage
