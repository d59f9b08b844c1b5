#pragma once
// Brings a lost trade session back without the user's help: picks a trade site, reconnects, runs the
// key exchange in relogin mode, lets the connection send the relogin and handles its reply. A first
// time-out is retried on the same site; a failed site offers the next one, each site once; a refusal
// with "F" sends the user back to the login window.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

#include "net/AsyncRecver.h"
#include "trade/RuvT2EEEx.h"
#include "trade/TradeDelegates.h"
#include "trade/TradeSessionHub.h"
#include "trade/TradeTimers.h"

class NSReconnObject : public AsyncRecvTarget, public reconnectDelegate, public SSLDelegate {
public:
    static constexpr const char* kChoiceTitle = "连接确认";
    static constexpr const char* kGaveUpText = "连接交易服务器失败,请检查网络环境或稍后重试!";
    enum DialogAnswer { kAnswerYes = 0, kAnswerNo = 1, kAnswerLogout = 2 };

    // Registers with the trade reply receiver and becomes the connection's reconnect delegate.
    NSReconnObject(TradeSessionHub& hub, TradeTimers& timers);
    ~NSReconnObject() override;
    NSReconnObject(const NSReconnObject&) = delete;
    NSReconnObject& operator=(const NSReconnObject&) = delete;

    bool AsyncReconnect() override;
    void stopreconnect() override;
    void doasyncReconn();
    void StartLogin(bool ok) override;
    void relogin2();
    bool OnReceiveData(int reqIndex, const ParseRecv& parser) override;
    void doAfterReconnFailed();
    void handleResult(int result, int tag);
    void autochangeuser();
    void startReconn() { m_breconning = true; }
    void stopReconn() { m_breconning = false; }
    bool IsReconning() const { return m_breconning; }

    TradeSessionHub& eGetData;
    std::int32_t windindex = 0;
    ReconnSystemDelegate* systemDelegate = nullptr;
    ReconnShowDelegate* showDelegate = nullptr;

private:
    void later(double seconds, void (NSReconnObject::*step)());
    // Runs fn from the run loop, after what is under way.
    void post(std::function<void()> fn);
    void after(double seconds, std::function<void()> fn);

    TradeTimers& timers_;
    bool m_breconning = false;
    bool m_bfirstflag = false;
    std::int32_t m_nfirstindex = -1;
    std::int32_t m_ncurindex = -1;
    std::int32_t m_nstartindex = -1;  // the site current when the reconnection began
    std::unique_ptr<RuvT2EEEx> m_t2ee;
    std::set<TradeTimers::TimerId> pending_;
    // The answer of an alert still up when the controller goes checks this.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};
