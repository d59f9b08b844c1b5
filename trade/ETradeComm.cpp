#include "trade/ETradeComm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "net/HttpProxyTunnel.h"
#include "platform/NetworkInterfaces.h"
#include "trade/TradeBodyCodec.h"
#include "trade/TradeRequestIndex.h"

namespace {

constexpr std::size_t kRequestHeadSize = 20;
constexpr std::size_t kHeadSessionOffset = 9;
constexpr std::size_t kCipherBlock = 24;

// A queue entry for the request; one that carries a session (neither the heartbeat nor a login or
// key-exchange step, which are built afresh for each session) remembers its key and head.
::AsyncSendData queueEntry(int reqIndex, std::int16_t objIndex, const std::vector<std::uint8_t>& body) {
    ::AsyncSendData entry(objIndex, static_cast<std::int16_t>(reqIndex),
                          ETradeComm::buildRequestFrame(reqIndex, body));
    if (reqIndex != 0 && !ETradeComm::IsLoginIndex(reqIndex) && body.size() >= kRequestHeadSize &&
        (body.size() - kRequestHeadSize) % kCipherBlock == 0) {
        entry.resealable = true;
        entry.headOffset = entry.senddata.size() - body.size();
        entry.sealKey = des3_process_key();
    }
    return entry;
}

// Where a request joins those waiting: the newest of the program's own goes out next, but never
// before one the customer confirmed; a confirmed one goes out after the confirmed ones before it and
// before every request of the program's own. The request in flight keeps its place.
std::size_t waitingPlace(const std::deque<::AsyncSendData>& queue, bool confirmed) {
    std::size_t place = !queue.empty() && (queue.front().bsended || !confirmed) ? 1 : 0;
    while (place < queue.size() && queue[place].confirmed) {
        ++place;
    }
    return place;
}

void cryptBlocks(const Des3Key& key, int mode, std::uint8_t* data, std::size_t length) {
    des3_set_schedules(key, mode);
    for (std::size_t offset = 0; offset + kCipherBlock <= length; offset += kCipherBlock) {
        des3_crypt_block24(data + offset, data + offset);
    }
}

// The server reads a request only under the key and session it agreed last, while a request kept
// across a relogin still carries those it was built with.
void reseal(::AsyncSendData& entry, std::uint64_t session) {
    if (!entry.resealable) {
        return;
    }
    std::uint8_t* head = entry.senddata.data() + entry.headOffset;
    std::uint8_t* body = head + kRequestHeadSize;
    const std::size_t length = entry.senddata.size() - entry.headOffset - kRequestHeadSize;
    const Des3Key& current = des3_process_key();
    if (entry.sealKey != current) {
        cryptBlocks(entry.sealKey, 1, body, length);
        cryptBlocks(current, 0, body, length);
        entry.sealKey = current;
    }
    if (session != 0) {
        for (std::size_t i = 0; i < 8; ++i) {
            head[kHeadSessionOffset + i] = static_cast<std::uint8_t>(session >> (8 * i));
        }
    }
}

constexpr std::string_view kSessionInvalid = "SESSION无效";
constexpr const char* kTimeOutText = "接收应答超时或网络已断开";
constexpr const char* kReplacedText = "已有新的翻页请求,本次请求已取消";
constexpr int kConnectTimeoutSeconds = 6;
constexpr int kLoginTimeoutSeconds = 6;

bool isKeyExchange(int reqIndex) {
    return reqIndex == TradeRequestIndex::kKeyOffer || reqIndex == TradeRequestIndex::kKeyAgreement;
}

std::string headLines(int reqIndex) {
    std::string head;
    head += reqIndex == TradeRequestIndex::kKeyOffer       ? "POST /Session.dll?CMD=ssltouch HTTP/1.1\r\n"
            : reqIndex == TradeRequestIndex::kKeyAgreement ? "POST /Session.dll?CMD=sslshake HTTP/1.1\r\n"
                                                           : "POST /trade.dll HTTP/1.1\r\n";
    // The server expects these header names exactly, misspellings included.
    head += "Host:test\r\n";
    head += "Referer:500\r\n";
    head += "Accpet: */*\r\n";
    head += "Accpet-Language: zh-cn\r\n";
    head += "Accpet-Encoding: zip\r\n";
    head += "User-Agent: NT 5.1\r\n";
    head += "Connection:Keep-Alive\r\n";
    return head;
}

}  // namespace

ETradeComm::ETradeComm(NetTransport& transport, bool startWatchdog) : transport_(transport) {
    m_nlastrecvtime = transport_.now();
    m_macsstr = getMacAddress();
    if (startWatchdog) {
        watchdog_.start(1.0, [this] { watchdogTick(); });
    }
}

ETradeComm::~ETradeComm() {
    watchdog_.stop();
    alive_.reset();
}

bool ETradeComm::netOk() const {
    getdataDelegate* settings = hub();
    return settings != nullptr && settings->IsNetWorkOk();
}

bool ETradeComm::proxyConfigured() const {
    getdataDelegate* settings = hub();
    return settings != nullptr && settings->IsHttpProxyWork();
}

bool ETradeComm::tunnelPending() const {
    return proxyConfigured() && !isHttpProxyConn;
}

bool ETradeComm::IsLoginIndex(int reqIndex) {
    return reqIndex == TradeRequestIndex::kKeyOffer || reqIndex == TradeRequestIndex::kKeyAgreement ||
           reqIndex == TradeRequestIndex::kLogin;
}

std::vector<std::uint8_t> ETradeComm::buildRequestFrame(int reqIndex, const std::vector<std::uint8_t>& body) {
    const std::string head =
        headLines(reqIndex) + "Content-Length:" + std::to_string(body.size()) + "\r\n\r\n";
    std::vector<std::uint8_t> frame(head.begin(), head.end());
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

void ETradeComm::deliver(std::int32_t window, std::int16_t reqIndex, const ParseRecv& reply) {
    areceiver.OnReceive(window, reqIndex, reply);
}

void ETradeComm::deliverFailure(std::int32_t window, std::int16_t reqIndex, const char* sign,
                                const char* number, std::string text, bool tip) {
    ParseRecv reply = ParseRecv::localFailure(sign, number, std::move(text), tip);
    reply.nreqindex = reqIndex;
    deliver(window, reqIndex, reply);
}

void ETradeComm::scheduleReconnect() {
    transport_.callSoon([this, alive = std::weak_ptr<char>(alive_)] {
        // A logout since then leaves no session to bring back; a reconnect now would run beside
        // the next login.
        if (alive.lock() && tradeLoginFlag && !m_blogout) {
            reconnect();
        }
    });
}

void ETradeComm::writeLocked(const std::vector<std::uint8_t>& bytes) {
    socket_.write(bytes);
}

void ETradeComm::readMore() {
    socket_.readMore();
}

void ETradeComm::resetTimeouts() {
    std::lock_guard lock(timeoutlock);
    ntimeoutnum = 0;
}

std::int32_t ETradeComm::timeoutCount() const {
    std::lock_guard lock(timeoutlock);
    return ntimeoutnum;
}

std::size_t ETradeComm::queuedRequests() const {
    std::lock_guard lock(sendlock);
    return sendqueue.size();
}

std::vector<std::int16_t> ETradeComm::queuedRequestIndexes() const {
    std::lock_guard lock(sendlock);
    return requestIndexes(sendqueue);
}

int ETradeComm::connect(bool alertFlag, bool lastFlag) {
    // A dropped socket reports nothing more, so forget its state here: a new connection needs its
    // own tunnel and starts with an empty stream.
    socket_.drop();
    m_bconokflag = false;
    reached_ = false;
    connectAlerted_ = false;
    refused_ = false;
    isHttpProxyConn = false;
    {
        std::lock_guard lock(recvdatalock);
        recvdata.reset();
        tunnel_.reset();
    }
    auto alert = [&](const char* text) {
        if (alertFlag) {
            connectAlerted_ = true;
            postAlert(text);
        }
    };
    if (!netOk()) {
        alert("连接交易主站失败,请检查网络环境!");
        return -1;
    }
    TradeSiteAddress site;
    if (!hub()->GetJyLoginSite(lastFlag, site)) {
        alert("没有可用的交易中心,请检查交易中心设置!");
        return -1;
    }
    const bool proxy = proxyConfigured();
    std::string host = site.ip;
    std::optional<std::uint16_t> port = portNumber(site.nport);
    if (proxy) {
        host = hub()->getHttpProxyAddress();
        port = portNumber(hub()->getHttpProxyPort());
        if (host.empty()) {
            return -1;
        }
    }
    // A port out of range fails like a site that cannot be reached, never as another port.
    if (!port || !socket_.open(host, *port, kConnectTimeoutSeconds)) {
        if (!proxy) {
            alert("连接交易服务器失败,请检查网络环境!");
        }
        return -1;
    }
    if (!proxy) {
        m_nlastrecvtime = transport_.now();
    }
    readMore();
    return 1;
}

void ETradeComm::onSocketConnect(const std::string&, std::uint16_t) {
    m_bconokflag = true;
    reached_ = true;
    if (linkWatcher != nullptr) {
        linkWatcher->linkUp();
    }
    if (tunnelPending()) {
        getdataDelegate* settings = hub();
        TradeSiteAddress site;
        settings->GetJyLoginSite(true, site);
        {
            std::lock_guard lock(recvdatalock);
            std::string password = settings->getHttpProxyPassword();
            tunnel_.sendRequest(socket_, site.ip, site.nport, settings->getHttpProxyUsername(), password);
            wipeText(password);
        }
        readMore();
    }
}

void ETradeComm::onSocketDisconnect() {
    if (proxyConfigured()) {
        isHttpProxyConn = false;
    }
    m_bconokflag = false;
    if (tradeLoginFlag && !breloginflag) {
        btipreloginflag = false;
        scheduleReconnect();
    }
    if (breloginflag) {
        // The relogin's own step can never be answered on this socket; left in flight, it would keep
        // the next site's key exchange from going out.
        std::lock_guard lock(sendlock);
        if (brecvingflag && IsLoginIndex(m_nreqIndex)) {
            brecvingflag = false;
            if (!sendqueue.empty() && sendqueue.front().bsended &&
                isKeyExchange(sendqueue.front().nreqIndex)) {
                sendqueue.pop_front();
            }
        }
    }
    // A login hears at once that its site refused or dropped it, instead of waiting for the
    // time-out of a request that nothing can answer any more.
    if (linkWatcher != nullptr) {
        linkWatcher->linkDown(reached_);
    }
}

void ETradeComm::onSocketConnectRefused() {
    // Through a proxy the refusal is the proxy's, which says nothing of the site.
    refused_ = !proxyConfigured();
}

void ETradeComm::onSocketRead(std::span<const std::uint8_t> data) {
    if (m_blogout) {
        return;
    }
    // Whichever way the read ends, a confirmed request answered or failed in it is told.
    struct TellAfter {
        ETradeComm& comm;
        ~TellAfter() { comm.tellConfirmedWaiting(); }
    } tellAfter{*this};
    if (tunnelPending()) {
        ProxyAnswer answer;
        {
            std::lock_guard lock(recvdatalock);
            answer = tunnel_.receive(data);
        }
        handleProxyAnswer(answer);
        return;
    }
    std::vector<TradeReplyFrame> replies;
    bool sound = false;
    {
        std::lock_guard lock(recvdatalock);
        sound = recvdata.append(data, replies);
    }
    for (const auto& frame : replies) {
        if (m_blogout) {
            return;  // a view logged out while handling the previous reply
        }
        if (!handleReply(frame)) {
            readMore();
            return;
        }
    }
    if (!sound) {
        resetLink();
        return;
    }
    readMore();
}

void ETradeComm::handleProxyAnswer(ProxyAnswer state) {
    if (state == ProxyAnswer::Incomplete) {
        readMore();  // the tunnel opens only on a complete answer
        return;
    }
    const bool accepted = state == ProxyAnswer::Open;
    if (accepted) {
        isHttpProxyConn = true;
        sendnextreq();
        return;
    }
    // Everyone waiting hears of it; nothing stays queued behind a tunnel that will not open.
    for (const auto& entry : takeAllRequests(sendlock, sendqueue, brecvingflag)) {
        if (entry.nreqIndex != 0) {
            deliverFailure(entry.nobjIndex, entry.nreqIndex, "T", "-100", kTimeOutText, false);
        }
    }
    postAlert("连接代理服务器失败!");
}

void ETradeComm::postAlert(std::string text) {
    // A modal alert runs a nested event loop: it is shown from the run loop once the state change
    // that raised it is over, never inside a socket or watchdog callback.
    transport_.postToMain([this, alive = std::weak_ptr<char>(alive_), text = std::move(text)] {
        getdataDelegate* settings = alive.lock() ? hub() : nullptr;
        if (settings != nullptr) {
            settings->showTradeAlert(text);
        }
    });
}

bool ETradeComm::handleReply(const TradeReplyFrame& frame) {
    resetTimeouts();
    m_nlastrecvtime = transport_.now();
    const auto& payload = frame.payload;
    std::uint32_t transkey = 0;
    for (std::size_t i = 0; i < 4 && 5 + i < payload.size(); ++i) {
        transkey |= static_cast<std::uint32_t>(payload[5 + i]) << (8 * i);
    }
    auto window = static_cast<std::int16_t>(transkey >> 16);
    auto reqIndex = static_cast<std::int16_t>(transkey & 0xFFFF);
    if (payload.size() < 9 && brecvingflag) {
        // Too short to name its request: it is the answer to the one in flight, and unreadable.
        window = m_nobjIndex;
        reqIndex = m_nreqIndex;
    }

    const bool relogin = reqIndex == 1 && breloginflag;
    const std::int32_t target = relogin ? loginwindindex : window;
    // Only the answer to the request in flight is believed, judged by its head alone. Any other
    // reply (a late one after a time-out, a duplicate, an unsolicited one) reaches its window as
    // unreadable, not shown, and the request in flight keeps waiting for its own answer.
    // Claimed under the send lock, so that the reply and the watchdog never both answer one request.
    bool matches = false;
    {
        std::lock_guard lock(sendlock);
        matches = brecvingflag && reqIndex == m_nreqIndex &&
                  (window == m_nobjIndex || (relogin && m_nobjIndex == loginwindindex));
        if (matches) {
            brecvingflag = false;
        }
    }
    if (!matches) {
        if (reqIndex != 0) {
            ParseRecv unreadable;
            unreadable.nreqindex = reqIndex;
            unreadable.btipflag = false;
            unreadable.generror();
            deliver(target, reqIndex, unreadable);
        }
        return true;
    }

    // Parsed only now: a reply nobody waits for costs no inflating or decrypting, however large.
    ++parsedReplies_;
    ParseRecv reply;
    reply.bcompressed = payload.size() > 2 ? payload[2] : 0;
    reply.bencrypted = payload.size() > 3 ? payload[3] : 0;
    reply.rawlen = frame.rawLength;
    reply.compresslen = frame.compressLength;
    reply.nreqindex = reqIndex;
    try {
        reply.parseit(payload);
    } catch (const std::exception&) {
        reply.generror();
    }

    if (reply.psErrorNum == "423" && std::string_view(reply.psErrorData).starts_with(kSessionInvalid)) {
        {
            std::lock_guard lock(recvdatalock);
            recvdata.reset();
        }
        {
            std::lock_guard lock(sendlock);
            // The refused request is answered now and never goes out again on its own: an order
            // is placed again only by the person, who is told that this one failed. A key exchange
            // is started afresh by the relogin.
            if (!sendqueue.empty() && sendqueue.front().bsended) {
                sendqueue.pop_front();
            }
        }
        if (reqIndex != 0) {
            deliverFailure(target, reqIndex, "F", "423", std::string(kSessionInvalid),
                           reqIndex == 1 && !breloginflag);
        }
        scheduleReconnect();
        return false;
    }

    {
        std::lock_guard lock(sendlock);
        if (!sendqueue.empty() && sendqueue.front().bsended) {
            sendqueue.pop_front();
        }
    }
    if (reqIndex == 0) {
        if (myDelegate != nullptr) {
            myDelegate->SetCHBSessionID(reply.sessionID);
        }
    } else {
        deliver(target, reqIndex, reply);
    }
    // The next request goes out at once, so that any reply still in the buffer is judged against
    // the request really in flight.
    sendnextreq();
    return true;
}

void ETradeComm::resetLink() {
    // Bytes that can never become a reply: the stream is out of step, so the request in flight gets
    // the unreadable-reply error and the socket is closed to start clean.
    std::int16_t window = 0;
    std::int16_t reqIndex = 0;
    bool inFlight = false;
    std::deque<::AsyncSendData> dropped;
    {
        std::lock_guard lock(sendlock);
        inFlight = brecvingflag.exchange(false);
        window = m_nobjIndex;
        reqIndex = m_nreqIndex;
        if (inFlight && !sendqueue.empty() && sendqueue.front().bsended) {
            sendqueue.pop_front();
        }
        if (!tradeLoginFlag) {
            dropped.swap(sendqueue);  // nobody will relogin and resend these
        }
    }
    if (inFlight && reqIndex != 0) {
        const std::int32_t target = reqIndex == 1 && breloginflag ? loginwindindex : window;
        ParseRecv unreadable;
        unreadable.nreqindex = reqIndex;
        unreadable.generror();
        deliver(target, reqIndex, unreadable);
    }
    for (const auto& entry : dropped) {
        if (entry.nreqIndex != 0) {
            deliverFailure(entry.nobjIndex, entry.nreqIndex, "T", "-100", kTimeOutText, false);
        }
    }
    socket_.disconnect();
}

std::int64_t ETradeComm::timeoutLimit(int reqIndex) const {
    return reqIndex == 1 ? kLoginTimeoutSeconds : njobtimeout.load();
}

std::int64_t ETradeComm::inFlightLimit() const {
    const std::int64_t limit = timeoutLimit(m_nreqIndex);
    // The line carries one request at a time, and a request once written cannot be taken back. So a
    // request of the program's own that holds up a confirmed one is given up as a time-out gives it
    // up: its view hears so, and its answer, should it still come, is told apart by its head and
    // dropped. It first has a moment in which a line that is only slow answers it. A login step and
    // a confirmed request in flight are always waited for; an awaited one gives way only to a
    // confirmed one.
    if (breloginflag || IsLoginIndex(m_nreqIndex) || sendqueue.empty() || !sendqueue.front().bsended ||
        sendqueue.front().confirmed) {
        return limit;
    }
    const bool awaitedInFlight = sendqueue.front().awaited;
    const bool yields = std::any_of(
        sendqueue.begin() + 1, sendqueue.end(),
        [&](const ::AsyncSendData& entry) { return entry.confirmed || (entry.awaited && !awaitedInFlight); });
    return yields ? std::min(limit, kYieldSeconds) : limit;
}

bool ETradeComm::confirmedWaiting() const {
    std::lock_guard lock(sendlock);
    return std::any_of(sendqueue.begin(), sendqueue.end(),
                       [](const ::AsyncSendData& entry) { return entry.confirmed; });
}

void ETradeComm::tellConfirmedWaiting() {
    const bool waiting = confirmedWaiting();
    if (waiting == toldConfirmedWaiting_) {
        return;
    }
    toldConfirmedWaiting_ = waiting;
    if (myDelegate != nullptr) {
        myDelegate->confirmedWaiting(waiting);
    }
}

std::string ETradeComm::statusCode(int reqIndex) {
    char text[128];
    std::snprintf(text, sizeof text, "%i_%i%i%i%i_%i_%i%lli", m_bconokflag ? 1 : 0, breloginflag ? 1 : 0,
                  brecvingflag ? 1 : 0, tradeLoginFlag ? 1 : 0, bneedreloginflag ? 1 : 0, reqIndex,
                  timeoutCount(), static_cast<long long>(transport_.now() - m_nlastrecvtime));
    return text;
}

bool ETradeComm::AsyncSendData(std::vector<std::uint8_t> body, std::int16_t objIndex, std::int16_t reqIndex) {
    const int r = reqIndex;
    const bool confirmed = std::exchange(confirmedNext_, false);
    const bool awaited = std::exchange(awaitedNext_, false);
    if (!netOk() || m_blogout) {
        if (r != 0) {
            deliverFailure(objIndex, reqIndex, "R", "-102",
                           m_blogout ? "已经退出了交易系统" : "网络已断开,请检查网络环境!",
                           !m_blogout && !breloginflag);
        }
        return true;
    }
    if (!tradeLoginFlag && !IsLoginIndex(r)) {
        if (r != 0) {
            deliverFailure(objIndex, reqIndex, "R", "-103", "您还没有登录交易系统,请登录后再操作!", true);
        }
        return true;
    }
    const bool reloginUnderWay = breloginflag;
    bool socketDown = false;
    bool stale = false;
    bool owed = false;
    if (!reloginUnderWay) {
        socketDown = !m_bconokflag && tradeLoginFlag;
        stale = tradeLoginFlag && !bneedreloginflag &&
                (timeoutCount() > 1 || transport_.now() - m_nlastrecvtime >= 90);
        owed = tradeLoginFlag && !IsLoginIndex(r) && bneedreloginflag;
    }
    if ((!reloginUnderWay && !socketDown && !stale && !owed) || isKeyExchange(r)) {
        std::vector<::AsyncSendData> replaced;
        bool queued = false;
        {
            std::lock_guard lock(sendlock);
            // A relogin's key exchange goes ahead of the requests that wait for the new session;
            // dropped behind them it would never be answered and the relogin would hang.
            const bool ahead = isKeyExchange(r) && reloginUnderWay && !brecvingflag;
            const bool busy = brecvingflag || (!sendqueue.empty() && !ahead);
            if (busy && (r == TradeRequestIndex::kHeartbeat || isKeyExchange(r))) {
                return true;  // dropped: the heartbeat and the key exchange never wait
            }
            ::AsyncSendData entry = queueEntry(r, objIndex, body);
            entry.confirmed = confirmed;
            entry.awaited = awaited && !confirmed;
            if (busy) {
                if (r >= TradeRequestIndex::kFirstPage && !entry.confirmed) {
                    // Only the newest page request of a grid is worth answering.
                    for (std::size_t i = sendqueue.size(); i-- > 1;) {
                        if (sendqueue[i].nreqIndex >= TradeRequestIndex::kFirstPage &&
                            !sendqueue[i].confirmed) {
                            replaced.push_back(std::move(sendqueue[i]));
                            sendqueue.erase(sendqueue.begin() + static_cast<std::ptrdiff_t>(i));
                        }
                    }
                }
                sendqueue.insert(
                    sendqueue.begin() + static_cast<std::ptrdiff_t>(waitingPlace(sendqueue, confirmed)),
                    std::move(entry));
                queued = true;
            } else {
                if (ahead) {
                    sendqueue.push_front(std::move(entry));
                } else {
                    sendqueue.push_back(std::move(entry));
                }
                if (!tunnelPending()) {
                    auto& sent = ahead ? sendqueue.front() : sendqueue.back();
                    sent.bsended = true;
                    m_sendtime = transport_.now();
                    brecvingflag = true;
                    m_nobjIndex = objIndex;
                    m_nreqIndex = reqIndex;
                    writeLocked(sent.senddata);
                }
            }
        }
        // The views of replaced requests would otherwise wait for ever; told outside the send lock,
        // so that a view may send again from its handler.
        for (const auto& entry : replaced) {
            deliverFailure(entry.nobjIndex, entry.nreqIndex, "R", kReplacedNumber, kReplacedText, false);
        }
        if (!queued) {
            readMore();
        }
        tellConfirmedWaiting();
        return true;
    }
    if (stale) {
        resetTimeouts();
        m_nlastrecvtime = transport_.now();
    }
    const std::string status = statusCode(r);
    if (socketDown || stale || owed) {
        btipreloginflag = r != 0;
        scheduleReconnect();
    }
    if (r != 0) {
        std::string text;
        if (brecvingflag) {
            // No count of the seconds left: the alert that shows this cannot count down, stays up
            // as long as the user leaves it, and the relogin may wait for more than one answer.
            text = "正在等待交易服务器登录应答,请稍候重试!\r\r状态码: " + status;
        } else {
            text = "正在断线重连,请稍候重试!状态码: " + status;
        }
        deliverFailure(objIndex, reqIndex, "R", "-101", text, reloginUnderWay);
    }
    return true;
}

bool ETradeComm::withdraw(std::int16_t objIndex, std::int16_t reqIndex) {
    std::lock_guard lock(sendlock);
    const auto it = std::find_if(sendqueue.begin(), sendqueue.end(), [&](const ::AsyncSendData& entry) {
        return !entry.bsended && !entry.confirmed && entry.nobjIndex == objIndex &&
               entry.nreqIndex == reqIndex;
    });
    if (it == sendqueue.end()) {
        return false;
    }
    sendqueue.erase(it);
    return true;
}

bool ETradeComm::sendnextreq() {
    if (!netOk() || breloginflag) {
        return true;
    }
    if (tunnelPending()) {
        return true;
    }
    {
        std::unique_lock lock(sendlock);
        if (tradeLoginFlag && !sendqueue.empty() && bneedreloginflag) {
            lock.unlock();
            btipreloginflag = false;
            scheduleReconnect();
            return true;
        }
        if (!sendqueue.empty()) {
            auto& first = sendqueue.front();
            if (first.bsended) {
                return true;
            }
            reseal(first, sessionID);
            m_sendtime = transport_.now();
            m_nobjIndex = first.nobjIndex;
            m_nreqIndex = first.nreqIndex;
            brecvingflag = true;
            first.bsended = true;
            writeLocked(first.senddata);
        }
    }
    readMore();
    return true;
}

bool ETradeComm::reconnect() {
    if (breloginflag.exchange(true)) {
        return true;
    }
    std::deque<::AsyncSendData> failed;
    {
        std::lock_guard lock(sendlock);
        if (brecvingflag.exchange(false)) {
            m_sendtime = transport_.now();
            failed.swap(sendqueue);
        }
    }
    // Delivered outside the send lock, last entry first. Only the request in flight may have been
    // carried out; those behind it never left, and their pages must be able to tell.
    for (auto it = failed.rbegin(); it != failed.rend(); ++it) {
        if (it->nreqIndex == 0) {
            continue;
        }
        if (it->bsended) {
            deliverFailure(it->nobjIndex, it->nreqIndex, "T", "-100", kTimeOutText, false);
        } else {
            deliverFailure(it->nobjIndex, it->nreqIndex, "R", "-101",
                           "正在断线重连,请稍候重试!状态码: " + statusCode(it->nreqIndex), false);
        }
    }
    tellConfirmedWaiting();
    {
        std::lock_guard lock(recvdatalock);
        recvdata.reset();
    }
    if (hub() != nullptr && hub()->IsJyLocking()) {
        relogin3();
        return false;
    }
    if (myreconDelegate == nullptr || !myreconDelegate->AsyncReconnect()) {
        relogin3();
        return false;
    }
    return true;
}

bool ETradeComm::relogin() {
    std::vector<std::uint8_t> body;
    if (hub() != nullptr) {
        hub()->genReloginData(body);
    }
    const auto frame = buildRequestFrame(1, body);
    {
        std::lock_guard lock(sendlock);
        m_sendtime = transport_.now();
        brecvingflag = true;
        m_nobjIndex = static_cast<std::int16_t>(loginwindindex);
        m_nreqIndex = 1;
        writeLocked(frame);
    }
    readMore();
    return true;
}

bool ETradeComm::relogin2() {
    return tradeLoginFlag ? relogin() : relogin3();
}

bool ETradeComm::relogin3() {
    if (myreconDelegate != nullptr) {
        myreconDelegate->stopreconnect();
    }
    bneedreloginflag = true;
    breloginflag = false;
    return true;
}

bool ETradeComm::clearAllRequest() {
    std::deque<::AsyncSendData> dropped;
    {
        std::lock_guard lock(sendlock);
        dropped.swap(sendqueue);
        // The request in flight keeps its place, so that its reply still finds it.
        if (brecvingflag && !dropped.empty() && dropped.front().bsended) {
            sendqueue.push_back(std::move(dropped.front()));
            dropped.pop_front();
        }
    }
    // A view waiting for one of these would otherwise never hear of it; the heartbeat has no view.
    for (const auto& entry : dropped) {
        if (entry.nreqIndex != 0) {
            deliverFailure(entry.nobjIndex, entry.nreqIndex, "R", "-101",
                           "正在断线重连,请稍候重试!状态码: " + statusCode(entry.nreqIndex), false);
        }
    }
    tellConfirmedWaiting();
    return true;
}

std::vector<ETradeComm::LeftRequest> ETradeComm::logout() {
    m_blogout = true;
    tradeLoginFlag = false;
    sessionID = 0;
    breloginflag = false;
    bneedreloginflag = false;
    btipreloginflag = false;
    std::vector<LeftRequest> left;
    {
        std::lock_guard lock(sendlock);
        for (const auto& entry : sendqueue) {
            // The login's own steps (the shareholder list is its last) are left to the login.
            if (entry.nreqIndex != 0 && !IsLoginIndex(entry.nreqIndex) &&
                entry.nreqIndex != TradeRequestIndex::kShareholders) {
                left.push_back({entry.nobjIndex, entry.nreqIndex, entry.bsended && brecvingflag});
            }
        }
        sendqueue.clear();
        brecvingflag = false;
    }
    {
        std::lock_guard lock(recvdatalock);
        recvdata.reset();
        tunnel_.reset();
    }
    resetTimeouts();
    m_nlastrecvtime = transport_.now();
    tellConfirmedWaiting();
    return left;
}

void ETradeComm::tellLeft(const std::vector<LeftRequest>& left) {
    for (const LeftRequest& request : left) {
        if (request.sent) {
            deliverFailure(request.window, request.reqIndex, "T", kSessionEndedNumber,
                           "已经退出了交易系统,未收到应答", false);
        } else {
            deliverFailure(request.window, request.reqIndex, "R", "-102", "已经退出了交易系统", false);
        }
    }
}

void ETradeComm::watchdogTick() {
    if (!brecvingflag) {
        return;
    }
    std::int16_t window = 0;
    std::int16_t reqIndex = 0;
    bool gaveWay = false;
    {
        std::lock_guard lock(sendlock);
        if (!brecvingflag) {
            return;  // answered or failed meanwhile
        }
        const std::int64_t waited = transport_.now() - m_sendtime;
        if (waited <= inFlightLimit() && netOk()) {
            return;
        }
        gaveWay = netOk() && waited <= timeoutLimit(m_nreqIndex);
        if (!breloginflag && !sendqueue.empty()) {
            sendqueue.pop_front();
        }
        window = m_nobjIndex;
        reqIndex = m_nreqIndex;
        brecvingflag = false;
        m_sendtime = transport_.now();
    }
    transport_.postToMain([this, window, reqIndex, gaveWay, alive = std::weak_ptr<char>(alive_)] {
        if (alive.lock()) {
            onRecvTimeOut(window, reqIndex, gaveWay);
        }
    });
}

void ETradeComm::onRecvTimeOut(std::int16_t objIndex, std::int16_t reqIndex, bool gaveWay) {
    {
        std::lock_guard lock(timeoutlock);
        ++ntimeoutnum;
    }
    if (reqIndex != 0) {
        const std::int32_t target = reqIndex == 1 && breloginflag ? loginwindindex : objIndex;
        deliverFailure(target, reqIndex, "T", "-100", kTimeOutText, !gaveWay);
    }
    {
        std::lock_guard lock(sendlock);
        if (!sendqueue.empty() && isKeyExchange(sendqueue.front().nreqIndex)) {
            sendqueue.pop_front();
        }
    }
    if (!brecvingflag && !breloginflag) {
        sendnextreq();
    }
    tellConfirmedWaiting();
}

std::string ETradeComm::getMacAddress() const {
    const auto primary = primaryNetworkInterface();
    return primary ? hardwareAddressText(primary->hardwareAddress, "") : std::string();
}
