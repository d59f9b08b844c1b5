#pragma once
// The connection to the broker's trade server: one request in flight, framed as an HTTP POST; the
// replies reassembled, parsed and delivered to the view that asked; local failure replies for what
// the server never answers; a watchdog thread for time-outs; the triggers of a reconnect.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/AsyncRecver.h"
#include "net/AsyncSendData.h"
#include "net/HttpProxyTunnel.h"
#include "net/NetTransport.h"
#include "net/SocketSlot.h"
#include "net/Watchdog.h"
#include "trade/ParseRecv.h"
#include "trade/TradeDelegates.h"
#include "trade/TradeReplyAssembler.h"

class ETradeComm : public NetSocketDelegate {
public:
    // The transport must outlive the connection. The watchdog polls once a second on its own thread;
    // tests leave it off and call watchdogTick.
    explicit ETradeComm(NetTransport& transport, bool startWatchdog = true);
    ~ETradeComm() override;
    ETradeComm(const ETradeComm&) = delete;
    ETradeComm& operator=(const ETradeComm&) = delete;

    // 1 when a connection attempt was started, -1 when not.
    int connect(bool alertFlag, bool lastFlag);
    // The error number of the local failure reply of a page request that a newer one replaced in
    // the queue (sign "R", not shown).
    static constexpr const char* kReplacedNumber = "-105";

    // Sends, queues, drops or refuses a request (head and encrypted body); failures come back as
    // replies through the receiver. Always true.
    //
    // Waiting requests go out newest first, except that a request the customer confirmed goes out
    // before every request the program asks by itself, after the confirmed ones before it, and is
    // never overtaken by a later one.
    bool AsyncSendData(std::vector<std::uint8_t> body, std::int16_t objIndex, std::int16_t reqIndex);
    // While one lives, the next request handed to AsyncSendData carries the mark; what its view sends
    // from inside that call does not. Main run loop only.
    class NextRequestMark {
    public:
        NextRequestMark(const NextRequestMark&) = delete;
        NextRequestMark& operator=(const NextRequestMark&) = delete;

    protected:
        explicit NextRequestMark(bool& next) : next_(next) { next_ = true; }
        ~NextRequestMark() { next_ = false; }

    private:
        bool& next_;
    };
    // The customer confirmed it: an order, a cancel, a transfer, a repayment, a password change.
    class Confirmed : NextRequestMark {
    public:
        explicit Confirmed(ETradeComm& comm) : NextRequestMark(comm.confirmedNext_) {}
    };
    // The customer waits on it without having confirmed it: the lookup of a code just typed.
    class Awaited : NextRequestMark {
    public:
        explicit Awaited(ETradeComm& comm) : NextRequestMark(comm.awaitedNext_) {}
    };
    // Seconds a request of the program's own in flight keeps the line once a confirmed or an
    // awaited request waits behind it (an awaited one in flight, once a confirmed one does); then it
    // is given up as a time-out gives it up.
    static constexpr std::int64_t kYieldSeconds = 2;
    // A request the customer confirmed is queued or in flight: its answer has not come yet. The
    // delegate hears each change (TradeComDelegate::confirmedWaiting).
    bool confirmedWaiting() const;
    bool sendnextreq();
    bool reconnect();
    bool relogin();
    bool relogin2();
    bool relogin3();
    // Drops every waiting request; each one's view gets "R" -101 instead of waiting for ever.
    bool clearAllRequest();
    // Takes back a view's request that waits in the queue and has not gone out (never one the customer
    // confirmed): true when it was there. Its view is not told; the caller answers it.
    bool withdraw(std::int16_t objIndex, std::int16_t reqIndex);
    static bool IsLoginIndex(int reqIndex);
    // The error number of the local failure of a request that went out before the session ended,
    // unanswered: whether the server carried it out is not known (sign "T", not shown).
    static constexpr const char* kSessionEndedNumber = "-106";
    // A view's request that the session's end left without an answer.
    struct LeftRequest {
        std::int16_t window = 0;
        std::int16_t reqIndex = 0;
        bool sent = false;  // in flight: it went out
    };
    // Ends the session: nothing left queued or in flight, no reply read. Returns the views' requests
    // it dropped (neither the heartbeat nor a step of the login), in their order; tellLeft tells
    // their views.
    std::vector<LeftRequest> logout();
    // Answers each dropped request once: one never sent as after a logout ("R" -102), one sent as
    // ended without an answer (kSessionEndedNumber), so that its view can tell its user what became
    // of it. Nothing of them goes out later.
    void tellLeft(const std::vector<LeftRequest>& left);
    // One watchdog check (the thread runs it every second).
    void watchdogTick();
    // `gaveWay`: given up before its own time-out, for a request the customer waits on; its view
    // hears of it without an alert over what the customer is doing.
    void onRecvTimeOut(std::int16_t objIndex, std::int16_t reqIndex, bool gaveWay = false);
    std::string getMacAddress() const;
    // The bytes of a framed request.
    static std::vector<std::uint8_t> buildRequestFrame(int reqIndex, const std::vector<std::uint8_t>& body);

    // Socket callbacks (main run loop).
    void onSocketConnect(const std::string& host, std::uint16_t port) override;
    void onSocketRead(std::span<const std::uint8_t> data) override;
    void onSocketDisconnect() override;
    void onSocketConnectRefused() override;

    // State read and set by the login, the hub and the reconnection controller.
    std::atomic<bool> tradeLoginFlag{false};
    AsyncRecver areceiver;
    std::int32_t loginwindindex = 0;
    std::uint64_t sessionID = 0;
    std::atomic<bool> breloginflag{false};
    std::atomic<std::int32_t> njobtimeout{25};
    bool bneedreloginflag = false;
    bool btipreloginflag = false;
    TradeComDelegate* myDelegate = nullptr;
    // Read by the watchdog thread too.
    std::atomic<getdataDelegate*> mygetDataDelegate{nullptr};
    reconnectDelegate* myreconDelegate = nullptr;
    bool m_bconokflag = false;
    bool m_blogout = false;
    // The login under way follows the link through it (not retained).
    TradeLinkWatcher* linkWatcher = nullptr;
    // The last connect() showed its own alert.
    bool connectAlerted() const { return connectAlerted_; }
    // The site of the last connect() refused it (a direct connection, not through a proxy): the
    // site's host was reached and nothing takes connections on its port.
    bool connectRefused() const { return refused_; }
    // The session is away: being brought back, or a relogin is owed. A request would be refused, and
    // one of the client's own (a timer's) would start a reconnection nobody asked for.
    bool sessionAway() const { return breloginflag || bneedreloginflag; }
    std::string m_macsstr;

    // Read-only views for the status sheet and tests.
    bool isRequestInFlight() const { return brecvingflag; }
    std::int32_t timeoutCount() const;
    std::size_t queuedRequests() const;
    std::vector<std::int16_t> queuedRequestIndexes() const;
    // Replies whose bodies were parsed: only answers to the request in flight are.
    std::uint64_t parsedReplies() const { return parsedReplies_; }

private:
    struct Failure {
        std::int32_t window;
        std::int16_t reqIndex;
        ParseRecv reply;
    };

    getdataDelegate* hub() const { return mygetDataDelegate.load(); }
    bool netOk() const;
    bool proxyConfigured() const;
    bool tunnelPending() const;
    void deliver(std::int32_t window, std::int16_t reqIndex, const ParseRecv& reply);
    void deliverFailure(std::int32_t window, std::int16_t reqIndex, const char* sign, const char* number,
                        std::string text, bool tip);
    std::string statusCode(int reqIndex);
    // Seconds the watchdog gives the answer to a request.
    std::int64_t timeoutLimit(int reqIndex) const;
    // The same for the request in flight, as the queue behind it stands; under the send lock.
    std::int64_t inFlightLimit() const;
    // Tells the delegate when confirmedWaiting() has changed since it was told last.
    void tellConfirmedWaiting();
    void scheduleReconnect();
    void postAlert(std::string text);
    void writeLocked(const std::vector<std::uint8_t>& bytes);
    void readMore();
    void handleProxyAnswer(ProxyAnswer answer);
    // Returns false when processing must stop (the session-invalid reply drops the rest).
    bool handleReply(const TradeReplyFrame& frame);
    void resetLink();
    void resetTimeouts();

    NetTransport& transport_;
    SocketSlot socket_{transport_, *this};
    mutable std::mutex sendlock;
    std::deque<::AsyncSendData> sendqueue;
    std::atomic<bool> brecvingflag{false};
    std::atomic<std::int64_t> m_sendtime{0};
    std::atomic<std::int16_t> m_nobjIndex{0};
    std::atomic<std::int16_t> m_nreqIndex{0};
    std::mutex recvdatalock;
    TradeReplyAssembler recvdata;
    ProxyTunnel tunnel_;
    mutable std::mutex timeoutlock;
    std::int32_t ntimeoutnum = 0;
    std::atomic<std::int64_t> m_nlastrecvtime{0};
    bool isHttpProxyConn = false;
    std::uint64_t parsedReplies_ = 0;
    // The socket of the last connect() has connected; that connect() alerted; its site refused it.
    bool reached_ = false;
    bool connectAlerted_ = false;
    bool refused_ = false;
    // The next request is a confirmed one; what the delegate was told last of those waiting.
    bool confirmedNext_ = false;
    bool awaitedNext_ = false;
    bool toldConfirmedWaiting_ = false;

    // Tasks posted to the run loop check this token, so none runs after the connection is gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    Watchdog watchdog_;
};
