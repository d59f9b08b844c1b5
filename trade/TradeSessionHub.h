#pragma once
// What the key exchange, the heartbeat and the reconnection controller need of the data hub, and the
// delegates through which they report. The hub (one level up) implements TradeSessionHub; trade/
// never sees it otherwise.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/GdInfo.h"

class ETradeComm;
class ParseRecv;

// The outcome of a key exchange: true when the session pass phrase is installed.
class SSLDelegate {
public:
    virtual ~SSLDelegate() = default;
    virtual void StartLogin(bool ok) = 0;
};

// The main view: 1 closes the trade panel and shows the login window.
class ReconnSystemDelegate {
public:
    virtual ~ReconnSystemDelegate() = default;
    virtual void showSystemFunc(int func) = 0;
    // The server refused the relogin: as 1, with the login window saying why.
    virtual void changeUser(const std::string& /*reason*/) { showSystemFunc(1); }
    // The state of the trade link while the reconnection tries on its own, for the status line; the
    // empty text once that is over.
    virtual void showTradeLinkTips(const std::string& /*text*/) {}
};

// The application delegate: leaves trading.
class ReconnShowDelegate {
public:
    virtual ~ReconnShowDelegate() = default;
    virtual void logoutTrade() = 0;
};

// One trade server as the reconnection controller names it to the user.
struct TradeSiteChoice {
    std::string sname;
    std::string ip;
    std::int32_t nport = 0;
};

class TradeSessionHub {
public:
    virtual ~TradeSessionHub() = default;

    // The trade connection, whose reply receiver the exchange and the controller register with.
    virtual ETradeComm& tradeComm() = 0;

    // Key exchange.
    virtual void ResetDesKey() = 0;                         // back to the built-in pass phrase's key
    virtual void SetDesKey(const std::string& phrase) = 0;  // the agreed pass phrase's key
    virtual void SetSessionID(std::uint64_t sessionId) = 0;
    // The public exponent of the client's session key: 65537, or 3 where the broker's configuration
    // names a trade server that takes no other.
    virtual std::int32_t tradeKeyExponent() { return 65537; }
    // False when the request could not be built: nothing was sent and nothing will answer it.
    virtual bool sendTradeQueryData(int reqIndex, std::int16_t objIndex, std::uint64_t session) = 0;
    virtual bool sendTradeWTData(int reqIndex, std::int16_t objIndex, std::uint64_t session,
                                 const std::string& yzm) = 0;
    // A modal alert titled "提示" with the one button "确定". The hub shows it from the run loop once
    // the caller's step is over, so it may be raised inside reply or socket handling.
    virtual void showTradeAlert(const std::string& text) = 0;

    // Login: the hub takes over the login reply and the shareholder accounts; false when they are
    // not usable. A hub that cannot take them refuses every login.
    virtual bool acceptLogin(const ParseRecv& /*reply*/) { return false; }
    virtual bool acceptShareholders(const ParseRecv& /*reply*/) { return false; }
    // The shareholder accounts the hub took over from the last reply it accepted.
    virtual std::vector<GdmxInfo> shareholderAccounts() { return {}; }

    // Heartbeat.
    virtual bool tradeLoginFlag() = 0;
    virtual std::uint64_t heartbeatSessionID() = 0;  // the session id of the login

    // Reconnection.
    virtual std::int32_t netStat() = 0;  // 0 offline
    virtual std::vector<TradeSiteChoice> tradeSites() = 0;
    virtual std::int32_t tradeSiteIndex() = 0;  // nlastindex of the trade site list
    virtual void setTradeSiteIndex(std::int32_t index) = 0;
    virtual void SaveLocalJySite() = 0;  // keeps the current site for the next start
    virtual void getReloginInfo(const ParseRecv& reply) = 0;
    // A modal alert with buttons (the first the default); answer gets the index of the button chosen.
    // Callers raise it from the run loop, never inside reply or socket handling.
    virtual void showChoiceAlert(const std::string& title, const std::string& text,
                                 const std::vector<std::string>& buttons,
                                 std::function<void(int)> answer) = 0;
    // The alerts about the session so far are over (the relogin has concluded): those still open
    // close, and those not yet shown are not. A dialog's answer is then a negative index.
    virtual void closeSessionAlerts() {}
};
