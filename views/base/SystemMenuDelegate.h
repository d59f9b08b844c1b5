#pragma once
// The connection events of the main view. The quote connection holds it as its menu delegate and
// the trade panel's reconnection controller as its system delegate; each sees only the part it
// sends, declared in its own folder, so the main view is handed to both as this one object.

#include <cstdint>

#include "quote/ECommDelegates.h"
#include "trade/TradeSessionHub.h"

class SystemMenuDelegate : public QuoteMenuDelegate, public ReconnSystemDelegate {
public:
    // 1: log out of trading and open the login window; 2: log out of trading; others: nothing.
    void showSystemFunc(int func) override = 0;
    virtual void changeSortRefreshTimer() = 0;
    // Shows the trade panel's lock view.
    virtual void lockScreen() = 0;
    // Reloads the current page at once after a quote time-out or a change of quote server.
    void afterReconnRefresh() override = 0;
    // Lets the status bar show the connection state.
    void showConnTips() override = 0;
    // Starts the count-down while the quote server initialises.
    void showInitConnTips() override = 0;
};
