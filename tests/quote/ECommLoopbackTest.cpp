// The quote connection on the real run loop and sockets, against the simulated broker, a real HTTP
// proxy (tinyproxy) and a small fake proxy.

#include <gtest/gtest.h>

#include <thread>

#include "tests/app/NetFixtures.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/platform/TinyProxy.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/QuoteListener.h"

namespace {

const std::vector<std::uint8_t> kHostBaseData = {0x68, 0x10, 8, '5',  '8',  '0', '9', '1',  '7',  0, 0,
                                                 0,    0,    0, 0xA0, 0x0F, 0,   0,   0xA0, 0x0F, 0, 0};

// A connection on the platform transport with the hub pointing at one site; short time-outs.
struct LiveLink {
    explicit LiveLink(std::string host, std::uint16_t port) : comm(transport, true, 0.05) {
        hub.sites = {{std::move(host), port}};
        comm.mygetDataDelegate = &hub;
        comm.menuDelegate = &mainView;
        comm.njobtimeout = 1;
        window = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&view));
    }
    // Sends and waits for the view to hear of it, and for what the answer posted (an alert) to run.
    const RecordingQuoteView::Got* exchange(std::int16_t reqIndex, double timeout = 10.0) {
        const std::size_t before = view.got.size();
        comm.AsyncSendData(kHostBaseData, window, reqIndex);
        if (!runMainLoopUntil([&] { return view.got.size() > before; }, timeout) ||
            !runMainLoopUntilPostedCallsRan()) {
            return nullptr;
        }
        return &view.got.back();
    }

    PlatformNetTransport transport;
    FakeQuoteHub hub;
    FakeMainView mainView;
    EComm comm;
    RecordingQuoteView view;
    std::int16_t window = 0;
};

struct Broker {
    explicit Broker(std::string host = "127.0.0.1") {
        simbroker::QuoteListener::Options options;
        options.host = std::move(host);
        started = listener.start(options, error);
    }
    simbroker::QuoteListener listener;
    std::string error;
    bool started = false;
};

TEST(QuoteLoopback, TheBrokerSeesTheExactRequestAndTheViewItsReply) {
    Broker broker;
    ASSERT_TRUE(broker.started) << broker.error;
    LiveLink link("127.0.0.1", broker.listener.port());
    const auto* got = link.exchange(77);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->result.resultStat, 1);
    EXPECT_EQ(got->funcId, 4200);
    EXPECT_EQ(got->reqIndex, 77);
    EXPECT_EQ(got->result.receiveLen, 16 + 67);
    const auto requests = broker.listener.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header, (std::vector<std::uint8_t>{0, static_cast<std::uint8_t>(link.window), 0, 77,
                                                             0, 1, 22, 0, 22, 0}));
    EXPECT_EQ(requests[0].payload, kHostBaseData);
}

TEST(QuoteLoopback, FaultsAndCompressedBodies) {
    Broker broker;
    ASSERT_TRUE(broker.started) << broker.error;
    LiveLink link("127.0.0.1", broker.listener.port());
    struct Case {
        const char* name;
        simbroker::QuoteFault fault;
        std::size_t rawBody;
        bool compress;
        int status;
        int length;
    };
    const Case cases[] = {
        {"split 5, 11, rest", simbroker::QuoteFault::Split, 300, false, 1, 316},
        {"compressed 40,000 bytes", simbroker::QuoteFault::None, 40000, true, 1, 40016},
        {"split and compressed", simbroker::QuoteFault::Split, 40000, true, 1, 40016},
        {"corrupt compression", simbroker::QuoteFault::BadZlib, 4000, true, 0, 0},
    };
    std::int16_t reqIndex = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        broker.listener.setResponder([&c](const simbroker::QuoteRequestRecord& r) {
            simbroker::QuoteReply reply{r.command, {}, c.compress};
            for (std::size_t i = 0; i < c.rawBody; ++i) {
                reply.body.push_back(static_cast<std::uint8_t>(i * 31 % 251));
            }
            return reply;
        });
        broker.listener.injectFault(c.fault);
        const std::size_t before = link.view.got.size();
        const auto* got = link.exchange(++reqIndex);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->result.resultStat, c.status);
        EXPECT_EQ(got->result.receiveLen, c.length);
        if (c.status == 1) {
            EXPECT_EQ(got->result.resultData[16 + 1], 31);
        }
        runMainLoopFor(0.05);
        EXPECT_EQ(link.view.got.size(), before + 1);  // delivered once
    }
}

TEST(QuoteLoopback, SilenceAndClosedConnectionsTimeOutAndTheNextRequestReconnects) {
    Broker broker;
    ASSERT_TRUE(broker.started) << broker.error;
    LiveLink link("127.0.0.1", broker.listener.port());
    const simbroker::QuoteFault faults[] = {simbroker::QuoteFault::Silence, simbroker::QuoteFault::Close,
                                            simbroker::QuoteFault::Trailing};
    std::int16_t reqIndex = 10;
    for (const auto fault : faults) {
        broker.listener.injectFault(fault);
        const auto* failed = link.exchange(++reqIndex);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->result.resultStat, 0);
        EXPECT_EQ(failed->funcId, reqIndex);
        const std::size_t accepted = broker.listener.connectionsAccepted();
        const auto* good = link.exchange(++reqIndex);
        ASSERT_NE(good, nullptr);
        EXPECT_EQ(good->result.resultStat, 1);
        EXPECT_EQ(broker.listener.connectionsAccepted(), accepted + 1);
    }
}

// A refused connect fails its request at the watchdog's next check; a peer that takes the request
// and says nothing is still awaited until the time-out, which here never comes.
TEST(QuoteLoopback, ARefusedConnectFailsAtOnceAndASilentPeerIsAwaited) {
    RefusingPort refusing;
    Broker silent;
    ASSERT_TRUE(silent.started) << silent.error;
    silent.listener.injectFault(simbroker::QuoteFault::Silence);
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "silent");
        PlatformNetTransport transport;
        FakeQuoteHub hub;
        hub.sites = {{"127.0.0.1", refused ? refusing.port() : silent.listener.port()}};
        EComm comm(transport, false);
        comm.mygetDataDelegate = &hub;
        comm.njobtimeout = 3600;
        RecordingQuoteView view;
        const auto window = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&view));
        comm.AsyncSendData(kHostBaseData, window, 5);
        if (refused) {
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    comm.watchdogTick();
                    return !view.got.empty();
                },
                120));
            EXPECT_EQ(view.got.back().funcId, 5);
            EXPECT_EQ(view.got.back().result.resultStat, 0);
            EXPECT_FALSE(comm.bconnflag);
            continue;
        }
        ASSERT_TRUE(runMainLoopUntil([&] { return !silent.listener.requests().empty(); }, 120));
        for (int i = 0; i < 3; ++i) {
            comm.watchdogTick();
            ASSERT_TRUE(runMainLoopUntilPostedCallsRan());
        }
        EXPECT_TRUE(view.got.empty());
        EXPECT_TRUE(comm.isRequestInFlight());
    }
}

TEST(QuoteLoopback, IPv6Loopback) {
    if (!loopbackIPv6Available()) {
        GTEST_SKIP() << "no IPv6 on loopback here";
    }
    Broker broker("::1");
    ASSERT_TRUE(broker.started) << broker.error;
    LiveLink link("::1", broker.listener.port());
    const auto* got = link.exchange(5);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->result.resultStat, 1);
}

TEST(QuoteProxyTunnel, ThroughTinyproxyWithAndWithoutCredentials) {
    struct Case {
        const char* name;
        std::string proxyUser, proxyPassword;  // what tinyproxy demands
        std::string user, password;            // what the client sends
        int status;
        bool alert;
    };
    const Case cases[] = {
        {"open proxy", "", "", "", "", 1, false},
        {"Basic credentials", "alice", "s3cret", "alice", "s3cret", 1, false},
        {"no credentials: 407", "alice", "s3cret", "", "", 0, true},
        {"wrong password: 407", "alice", "s3cret", "alice", "guess", 0, true},
    };
    Broker broker;
    ASSERT_TRUE(broker.started) << broker.error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TinyProxy proxy(c.proxyUser, c.proxyPassword);
        if (!proxy.ready()) {
            GTEST_SKIP() << "tinyproxy is not installed or did not start";
        }
        LiveLink link("127.0.0.1", broker.listener.port());
        link.hub.proxy = true;
        link.hub.proxyPort = std::to_string(proxy.port());
        link.hub.proxyUser = c.user;
        link.hub.proxyPassword = c.password;
        const auto* got = link.exchange(3);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->result.resultStat, c.status);
        EXPECT_EQ(link.comm.isTunnelOpen(), c.status == 1);
        EXPECT_EQ(link.hub.alerts.size(), c.alert ? 1u : 0u);
        if (c.status == 1) {
            EXPECT_EQ(link.exchange(4)->result.resultStat, 1);  // the tunnel carries further requests
        }
    }
}

TEST(QuoteProxyTunnel, TornAndRefusingFakeProxies) {
    struct Case {
        const char* name;
        std::string answer;
        bool closeAfter;
        bool alert;
    };
    const Case cases[] = {
        {"407 in pieces", "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
         false, true},
        {"torn 200, then closed", "HTTP/1.1 200 Conn", true, false},
        {"200 without the end of the header", "HTTP/1.1 200 Connection established\r\n", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer proxy(AF_INET);
        ASSERT_TRUE(proxy.ok());
        std::string request;
        std::thread peer([&] {
            const int fd = proxy.acceptOne();
            if (fd < 0) {
                return;
            }
            char buf[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    break;
                }
                request.append(buf, static_cast<std::size_t>(n));
            }
            // The answer in two writes, to show that only a whole header counts.
            const std::size_t half = c.answer.size() / 2;
            LoopbackServer::sendText(fd, c.answer.substr(0, half));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            LoopbackServer::sendText(fd, c.answer.substr(half));
            if (!c.closeAfter) {
                LoopbackServer::readToEnd(fd, 3000);
            }
            ::close(fd);
        });
        LiveLink link("127.0.0.1", 9);
        link.hub.proxy = true;
        link.hub.proxyPort = std::to_string(proxy.port());
        const auto* got = link.exchange(6);
        link.comm.closeServer();
        runMainLoopFor(0.01);
        peer.join();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->result.resultStat, 0);
        EXPECT_EQ(got->funcId, 6);
        EXPECT_FALSE(link.comm.isTunnelOpen());
        EXPECT_EQ(link.hub.alerts.size(), c.alert ? 1u : 0u);
        EXPECT_EQ(request.rfind("CONNECT 127.0.0.1:9 HTTP/1.1\r\nHost: 127.0.0.1:9\r\n", 0), 0u) << request;
    }
}

}  // namespace
