#pragma once
// The trade login as one operation: connect, key exchange, login, shareholder accounts; and the
// reconnection's relogin (connect, key exchange, the relogin request). The owner gets exactly one
// completion per login() or relogin(): success, or the first failure met. A reply that arrives after
// the completion (a late answer, one the time-out overtook) changes nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/AsyncRecver.h"
#include "trade/TradeDelegates.h"
#include "trade/TradeSessionHub.h"
#include "trade/TradeTimers.h"

class ParseRecv;
class RuvT2EEEx;

enum class TradeLoginFailure {
    None,
    NoConnection,    // no connection attempt could be started
    KeyExchange,     // the key exchange failed or was refused
    LoginRefused,    // the server refused the login
    Shareholders,    // the shareholder accounts could not be had
    ConnectionLost,  // the connection went down while the sequence ran
    TimedOut,        // a request or the whole sequence took too long
    Unreadable,      // the relogin's site answered, but its answer could not be read
};

struct TradeLoginOutcome {
    TradeLoginOutcome() = default;
    TradeLoginOutcome(TradeLoginFailure f, std::string t = {}, std::string n = {}, bool showTip = true)
        : failure(f), text(std::move(t)), number(std::move(n)), tip(showTip) {}

    TradeLoginFailure failure = TradeLoginFailure::None;
    std::string text;  // the server's or the connection's message, when there was one
    bool ok() const { return failure == TradeLoginFailure::None; }
    // The error number of the reply that ended the login, and whether it asks to be shown.
    std::string number;
    bool tip = true;
    // The error sign of that reply ("F" on a relogin asks for a new login); empty when no reply ended it.
    std::string sign;
    // The user has been told already: by the key exchange's alert, or the connection's own.
    bool told = false;
    // NoConnection: the site refused the connection (its host answered, nothing listens there),
    // which says nothing against the user's network.
    bool refused = false;
};

class TradeSession : public AsyncRecvTarget, public SSLDelegate, public TradeLinkWatcher {
public:
    using Completion = std::function<void(const TradeLoginOutcome&)>;
    static constexpr double kDefaultTimeoutSeconds = 60;
    // The text of a login whose request could not be built (a value its body cannot carry).
    static constexpr const char* kUnbuildableText = "登录信息含有无法发送的字符,请检查后重试!";
    // The texts of a login whose site could not be connected to, or dropped it.
    static constexpr const char* kConnectFailedText = "连接交易服务器失败,请检查网络环境!";
    static constexpr const char* kLinkLostText = "连接交易中心超时或网络已断开";

    // Registers with the hub's trade reply receiver.
    TradeSession(TradeSessionHub& hub, TradeTimers& timers);
    ~TradeSession() override;
    TradeSession(const TradeSession&) = delete;
    TradeSession& operator=(const TradeSession&) = delete;

    // Starts the sequence; a login still running is abandoned without a completion. A site that
    // refuses the connection, or drops it before the login has ended, ends the login at once
    // (NoConnection, ConnectionLost, with the text to tell).
    void login(Completion done, double timeoutSeconds = kDefaultTimeoutSeconds);
    bool isLoggingIn() const { return phase_ != Phase::Idle; }
    // The reconnection's relogin on the current site with the saved login: connect, the key exchange
    // (whose failures stay quiet) unless exchangeKeys is false (a retry on the connection just
    // brought back), then the relogin request that the connection builds. Its replies come to this
    // session from now on. The hub takes every answer but a time-out and an "F" refusal. Completions:
    // None, NoConnection (also a site that refuses the connection, at once), KeyExchange (any failure
    // of the exchange), TimedOut (no answer to the relogin), LoginRefused (outcome.sign "F": a new
    // login is needed; or no login to renew), ConnectionLost (the site dropped the connection, at
    // once) and Unreadable (an answer of the exchange or to the relogin that could not be read; the
    // connection has been reset). No overall time-out: the connection's watchdog ends each request.
    // A login or relogin still running is abandoned without a completion.
    void relogin(Completion done, bool exchangeKeys = true);
    // The shareholder accounts of the last login that went through, or of the last refresh since;
    // none from the start of a new login until it succeeds, and none while logged out.
    std::vector<GdmxInfo> shareholders() {
        return hub_.tradeLoginFlag() ? shareholders_ : std::vector<GdmxInfo>();
    }
    // Asks the server for the shareholder accounts again (the panel's refresh); done is told once.
    // The accounts held stay as they were when the refresh fails. Not during a login, nor twice at
    // once: then done fails at once.
    void refreshShareholders(Completion done);
    // The window under which the session's requests go out.
    std::int16_t window() const { return static_cast<std::int16_t>(window_); }

    // The steps of a login: the connection to the site, then, told as each one's request goes out
    // (the first once the site has answered the connection): the key offer (98), the client key
    // message (99), the login, the shareholder query.
    enum class Step { Connect, KeyExchange, KeyAgreement, Login, Shareholders };
    std::function<void(Step)> stepped;
    // What follows an accepted login: the shareholder query, the end of the login (the owner has the
    // accounts already, or the account holds none), or its refusal (the owner says why).
    enum class AfterLogin { QueryShareholders, Succeed, Refuse };
    std::function<AfterLogin()> afterLogin;
    // The connection shows its own alert when it cannot start the connection.
    bool connectAlert = false;

    void StartLogin(bool ok) override;
    bool OnReceiveData(int reqIndex, const ParseRecv& reply) override;
    void linkUp() override;
    void linkDown(bool reached) override;

private:
    enum class Phase { Idle, KeyExchange, Login, Shareholders, Relogin };
    // Stops what runs without telling its owner.
    void abandon();
    void sendRelogin();
    void onRelogin(const ParseRecv& reply);
    void complete(TradeLoginFailure failure, std::string text = {}, bool told = false);
    // The connection no longer tells this session of its link.
    void unwatchLink();
    // Ends the login with the failure a reply gave.
    void completeWith(TradeLoginFailure failure, const ParseRecv& reply);
    void finish(TradeLoginOutcome outcome);
    void tell(Step step) {
        if (stepped) {
            stepped(step);
        }
    }
    void onRefreshed(const ParseRecv& reply);
    void finishRefresh(TradeLoginFailure failure, std::string text = {});
    // The failure a local failure reply of the connection stands for, None for a server's answer.
    static TradeLoginFailure connectionFailure(const std::string& sign, const std::string& number);
    // The connection's own failure reply for an answer it could not read.
    static bool unreadable(const std::string& sign, const std::string& number);

    TradeSessionHub& hub_;
    TradeTimers& timers_;
    std::int32_t window_ = 0;
    std::unique_ptr<RuvT2EEEx> exchange_;
    Phase phase_ = Phase::Idle;
    bool relogin_ = false;  // the operation under way is a relogin
    Completion done_;
    TradeTimers::TimerId timer_ = 0;
    bool timerSet_ = false;
    std::vector<GdmxInfo> shareholders_;
    Completion refreshed_;  // set while a refresh waits for its answer
};
