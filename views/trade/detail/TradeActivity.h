#pragma once
// A trade action renews both stamps of the last trade activity: the client state's (kept while the
// panel is unlocked) and the hub's, which the main view's auto-lock counts the idle time from.

#include "config/ClientInfo.h"
#include "quote/EGetData.h"

namespace tradepage {

inline void stampTradeActivity(EGetData& hub) {
    if (const auto& state = hub.clientinfos()) {
        state->jyhasoper();
    }
    hub.jyhasoper();
}

}  // namespace tradepage
