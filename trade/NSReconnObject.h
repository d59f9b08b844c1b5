#pragma once
// Brings a lost trade session back without the user's help: picks a trade site and has the trade
// session relogin there (reconnect, key exchange in relogin mode, the relogin request). A first
// time-out or unreadable answer is retried on the same site; a refused, dropped or failed site
// offers the next one, each site once; a refusal with "F" (the server's word that it no longer
// knows the session among them, whether to the key exchange or to the relogin) sends the user back
// to the login window, saying why. A reconnection that ends without a session leaves the site it
// started from current, so that the next one (or the next login) starts where the session last
// worked.
//
// Once the user has declined the next site (否), or every site has failed, the controller asks
// nothing more by itself: it tries the site that last worked again on its own, after a pause that
// grows with each failed try, and the status line counts down to the next try. Such a try asks no
// question; it ends in the session back (said so), the login window (a refusal with "F"), or the
// next pause. Only a request of the user (a page, 刷新, an order) brings the question back; the
// client's own (the heartbeat, a queue step) leave the tries to the controller. What still waits in
// the connection's queue when the tries begin fails then, each view told once: nothing waits for a
// try, and nothing goes out by itself after one.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "trade/TradeDelegates.h"
#include "trade/TradeSession.h"
#include "trade/TradeSessionHub.h"
#include "trade/TradeTimers.h"

class NSReconnObject : public reconnectDelegate {
public:
    static constexpr const char* kChoiceTitle = "连接确认";
    static constexpr const char* kGaveUpText = "连接交易服务器失败,请检查网络环境或稍后重试!";
    // The same when the last site tried answered, but not in a way that could be read: the
    // network carried the answer, so it is not to blame.
    static constexpr const char* kGaveUpUnreadableText = "交易服务器的应答无法识别,请稍后重试!";
    // The start of what the login window says after a refusal with "F" (the server's text follows).
    static constexpr const char* kRefusedText = "交易断线重连后登录失败";
    // What the login window says when the server has ended the session ("F" 423, SESSION无效).
    static constexpr const char* kSessionEndedText = "交易服务器已结束本次会话,请重新登录!";
    // The pauses before the quiet tries: the first, doubled after each failed try up to the longest.
    static constexpr int kFirstQuietPause = 5;
    static constexpr int kLongestQuietPause = 60;
    // The status line meanwhile: the count-down (the seconds follow the first part) and the try.
    static constexpr const char* kQuietWaitText = "交易连接已断开,";
    static constexpr const char* kQuietWaitUnit = "秒后重新连接";
    static constexpr const char* kQuietTryText = "正在重新连接交易服务器......";
    enum DialogAnswer { kAnswerYes = 0, kAnswerNo = 1, kAnswerLogout = 2 };

    // Becomes the connection's reconnect delegate; the relogin replies come to its session.
    NSReconnObject(TradeSessionHub& hub, TradeTimers& timers);
    ~NSReconnObject() override;
    NSReconnObject(const NSReconnObject&) = delete;
    NSReconnObject& operator=(const NSReconnObject&) = delete;

    bool AsyncReconnect() override;
    void stopreconnect() override;
    void doasyncReconn();
    // The retry after a relogin that timed out: the same site, without a new key exchange.
    void relogin2();
    // The same site again, with a new key exchange.
    void retrySite();
    void doAfterReconnFailed();
    void handleResult(int result, int tag);
    void autochangeuser();
    void startReconn() { m_breconning = true; }
    void stopReconn() { m_breconning = false; }
    bool IsReconning() const { return m_breconning; }
    // A relogin is owed and the controller tries again on its own, asking nothing.
    bool isTryingQuietly() const { return quiet_; }
    // The seconds until the next quiet try; 0 while one runs or none is due.
    int quietSecondsLeft() const { return quietLeft_; }

    TradeSessionHub& eGetData;
    // The window of the session's relogin requests.
    std::int32_t windindex = 0;
    ReconnSystemDelegate* systemDelegate = nullptr;
    ReconnShowDelegate* showDelegate = nullptr;
    // Told from the run loop after a relogin has brought the session back.
    std::function<void()> reconnected;

    // The session the relogins run on.
    TradeSession& session() { return *session_; }

private:
    // What the relogin on the current site came to.
    void reloginEnded(const TradeLoginOutcome& outcome);
    // The reconnection ends without a session: the site it started from is current again.
    void endWithoutSession();
    // Why the last site failed, for the question that offers the next one.
    enum class SiteFailure { NotConnected, NoAnswer, Unreadable };
    // From now on the controller tries quietly (the pause starts again at the first); and its steps.
    void goQuiet();
    void waitQuietly();
    void quietTick();
    void quietTry();
    void quietTryFailed();
    void stopQuiet();
    void showTips(const std::string& text);
    void later(double seconds, void (NSReconnObject::*step)());
    // Runs fn from the run loop, after what is under way.
    void post(std::function<void()> fn);
    TradeTimers::TimerId after(double seconds, std::function<void()> fn);
    void cancel(TradeTimers::TimerId& id);

    TradeTimers& timers_;
    bool m_breconning = false;
    bool m_bfirstflag = false;
    std::int32_t m_nfirstindex = -1;
    std::int32_t m_ncurindex = -1;
    std::int32_t m_nstartindex = -1;  // the site current when the reconnection began
    std::string changeUserNote_;      // what the login window says after an "F" refusal
    SiteFailure failure_ = SiteFailure::NotConnected;
    bool quiet_ = false;         // tries on its own, asks nothing
    bool quietAttempt_ = false;  // the reconnection under way is such a try
    int quietPause_ = kFirstQuietPause;
    int quietLeft_ = 0;
    TradeTimers::TimerId quietTimer_ = 0;
    std::unique_ptr<TradeSession> session_;
    std::set<TradeTimers::TimerId> pending_;
    // The answer of an alert still up when the controller goes checks this.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
