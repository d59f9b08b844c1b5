#pragma once
// What the quote connection asks of the data hub and tells the main view.

#include <chrono>
#include <string>

#include "quote/HqStartup.h"
#include "trade/TradeDelegates.h"

class QuoteDataDelegate {
public:
    virtual ~QuoteDataDelegate() = default;
    // Also called from the watchdog thread: must be safe to call from any thread.
    virtual bool IsNetWorkOk() { return false; }
    // The quote site in use; false when there is none (or, when lastFlag is false, a search is due).
    virtual bool GetHqLoginSite(bool /*lastFlag*/, TradeSiteAddress& /*site*/) { return false; }
    virtual bool IsHttpProxyWork() { return false; }
    virtual std::string getHttpProxyAddress() { return {}; }
    virtual std::string getHttpProxyPort() { return {}; }
    virtual std::string getHttpProxyUsername() { return {}; }
    virtual std::string getHttpProxyPassword() { return {}; }
    // Server clock minus local clock.
    virtual int getHourDiff() { return 0; }
    virtual int getMinuteDiff() { return 0; }
    virtual int getSecondDiff() { return 0; }
    // The local clock that the differences were taken against, which is the one they apply to.
    virtual std::chrono::local_seconds getLocalTime() { return localNow(); }
    // The site after the one in use; false when the list holds fewer than two.
    virtual bool getNextHqLoginSite(TradeSiteAddress& /*site*/) { return false; }
    // Moves to the next site, saves the choice, drops the connection and sends the waiting request.
    virtual void dealChangeNextHqSite() {}
    // A modal alert titled "提示" with the one button "确定"; answers the button's result (1).
    virtual int showQuoteAlert(const std::string& /*text*/) { return 1; }
};

// The main view, as the quote connection's menu delegate: the part of the main view's connection
// events that the quote connection sends. Every operation is optional.
class QuoteMenuDelegate {
public:
    virtual ~QuoteMenuDelegate() = default;
    virtual void showConnTips() {}
    virtual void showInitConnTips() {}
    virtual void afterReconnRefresh() {}
};
