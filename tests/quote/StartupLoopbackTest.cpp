// The whole start-up over the quote connection against the simulated broker on loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "config/localCache.h"
#include "net/PlatformNetTransport.h"
#include "quote/EGetData.h"
#include "quote/HqStartup.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"

namespace {

// The login panel's part: every reply goes to the sequence, whose next payload goes out with the
// same window and request index 1.
class StartupView : public AsyncRecvTarget {
public:
    StartupView(EComm& comm, HqStartupSequence& sequence) : comm_(comm), sequence_(sequence) {}
    bool OnReceiveData(int, int, const HqResultData& result) override {
        ++replies;
        auto next = sequence_.onReply(result.resultStat, result.resultData);
        if (!next.empty()) {
            comm_.AsyncSendData(next, window, 1);
        }
        return true;
    }
    void start(bool useCache) { comm_.AsyncSendData(sequence_.start(useCache), window, 1); }
    std::int16_t window = 0;
    int replies = 0;

private:
    EComm& comm_;
    HqStartupSequence& sequence_;
};

// The simulated market behind a quote listener on loopback.
class StartupLoopback : public testing::Test {
protected:
    void SetUp() override {
        listener.setResponder(simbroker::marketResponder(market));
        std::string error;
        ASSERT_TRUE(listener.start({}, error)) << error;
    }

    // A hub with the client state, whose quote site is the listener.
    std::unique_ptr<EGetData> loopbackHub(PlatformNetTransport& transport) {
        auto comm = std::make_unique<EComm>(transport, true, 0.05);
        comm->njobtimeout = 5;
        auto hub = std::make_unique<EGetData>(std::move(comm), nullptr);
        hub->InitHqInfo();
        hub->InitClientInfo();
        hub->clientinfos()->localhqsites() = loopbackSite(listener.port());
        return hub;
    }

    simbroker::SimMarket market{3, [] { return simbroker::SimClock{20261214, 103000}; }};
    simbroker::QuoteListener listener;
};

TEST_F(StartupLoopback, DownloadsBothCodeTablesFromTheSimulatedBroker) {
    PlatformNetTransport transport;
    FakeQuoteHub hub;
    hub.sites = {{"127.0.0.1", listener.port()}};
    EComm comm(transport, true, 0.05);
    comm.mygetDataDelegate = &hub;
    comm.njobtimeout = 5;

    HqHostBase base;
    int saves = 0;
    HqStartupSequence::Hooks hooks;
    hooks.saveTables = [&](const HqHostBase&) { ++saves; };
    HqStartupSequence sequence(base, hooks);
    StartupView view(comm, sequence);
    view.window = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&view));
    view.start(true);
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            return sequence.state() == HqStartupSequence::State::Done ||
                   sequence.state() == HqStartupSequence::State::Failed;
        },
        60.0));
    ASSERT_EQ(sequence.state(), HqStartupSequence::State::Done) << sequence.message();

    const std::size_t sz = market.market(0).size(), sh = market.market(1).size();
    const std::size_t pages = (sz + 499) / 500 + (sh + 499) / 500;
    const auto requests = listener.requests();
    ASSERT_EQ(requests.size(), 2 + pages);
    EXPECT_EQ(requests.front().command, 4200);
    EXPECT_EQ(requests.back().command, 4622);
    for (std::size_t i = 1; i + 1 < requests.size(); ++i) {
        EXPECT_EQ(requests[i].command, 4210);
        EXPECT_EQ(requests[i].assisID, 1);
    }
    EXPECT_EQ(view.replies, static_cast<int>(requests.size()));
    EXPECT_EQ(base.szStockArray.size(), sz);
    EXPECT_EQ(base.shStockArray.size(), sh);
    EXPECT_EQ(*base.shStockArray.back().gpcode(), market.market(1).back().code);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(sequence.version().MINORVER, 56);
    listener.stop();
}

// Through the hub: the first start-up of the day downloads both tables and caches them; a second one
// the same day takes them from the cache and asks the server only for host data and version.
TEST_F(StartupLoopback, HubStartsUpThenServesTheSameDayFromTheCache) {
    TemporaryDataHome home;

    PlatformNetTransport transport;
    const std::unique_ptr<EGetData> owned = loopbackHub(transport);
    EGetData& hub = *owned;

    const std::size_t sz = market.market(0).size(), sh = market.market(1).size();
    const std::size_t pages = (sz + 499) / 500 + (sh + 499) / 500;
    struct Case {
        const char* what;
        bool useCache;
        std::size_t tableRequests;
        bool fromCache;
    };
    const Case cases[] = {
        {"first of the day", true, pages, false},
        {"again the same day", true, 0, true},
        {"new day asked by the main view", false, pages, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hub.quoteHost() = HqHostBase();
        const std::size_t before = listener.requests().size();
        std::optional<HqStartupSequence::State> end;
        ASSERT_TRUE(hub.StartHqStartup(c.useCache, [&](HqStartupSequence::State s) { end = s; }));
        ASSERT_TRUE(runMainLoopUntil([&] { return end.has_value(); }, 60.0));
        ASSERT_EQ(*end, HqStartupSequence::State::Done) << hub.hqStartup()->message();
        EXPECT_EQ(hub.hqStartup()->usedCache(), c.fromCache);

        const auto requests = listener.requests();
        ASSERT_EQ(requests.size() - before, 2 + c.tableRequests);
        EXPECT_EQ(requests[before].command, 4200);
        EXPECT_EQ(requests.back().command, 4622);
        const auto tables = std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(before),
                                          requests.end(), [](const auto& r) { return r.command == 4210; });
        EXPECT_EQ(static_cast<std::size_t>(tables), c.tableRequests);

        EXPECT_EQ(hub.quoteHost().sysYMD, 20261214);
        EXPECT_EQ(static_cast<std::size_t>(hub.quoteHost().szStockNum), sz);
        EXPECT_EQ(hub.quoteHost().szStockRec, hub.quoteHost().szStockNum);
        EXPECT_EQ(hub.quoteHost().shStockRec, hub.quoteHost().shStockNum);
        ASSERT_EQ(hub.quoteHost().szStockArray.size(), sz);
        ASSERT_EQ(hub.quoteHost().shStockArray.size(), sh);
        EXPECT_EQ(*hub.quoteHost().shStockArray.back().gpcode(), market.market(1).back().code);
        EXPECT_EQ(hub.getHourDiff(), hub.quoteHost().hourDiff);
    }
    // The cached lists are on disk for the next run of the day.
    GpdmlInfo cached;
    ASSERT_TRUE(hub.clientinfos()->caches()->loadGpdml(cached));
    EXPECT_EQ(cached.szGPArray()->size(), sz);
    EXPECT_EQ(cached.shGPArray()->size(), sh);
    listener.stop();
}

// Encoding the code tables takes longer than the rest of the start-up: their write begins once the
// start-up's end has done its own work (the main window), on the loop; a hub that goes right after
// the end leaves them written all the same.
TEST_F(StartupLoopback, TheCodeTablesAreWrittenAfterTheStartUpsEnd) {
    for (const bool loopWrites : {false, true}) {
        SCOPED_TRACE(loopWrites ? "written on the loop" : "the hub goes at once");
        TemporaryDataHome home;
        std::filesystem::path tables;
        std::optional<bool> writtenAtTheEnd;
        {
            PlatformNetTransport transport;
            const std::unique_ptr<EGetData> hub = loopbackHub(transport);
            tables = *hub->clientinfos()->caches()->gpdmlcachefile();
            std::optional<HqStartupSequence::State> end;
            ASSERT_TRUE(hub->StartHqStartup(true, [&](HqStartupSequence::State state) {
                localCache::waitForSaves();
                writtenAtTheEnd = std::filesystem::exists(tables);
                end = state;
            }));
            ASSERT_TRUE(runMainLoopUntil([&] { return end.has_value(); }, 60.0));
            ASSERT_EQ(*end, HqStartupSequence::State::Done) << hub->hqStartup()->message();
            if (loopWrites) {
                ASSERT_TRUE(runMainLoopUntil(
                    [&] {
                        localCache::waitForSaves();
                        return std::filesystem::exists(tables);
                    },
                    60.0));
            }
        }
        EXPECT_EQ(writtenAtTheEnd, false);
        GpdmlInfo cached;
        localCache cache;
        cache.setGpdmlcachefile(tables.string());
        ASSERT_TRUE(cache.loadGpdml(cached));
        EXPECT_EQ(cached.szGPArray()->size(), market.market(0).size());
    }
}

// A failed start-up names what the quote server did: a connection refused, or closed once made,
// bytes that are no reply (behind a reply, or a reply that never ends), or silence. A lost answer
// (silence, a close) is asked for once more first. The watchdog's check ends each attempt once the
// cause has reached the client.
TEST(StartupFailure, NamesWhatTheServerDid) {
    enum class Server { Closes, NotListening, Trailing, Flood, Silent };
    const struct {
        Server server;
        const char* message;
        std::size_t asked;  // the host base data requests the server received
    } rows[] = {
        {Server::Closes, "行情主站断开了连接,请稍后再连接!", 2},
        {Server::NotListening, "连接行情主站失败,请检查网络环境!", 0},
        {Server::Trailing, "行情主站的应答无法识别,请稍后再连接!", 1},
        {Server::Flood, "行情主站的应答无法识别,请稍后再连接!", 1},
        {Server::Silent, "行情主站未应答,请稍后再连接!", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.server));
        TemporaryDataHome home;
        simbroker::SimMarket market{3, [] { return simbroker::SimClock{20261214, 103000}; }};
        simbroker::QuoteListener broker;
        broker.setResponder(simbroker::marketResponder(market));
        broker.setRequestObserver(
            [&broker, server = row.server](const simbroker::QuoteRequestRecord& request) {
                if (request.command != 4200) {
                    return;
                }
                broker.injectFault(server == Server::Closes     ? simbroker::QuoteFault::Close
                                   : server == Server::Trailing ? simbroker::QuoteFault::Trailing
                                   : server == Server::Flood    ? simbroker::QuoteFault::Flood
                                                                : simbroker::QuoteFault::Silence);
            });
        std::string error;
        ASSERT_TRUE(broker.start({}, error)) << error;
        const std::uint16_t port = broker.port();
        if (row.server == Server::NotListening) {
            broker.stop();
        }
        PlatformNetTransport transport;
        auto owned = std::make_unique<EComm>(transport, false);
        EComm& comm = *owned;
        // The client's clock at the market's moment too: with no server time known, the start-up
        // takes its own for the server's, and from 08:31 to 08:59 it names any failure the server's
        // preparation of the day.
        EGetData::Settings settings;
        settings.localNow = [] {
            using namespace std::chrono;
            return local_days{2026y / 12 / 14} + hours{10} + minutes{30};
        };
        EGetData hub(std::move(owned), nullptr, std::move(settings));
        hub.InitHqInfo();
        hub.InitClientInfo();
        hub.clientinfos()->localhqsites() = loopbackSite(port);

        std::optional<HqStartupSequence::State> end;
        ASSERT_TRUE(hub.StartHqStartup(false, [&](HqStartupSequence::State s) { end = s; }));
        comm.njobtimeout = -1;
        for (std::size_t attempt = 1; !end; ++attempt) {
            ASSERT_LE(attempt, 2u) << "asked more than once again";
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    switch (row.server) {
                        case Server::Closes:
                        case Server::NotListening:
                            return comm.attemptLostItsConnection();
                        case Server::Trailing:
                        case Server::Flood:
                            return comm.strayBytes() > 0;
                        case Server::Silent:
                            break;
                    }
                    return broker.requests().size() >= attempt;
                },
                60.0));
            comm.watchdogTick();
            // The start-up ends, or its request asked again reaches the server.
            ASSERT_TRUE(runMainLoopUntil([&] { return end || broker.requests().size() > attempt; }, 60.0));
        }
        EXPECT_EQ(*end, HqStartupSequence::State::Failed);
        EXPECT_EQ(hub.hqStartup()->message(), row.message);
        EXPECT_EQ(broker.requests().size(), row.asked);
    }
}

}  // namespace
