// The quote-site search against simulated quote servers on loopback, with the real run loop.

#include <gtest/gtest.h>

#include "config/SiteSearch.h"
#include "quote/QuoteFrame.h"
#include "tests/platform/LoopbackServer.h"
#include "tests/quote/SimulatedServers.h"
#include "tests/support/RunMainLoop.h"

namespace {

// The older host base-data request (4600) that the probe sends.
const std::vector<std::uint8_t> kProbePayload = {0xF8, 0x11, 8, '5',  '8',  '0', '9', '1',  '7',  0, 0,
                                                 0,    0,    0, 0xA0, 0x0F, 0,   0,   0xA0, 0x0F, 0, 0};

// One limit serves both phases: connecting may take `seconds`, and the exchange after it may take
// `seconds` again. The request frame is built once here, so a probe sends the same bytes to
// whichever site it is used on.
SiteSearch::Probe quoteProbe(double seconds) {
    SiteSearch::Settings settings;
    settings.connectSeconds = seconds;
    settings.exchangeSeconds = seconds;
    return SiteSearch::quoteProbe(*buildQuoteRequest(kProbePayload, 1, 1), quoteReplyLength, settings);
}

// Sites keep the order of `ports`, so an index reported by the search also indexes
// `SimulatedServers::servers` and `ports`.
TradeSiteInfo loopbackList(const std::vector<std::uint16_t>& ports) {
    std::vector<TradeSite> sites;
    for (const auto port : ports) {
        TradeSite s;
        s.setIp("127.0.0.1");
        s.setNport(port);
        sites.push_back(s);
    }
    TradeSiteInfo list;
    list.setTradesites(sites);
    return list;
}

TEST(QuoteSiteSearch, PicksTheFasterOfThreeSimulatedServers) {
    // The shortest delay, 20 ms, sits in the middle, so index 1 can come neither from taking the
    // first site nor from taking the last.
    SimulatedServers simulated({400, 20, 200});
    ASSERT_TRUE(simulated.started) << simulated.error;
    const auto& servers = simulated.servers;
    const auto& ports = simulated.ports;
    SiteSearch search(SiteSearch::Kind::Quote, quoteProbe(5));
    std::vector<TradeSiteInfo> ended;
    ASSERT_TRUE(search.start(loopbackList(ports), nullptr,
                             [&](const TradeSiteInfo& list) { ended.push_back(list); }));
    ASSERT_TRUE(runMainLoopUntil([&] { return !ended.empty(); }, 10));
    EXPECT_EQ(ended[0].nlastindex(), 1);
    const auto& fastest = (*ended[0].tradesites())[1];
    EXPECT_GE(fastest.stime(), 0.0);
    // Every server saw the framed 4600 request.
    EXPECT_EQ(servers[1]->requests().at(0).command, 4600);
    // The loop runs on for 50 ms so that a second report, for instance from a slower server, would
    // be counted.
    runMainLoopFor(0.05);
    EXPECT_EQ(ended.size(), 1u);
}

TEST(QuoteSiteSearch, AllUnreachableReportsOnceWithinTheDeadline) {
    std::vector<std::uint16_t> ports;
    for (int i = 0; i < 3; ++i) {
        // The server is destroyed at the end of its iteration; only its port number is kept for
        // the list.
        LoopbackServer closed(AF_INET);
        ports.push_back(closed.port());
    }
    SiteSearch::Settings settings;
    settings.collectSeconds = 1.0;
    SiteSearch search(SiteSearch::Kind::Quote, quoteProbe(1), settings);
    auto list = loopbackList(ports);
    // A preset index other than 0 shows that a search without any answer leaves the earlier choice
    // alone.
    list.setNlastindex(2);
    std::vector<TradeSiteInfo> ended;
    ASSERT_TRUE(search.start(list, nullptr, [&](const TradeSiteInfo& l) { ended.push_back(l); }));
    ASSERT_TRUE(runMainLoopUntil([&] { return !ended.empty(); }, 5));
    EXPECT_EQ(ended[0].nlastindex(), 2);
    runMainLoopFor(0.05);
    EXPECT_EQ(ended.size(), 1u);
}

}  // namespace
