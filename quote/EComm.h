#pragma once
// The connection to the broker's quote servers: frames each request, keeps one request in flight and
// at most one waiting, connects on demand (directly, over IPv6 or NAT64, or through an HTTP CONNECT
// tunnel), reassembles and inflates each reply and hands it, or the failure, to the view that asked.
// A watchdog thread fails a request that gets no reply in time; everything else runs on the main loop.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "net/AsyncRecver.h"
#include "net/AsyncSendData.h"
#include "net/HttpProxyTunnel.h"
#include "net/NetTransport.h"
#include "net/SocketSlot.h"
#include "net/Watchdog.h"
#include "platform/BlockingSocket.h"
#include "quote/ECommDelegates.h"
#include "quote/HqResultData.h"
#include "quote/QuoteFrame.h"

class EComm : private NetSocketDelegate {
public:
    // connectToServer results.
    static constexpr int kConnectStarted = 1;
    static constexpr int kConnectFailed = -1;
    static constexpr int kNoProxyAddress = -2;
    static constexpr int kProxyConnectStarted = -3;

    // The transport must outlive the connection. The watchdog checks at the given interval on its own
    // thread; tests leave it off and call watchdogTick.
    explicit EComm(NetTransport& transport, bool startWatchdog = true, double watchdogIntervalSeconds = 1.0);
    ~EComm() override;
    EComm(const EComm&) = delete;
    EComm& operator=(const EComm&) = delete;

    // Frames and queues a request of the view objIndex; yes when nothing went wrong. A payload longer
    // than a 16-bit length can carry is refused. Every request is answered at its view exactly once:
    // with its reply, or with a failure when it is refused, replaced in the queue by a newer one,
    // given up in flight for a more urgent one (kSideYieldSeconds), cleared behind a time-out,
    // dropped with the connection or timed out itself. A view whose
    // request was replaced is offered the waiting place (OnLineFree) once a reply has come and no
    // request waits, one view at a time in the order they lost theirs, until one of them takes it.
    // A request of a lower rank than the one waiting does not take its place: it is replaced itself.
    // `subject` names what a page's request is for (a stock, a page of a list); a page's request in
    // flight for another subject than the page's request waiting is for a page the customer has
    // left. Empty: not known, never taken for a page left.
    bool AsyncSendData(std::span<const std::uint8_t> payload, std::int16_t objIndex, std::int16_t reqIndex,
                       QuoteRequestRank rank = QuoteRequestRank::Page, std::string subject = {});
    bool sendnextreq();
    int connectToServer();
    void closeServer();
    void clearAllRequest();
    // One watchdog check (the thread runs it at its interval): posts the time-out of an overdue
    // attempt to the main loop.
    void watchdogTick();
    // The main-thread half of the end of the request of view objIndex: a time-out, or `why` when
    // the attempt is known to have ended otherwise.
    void onRecvTimeOut(std::int16_t objIndex, std::int16_t reqIndex,
                       QuoteFailure why = QuoteFailure::TimedOut);
    // Answers of the alerts.
    void handleResult(int result);
    void handleResultEx(int result);

    AsyncRecver areceiver;
    // Read by the watchdog thread too.
    std::atomic<QuoteDataDelegate*> mygetDataDelegate{nullptr};
    QuoteMenuDelegate* menuDelegate = nullptr;
    // Seconds without a complete reply after which the watchdog fails the request.
    std::atomic<std::int32_t> njobtimeout{8};
    // Seconds a request beside the page on show (or for a page left) keeps the line while the
    // customer's request for the page waits behind it; then it is given up, as if replaced, and the
    // line made afresh. On a slow line, twice the longest of the last answers: there the wait costs
    // less than a new line.
    static constexpr std::int64_t kSideYieldSeconds = 2;
    std::atomic<bool> connFlag{false};
    std::atomic<bool> bconnflag{false};
    std::atomic<bool> initFlag{false};
    std::atomic<bool> bfirstConnflag{true};
    std::atomic<bool> balertflag{false};
    std::atomic<bool> errorFlag{true};
    // The server or the network ended the line (or refused it) and no connection has been made
    // since. A line the client ends at a time-out is not lost: it is made again for the next request.
    std::atomic<bool> lineLost{false};
    // The synchronous exchange: frames the payload as window 1, request 1, writes it on a blocking
    // socket of its own and waits for the whole reply. Status 1 with the packet; 0 when the reply
    // did not inflate or ran past its length; -1 when the socket did not take the request or no
    // (complete) reply came within syncTimeoutSeconds, or when called on the main thread; -2 when no
    // connection could be made. It never touches the asynchronous connection's socket or queue, and
    // runs one exchange at a time. The site (and proxy) comes from the hub on the main loop, which
    // must be running meanwhile.
    HqResultData sendIt(std::span<const std::uint8_t> payload);
    // Writes the bytes as they are on the blocking socket; false when it is not connected or the
    // write does not complete in time.
    bool sendData(std::span<const std::uint8_t> bytes);
    // A copy of the last complete packet (header and plain body) of either path.
    std::vector<std::uint8_t> getAnsData() const;
    void dealTheData() {}
    // Each wait of the synchronous exchange (connect, room to write, the reply's bytes), in seconds.
    std::atomic<double> syncTimeoutSeconds{10.0};

    std::int32_t ntimeoutnum() const;
    void setNtimeoutnum(std::int32_t count);
    bool isRequestInFlight() const { return brecvingflag; }
    // Bytes that arrived since the last request was written and were not its reply (other replies,
    // or a stream longer than its header announced): what a time-out saw instead of an answer.
    std::size_t strayBytes() const { return m_straybytes; }
    // The peer refused or closed the connection of the attempt under way (its end is no silence).
    bool attemptLostItsConnection() const;
    bool isTunnelOpen() const { return isHttpProxyConn; }
    std::size_t queuedRequests() const;
    std::vector<std::int16_t> queuedRequestIndexes() const;

    // The server's minute of the day (0 to 1439) at a local time, from the differences of the
    // server's clock fields to the local ones, with every carry and borrow of a real clock.
    static int serverMinuteOfDay(std::chrono::local_seconds local, int hourDiff, int minuteDiff,
                                 int secondDiff);

private:
    // The current socket's callbacks (the slot ignores those of a replaced one).
    void onSocketConnect(const std::string& host, std::uint16_t port) override;
    void onSocketRead(std::span<const std::uint8_t> data) override;
    void onSocketDisconnect() override;
    void onSocketConnectRefused() override;

    bool netOk() const;
    bool proxyInUse() const;
    void readMore();
    // Under sendlock: marks the head written and writes it.
    void writeHeadLocked();
    void handleProxyAnswer(ProxyAnswer answer);
    void handleReply();
    // Offers the free waiting place to the views whose requests were replaced (AsyncSendData).
    void offerFreeLine();
    void deliver(std::int32_t window, int funcId, int reqIndex, const HqResultData& result);
    void deliverFailure(std::int32_t window, std::int16_t reqIndex, QuoteFailure why);
    // Fails every entry that was never written; a written one is still awaited by brecvingflag and
    // is ended by its reply or the watchdog.
    void failUnwritten(std::deque<::AsyncSendData> entries, QuoteFailure why);
    void afterReconnRefresh();
    // Shows the alert from the run loop; with answer, its button goes to handleResult.
    void postAlert(std::string text, bool answer);
    int serverMinuteOfDay();
    void endTimedOutAttempt(std::uint64_t attempt);
    // Under sendlock: a request of lower rank than the page's, or a page's request for a page left,
    // none of whose answer has come, has kept the line its moment (kSideYieldSeconds) while the
    // page's request waits.
    bool yieldDueLocked() const;
    std::int64_t sideYieldSecondsLocked() const;
    bool yieldDue();
    void endYieldedRequest(std::uint64_t attempt);
    void setReadData(const std::vector<std::uint8_t>& packet);
    // Under dataCondition: a blocking connection to the current site, through the proxy's tunnel
    // when one is in use.
    bool connectBlockingSocket();

    NetTransport& transport_;
    SocketSlot socket_{transport_, *this};

    mutable std::mutex sendlock;
    std::deque<::AsyncSendData> sendqueue;
    // Under sendlock: views whose waiting request a newer one replaced, each once, oldest first.
    // Bounded by the views registered; a view gone meanwhile is skipped when its turn comes.
    std::vector<std::int16_t> m_replacedWindows;
    // Under sendlock: the rank of the newest request queued, which is the one waiting while a
    // request is in flight or the connection is being made.
    QuoteRequestRank m_waitingRank = QuoteRequestRank::Page;
    // Under sendlock: the rank of the request in flight.
    QuoteRequestRank m_flightRank = QuoteRequestRank::Page;
    // Under sendlock: the subjects of the request waiting and of the one in flight, as the ranks.
    std::string m_waitingSubject;
    std::string m_flightSubject;
    // Under sendlock: how long the last answers took from their write, in whole seconds.
    std::array<std::int64_t, 8> m_answerSeconds{};
    std::size_t m_nextAnswer = 0;
    std::atomic<bool> brecvingflag{false};
    std::atomic<std::int64_t> m_sendtime{0};
    // Counts writes of requests, connect attempts and CONNECTs: what a time-out event refers to.
    std::atomic<std::uint64_t> m_sendseq{0};
    std::atomic<std::size_t> m_straybytes{0};
    // The attempt (by m_sendseq) whose connect the peer refused: the watchdog ends it at its next
    // check instead of after the time-out, which stays for a peer that is silent.
    std::atomic<std::uint64_t> m_refusedseq{~std::uint64_t{0}};
    // The attempt (by m_sendseq) whose connection the peer closed; and the one whose connection was
    // made before the peer closed it.
    std::atomic<std::uint64_t> m_closedseq{~std::uint64_t{0}};
    std::atomic<std::uint64_t> m_madeclosedseq{~std::uint64_t{0}};
    // A time-out is on its way to the main loop.
    std::atomic<bool> btimeoutposted{false};
    std::atomic<std::int16_t> m_nobjIndex{0};
    std::atomic<std::int16_t> m_nreqIndex{0};
    // The CONNECT has been written and the proxy has not answered yet.
    std::atomic<bool> btunnelwait{false};
    std::atomic<bool> isHttpProxyConn{false};

    std::mutex recvdatalock;
    QuoteReplyAssembler recvdata;
    ProxyTunnel tunnel_;

    mutable std::mutex timeoutlock;
    std::int32_t ntimeoutnum_ = 0;

    // The synchronous path: one exchange at a time on its own socket. syncErrorFlag: the socket must
    // be connected afresh before the next exchange.
    std::mutex dataCondition;
    BlockingSocket sockfd;
    bool syncErrorFlag = true;
    mutable std::mutex readDataLock;
    std::vector<std::uint8_t> readData;

    // Tasks posted to the run loop check this token, so none runs after the connection is gone.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    Watchdog watchdog_;
};
