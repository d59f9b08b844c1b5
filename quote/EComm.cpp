#include "quote/EComm.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <optional>

#include "platform/RunLoop.h"
#include "quote/TradingClock.h"
#include "runtime/SecretText.h"

namespace {

constexpr int kConnectTimeoutSeconds = 6;
constexpr double kConnTipsDelaySeconds = 3.0;
// A refused attempt ends this long after it began at the soonest: through an outage in which every
// site refuses, the reconnection (and the saving of the site it moves on to) goes at this pace.
constexpr std::int64_t kRefusedAttemptSeconds = 3;
// Minutes of the server's day when the server may still be initialising (08:31 to 08:59).
constexpr int kPreOpenFirstMinute = 511;
constexpr int kPreOpenLastMinute = 539;

// The synchronous exchange's request indices and read size.
constexpr std::int16_t kSyncWindow = 1;
constexpr std::int16_t kSyncRequest = 1;
constexpr std::size_t kSyncReadChunk = 20480;

constexpr const char* kNoProxyAddressText = "请设置代理服务器地址!";
constexpr const char* kProxyFailedText = "连接代理服务器失败!";
constexpr const char* kNoNetworkText = "未检测到可用网络,请检查网络设置";

}  // namespace

EComm::EComm(NetTransport& transport, bool startWatchdog, double watchdogIntervalSeconds)
    : transport_(transport) {
    // A write to a socket the peer has closed must fail, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (startWatchdog) {
        watchdog_.start(watchdogIntervalSeconds, [this] { watchdogTick(); });
    }
}

EComm::~EComm() {
    watchdog_.stop();
    alive_.reset();
}

bool EComm::netOk() const {
    QuoteDataDelegate* hub = mygetDataDelegate;
    return hub != nullptr && hub->IsNetWorkOk();
}

bool EComm::proxyInUse() const {
    QuoteDataDelegate* hub = mygetDataDelegate;
    return hub != nullptr && hub->IsHttpProxyWork();
}

std::int32_t EComm::ntimeoutnum() const {
    std::lock_guard lock(timeoutlock);
    return ntimeoutnum_;
}

void EComm::setNtimeoutnum(std::int32_t count) {
    std::lock_guard lock(timeoutlock);
    ntimeoutnum_ = count;
}

std::size_t EComm::queuedRequests() const {
    std::lock_guard lock(sendlock);
    return sendqueue.size();
}

std::vector<std::int16_t> EComm::queuedRequestIndexes() const {
    std::lock_guard lock(sendlock);
    return requestIndexes(sendqueue);
}

void EComm::readMore() {
    socket_.readMore();
}

void EComm::writeHeadLocked() {
    ::AsyncSendData& head = sendqueue.front();
    head.bsended = true;
    m_sendtime = transport_.now();
    ++m_sendseq;
    m_straybytes = 0;
    m_nobjIndex = head.nobjIndex;
    m_nreqIndex = head.nreqIndex;
    // The head is the one that waited, of the rank that was waiting.
    m_flightRank = m_waitingRank;
    m_flightSubject = m_waitingSubject;
    brecvingflag = true;
    socket_.write(head.senddata);
}

bool EComm::AsyncSendData(std::span<const std::uint8_t> payload, std::int16_t objIndex, std::int16_t reqIndex,
                          QuoteRequestRank rank, std::string subject) {
    auto packet = buildQuoteRequest(payload, objIndex, reqIndex);
    if (!packet) {
        errorFlag = true;
        deliverFailure(objIndex, reqIndex, QuoteFailure::Refused);
        return false;
    }
    ::AsyncSendData element(objIndex, reqIndex, std::move(*packet));
    {
        std::deque<::AsyncSendData> replaced;
        bool queued = false;
        {
            std::lock_guard lock(sendlock);
            if (brecvingflag || !sendqueue.empty()) {
                queued = true;
                // The new request replaces the waiting one, unless that one is more urgent; the one
                // in flight is never removed.
                const std::size_t keep = brecvingflag ? 1 : 0;
                if (sendqueue.size() > keep && rank < m_waitingRank) {
                    replaced.push_back(std::move(element));
                } else {
                    while (sendqueue.size() > keep) {
                        replaced.push_front(std::move(sendqueue.back()));
                        sendqueue.pop_back();
                    }
                    sendqueue.push_back(std::move(element));
                    m_waitingRank = rank;
                    m_waitingSubject = std::move(subject);
                }
                for (const ::AsyncSendData& entry : replaced) {
                    if (std::find(m_replacedWindows.begin(), m_replacedWindows.end(), entry.nobjIndex) ==
                        m_replacedWindows.end()) {
                        m_replacedWindows.push_back(entry.nobjIndex);
                    }
                }
            }
        }
        if (queued) {
            // Each replaced request is answered, after the queue is consistent again.
            failUnwritten(std::move(replaced), QuoteFailure::Replaced);
            return !errorFlag;
        }
    }
    errorFlag = false;
    if (!proxyInUse()) {
        if (!connFlag && connectToServer() == kConnectFailed) {
            errorFlag = true;
        }
        std::lock_guard lock(sendlock);
        sendqueue.push_back(std::move(element));
        m_waitingRank = rank;
        m_waitingSubject = std::move(subject);
        writeHeadLocked();
    } else {
        const int result = connFlag ? kProxyConnectStarted : connectToServer();
        if (result == kNoProxyAddress) {
            postAlert(kNoProxyAddressText, false);
        }
        if (result == kNoProxyAddress || (result == kConnectFailed && !bconnflag)) {
            // Nothing is under way that could ever carry the request: it fails now instead of
            // blocking the queue.
            errorFlag = true;
            deliverFailure(objIndex, reqIndex, QuoteFailure::NotConnected);
            return false;
        }
        if (result == kConnectFailed) {
            errorFlag = true;
        }
        m_nobjIndex = objIndex;
        m_nreqIndex = reqIndex;
        std::lock_guard lock(sendlock);
        sendqueue.push_back(std::move(element));
        m_waitingRank = rank;
        m_waitingSubject = std::move(subject);
        if (isHttpProxyConn) {
            writeHeadLocked();
        }
    }
    readMore();
    return !errorFlag;
}

bool EComm::sendnextreq() {
    {
        std::lock_guard lock(sendlock);
        if (sendqueue.empty()) {
            readMore();
            return true;
        }
    }
    if (!connFlag) {
        connectToServer();
        return false;
    }
    if (proxyInUse() && !isHttpProxyConn) {
        return true;  // the request goes once the proxy has opened the tunnel
    }
    {
        std::lock_guard lock(sendlock);
        if (sendqueue.empty() || sendqueue.front().bsended) {
            return true;
        }
        writeHeadLocked();
    }
    readMore();
    return true;
}

int EComm::connectToServer() {
    if (bconnflag) {
        return kConnectFailed;
    }
    socket_.drop();
    // The watchdog measures an attempt from its start, not from an older write.
    m_sendtime = transport_.now();
    ++m_sendseq;
    bconnflag = true;
    isHttpProxyConn = false;
    btunnelwait = false;
    {
        std::lock_guard lock(recvdatalock);
        recvdata.reset();
        tunnel_.reset();
    }
    QuoteDataDelegate* hub = mygetDataDelegate;
    const bool proxy = proxyInUse();
    std::string host;
    std::optional<std::uint16_t> port;
    if (proxy) {
        host = hub->getHttpProxyAddress();
        if (host.empty()) {
            bconnflag = false;
            return kNoProxyAddress;
        }
        port = portNumber(hub->getHttpProxyPort());
    } else {
        TradeSiteAddress site;
        if (hub == nullptr || !hub->GetHqLoginSite(true, site)) {
            bconnflag = false;
            return kConnectFailed;
        }
        host = site.ip;
        port = portNumber(site.nport);
    }
    if (!port) {
        bconnflag = false;
        return kConnectFailed;
    }
    if (!socket_.open(host, *port, kConnectTimeoutSeconds)) {
        connFlag = false;
        return kConnectFailed;  // bconnflag stays until the watchdog ends the attempt
    }
    readMore();
    return proxy ? kProxyConnectStarted : kConnectStarted;
}

void EComm::closeServer() {
    socket_.drop();
}

void EComm::clearAllRequest() {
    std::deque<::AsyncSendData> cleared;
    {
        std::lock_guard lock(sendlock);
        cleared.swap(sendqueue);
        connFlag = false;
    }
    failUnwritten(std::move(cleared), QuoteFailure::TimedOut);
}

void EComm::failUnwritten(std::deque<::AsyncSendData> entries, QuoteFailure why) {
    for (const auto& entry : entries) {
        if (!entry.bsended) {
            deliverFailure(entry.nobjIndex, entry.nreqIndex, why);
        }
    }
}

void EComm::onSocketConnect(const std::string&, std::uint16_t) {
    connFlag = true;
    lineLost = false;
    bconnflag = false;
    bfirstConnflag = false;
    QuoteDataDelegate* hub = mygetDataDelegate;
    if (!proxyInUse()) {
        if (menuDelegate != nullptr) {
            menuDelegate->showConnTips();
        }
        if (!brecvingflag) {
            sendnextreq();
        }
        return;
    }
    if (isHttpProxyConn) {
        return;
    }
    TradeSiteAddress site;
    hub->GetHqLoginSite(true, site);
    {
        std::lock_guard lock(sendlock);
        m_sendtime = transport_.now();
        ++m_sendseq;
        btunnelwait = true;
    }
    {
        std::lock_guard lock(recvdatalock);
        std::string password = hub->getHttpProxyPassword();
        tunnel_.sendRequest(socket_, site.ip, site.nport, hub->getHttpProxyUsername(), password);
        wipeText(password);
    }
    readMore();
}

void EComm::onSocketRead(std::span<const std::uint8_t> data) {
    if (proxyInUse() && !isHttpProxyConn) {
        ProxyAnswer answer;
        {
            std::lock_guard lock(recvdatalock);
            answer = tunnel_.receive(data);
        }
        handleProxyAnswer(answer);
        return;
    }
    std::vector<std::uint8_t> reply;
    {
        std::lock_guard lock(recvdatalock);
        const QuoteReplyAssembler::State state = recvdata.append(data);
        if (state != QuoteReplyAssembler::State::Complete) {
            // Still short, or longer than announced (the stream is out of step: the request in flight
            // is ended by the watchdog).
            if (state == QuoteReplyAssembler::State::Overlong) {
                m_straybytes += data.size();
            }
            readMore();
            return;
        }
        reply = recvdata.reply();
        recvdata.reset();
    }
    const QuoteReplyHeader header = QuoteReplyHeader::parse(reply);
    // Only the answer to the request in flight is delivered; anything else is late or foreign.
    if (!brecvingflag || header.mainID != static_cast<std::uint16_t>(m_nobjIndex.load()) ||
        header.assisID != static_cast<std::uint16_t>(m_nreqIndex.load())) {
        m_straybytes += reply.size();
        readMore();
        return;
    }
    auto packet = quoteReplyPacket(reply);
    setNtimeoutnum(0);
    brecvingflag = false;
    HqResultData result;
    if (packet) {
        setReadData(*packet);
        result.receiveLen = static_cast<std::int32_t>(packet->size());
        result.resultStat = 1;
        result.resultData = std::move(*packet);
    } else {
        errorFlag = true;
        result.failure = QuoteFailure::Unreadable;
    }
    {
        std::lock_guard lock(sendlock);
        if (!sendqueue.empty() && sendqueue.front().bsended) {
            sendqueue.pop_front();
        }
        m_answerSeconds[m_nextAnswer] = transport_.now() - m_sendtime;
        m_nextAnswer = (m_nextAnswer + 1) % m_answerSeconds.size();
    }
    deliver(header.mainID, header.command, header.assisID, result);
    sendnextreq();
    offerFreeLine();
}

void EComm::offerFreeLine() {
    for (;;) {
        std::int16_t window = 0;
        {
            std::lock_guard lock(sendlock);
            const std::size_t inFlight = brecvingflag ? 1 : 0;
            if (m_replacedWindows.empty() || sendqueue.size() > inFlight) {
                return;
            }
            window = m_replacedWindows.front();
            m_replacedWindows.erase(m_replacedWindows.begin());
        }
        // A view that no longer wants anything leaves the place to the next one.
        areceiver.withTarget(window, [](AsyncRecvTarget& view) { view.OnLineFree(); });
    }
}

void EComm::handleProxyAnswer(ProxyAnswer answer) {
    if (answer == ProxyAnswer::Incomplete) {
        readMore();
        return;
    }
    btunnelwait = false;
    if (answer == ProxyAnswer::Open) {
        isHttpProxyConn = true;
        sendnextreq();
        return;
    }
    // The tunnel will not open on this connection: the waiting request fails now, and the next one
    // connects afresh.
    const std::deque<::AsyncSendData> waiting = takeAllRequests(sendlock, sendqueue, brecvingflag);
    connFlag = false;
    lineLost = true;
    socket_.drop();
    for (const auto& entry : waiting) {
        deliverFailure(entry.nobjIndex, entry.nreqIndex, QuoteFailure::NotConnected);
    }
    postAlert(kProxyFailedText, false);
}

void EComm::onSocketDisconnect() {
    m_closedseq = m_sendseq.load();
    if (connFlag) {
        m_madeclosedseq = m_sendseq.load();
    }
    connFlag = false;
    lineLost = true;
    socket_.drop();
    isHttpProxyConn = false;
    btunnelwait = false;
    std::deque<::AsyncSendData> dropped;
    {
        // A request in flight stays awaited; the watchdog ends it.
        std::lock_guard lock(sendlock);
        const std::size_t keep = brecvingflag ? 1 : 0;
        while (sendqueue.size() > keep) {
            dropped.push_front(std::move(sendqueue.back()));
            sendqueue.pop_back();
        }
    }
    failUnwritten(std::move(dropped), QuoteFailure::NotConnected);
    if (menuDelegate != nullptr) {
        transport_.callAfter(kConnTipsDelaySeconds, [this, alive = std::weak_ptr<char>(alive_)] {
            if (alive.lock() && menuDelegate != nullptr) {
                menuDelegate->showConnTips();
            }
        });
    }
}

bool EComm::attemptLostItsConnection() const {
    const std::uint64_t attempt = m_sendseq;
    return m_refusedseq == attempt || m_closedseq == attempt;
}

void EComm::onSocketConnectRefused() {
    lineLost = true;
    if (bconnflag) {
        m_refusedseq = m_sendseq.load();
    }
}

void EComm::deliver(std::int32_t window, int funcId, int reqIndex, const HqResultData& result) {
    areceiver.OnReceive(window, funcId, reqIndex, result);
}

void EComm::deliverFailure(std::int32_t window, std::int16_t reqIndex, QuoteFailure why) {
    // A failure carries the request index where a reply carries its command code.
    HqResultData result;
    result.failure = why;
    deliver(window, reqIndex, 0, result);
}

void EComm::afterReconnRefresh() {
    if (menuDelegate != nullptr) {
        menuDelegate->afterReconnRefresh();
    }
}

int EComm::serverMinuteOfDay() {
    // The differences apply to the hub's clock, which they were measured against, not to the
    // transport's: the two need not agree.
    QuoteDataDelegate* hub = mygetDataDelegate;
    return hub ? serverMinuteOfDay(hub->getLocalTime(), hub->getHourDiff(), hub->getMinuteDiff(),
                                   hub->getSecondDiff())
               : serverMinuteOfDay(localNow(), 0, 0, 0);
}

int EComm::serverMinuteOfDay(std::chrono::local_seconds local, int hourDiff, int minuteDiff, int secondDiff) {
    using namespace std::chrono;
    // The field differences add up to the server's offset up to whole days, which is all a time of
    // day needs; the shared server-clock helper then carries seconds, minutes and hours as a clock
    // does, across midnight both ways.
    HqHostBase base;
    base.clockOffset = hours{hourDiff} + minutes{minuteDiff} + seconds{secondDiff};
    return serverClockMinutes(base, local);
}

void EComm::watchdogTick() {
    if (btimeoutposted || (!brecvingflag && !bconnflag && !btunnelwait)) {
        return;
    }
    // A refused attempt ends at a check a few seconds on; ending it on the spot would let the
    // reconnection that follows a failed attempt run back to back through refusing sites.
    const bool refused = m_refusedseq == m_sendseq && transport_.now() - m_sendtime >= kRefusedAttemptSeconds;
    if (!refused && transport_.now() - m_sendtime <= njobtimeout && netOk()) {
        // An attempt overdue ends as such, even where a check came late; one that is not may give
        // way. Should the line change before the main loop runs, the give-way is void and the next
        // check looks again.
        if (yieldDue()) {
            btimeoutposted = true;
            const std::uint64_t attempt = m_sendseq;
            transport_.postToMain([this, alive = std::weak_ptr<char>(alive_), attempt] {
                if (alive.lock()) {
                    endYieldedRequest(attempt);
                }
            });
        }
        return;
    }
    // The watchdog only reports; the connection's state changes on the main loop. The event names
    // the attempt it is about, so that a reply or a new attempt in between makes it void.
    btimeoutposted = true;
    const std::uint64_t attempt = m_sendseq;
    transport_.postToMain([this, alive = std::weak_ptr<char>(alive_), attempt] {
        if (alive.lock()) {
            endTimedOutAttempt(attempt);
        }
    });
}

bool EComm::yieldDueLocked() const {
    // A page's loads for what is still on show follow one another: only one for another subject
    // than the customer now asks for is of a page left.
    const bool pageLeft = m_flightRank == QuoteRequestRank::Page && !m_flightSubject.empty() &&
                          !m_waitingSubject.empty() && m_flightSubject != m_waitingSubject;
    // On a line not (or no longer) made the page's request would wait for the same connection.
    return brecvingflag && connFlag && !bconnflag && !btunnelwait && sendqueue.size() > 1 &&
           sendqueue.front().bsended && (m_flightRank < QuoteRequestRank::Page || pageLeft) &&
           m_waitingRank == QuoteRequestRank::Page &&
           transport_.now() - m_sendtime >= sideYieldSecondsLocked();
}

std::int64_t EComm::sideYieldSecondsLocked() const {
    const std::int64_t slowest = *std::max_element(m_answerSeconds.begin(), m_answerSeconds.end());
    return std::max(kSideYieldSeconds, 2 * slowest);
}

bool EComm::yieldDue() {
    {
        // Part of its answer has come: the rest is on its way, and is waited for.
        std::lock_guard lock(recvdatalock);
        if (recvdata.buffered() > 0) {
            return false;
        }
    }
    std::lock_guard lock(sendlock);
    return yieldDueLocked();
}

void EComm::endYieldedRequest(std::uint64_t attempt) {
    btimeoutposted = false;
    std::int16_t window = 0;
    std::int16_t reqIndex = 0;
    {
        std::lock_guard recvLock(recvdatalock);
        std::lock_guard sendLock(sendlock);
        if (attempt != m_sendseq || recvdata.buffered() > 0 || !yieldDueLocked()) {
            return;
        }
        // A request once written cannot be taken back, and its answer may still come: the page's
        // request goes on a line made afresh, where only its own answer can arrive. The line is
        // not lost, so nothing says it is down meanwhile.
        window = m_nobjIndex;
        reqIndex = m_nreqIndex;
        sendqueue.pop_front();
        brecvingflag = false;
        connFlag = false;
        if (std::find(m_replacedWindows.begin(), m_replacedWindows.end(), window) ==
            m_replacedWindows.end()) {
            m_replacedWindows.push_back(window);
        }
    }
    // Its view asks again once the line is free, as a replaced one does.
    deliverFailure(window, reqIndex, QuoteFailure::Replaced);
    sendnextreq();
}

void EComm::endTimedOutAttempt(std::uint64_t attempt) {
    btimeoutposted = false;
    if (attempt != m_sendseq || (!brecvingflag && !bconnflag && !btunnelwait)) {
        return;
    }
    // The failure goes to the request this attempt was for: the one in flight, else the one waiting
    // for the connection; an attempt that nobody waits for fails to no view (index 0 is never given).
    std::int16_t objIndex = 0;
    std::int16_t reqIndex = 0;
    // What ended the attempt, as far as it is known: the view (and the start-up's tip) names it.
    QuoteFailure why = QuoteFailure::TimedOut;
    if (attemptLostItsConnection()) {
        why = m_madeclosedseq == attempt ? QuoteFailure::Closed : QuoteFailure::NotConnected;
    } else if (brecvingflag && m_straybytes > 0) {
        why = QuoteFailure::OutOfStep;
    }
    {
        std::lock_guard lock(sendlock);
        // The entry that is failed leaves the queue, so that it cannot be answered a second time.
        if (brecvingflag) {
            objIndex = m_nobjIndex;
            reqIndex = m_nreqIndex;
            if (!sendqueue.empty() && sendqueue.front().bsended) {
                sendqueue.pop_front();
            }
        } else if (!sendqueue.empty()) {
            objIndex = sendqueue.front().nobjIndex;
            reqIndex = sendqueue.front().nreqIndex;
            sendqueue.pop_front();
        }
        brecvingflag = false;
        bconnflag = false;
        btunnelwait = false;
        m_sendtime = transport_.now();
    }
    {
        std::lock_guard lock(recvdatalock);
        recvdata.reset();
    }
    onRecvTimeOut(objIndex, reqIndex, why);
}

void EComm::onRecvTimeOut(std::int16_t objIndex, std::int16_t reqIndex, QuoteFailure why) {
    deliverFailure(objIndex, reqIndex, why);
    if (!balertflag) {
        clearAllRequest();
        std::int32_t count = 0;
        {
            std::lock_guard lock(timeoutlock);
            count = ++ntimeoutnum_;
        }
        const int minute = serverMinuteOfDay();
        QuoteDataDelegate* hub = mygetDataDelegate;
        if (count == 1) {
            afterReconnRefresh();
        } else if (!netOk()) {
            balertflag = true;
            postAlert(kNoNetworkText, true);
        } else if (minute >= kPreOpenFirstMinute && minute <= kPreOpenLastMinute) {
            if (!initFlag) {
                initFlag = true;
                if (menuDelegate != nullptr) {
                    menuDelegate->showInitConnTips();
                }
            }
        } else {
            TradeSiteAddress next;
            if (!proxyInUse() && hub != nullptr && hub->getNextHqLoginSite(next)) {
                hub->dealChangeNextHqSite();
                afterReconnRefresh();
            }
        }
    }
    if (!brecvingflag) {
        sendnextreq();
    }
}

void EComm::postAlert(std::string text, bool answer) {
    // A modal alert runs a nested event loop: it is shown from the run loop once the state change
    // that raised it is over, never inside a socket or watchdog callback.
    transport_.postToMain([this, alive = std::weak_ptr<char>(alive_), text = std::move(text), answer] {
        if (!alive.lock()) {
            return;
        }
        QuoteDataDelegate* hub = mygetDataDelegate;
        const int result = hub != nullptr ? hub->showQuoteAlert(text) : 1;
        if (answer) {
            handleResult(result);
        }
    });
}

void EComm::handleResult(int result) {
    if (result == 1) {
        balertflag = false;
        afterReconnRefresh();
    }
}

void EComm::handleResultEx(int result) {
    if (result == 1) {
        balertflag = false;
        if (QuoteDataDelegate* hub = mygetDataDelegate) {
            hub->dealChangeNextHqSite();
        }
        afterReconnRefresh();
    } else if (result == 0) {
        balertflag = false;
        afterReconnRefresh();
    }
}

void EComm::setReadData(const std::vector<std::uint8_t>& packet) {
    std::lock_guard lock(readDataLock);
    readData = packet;
}

std::vector<std::uint8_t> EComm::getAnsData() const {
    std::lock_guard lock(readDataLock);
    return readData;
}

namespace {

// Where the blocking socket connects, as the hub says on the main loop.
struct BlockingTarget {
    bool known = false;
    bool proxy = false;
    std::string host;
    std::optional<std::uint16_t> port;
    // With a proxy: the quote site the tunnel leads to, and the proxy's credentials.
    TradeSiteAddress site;
    std::string user;
    std::string password;
    ~BlockingTarget() { wipeText(password); }
};

}  // namespace

bool EComm::connectBlockingSocket() {
    // The hub is the main loop's: its answers are fetched there.
    struct Answer {
        std::mutex lock;
        std::condition_variable ready;
        bool done = false;
        BlockingTarget target;
    };
    auto answer = std::make_shared<Answer>();
    transport_.postToMain([this, alive = std::weak_ptr<char>(alive_), answer] {
        BlockingTarget target;
        if (alive.lock()) {
            if (QuoteDataDelegate* hub = mygetDataDelegate) {
                target.proxy = hub->IsHttpProxyWork();
                if (target.proxy) {
                    target.host = hub->getHttpProxyAddress();
                    target.port = portNumber(hub->getHttpProxyPort());
                    target.known = !target.host.empty() && hub->GetHqLoginSite(true, target.site);
                    target.user = hub->getHttpProxyUsername();
                    target.password = hub->getHttpProxyPassword();
                } else if (hub->GetHqLoginSite(true, target.site)) {
                    target.host = target.site.ip;
                    target.port = portNumber(target.site.nport);
                    target.known = true;
                }
            }
        }
        std::lock_guard lock(answer->lock);
        answer->target = std::move(target);
        answer->done = true;
        answer->ready.notify_all();
    });
    const double timeout = syncTimeoutSeconds;
    BlockingTarget target;
    {
        std::unique_lock lock(answer->lock);
        if (!answer->ready.wait_for(lock, std::chrono::duration<double>(timeout),
                                    [&] { return answer->done; })) {
            return false;
        }
        target = std::move(answer->target);
    }
    if (!target.known || !target.port) {
        return false;
    }
    sockfd = BlockingSocket::connectHost(target.host, *target.port, timeout);
    if (!sockfd.isOpen() || !target.proxy) {
        return sockfd.isOpen();
    }
    std::vector<std::uint8_t> request =
        proxyConnectRequest(target.site.ip, target.site.nport, target.user, target.password);
    const bool written = sockfd.writeAll(request, timeout);
    wipeBytes(request.data(), request.size());
    std::vector<std::uint8_t> received;
    ProxyAnswer proxyAnswer = written ? ProxyAnswer::Incomplete : ProxyAnswer::Refused;
    while (proxyAnswer == ProxyAnswer::Incomplete) {
        // One byte at a time: nothing of the tunnel's traffic may be read past the proxy's header.
        std::uint8_t byte = 0;
        if (sockfd.receive(&byte, 1, timeout) != 1) {
            break;
        }
        received.push_back(byte);
        proxyAnswer = readProxyAnswer(received);
    }
    if (proxyAnswer != ProxyAnswer::Open) {
        sockfd.reset();
        return false;
    }
    return true;
}

HqResultData EComm::sendIt(std::span<const std::uint8_t> payload) {
    // It waits for the network: the main loop must never run it.
    assert(!isMainThread());
    HqResultData result;
    auto fail = [&result](int status, QuoteFailure why) {
        result.resultStat = status;
        result.failure = why;
        return result;
    };
    if (isMainThread()) {
        return fail(-1, QuoteFailure::Refused);
    }
    const auto packet = buildQuoteRequest(payload, kSyncWindow, kSyncRequest);
    if (!packet) {
        return fail(-1, QuoteFailure::Refused);
    }
    std::lock_guard lock(dataCondition);
    if (syncErrorFlag || !sockfd.isOpen()) {
        sockfd.reset();
        if (!connectBlockingSocket()) {
            return fail(-2, QuoteFailure::NotConnected);
        }
        syncErrorFlag = false;
    }
    const double timeout = syncTimeoutSeconds;
    // Whatever goes wrong from here leaves the stream out of step: the next exchange connects afresh.
    syncErrorFlag = true;
    if (!sockfd.waitWritable(timeout) || !sockfd.writeAll(*packet, timeout)) {
        return fail(-1, QuoteFailure::TimedOut);
    }
    std::vector<std::uint8_t> reply;
    std::optional<std::size_t> length;
    while (!length || reply.size() < *length) {
        std::uint8_t chunk[kSyncReadChunk];
        const long n = sockfd.receive(chunk, sizeof chunk, timeout);
        if (n <= 0) {
            return fail(-1, QuoteFailure::TimedOut);
        }
        reply.insert(reply.end(), chunk, chunk + n);
        length = quoteReplyLength(reply);
    }
    if (reply.size() > *length) {
        return fail(0, QuoteFailure::Unreadable);
    }
    auto plain = quoteReplyPacket(reply);
    if (!plain) {
        return fail(0, QuoteFailure::Unreadable);
    }
    syncErrorFlag = false;
    setReadData(*plain);
    result.receiveLen = static_cast<std::int32_t>(plain->size());
    result.resultStat = 1;
    result.resultData = std::move(*plain);
    return result;
}

bool EComm::sendData(std::span<const std::uint8_t> bytes) {
    assert(!isMainThread());
    if (isMainThread()) {
        return false;
    }
    std::lock_guard lock(dataCondition);
    if (!sockfd.isOpen() || !sockfd.writeAll(bytes, syncTimeoutSeconds)) {
        syncErrorFlag = true;
        return false;
    }
    return true;
}
