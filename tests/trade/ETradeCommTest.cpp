#include "trade/ETradeComm.h"

#include <gtest/gtest.h>

#include <optional>

#include "FakeTransport.h"
#include "ReplyBuilder.h"
#include "platform/NetworkInterfaces.h"
#include "trade/TerminalInfo.h"

namespace {

std::string asString(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A request body as the builders make it: the head (with the transkey) and some bytes.
std::vector<std::uint8_t> requestBody(std::int16_t window, std::int16_t req) {
    ReplyHead head;
    head.transkey = (static_cast<std::uint32_t>(window) << 16) | static_cast<std::uint16_t>(req);
    return makePayload({'b', 'o', 'd', 'y'}, head);
}

const std::string kTable = "0|1|\r\nF120|账号|0|F0|x|0|\r\n10001|\r\n";

class TradeLink : public ::testing::Test {
protected:
    void SetUp() override {
        comm.mygetDataDelegate = &hub;
        comm.myDelegate = &hub;
        comm.myreconDelegate = &recon;
        winA = comm.areceiver.SetWinobjs(&viewA);
        winB = comm.areceiver.SetWinobjs(&viewB);
        winRecon = comm.areceiver.SetWinobjs(&controller);
        comm.loginwindindex = winRecon;
    }

    void connectAndLogIn() {
        ASSERT_EQ(comm.connect(true, false), 1);
        comm.onSocketConnect("10.1.2.3", 7708);
        comm.tradeLoginFlag = true;
    }

    void send(std::int32_t window, std::int16_t req) {
        comm.AsyncSendData(requestBody(static_cast<std::int16_t>(window), req),
                           static_cast<std::int16_t>(window), req);
    }

    // A request the customer confirmed (an order, a cancel, a transfer).
    void sendConfirmed(std::int32_t window, std::int16_t req) {
        const ETradeComm::Confirmed confirmed(comm);
        send(window, req);
    }

    void receive(const std::string& bytes) {
        comm.onSocketRead({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }

    void answer(std::int32_t window, std::int16_t req) {
        receive(replyBytes(static_cast<std::int16_t>(window), req, kTable));
    }

    // One watchdog check at `seconds` past `from`, and what it posted.
    void tickAt(std::int64_t from, std::int64_t seconds) {
        transport.clock = from + seconds;
        comm.watchdogTick();
        transport.runPending();
    }

    // The request index of every request frame written so far.
    std::vector<int> written() const {
        std::vector<int> out;
        for (const auto& w : transport.log.writes) {
            const std::string text = asString(w);
            const auto body = text.find("\r\n\r\n");
            if (text.rfind("POST ", 0) != 0 || body == std::string::npos || text.size() < body + 4 + 9)
                continue;
            const auto* p = reinterpret_cast<const std::uint8_t*>(text.data() + body + 4);
            out.push_back(static_cast<std::int16_t>(p[5] | (p[6] << 8)));
        }
        return out;
    }

    FakeTransport transport;
    FakeHub hub;
    FakeReconnector recon;
    ETradeComm comm{transport, false};
    RecordingView viewA;
    RecordingView viewB;
    RecordingView controller;
    std::int32_t winA = 0;
    std::int32_t winB = 0;
    std::int32_t winRecon = 0;
};

TEST(TradeRequestFrame, ExactBytes) {
    const std::string common =
        "Host:test\r\nReferer:500\r\nAccpet: */*\r\nAccpet-Language: zh-cn\r\nAccpet-Encoding: zip\r\n"
        "User-Agent: NT 5.1\r\nConnection:Keep-Alive\r\nContent-Length:3\r\n\r\nABC";
    const std::pair<int, std::string> cases[] = {
        {98, "POST /Session.dll?CMD=ssltouch HTTP/1.1\r\n"},
        {99, "POST /Session.dll?CMD=sslshake HTTP/1.1\r\n"},
        {1, "POST /trade.dll HTTP/1.1\r\n"},
        {1004, "POST /trade.dll HTTP/1.1\r\n"},
    };
    for (const auto& [req, first] : cases) {
        EXPECT_EQ(asString(ETradeComm::buildRequestFrame(req, {'A', 'B', 'C'})), first + common) << req;
    }
}

TEST(AsyncRecverTest, IndicesAndDelivery) {
    AsyncRecver quote;
    AsyncRecver trade;
    RecordingView a;
    AsyncRecvTarget plain;
    EXPECT_EQ(quote.SetWinobjs(&a), 1);
    EXPECT_EQ(quote.SetWinobjs(&plain), 2);
    EXPECT_EQ(trade.SetWinobjs(&a), 1);
    const ParseRecv reply = ParseRecv::localFailure("T", "-100", "x", true);
    EXPECT_TRUE(quote.OnReceive(1, 7, reply));
    EXPECT_TRUE(quote.OnReceive(2, 7, reply));   // the default handler accepts and ignores
    EXPECT_TRUE(quote.OnReceive(99, 7, reply));  // never given out: dropped
    ASSERT_EQ(a.got.size(), 1u);
    EXPECT_EQ(a.got[0].reqIndex, 7);
    quote.RemoveWinobj(1);
    quote.OnReceive(1, 8, reply);
    EXPECT_EQ(a.got.size(), 1u);
}

TEST_F(TradeLink, ConnectCases) {
    struct Case {
        const char* name;
        bool network;
        bool site;
        std::string resolved;  // "=" the host itself
        bool refuseNat64;
        bool refuseAll;
        int result;
        std::vector<std::string> connects;
        std::vector<std::string> alerts;
    } cases[] = {
        {"ipv4", true, true, "=", false, false, 1, {"10.1.2.3 7708"}, {}},
        {"ipv6", true, true, "2001:db8::5", false, false, 1, {"2001:db8::5 7708"}, {}},
        {"nat64", true, true, "", false, false, 1, {"64:ff9b::0a01:0203 7708"}, {}},
        {"nat64Refused", true, true, "", true, false, 1, {"64:ff9b::0a01:0203 7708", "10.1.2.3 7708"}, {}},
        {"offline", false, true, "=", false, false, -1, {}, {"连接交易主站失败,请检查网络环境!"}},
        {"noSite", true, false, "=", false, false, -1, {}, {"没有可用的交易中心,请检查交易中心设置!"}},
        {"refused",
         true,
         true,
         "=",
         false,
         true,
         -1,
         {"10.1.2.3 7708"},
         {"连接交易服务器失败,请检查网络环境!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transport.log = {};
        transport.resolved.clear();
        transport.refused.clear();
        hub.alerts.clear();
        hub.network = c.network;
        hub.hasSite = c.site;
        if (c.resolved != "=")
            transport.resolved["10.1.2.3"] = c.resolved;
        if (c.refuseNat64)
            transport.refused["64:ff9b::0a01:0203"] = true;
        if (c.refuseAll)
            transport.refused["10.1.2.3"] = true;
        EXPECT_EQ(comm.connect(true, false), c.result);
        EXPECT_EQ(transport.log.connects, c.connects);
        transport.runPending();  // alerts come from the run loop
        EXPECT_EQ(hub.alerts, c.alerts);
    }
    // Without the alert flag nothing is shown.
    hub.alerts.clear();
    hub.network = false;
    EXPECT_EQ(comm.connect(false, false), -1);
    transport.runPending();
    EXPECT_TRUE(hub.alerts.empty());
}

TEST_F(TradeLink, ProxyTunnelOpensOnlyOnACompleteAnswerWithStatus200) {
    hub.proxy = true;
    hub.proxyUser = "user";
    hub.proxyPassword = "pass";
    ASSERT_EQ(comm.connect(true, false), 1);
    EXPECT_EQ(transport.log.connects, (std::vector<std::string>{"proxy.local 3128"}));
    comm.onSocketConnect("proxy.local", 3128);
    ASSERT_EQ(transport.log.writes.size(), 1u);
    EXPECT_EQ(asString(transport.log.writes[0]),
              "CONNECT 10.1.2.3:7708 HTTP/1.1\r\nHost: 10.1.2.3:7708\r\nUser-Agent: Mozilla/4.0\r\n"
              "Connection: Keep-Alive\r\nProxy-Authorization:Basic dXNlcjpwYXNz\r\n\r\n");
    send(winA, 99);
    EXPECT_TRUE(written().empty());  // waits for the tunnel
    receive("HTTP/1.1 200 Connection established\r\n");
    EXPECT_TRUE(written().empty());
    receive("\r\n");
    EXPECT_EQ(written(), (std::vector<int>{99}));
}

TEST_F(TradeLink, ANewConnectionNeedsANewTunnel) {
    hub.proxy = true;
    ASSERT_EQ(comm.connect(false, false), 1);
    comm.onSocketConnect("proxy.local", 3128);
    receive("HTTP/1.1 200 OK\r\n\r\n");
    ASSERT_EQ(comm.connect(false, false), 1);
    EXPECT_FALSE(comm.m_bconokflag);
    send(winA, 98);
    EXPECT_TRUE(written().empty());
    comm.onSocketConnect("proxy.local", 3128);
    receive("HTTP/1.0 200 Connection established\r\nProxy-Agent: test\r\n\r\n");
    EXPECT_EQ(written(), (std::vector<int>{98}));
}

TEST(TradeWatchdog, ThreadStopsWithTheConnection) {
    FakeTransport transport;
    { ETradeComm comm(transport); }  // joins at once, without waiting out its one-second sleep
    SUCCEED();
}

TEST_F(TradeLink, ClearingTheQueueAnswersEveryDroppedRequest) {
    connectAndLogIn();
    send(winA, 5);  // in flight
    send(winA, 12);
    send(winB, 1004);  // a page request goes ahead of 12
    send(0, 0);        // the heartbeat waits too, and has no view to tell
    receive(replyBytes(static_cast<std::int16_t>(winA), 5, kTable));
    ASSERT_EQ(written(), (std::vector<int>{5, 1004}));
    comm.clearAllRequest();
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{1004}))
        << "the request in flight stays";
    ASSERT_EQ(viewA.got.size(), 2u);
    EXPECT_TRUE(viewA.got[0].success);  // the reply to 5
    EXPECT_EQ(viewA.got[1].reqIndex, 12);
    EXPECT_EQ(viewA.got[1].sign + viewA.got[1].number, "R-101");
    EXPECT_FALSE(viewA.got[1].tip);
    receive(replyBytes(static_cast<std::int16_t>(winB), 1004, kTable));
    ASSERT_EQ(viewB.got.size(), 1u);
    EXPECT_TRUE(viewB.got[0].success) << "the reply in flight still finds its request";
}

TEST_F(TradeLink, RefusedTunnelFailsTheWaitingRequestsAndClearsTheQueue) {
    hub.proxy = true;
    const char* refusals[] = {
        "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n",
        "HTTP/1.1 403 Forbidden (code 200 denied)\r\n\r\n",  // "200" elsewhere does not open it
    };
    for (const char* answer : refusals) {
        SCOPED_TRACE(answer);
        viewA.got.clear();
        hub.alerts.clear();
        ASSERT_EQ(comm.connect(true, false), 1);
        comm.onSocketConnect("proxy.local", 3128);
        send(winA, 98);
        EXPECT_EQ(comm.queuedRequests(), 1u);
        std::size_t queuedAtAlert = 99;
        std::size_t answersAtAlert = 0;
        hub.onAlert = [&] {
            queuedAtAlert = comm.queuedRequests();
            answersAtAlert = viewA.got.size();
        };
        receive(answer);
        // Not inside the socket callback: the alert comes from the run loop, after the queue is
        // cleared and the waiting request answered.
        EXPECT_TRUE(hub.alerts.empty());
        transport.runPending();
        EXPECT_EQ(hub.alerts, (std::vector<std::string>{"连接代理服务器失败!"}));
        EXPECT_EQ(queuedAtAlert, 0u);
        EXPECT_EQ(answersAtAlert, 1u);
        hub.onAlert = nullptr;
        ASSERT_EQ(viewA.got.size(), 1u);
        EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
        EXPECT_EQ(comm.queuedRequests(), 0u);
    }
}

TEST_F(TradeLink, SplitExactAndTwoInOneReplies) {
    connectAndLogIn();
    send(winA, 5);
    send(winB, 6);
    const std::string a = replyBytes(static_cast<std::int16_t>(winA), 5, kTable);
    // Split over three reads: delivered once, when the last byte arrives.
    receive(a.substr(0, 10));
    receive(a.substr(10, 40));
    EXPECT_TRUE(viewA.got.empty());
    receive(a.substr(50));
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_TRUE(viewA.got[0].success);
    EXPECT_EQ(viewA.got[0].rows, 1);
    // Exact completion sends the next queued request.
    EXPECT_EQ(written(), (std::vector<int>{5, 6}));

    // Two replies in one read: the answer to B and the start of the answer to the next request.
    send(winA, 7);
    const std::string b = replyBytes(static_cast<std::int16_t>(winB), 6, "F|-1|余额不足|");
    const std::string c = replyBytes(static_cast<std::int16_t>(winA), 7, kTable);
    receive(b + c.substr(0, 30));
    ASSERT_EQ(viewB.got.size(), 1u);
    EXPECT_EQ(viewB.got[0].text, "余额不足");
    EXPECT_EQ(written(), (std::vector<int>{5, 6, 7}));
    receive(c.substr(30));
    ASSERT_EQ(viewA.got.size(), 2u);
    EXPECT_EQ(viewA.got[1].reqIndex, 7);
    EXPECT_FALSE(comm.isRequestInFlight());
}

TEST_F(TradeLink, EveryCompleteReplyIsDeliveredAndStrangersAreUnreadable) {
    connectAndLogIn();
    send(winA, 5);
    send(winB, 6);
    const std::string a = replyBytes(static_cast<std::int16_t>(winA), 5, kTable);
    // The answer to A, a duplicate of it, and the answer to B, in one read.
    receive(a + a + replyBytes(static_cast<std::int16_t>(winB), 6, kTable));
    ASSERT_EQ(viewA.got.size(), 2u);
    EXPECT_TRUE(viewA.got[0].success);
    EXPECT_EQ(viewA.got[1].number, "-104");  // the duplicate is not taken as data
    EXPECT_FALSE(viewA.got[1].tip);
    ASSERT_EQ(viewB.got.size(), 1u);
    EXPECT_TRUE(viewB.got[0].success);

    // A reply naming another window than the one in flight leaves the request in flight waiting.
    send(winA, 8);
    receive(replyBytes(static_cast<std::int16_t>(winB), 8, kTable));
    EXPECT_EQ(viewB.got.back().number, "-104");
    EXPECT_TRUE(comm.isRequestInFlight());
    receive(replyBytes(static_cast<std::int16_t>(winA), 8, kTable));
    EXPECT_TRUE(viewA.got.back().success);
}

TEST_F(TradeLink, ReplyWithoutPayloadIsTheUnreadableAnswerToTheRequestInFlight) {
    connectAndLogIn();
    send(winA, 5);
    send(winB, 6);
    receive("HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\n\r\n");
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "S-104");
    EXPECT_TRUE(viewA.got[0].tip);
    EXPECT_EQ(written(), (std::vector<int>{5, 6}));
}

TEST_F(TradeLink, GarbageResetsTheLink) {
    connectAndLogIn();
    send(winA, 5);
    send(winB, 6);
    receive("<html>not a reply</html>");
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "S-104");
    EXPECT_EQ(viewA.got[0].text, "应答包处理失败");
    EXPECT_EQ(transport.log.disconnects, 1);
    EXPECT_FALSE(comm.isRequestInFlight());
    // Logged in: the lost socket starts a reconnect, and B waits for the relogin.
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{6}));
    transport.runPending();
    EXPECT_EQ(recon.attempts, 1);
}

TEST_F(TradeLink, HeartbeatReplyPassesItsSessionIdAndIsNotDelivered) {
    connectAndLogIn();
    send(0, 0);
    EXPECT_EQ(written(), (std::vector<int>{0}));
    receive(replyBytes(0, 0, "0|\r\n", 0xABCDEF0123ULL));
    EXPECT_EQ(hub.sessionIds, (std::vector<std::uint64_t>{0xABCDEF0123ULL}));
    EXPECT_TRUE(viewA.got.empty());
    EXPECT_FALSE(comm.isRequestInFlight());
}

TEST_F(TradeLink, QueueOrderAndPageCoalescing) {
    connectAndLogIn();
    send(winA, 5);   // in flight
    send(winA, 12);  // B
    send(winA, 13);  // C goes right behind the request in flight
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{5, 13, 12}));
    send(winB, 1001);
    send(winB, 1002);
    send(winB, 1004);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{5, 1004, 13, 12}));
    // Heartbeat and key exchange are dropped while busy; the time-out count is untouched.
    send(0, 0);
    send(winA, 98);
    send(winA, 99);
    EXPECT_EQ(comm.queuedRequests(), 4u);
    EXPECT_EQ(comm.timeoutCount(), 0);
    EXPECT_TRUE(viewA.got.empty());
    // Each replaced page request is told at once, with a failure that is not shown.
    ASSERT_EQ(viewB.got.size(), 2u);
    EXPECT_EQ(viewB.got[0].reqIndex, 1001);
    EXPECT_EQ(viewB.got[1].reqIndex, 1002);
    for (const auto& got : viewB.got) {
        EXPECT_FALSE(got.success);
        EXPECT_EQ(got.sign + got.number, std::string("R") + ETradeComm::kReplacedNumber);
        EXPECT_FALSE(got.tip);
    }
    EXPECT_EQ(written(), (std::vector<int>{5}));
}

TEST_F(TradeLink, ConfirmedRequestsGoAheadOfTheProgramsOwnAndAreNeverOvertaken) {
    connectAndLogIn();
    send(winA, 5);              // the program's query, in flight
    send(winA, 12);             // the program's
    sendConfirmed(winB, 9);     // an order: ahead of 12
    send(winA, 13);             // the program's newest goes out next, but behind the order
    sendConfirmed(winB, 10);    // a second order: behind the first, ahead of 13
    send(winA, 1004);           // a page
    sendConfirmed(winB, 1006);  // a confirmed request under a page's index is no page to replace
    send(winA, 1005);           // replaces 1004 only
    send(0, 0);                 // the heartbeat is still dropped while busy
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{5, 9, 10, 1006, 1005, 13, 12}));
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].reqIndex, 1004);
    EXPECT_EQ(viewA.got[0].number, ETradeComm::kReplacedNumber);

    answer(winA, 5);
    // With the first order in flight, a later request of either kind still waits behind the others.
    send(winA, 14);
    sendConfirmed(winB, 11);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{9, 10, 1006, 11, 14, 1005, 13, 12}));
    for (const auto& [window, req] : std::vector<std::pair<std::int32_t, std::int16_t>>{{winB, 9},
                                                                                        {winB, 10},
                                                                                        {winB, 1006},
                                                                                        {winB, 11},
                                                                                        {winA, 14},
                                                                                        {winA, 1005},
                                                                                        {winA, 13},
                                                                                        {winA, 12}}) {
        answer(window, req);
    }
    EXPECT_EQ(written(), (std::vector<int>{5, 9, 10, 1006, 11, 14, 1005, 13, 12}));
    EXPECT_EQ(comm.queuedRequests(), 0u);
}

TEST_F(TradeLink, TheNextRequestAfterAConfirmedOneIsTheProgramsOwnAgain) {
    connectAndLogIn();
    sendConfirmed(winB, 9);  // in flight at once
    {
        const ETradeComm::Confirmed confirmed(comm);
        send(winB, 10);  // confirmed, behind the order
        send(winA, 5);   // handed on in the same scope: the program's own
    }
    send(winA, 6);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{9, 10, 6, 5}));
}

struct YieldCase {
    const char* name;
    bool queryFirst;         // a query of the program's own is in flight when the order comes
    std::int64_t inFlight;   // seconds it has been in flight when the order is confirmed
    std::int64_t givenUpAt;  // seconds after the order at which the order goes out (-1: not yet)
};

TEST_F(TradeLink, AnUnansweredQueryInFlightIsGivenUpForAConfirmedRequestWithinTheShortLimit) {
    const YieldCase cases[] = {
        // Sent just before: it has its moment, then the order goes.
        {"just sent", true, 0, ETradeComm::kYieldSeconds + 1},
        {"sent a second before", true, 1, ETradeComm::kYieldSeconds},
        // Already past its moment: given up at the next tick.
        {"past its moment", true, ETradeComm::kYieldSeconds + 1, 0},
        {"long unanswered", true, 20, 0},
    };
    for (const YieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        viewA.got.clear();
        viewB.got.clear();
        transport.log.writes.clear();
        connectAndLogIn();
        const std::int64_t sent = transport.clock;
        send(winA, 51);  // the stock information, which the server never answers
        const std::int64_t confirmedAt = sent + c.inFlight;
        transport.clock = confirmedAt;
        sendConfirmed(winB, 9);
        send(winA, 5);  // the program goes on asking
        transport.runPending();
        for (std::int64_t s = 0; s < c.givenUpAt; ++s) {
            tickAt(confirmedAt, s);
            EXPECT_EQ(written(), (std::vector<int>{51})) << "second " << s;
        }
        tickAt(confirmedAt, c.givenUpAt);
        EXPECT_EQ(written(), (std::vector<int>{51, 9}));
        // The query's page hears that it timed out, as from any time-out, but with no alert over
        // the order.
        ASSERT_EQ(viewA.got.size(), 1u);
        EXPECT_EQ(viewA.got[0].reqIndex, 51);
        EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
        EXPECT_FALSE(viewA.got[0].tip);
        // Its answer, should it come now, is no answer to the order, which gets its own.
        answer(winA, 51);
        EXPECT_TRUE(viewB.got.empty());
        EXPECT_EQ(viewA.got.size(), 2u);
        EXPECT_FALSE(viewA.got[1].tip);
        answer(winB, 9);
        ASSERT_EQ(viewB.got.size(), 1u);
        EXPECT_TRUE(viewB.got[0].success);
        EXPECT_EQ(written(), (std::vector<int>{51, 9, 5}));
        answer(winA, 5);
        EXPECT_EQ(comm.timeoutCount(), 0) << "the answers that came count the line as sound";
    }
}

// What the customer waits on without a confirmation (the lookup of a code just typed) is not held
// behind an unanswered query of the program's own for a whole time-out either, yet it keeps its
// place in the queue; only a confirmed request cuts short an awaited one in flight.
TEST_F(TradeLink, AnAwaitedRequestCutsShortTheProgramsQueryInFlightButNotAnotherAwaitedOne) {
    enum class Kind { Program, Awaited, Confirmed };
    const struct {
        const char* name;
        Kind inFlight;
        Kind behind;
        bool givenUp;  // at the short limit, rather than at the job's time-out
    } cases[] = {
        {"program query, then a lookup", Kind::Program, Kind::Awaited, true},
        {"program query, then another", Kind::Program, Kind::Program, false},
        {"a lookup, then another", Kind::Awaited, Kind::Awaited, false},
        {"a lookup, then an order", Kind::Awaited, Kind::Confirmed, true},
        {"an order, then a lookup", Kind::Confirmed, Kind::Awaited, false},
    };
    const auto sendAs = [&](Kind kind, std::int32_t window, std::int16_t req) {
        std::optional<ETradeComm::Awaited> awaited;
        std::optional<ETradeComm::Confirmed> confirmed;
        if (kind == Kind::Awaited) {
            awaited.emplace(comm);
        } else if (kind == Kind::Confirmed) {
            confirmed.emplace(comm);
        }
        send(window, req);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        viewA.got.clear();
        transport.log.writes.clear();
        connectAndLogIn();
        comm.njobtimeout = 25;
        const std::int64_t sent = transport.clock;
        sendAs(c.inFlight, winA, 5);  // never answered
        sendAs(c.behind, winB, 62);
        send(winA, 6);  // the program asks on: newest first, ahead of an awaited one too
        const bool confirmedBehind = c.behind == Kind::Confirmed;
        EXPECT_EQ(comm.queuedRequestIndexes(), confirmedBehind ? (std::vector<std::int16_t>{5, 62, 6})
                                                               : (std::vector<std::int16_t>{5, 6, 62}));
        tickAt(sent, ETradeComm::kYieldSeconds);
        EXPECT_EQ(written(), (std::vector<int>{5}));
        tickAt(sent, ETradeComm::kYieldSeconds + 1);
        if (!c.givenUp) {
            EXPECT_EQ(written(), (std::vector<int>{5}));
            tickAt(sent, 26);
        }
        EXPECT_EQ(written(), (std::vector<int>{5, confirmedBehind ? 62 : 6}));
        // Given up early, the query's page is told without an alert over what the customer does;
        // at its own time-out, as ever.
        ASSERT_EQ(viewA.got.size(), 1u);
        EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
        EXPECT_EQ(viewA.got[0].tip, !c.givenUp);
        if (confirmedBehind) {
            answer(winB, 62);
            answer(winA, 6);
        } else {
            answer(winA, 6);
            answer(winB, 62);
        }
        EXPECT_EQ(comm.queuedRequests(), 0u);
    }
}

TEST_F(TradeLink, AConfirmedRequestInFlightIsWaitedForWhateverWaitsBehindIt) {
    connectAndLogIn();
    comm.njobtimeout = 25;
    const std::int64_t sent = transport.clock;
    sendConfirmed(winB, 9);
    sendConfirmed(winB, 10);
    send(winA, 5);
    tickAt(sent, ETradeComm::kYieldSeconds + 1);
    tickAt(sent, 25);
    EXPECT_EQ(written(), (std::vector<int>{9}));
    EXPECT_TRUE(viewB.got.empty());
    tickAt(sent, 26);  // its own time-out, told as ever
    ASSERT_EQ(viewB.got.size(), 1u);
    EXPECT_EQ(viewB.got[0].sign + viewB.got[0].number, "T-100");
    EXPECT_EQ(written(), (std::vector<int>{9, 10}));
}

TEST_F(TradeLink, TheDelegateHearsWhileAConfirmedRequestWaits) {
    connectAndLogIn();
    const std::int64_t start = transport.clock;
    send(winA, 5);
    EXPECT_TRUE(hub.confirmedWaits.empty());
    sendConfirmed(winB, 9);  // queued
    EXPECT_EQ(hub.confirmedWaits, (std::vector<bool>{true}));
    answer(winA, 5);  // the order goes out: still waiting
    EXPECT_EQ(hub.confirmedWaits, (std::vector<bool>{true}));
    answer(winB, 9);
    EXPECT_EQ(hub.confirmedWaits, (std::vector<bool>{true, false}));
    // Its time-out ends the wait as its answer does; so does the session's end.
    sendConfirmed(winB, 9);
    tickAt(start, 30);
    EXPECT_EQ(hub.confirmedWaits, (std::vector<bool>{true, false, true, false}));
    send(winA, 5);
    sendConfirmed(winB, 9);
    comm.tellLeft(comm.logout());
    EXPECT_EQ(hub.confirmedWaits, (std::vector<bool>{true, false, true, false, true, false}));
    EXPECT_FALSE(comm.confirmedWaiting());
}

TEST_F(TradeLink, JobAndLoginTimeOutsWithAnInjectableClock) {
    connectAndLogIn();
    comm.njobtimeout = 25;
    const std::int64_t start = transport.clock;
    send(winA, 5);
    send(winB, 6);
    transport.clock = start + 25;
    comm.watchdogTick();
    EXPECT_EQ(transport.runPending(), 0);
    transport.clock = start + 26;
    comm.watchdogTick();
    transport.runPending();
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
    EXPECT_EQ(viewA.got[0].text, "接收应答超时或网络已断开");
    EXPECT_TRUE(viewA.got[0].tip);
    EXPECT_EQ(comm.timeoutCount(), 1);
    EXPECT_EQ(written(), (std::vector<int>{5, 6}));  // the next request went out

    // The login request has 6 seconds.
    ETradeComm login(transport, false);
    login.mygetDataDelegate = &hub;
    RecordingView panel;
    const auto win = login.areceiver.SetWinobjs(&panel);
    ASSERT_EQ(login.connect(false, false), 1);
    login.onSocketConnect("10.1.2.3", 7708);
    const std::int64_t sent = transport.clock;
    login.AsyncSendData(requestBody(static_cast<std::int16_t>(win), 1), static_cast<std::int16_t>(win), 1);
    transport.clock = sent + 6;
    login.watchdogTick();
    transport.runPending();
    EXPECT_TRUE(panel.got.empty());
    transport.clock = sent + 7;
    login.watchdogTick();
    transport.runPending();
    ASSERT_EQ(panel.got.size(), 1u);
    EXPECT_EQ(panel.got[0].number, "-100");
}

TEST_F(TradeLink, KeyExchangeTimingOutDuringAReconnectLeavesTheQueue) {
    connectAndLogIn();
    comm.breloginflag = true;
    send(winRecon, 98);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{98}));
    transport.clock += 26;
    comm.watchdogTick();
    transport.runPending();
    ASSERT_EQ(controller.got.size(), 1u);
    EXPECT_EQ(controller.got[0].reqIndex, 98);
    EXPECT_EQ(controller.got[0].number, "-100");
    EXPECT_EQ(comm.queuedRequests(), 0u);
}

TEST_F(TradeLink, LogoutClearsTheSession) {
    connectAndLogIn();
    comm.sessionID = 42;
    send(winA, 5);
    send(winA, 6);
    comm.bneedreloginflag = true;
    const auto left = comm.logout();
    EXPECT_TRUE(comm.m_blogout);
    EXPECT_FALSE(comm.tradeLoginFlag);
    EXPECT_EQ(comm.sessionID, 0u);
    EXPECT_FALSE(comm.bneedreloginflag);
    EXPECT_FALSE(comm.isRequestInFlight());
    EXPECT_EQ(comm.queuedRequests(), 0u);
    EXPECT_TRUE(viewA.got.empty());
    // Told afterwards, each once: the one in flight went out, the one queued did not.
    comm.tellLeft(left);
    ASSERT_EQ(viewA.got.size(), 2u);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, std::string("T") + ETradeComm::kSessionEndedNumber);
    EXPECT_EQ(viewA.got[1].sign + viewA.got[1].number, "R-102");
    EXPECT_FALSE(viewA.got[0].tip || viewA.got[1].tip);
    // The queued one never went out.
    EXPECT_EQ(written(), (std::vector<int>{5}));
}

TEST_F(TradeLink, NetworkLossTimesOutAtOnce) {
    connectAndLogIn();
    send(winA, 5);
    hub.network = false;
    comm.watchdogTick();
    transport.runPending();
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].number, "-100");
}

TEST_F(TradeLink, RefusalsBeforeAndAfterTheSession) {
    ASSERT_EQ(comm.connect(false, false), 1);
    comm.onSocketConnect("10.1.2.3", 7708);
    send(winA, 5);  // not logged in
    send(winA, 1);  // the login itself goes out
    send(winB, 0);  // the heartbeat never gets a failure reply
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "R-103");
    EXPECT_EQ(viewA.got[0].text, "您还没有登录交易系统,请登录后再操作!");
    EXPECT_TRUE(viewA.got[0].tip);
    EXPECT_EQ(written(), (std::vector<int>{1}));

    hub.network = false;
    send(winB, 5);
    ASSERT_EQ(viewB.got.size(), 1u);
    EXPECT_EQ(viewB.got[0].sign + viewB.got[0].number, "R-102");
    EXPECT_EQ(viewB.got[0].text, "网络已断开,请检查网络环境!");
    EXPECT_TRUE(viewB.got[0].tip);

    hub.network = true;
    comm.logout();
    send(winB, 5);
    ASSERT_EQ(viewB.got.size(), 2u);
    EXPECT_EQ(viewB.got[1].text, "已经退出了交易系统");
    EXPECT_FALSE(viewB.got[1].tip);
    // Data on the still-open socket is ignored and no read is asked for.
    const int reads = transport.log.reads;
    receive(replyBytes(static_cast<std::int16_t>(winA), 1, kTable));
    EXPECT_EQ(transport.log.reads, reads);
    EXPECT_EQ(viewA.got.size(), 1u);
}

TEST_F(TradeLink, StaleSessionAfterNinetySeconds) {
    connectAndLogIn();
    const std::int64_t last = transport.clock;
    transport.clock = last + 89;
    send(winA, 5);
    EXPECT_EQ(written(), (std::vector<int>{5}));
    receive(replyBytes(static_cast<std::int16_t>(winA), 5, kTable));
    transport.clock += 90;
    send(winA, 6);
    ASSERT_EQ(viewA.got.size(), 2u);
    EXPECT_EQ(viewA.got[1].sign + viewA.got[1].number, "R-101");
    EXPECT_EQ(viewA.got[1].text.rfind("正在断线重连,请稍候重试!状态码: ", 0), 0u);
    EXPECT_FALSE(viewA.got[1].tip);
    EXPECT_TRUE(comm.btipreloginflag);
    transport.runPending();
    EXPECT_EQ(recon.attempts, 1);
    EXPECT_TRUE(comm.breloginflag);
}

TEST_F(TradeLink, RefusalDuringReconnectCarriesTheStatusCode) {
    connectAndLogIn();
    comm.m_bconokflag = false;
    comm.breloginflag = true;
    transport.clock += 5;
    send(winA, 112);
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].text, "正在断线重连,请稍候重试!状态码: 0_1010_112_05");
    EXPECT_TRUE(viewA.got[0].tip);  // the reconnect was already under way
    EXPECT_TRUE(transport.soon.empty());
    send(winA, 98);
    send(winA, 99);
    EXPECT_EQ(written(), (std::vector<int>{98}));  // 99 dropped: 98 is in flight
}

// A send refused while the relogin waits for an answer says so, with the status code and no count
// of seconds: the alert that shows it cannot count down, and stays up as long as the user leaves it.
// Whatever is in flight (the relogin, the relogin's key offer) and however long it has waited (the
// watchdog's time-out not yet reached, reached, long past), the text is the same.
TEST_F(TradeLink, RefusalWhileALoginIsInFlightSaysItWaitsWithNoCountOfSeconds) {
    const struct {
        int inFlight;  // 1 the relogin, 98 the relogin's key offer
        int elapsed;
        const char* status;
    } rows[] = {
        {1, 2, "1_1110_5_02"},  {1, 6, "1_1110_5_06"},    {1, 31, "1_1110_5_031"},
        {98, 5, "1_1110_5_05"}, {98, 31, "1_1110_5_031"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.inFlight << " after " << row.elapsed);
        connectAndLogIn();
        viewA.got.clear();
        comm.breloginflag = true;
        if (row.inFlight == 1) {
            comm.relogin();
        } else {
            send(winA, 98);
        }
        transport.clock += row.elapsed;
        send(winA, 5);
        ASSERT_EQ(viewA.got.size(), 1u);
        EXPECT_EQ(viewA.got[0].text,
                  std::string("正在等待交易服务器登录应答,请稍候重试!\r\r状态码: ") + row.status);
        EXPECT_TRUE(viewA.got[0].tip);
        comm.logout();
        comm.m_blogout = false;
    }
}

TEST_F(TradeLink, TwoTimeOutsMakeTheNextSendReconnect) {
    connectAndLogIn();
    for (int i = 0; i < 2; ++i) {
        send(0, 0);
        transport.clock += 26;
        comm.watchdogTick();
        transport.runPending();
    }
    EXPECT_EQ(comm.timeoutCount(), 2);
    send(winA, 5);
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].number, "-101");
    EXPECT_EQ(comm.timeoutCount(), 0);  // one reconnect, not one per send
    transport.runPending();
    EXPECT_EQ(recon.attempts, 1);
}

// Only the request in flight may have reached the server: its page hears that its answer is lost
// ("T" -100, which may hide a carried-out transfer); those queued behind it never left ("R" -101).
TEST_F(TradeLink, ReconnectFailsEveryWaitingRequest) {
    const struct {
        const char* name;
        bool heartbeatInFlight;
        std::vector<std::string> failuresA;  // sign and number of each answer, in order
        std::vector<std::string> failuresB;
    } rows[] = {
        {"the heartbeat in flight", true, {"R-101"}, {"R-101"}},
        {"a page's request in flight", false, {"T-100"}, {"R-101"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        transport.soon.clear();
        comm.breloginflag = false;
        viewA.got.clear();
        viewB.got.clear();
        recon.attempts = 0;
        connectAndLogIn();
        if (row.heartbeatInFlight) {
            send(0, 0);
        }
        send(winA, 5);
        send(winB, 6);
        EXPECT_TRUE(comm.reconnect());
        const auto failures = [](const RecordingView& view) {
            std::vector<std::string> out;
            for (const auto& got : view.got) {
                EXPECT_FALSE(got.tip);
                out.push_back(got.sign + got.number);
            }
            return out;
        };
        EXPECT_EQ(failures(viewA), row.failuresA);
        EXPECT_EQ(failures(viewB), row.failuresB);
        EXPECT_TRUE(viewB.got.back().text.starts_with("正在断线重连,请稍候重试!"));
        EXPECT_EQ(comm.queuedRequests(), 0u);
        EXPECT_EQ(recon.attempts, 1);
        EXPECT_TRUE(comm.reconnect());  // already under way
        EXPECT_EQ(recon.attempts, 1);
    }
}

TEST_F(TradeLink, ReconnectRefusedOrLockedOwesARelogin) {
    for (bool locked : {true, false}) {
        connectAndLogIn();
        comm.breloginflag = false;
        hub.locking = locked;
        recon.accept = false;
        EXPECT_FALSE(comm.reconnect());
        EXPECT_TRUE(comm.bneedreloginflag);
        EXPECT_FALSE(comm.breloginflag);
        // The next send starts a new reconnect.
        send(winA, 5);
        EXPECT_EQ(viewA.got.back().number, "-101");
        EXPECT_FALSE(transport.soon.empty());
        transport.soon.clear();
        comm.bneedreloginflag = false;
    }
    EXPECT_EQ(recon.stops, 2);
}

struct SessionCase {
    const char* text;
    bool invalid;
};

class SessionInvalid : public TradeLink, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionInvalid, OnlyTheExactTextOrItsPrefixStartsAReconnect) {
    const auto& c = GetParam();
    connectAndLogIn();
    send(winA, 5);
    send(winA, 6);
    receive(replyBytes(static_cast<std::int16_t>(winA), 5, c.text));
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].number, c.invalid ? "423" : std::string(c.text).substr(2, 3));
    if (c.invalid) {
        EXPECT_EQ(viewA.got[0].text, "SESSION无效");
        EXPECT_FALSE(viewA.got[0].tip);
        // The refused request has had its one answer and never goes out again; the next waits
        // for the relogin.
        EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{6}));
        EXPECT_FALSE(transport.soon.empty());
    } else {
        EXPECT_TRUE(transport.soon.empty());
        EXPECT_EQ(written(), (std::vector<int>{5, 6}));
    }
}

INSTANTIATE_TEST_SUITE_P(Trade, SessionInvalid,
                         ::testing::Values(SessionCase{"F|423|SESSION无效|", true},
                                           SessionCase{"F|423|SESSION无效,请重新登录|", true},
                                           SessionCase{"F|423|TIMEOUT|", false},  // sorts after it, is not it
                                           SessionCase{"F|423|A session|", false},
                                           SessionCase{"F|423|1|", false},
                                           SessionCase{"F|424|SESSION无效|", false}));

TEST_F(TradeLink, SessionInvalidAnswerToTheLoginIsShownAndNotResent) {
    ASSERT_EQ(comm.connect(false, false), 1);
    comm.onSocketConnect("10.1.2.3", 7708);
    send(winA, 1);
    receive(replyBytes(static_cast<std::int16_t>(winA), 1, "F|423|SESSION无效|"));
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "F423");
    EXPECT_TRUE(viewA.got[0].tip);
    EXPECT_EQ(comm.queuedRequests(), 0u);
}

TEST_F(TradeLink, SessionInvalidAnswerToAKeyExchangeIsNotResentAndTheNextOneGoesOut) {
    for (const std::int16_t req : {98, 99}) {
        ASSERT_EQ(comm.connect(false, false), 1);
        comm.onSocketConnect("10.1.2.3", 7708);
        transport.log.writes.clear();
        send(winA, req);
        receive(replyBytes(static_cast<std::int16_t>(winA), req, "F|423|SESSION无效|"));
        ASSERT_FALSE(viewA.got.empty());
        EXPECT_EQ(viewA.got.back().sign + viewA.got.back().number, "F423");
        EXPECT_EQ(comm.queuedRequests(), 0u) << req;
        send(winA, 98);
        EXPECT_EQ(written(), (std::vector<int>{req, 98})) << req;
        receive(replyBytes(static_cast<std::int16_t>(winA), 98, "I|0|type=1024&pkey=00|"));
    }
}

TEST_F(TradeLink, AnOrderRefusedForAnInvalidSessionIsAnsweredOnceAndNeverSentAgain) {
    connectAndLogIn();
    send(winA, 1004);
    receive(replyBytes(static_cast<std::int16_t>(winA), 1004, "F|423|SESSION无效|"));
    transport.runPending();
    EXPECT_EQ(recon.attempts, 1);
    // The relogin succeeds: the hub empties the queue and the connection carries on.
    comm.clearAllRequest();
    comm.breloginflag = false;
    comm.sendnextreq();
    EXPECT_EQ(written(), (std::vector<int>{1004}));
    ASSERT_EQ(viewA.got.size(), 1u);
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "F423");
}

TEST_F(TradeLink, OnlyTheAnswerToTheRequestInFlightIsParsed) {
    connectAndLogIn();
    send(winA, 5);
    // Late, foreign and unsolicited replies are judged by their head and never parsed.
    receive(replyBytes(static_cast<std::int16_t>(winB), 5, kTable));
    receive(replyBytes(static_cast<std::int16_t>(winA), 4, kTable));
    receive(replyBytes(static_cast<std::int16_t>(winA), 0, kTable));
    EXPECT_EQ(comm.parsedReplies(), 0u);
    ASSERT_EQ(viewB.got.size(), 1u);
    EXPECT_EQ(viewB.got[0].number, "-104");
    EXPECT_FALSE(viewB.got[0].tip);
    EXPECT_TRUE(comm.isRequestInFlight());
    receive(replyBytes(static_cast<std::int16_t>(winA), 5, kTable));
    EXPECT_EQ(comm.parsedReplies(), 1u);
    ASSERT_EQ(viewA.got.size(), 2u);  // the unreadable notice of request 4, then the reply
    EXPECT_TRUE(viewA.got[1].success);
}

TEST_F(TradeLink, ReloginReplyGoesToTheController) {
    connectAndLogIn();
    comm.breloginflag = true;
    EXPECT_TRUE(comm.relogin2());
    ASSERT_FALSE(transport.log.writes.empty());
    EXPECT_EQ(
        asString(transport.log.writes.back()),
        "POST /trade.dll HTTP/1.1\r\nHost:test\r\nReferer:500\r\nAccpet: */*\r\nAccpet-Language: zh-cn\r\n"
        "Accpet-Encoding: zip\r\nUser-Agent: NT 5.1\r\nConnection:Keep-Alive\r\nContent-Length:2\r\n\r\nRL");
    receive(replyBytes(static_cast<std::int16_t>(winA), 1, kTable));  // whatever window the head names
    ASSERT_EQ(controller.got.size(), 1u);
    EXPECT_TRUE(controller.got[0].success);
    EXPECT_TRUE(viewA.got.empty());
    // A relogin that times out reaches the controller as request 1.
    comm.relogin();
    transport.clock += 7;
    comm.watchdogTick();
    transport.runPending();
    ASSERT_EQ(controller.got.size(), 2u);
    EXPECT_EQ(controller.got[1].number, "-100");
}

TEST_F(TradeLink, DisconnectWhileLoggedInStartsAReconnect) {
    connectAndLogIn();
    comm.btipreloginflag = true;
    comm.onSocketDisconnect();
    EXPECT_FALSE(comm.m_bconokflag);
    EXPECT_FALSE(comm.btipreloginflag);
    transport.runPending();
    EXPECT_EQ(recon.attempts, 1);
}

TEST_F(TradeLink, AReconnectDueBeforeALogoutDoesNotRunAfterIt) {
    connectAndLogIn();
    comm.onSocketDisconnect();
    comm.logout();
    comm.m_blogout = false;  // the login window's next attempt
    transport.runPending();
    EXPECT_EQ(recon.attempts, 0);
    EXPECT_FALSE(comm.breloginflag);
}

// The requests name the machine by the interface the terminal information names too, whatever it is
// called (there is no "en0" here).
TEST_F(TradeLink, HardwareAddressOfThePrimaryInterface) {
    const auto primary = primaryNetworkInterface();
    if (!primary) {
        GTEST_SKIP() << "no interface up with a hardware address here";
    }
    EXPECT_FALSE(comm.m_macsstr.empty());
    EXPECT_EQ(comm.m_macsstr, hardwareAddressText(primary->hardwareAddress, ""));
    EXPECT_EQ(comm.getMacAddress(), comm.m_macsstr);
    const TerminalFacts facts = gatherTerminalFacts(*makeSystemTerminalSources(), {});
    EXPECT_EQ(facts.macAddress, hardwareAddressText(primary->hardwareAddress, ":"));
}

}  // namespace
