#pragma once
// The interfaces through which the trade connection asks its owners. The data hub implements
// getdataDelegate and TradeComDelegate, the reconnection controller reconnectDelegate.

#include <cstdint>
#include <string>
#include <vector>

// The address of one trade server.
struct TradeSiteAddress {
    std::string ip;
    std::int32_t nport = 0;
};

class getdataDelegate {
public:
    virtual ~getdataDelegate() = default;
    // Also called from the watchdog thread: must be safe to call from any thread.
    virtual bool IsNetWorkOk() { return false; }
    // The trade site to connect to; false when there is none.
    virtual bool GetJyLoginSite(bool /*lastFlag*/, TradeSiteAddress& /*site*/) { return false; }
    virtual bool IsHttpProxyWork() { return false; }
    virtual std::string getHttpProxyAddress() { return {}; }
    virtual std::string getHttpProxyPort() { return {}; }
    virtual std::string getHttpProxyUsername() { return {}; }
    virtual std::string getHttpProxyPassword() { return {}; }
    virtual bool IsJyLocking() { return false; }
    // Fills data with the relogin request: head and encrypted body.
    virtual void genReloginData(std::vector<std::uint8_t>& /*data*/) {}
    // A modal alert titled "提示" with the one button "确定".
    virtual void showTradeAlert(const std::string& /*text*/) {}
};

class TradeComDelegate {
public:
    virtual ~TradeComDelegate() = default;
    virtual void SetCHBSessionID(std::uint64_t sessionId) = 0;
    // A request the customer confirmed started or stopped waiting for its answer (queued or in
    // flight); on the main run loop.
    virtual void confirmedWaiting(bool /*waiting*/) {}
};

// Follows the link of a login: told when the socket has connected, and when it has gone down
// (`reached`: it had connected before).
class TradeLinkWatcher {
public:
    virtual ~TradeLinkWatcher() = default;
    virtual void linkUp() = 0;
    virtual void linkDown(bool reached) = 0;
};

class reconnectDelegate {
public:
    virtual ~reconnectDelegate() = default;
    // True when a reconnect attempt was started.
    virtual bool AsyncReconnect() = 0;
    virtual void stopreconnect() = 0;
};
