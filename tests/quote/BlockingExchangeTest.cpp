// The older commands that wait for their reply: their parsers over packets packed by
// make_fixtures.py, and the synchronous exchange on the blocking socket against the simulated broker,
// with its four outcomes.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "QuoteFixtures.h"
#include "platform/RunLoop.h"
#include "quote/HqBlocking.h"
#include "quote/HqFurther.h"
#include "quote/HqSnapshot.h"
#include "tests/platform/TinyProxy.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/support/RunMainLoop.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using quote_test::loadPacket;

// --- Parsers -------------------------------------------------------------------------------------

TEST(BlockingReplies, RecordsFieldByField) {
    EXPECT_EQ(getStockChainAsn(loadPacket("stockchain_4602")), 3);

    // Four preset elements against two in the packet: a parser that appended or overwrote in place
    // would leave a size other than 2.
    std::vector<Minute_Unit> minutes(4);  // emptied first
    SinHqInfo current;
    current.closeP = 10.0f;
    getMinuteDataAsn(loadPacket("minute_4606"), minutes, current);
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[0], (Minute_Unit{570, 10.0f, 10.0f, 100, 0.0f}));
    EXPECT_EQ(minutes[1].minute, 571);
    EXPECT_FLOAT_EQ(minutes[1].now, 10.1f);
    EXPECT_FLOAT_EQ(minutes[1].average, 10.05f);
    EXPECT_EQ(minutes[1].nowvol, 200);
    // The rate is a percentage of the previous close given in `current`: (10.1 - 10) * 100 / 10 =
    // 1.
    EXPECT_NEAR(minutes[1].zaf, 1.0f, 1e-4);
    current.zsflag = 1;  // an index counts its volumes in hundreds
    // The same packet is parsed again, so only the index flag can account for the change from 200
    // to 2.
    getMinuteDataAsn(loadPacket("minute_4606"), minutes, current);
    EXPECT_EQ(minutes[1].nowvol, 2);

    std::vector<Analyse_Unit> bars(7);  // emptied first
    getAnalyseDataAsn(loadPacket("analyse_4607"), bars);
    ASSERT_EQ(bars.size(), 3u);
    const Analyse_Unit& b = bars[1];
    EXPECT_EQ(b.date, 20261210);
    EXPECT_EQ(b.time, 0);
    EXPECT_FLOAT_EQ(b.openp, 10.2f);
    EXPECT_FLOAT_EQ(b.highp, 10.6f);
    EXPECT_FLOAT_EQ(b.lowp, 10.1f);
    EXPECT_FLOAT_EQ(b.closep, 10.4f);
    EXPECT_FLOAT_EQ(b.amount, 2.0e6f);
    EXPECT_EQ(b.volumn, 2000);
    EXPECT_EQ(b.maFive, 0.0f);

    const SCVersion version = getSCVersionAsn(loadPacket("scversion_4608"));
    EXPECT_EQ(version.values[0], 3);
    EXPECT_EQ(version.values[1], 2);
    EXPECT_EQ(version.values[2], 7);
    EXPECT_EQ(version.values[3], -1);
}

// The capital fields are preset to values the packet does not supply, so they show whether the
// parser leaves them alone. buyP starts with one level and must come back with five, which shows
// that the lists are replaced.
TEST(BlockingReplies, CurrentSnapshotKeepsItsCapitalFigures) {
    SinHqInfo hq;
    hq.J_zgb = 77.0f;
    hq.ActiveCapital = 66.0f;
    hq.J_hy = 5;
    hq.buyP = LevelTexts{"9"};
    getCurrStockAsn(loadPacket("currstock_4605"), hq);
    EXPECT_EQ(hq.setcode, 1);
    EXPECT_EQ(hq.gpcode, "600000");
    EXPECT_EQ(hq.gpname, "浦发银行");
    EXPECT_FLOAT_EQ(hq.closeP, 10.0f);
    EXPECT_FLOAT_EQ(hq.openP, 10.1f);
    EXPECT_FLOAT_EQ(hq.maxP, 10.8f);
    EXPECT_FLOAT_EQ(hq.minP, 9.9f);
    EXPECT_FLOAT_EQ(hq.nowP, 10.5f);
    EXPECT_FLOAT_EQ(hq.volume, 123456.0f);
    EXPECT_EQ(hq.nowVol, 321);
    EXPECT_FLOAT_EQ(hq.amount, 1.25e8f);
    EXPECT_FLOAT_EQ(hq.inside, 60000.5f);
    EXPECT_FLOAT_EQ(hq.outside, 63455.5f);
    ASSERT_EQ(hq.buyP.size(), 5u);
    EXPECT_FLOAT_EQ(std::stof(hq.buyP[0]), 10.5f);
    EXPECT_FLOAT_EQ(std::stof(hq.sellP[4]), 10.55f);
    EXPECT_EQ(hq.buyV[1], "200");
    EXPECT_EQ(hq.sellV[4], "500");
    // From the prices above: (10.5 - 10) * 100 / 10 = 5.
    EXPECT_NEAR(hq.zaf, 5.0f, 1e-4);
    // The figures behind the ask volumes are not read.
    EXPECT_EQ(hq.J_zgb, 77.0f);
    EXPECT_EQ(hq.ActiveCapital, 66.0f);
    EXPECT_EQ(hq.J_hy, 5);
}

TEST(BlockingReplies, ShortPacketsReadAsZeros) {
    const std::vector<std::uint8_t> headerOnly(16, 0);
    EXPECT_EQ(getStockChainAsn(headerOnly), 0);
    std::vector<Minute_Unit> minutes(2);
    // The two preset elements must go even though the packet has no body to read.
    getMinuteDataAsn(headerOnly, minutes, SinHqInfo{});
    EXPECT_TRUE(minutes.empty());
    std::vector<Analyse_Unit> bars(2);
    // Announces three bars and holds one and a half: only the whole one is read.
    auto cut = loadPacket("analyse_4607");
    // The 16-byte header, the 2-byte count, one whole 32-byte bar and 16 bytes of the next make 66
    // bytes, while the count still says three.
    cut.resize(16 + 2 + 32 + 16);
    getAnalyseDataAsn(cut, bars);
    EXPECT_EQ(bars.size(), 1u);
    SinHqInfo hq;
    // Preset to a nonzero value, to show that a missing field is written as zero and does not keep
    // its old content. The rate then has to avoid dividing by that zero.
    hq.closeP = 3.0f;
    getCurrStockAsn(headerOnly, hq);
    EXPECT_EQ(hq.closeP, 0.0f);
    EXPECT_EQ(hq.zaf, 0.0f);  // no previous close, no rate
}

// --- The synchronous exchange against the simulated broker ---------------------------------------

// The simulated market behind a quote listener, and a connection whose hub points at it.
struct BlockingLink {
    // The member order matters: transport is declared before comm, which is built on it, and both
    // it and the hub outlive comm on destruction. The listener must be started before the hub is
    // given its port, because the port is known only then.
    BlockingLink() : comm(transport, false) {
        simbroker::QuoteListener::Options options;
        started = listener.start(options, error);
        listener.setResponder(simbroker::marketResponder(market));
        hub.sites = {{"127.0.0.1", listener.port()}};
        comm.mygetDataDelegate = &hub;
        // Only a hang guard, unless a test sets a deadline of its own.
        comm.syncTimeoutSeconds = 120.0;
        commands.emplace(comm);
    }
    // Runs the call on a worker thread while the main loop runs (the hub answers there).
    template <typename Call>
    auto onWorker(Call call) {
        // The worker writes `result` before it sets `done`, and the result is read only after
        // join(), so it needs no lock. The value has to be default constructible because it exists
        // before the call runs.
        decltype(call()) result{};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            result = call();
            done = true;
        });
        // This thread must keep its loop running while the worker blocks, or the hub could not
        // answer and the exchange would never get its site.
        const bool finished = runMainLoopUntil([&] { return done.load(); }, 60.0);
        // The worker refers to locals of this function, so it is joined even when the 60 seconds
        // ran out. With the default deadline of 120 seconds, the join can then block for longer
        // than the loop did.
        worker.join();
        EXPECT_TRUE(finished);
        return result;
    }
    HqResultData exchange(std::vector<std::uint8_t> payload) {
        return onWorker([&] { return comm.sendIt(payload); });
    }

    // The market reads this clock through the lambda below and no test moves it, so a quote asked
    // for after an exchange can be compared exactly with the one that was sent.
    simbroker::SimClock clock{20261214, 140000};
    simbroker::SimMarket market{1, [this] { return clock; }};
    simbroker::QuoteListener listener;
    std::string error;
    bool started = false;
    PlatformNetTransport transport;
    FakeQuoteHub hub;
    EComm comm;
    std::optional<BlockingQuoteCommands> commands;
};

// Each row sends one command on a worker, compares the request bytes with the fixture and then
// compares the parsed reply with what the simulated market itself says. The expected values come
// from the market, so they need no updating when its generated data change.
TEST(BlockingExchange, EveryCommandAgainstTheSimulatedMarket) {
    BlockingLink link;
    ASSERT_TRUE(link.started) << link.error;
    const simbroker::SimStock& pf = *link.market.find(1, "600000");
    const simbroker::SimStock& pa = *link.market.find(0, "000001");
    auto& cmd = *link.commands;
    // `payload` is a key into the expected requests. `send` runs on the worker thread, while
    // `check` runs afterwards on the test's own thread and reads the reply that comm still holds.
    struct Case {
        const char* name;
        const char* payload;  // as make_fixtures.py packs it
        std::function<HqResultData()> send;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"test_4601", "test_4601", [&] { return cmd.getTest(); },
         [&] { EXPECT_EQ(link.comm.getAnsData().size(), 16u); }},
        {"stockchain_4602", "stockchain_4602", [&] { return cmd.getStockChainReq(1, 10, 5, 2); },
         [&] { EXPECT_EQ(cmd.getStockChainAsn(), 5); }},
        {"list page 4604", "list_4604_unsorted",
         [&] { return cmd.getMultiCurrStockDataReq(14, 0, 0, 25, 0); },
         [&] {
             std::vector<SinHqInfo> rows;
             std::int16_t total = 0;
             getMultiCurrStockDataAsn(rows, &total, link.comm.getAnsData());
             ASSERT_EQ(rows.size(), 25u);
             // The total counts the whole list and not the page, so it may exceed the 25 rows that
             // were asked for.
             EXPECT_GE(total, 25);
             for (const SinHqInfo& row : rows) {
                 const simbroker::SimStock* s = link.market.find(row.setcode, row.gpcode);
                 ASSERT_NE(s, nullptr) << row.gpcode;
                 EXPECT_EQ(row.closeP, s->prevClose);
                 EXPECT_EQ(row.nowP, link.market.quote(*s).now);
             }
         }},
        {"currstock_4605", "currstock_4605", [&] { return cmd.getCurrStockReq("600000", 1); },
         [&] {
             SinHqInfo hq;
             cmd.getCurrStockAsn(hq);
             const simbroker::SimQuote q = link.market.quote(pf);
             EXPECT_EQ(hq.gpcode, "600000");
             EXPECT_EQ(hq.gpname, pf.name);
             EXPECT_EQ(hq.closeP, pf.prevClose);
             EXPECT_EQ(hq.openP, q.open);
             EXPECT_EQ(hq.maxP, q.high);
             EXPECT_EQ(hq.minP, q.low);
             EXPECT_EQ(hq.nowP, q.now);
             EXPECT_EQ(hq.volume, static_cast<float>(q.volume));
             EXPECT_EQ(hq.nowVol, q.lastVolume);
             EXPECT_EQ(hq.amount, q.amount);
             EXPECT_EQ(hq.buyV[0], std::to_string(q.buyVolume[0]));
             EXPECT_EQ(hq.sellV[4], std::to_string(q.sellVolume[4]));
             EXPECT_NEAR(hq.zaf, (q.now - pf.prevClose) * 100 / pf.prevClose, 1e-4);
         }},
        {"minute_4606", "minute_4606", [&] { return cmd.getMinuteDataReq("000001", 0); },
         [&] {
             SinHqInfo current;
             current.closeP = pa.prevClose;
             std::vector<Minute_Unit> points;
             cmd.getMinuteDataAsn(points, current);
             const auto expected = link.market.minutes(pa);
             ASSERT_FALSE(expected.empty());
             ASSERT_EQ(points.size(), expected.size());
             for (std::size_t i = 0; i < points.size(); ++i) {
                 EXPECT_EQ(points[i].minute, expected[i].minute);
                 EXPECT_EQ(points[i].now, expected[i].price);
                 EXPECT_EQ(points[i].average, expected[i].average);
                 EXPECT_EQ(points[i].nowvol, expected[i].volume);
             }
         }},
        {"analyse_4607", "analyse_4607", [&] { return cmd.getAnalyseDataReq("600000", 1, 4, 1, 0, 30); },
         [&] {
             std::vector<Analyse_Unit> bars;
             cmd.getAnalyseDataAsn(bars);
             const auto all = link.market.bars(pf, 4, 1, 0);
             ASSERT_EQ(bars.size(), 30u);
             for (std::size_t i = 0; i < bars.size(); ++i) {
                 // The reply holds the newest 30 bars, oldest first. If the market has 100,
                 // bars[0] is compared with all[70] and bars[29] with all[99].
                 const simbroker::SimBar& e = all[all.size() - 30 + i];
                 EXPECT_EQ(bars[i].date, e.date);
                 EXPECT_EQ(bars[i].openp, e.open);
                 EXPECT_EQ(bars[i].highp, e.high);
                 EXPECT_EQ(bars[i].lowp, e.low);
                 EXPECT_EQ(bars[i].closep, e.close);
                 EXPECT_EQ(bars[i].amount, e.amount);
                 EXPECT_EQ(bars[i].volumn, e.volume);
             }
         }},
        {"ticks 4608", "ticks_4608_newest", [&] { return cmd.getTickDataReq("600000", 1, -1, 20); },
         [&] {
             std::vector<TickInfo> ticks;
             std::int16_t first = 0;
             const auto all = link.market.ticks(pf);
             ASSERT_GE(all.size(), 20u);
             // The return value is the number of ticks in the day, while `ticks` holds just the 20
             // asked for and `first` is the position of the earliest of them. With 300 ticks in
             // the day, `first` would be 280.
             EXPECT_EQ(getTIckDaraAnsEx(link.comm.getAnsData(), ticks, &first),
                       static_cast<std::int32_t>(all.size()));
             EXPECT_EQ(first, static_cast<std::int16_t>(all.size() - 20));
             ASSERT_EQ(ticks.size(), 20u);
             EXPECT_EQ(ticks.back().minute, all.back().minute);
             EXPECT_EQ(ticks.back().nowPrice, all.back().price);
             EXPECT_EQ(ticks.back().nowVol, all.back().volume);
             EXPECT_EQ(ticks.back().inOutFlag, all.back().side);
         }},
        {"scversion_4608", "scversion_4608", [&] { return cmd.getSCVersionReq(3, 2, 7); },
         [&] {
             const SCVersion v = cmd.getSCVersionAsn();
             EXPECT_EQ(v.values[0], 3);
             EXPECT_EQ(v.values[1], 2);
             EXPECT_EQ(v.values[2], 7);
         }},
    };
    const auto& expected = quote_test::expectedRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the previous row's request, so that the count of one below and requests[0]
        // belong to this row.
        link.listener.clearRequests();
        const HqResultData result = link.onWorker(c.send);
        // Stops here on failure, because the checks below index into the reply and would read past
        // the end of an empty one.
        ASSERT_EQ(result.resultStat, 1);
        EXPECT_EQ(result.receiveLen, static_cast<std::int32_t>(result.resultData.size()));
        EXPECT_EQ(result.resultData, link.comm.getAnsData());
        const auto requests = link.listener.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& payload = expected.at(c.payload);
        EXPECT_EQ(requests[0].payload, payload);
        // Only the low byte of the length is kept and the header check expects a zero high byte,
        // so this comparison holds for payloads under 256 bytes.
        const auto length = static_cast<std::uint8_t>(payload.size());
        // Window 1, request 1, priority 1, the length twice.
        EXPECT_EQ(requests[0].header, (std::vector<std::uint8_t>{0, 1, 0, 1, 0, 1, length, 0, length, 0}));
        // The reply header echoes the command.
        EXPECT_EQ(result.resultData[10] | result.resultData[11] << 8, requests[0].command);
        // Has to run before the next row's exchange, since the checks parse the answer data that
        // comm keeps from the latest one.
        c.check();
    }
    // One connection carried them all.
    EXPECT_EQ(link.listener.connectionsAccepted(), 1u);
}

// The table below pairs each fault of the broker with its status, its failure reason and its
// effect on the connection. Every row ends with a good exchange, so the next one starts with an
// open connection.
TEST(BlockingExchange, StatusForEachOutcomeAndTheNextExchangeConnectsAfresh) {
    BlockingLink link;
    ASSERT_TRUE(link.started) << link.error;
    // A port where nothing listens.
    std::uint16_t closedPort = 0;
    {
        // Starting a listener and letting it go at the end of this block yields a port number that
        // was just valid and now has no listener.
        simbroker::QuoteListener gone;
        std::string error;
        ASSERT_TRUE(gone.start({}, error)) << error;
        closedPort = gone.port();
    }
    // Nothing to connect to: -2, and nothing reached the broker.
    link.hub.sites = {{"127.0.0.1", closedPort}};
    const HqResultData refused = link.exchange(getTestReq());
    EXPECT_EQ(refused.resultStat, -2);
    EXPECT_EQ(refused.failure, QuoteFailure::NotConnected);
    EXPECT_EQ(link.listener.connectionsAccepted(), 0u);
    link.hub.sites = {{"127.0.0.1", link.listener.port()}};
    // Opens the connection that the first row of the table relies on. Without it that row would
    // have to connect itself, and its expected increase of 0 would be wrong.
    ASSERT_EQ(link.exchange(getTestReq()).resultStat, 1);

    struct Case {
        const char* name;
        simbroker::QuoteFault fault;
        // Just the silent broker gets a short deadline, 0.3 seconds. The other rows keep 120, so
        // that their status comes from the fault and not from a slow machine. A closed connection
        // is reported with the same -1 and TimedOut as silence.
        double timeout;  // the deadline of each wait
        int status;
        QuoteFailure failure;
    };
    const Case cases[] = {
        {"answered", simbroker::QuoteFault::None, 120.0, 1, QuoteFailure::None},
        {"answered in pieces of 5, 11 and the rest", simbroker::QuoteFault::Split, 120.0, 1,
         QuoteFailure::None},
        {"a compressed body that does not inflate", simbroker::QuoteFault::BadZlib, 120.0, 0,
         QuoteFailure::Unreadable},
        {"no reply within the deadline", simbroker::QuoteFault::Silence, 0.3, -1, QuoteFailure::TimedOut},
        {"closed instead of answering", simbroker::QuoteFault::Close, 120.0, -1, QuoteFailure::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.comm.syncTimeoutSeconds = c.timeout;
        link.listener.injectFault(c.fault);
        // Taken before the faulty exchange, so the comparison at the end of the row covers both
        // that exchange and the good one after it.
        const std::size_t accepted = link.listener.connectionsAccepted();
        // The day's minutes: a body large enough to go compressed.
        const HqResultData result = link.exchange(getMinuteDataReq("600000", 1));
        EXPECT_EQ(result.resultStat, c.status);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.receiveLen, c.status == 1 ? static_cast<std::int32_t>(result.resultData.size()) : 0);
        if (c.status == 1) {
            // The 16-byte header, the 2-byte count and 100 points of 14 bytes make 1418 bytes. A
            // larger result shows that the caller receives the body inflated, with more than 100
            // points in it.
            EXPECT_GT(result.resultData.size(), 16u + 2 + 14 * 100);
        } else {
            EXPECT_TRUE(result.resultData.empty());
        }
        // The fault and the short deadline have to go first, or the follow-up exchange could fail
        // for the same reason and say nothing about recovery.
        link.listener.injectFault(simbroker::QuoteFault::None);
        link.comm.syncTimeoutSeconds = 120.0;
        EXPECT_EQ(link.exchange(getTestReq()).resultStat, 1);
        // A failure leaves the stream out of step: the next exchange comes on a new connection.
        EXPECT_EQ(link.listener.connectionsAccepted(), accepted + (c.status == 1 ? 0u : 1u));
    }
}

// Runs blocking and asynchronous requests side by side on one EComm and checks that neither path
// takes the other's replies. The two use different commands, 4605 and 4601, so the broker's log
// can be sorted by path at the end.
TEST(BlockingExchange, LeavesTheAsynchronousConnectionAlone) {
    BlockingLink link;
    ASSERT_TRUE(link.started) << link.error;
    RecordingQuoteView view;
    // The number returned by the registration is sent as the window in each asynchronous request,
    // and it is what the broker's log is checked against below.
    const auto window = static_cast<std::int16_t>(link.comm.areceiver.SetWinobjs(&view));
    std::atomic<int> answered{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i) {
            if (link.comm.sendIt(getCurrStockReq("600000", 1)).resultStat == 1) {
                ++answered;
            }
        }
        done = true;
    });
    // Meanwhile the asynchronous path sends one request after another.
    std::int16_t reqIndex = 0;
    // Goes on for as long as the worker is busy, so the two paths overlap. The limit of 2000 ends
    // the loop if the worker gets stuck, and keeps the index well within 16 bits.
    while (!done && reqIndex < 2000) {
        const std::size_t before = view.got.size();
        link.comm.AsyncSendData(getTestReq(), window, ++reqIndex);
        // Each request waits for its own reply before the next is sent, which is why the replies
        // can be expected in index order afterwards. Running the loop here also serves the worker,
        // whose hub answers on this thread.
        ASSERT_TRUE(runMainLoopUntil([&] { return view.got.size() > before; }, 30.0));
    }
    // Needed when the loop above stopped at its limit: the worker may still depend on the main
    // loop, so joining it directly could block.
    ASSERT_TRUE(runMainLoopUntil([&] { return done.load(); }, 60.0));
    worker.join();
    EXPECT_EQ(answered, 20);
    ASSERT_EQ(view.got.size(), static_cast<std::size_t>(reqIndex));
    for (std::size_t i = 0; i < view.got.size(); ++i) {
        EXPECT_EQ(view.got[i].result.resultStat, 1);
        EXPECT_EQ(view.got[i].funcId, 4601);
        // The index is incremented before each send, so the first request carries 1 and the reply
        // at position i carries i + 1.
        EXPECT_EQ(view.got[i].reqIndex, static_cast<int>(i + 1));
    }
    // Two connections, each with only its own requests.
    EXPECT_EQ(link.listener.connectionsAccepted(), 2u);
    // Blocking requests always carry window 1 and request 1, while asynchronous ones carry the
    // registered window. A request that took the other path's header would show up here.
    for (const auto& r : link.listener.requests()) {
        if (r.command == 4605) {
            EXPECT_EQ(r.mainID, 1);
            EXPECT_EQ(r.assisID, 1);
        } else {
            EXPECT_EQ(r.command, 4601);
            EXPECT_EQ(r.mainID, window);
        }
    }
}

TEST(BlockingExchange, ThroughAnHttpProxyTunnel) {
    TinyProxy proxy("", "");
    if (!proxy.ready()) {
        GTEST_SKIP() << "tinyproxy is not installed or did not start";
    }
    BlockingLink link;
    ASSERT_TRUE(link.started) << link.error;
    // The site stays the simulated broker's own address, so the exchange reaches the same
    // listener, now by way of the proxy.
    link.hub.proxy = true;
    link.hub.proxyPort = std::to_string(proxy.port());
    EXPECT_EQ(link.exchange(getSCVersionReq(3, 2, 7)).resultStat, 1);
    EXPECT_EQ(getSCVersionAsn(link.comm.getAnsData()).values[2], 7);
    // Clearing the address does not touch the tunnel that is already open, so the next exchange
    // still goes out on it. The injected close then ends that tunnel with -1, and only the
    // exchange after it has to connect and finds no proxy address, which gives -2.
    link.hub.proxyAddress.clear();
    link.listener.injectFault(simbroker::QuoteFault::Close);
    EXPECT_EQ(link.exchange(getTestReq()).resultStat, -1);
    EXPECT_EQ(link.exchange(getTestReq()).resultStat, -2);  // no proxy address to connect to
}

TEST(BlockingExchangeDeathTest, NeverOnTheMainThread) {
    // The threadsafe style runs the test again from the start in a fresh child process instead of
    // continuing in a plain fork, which matters once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PlatformNetTransport transport;
    EComm comm(transport, false);
    // Expects the main-thread assertion to end the process in debug builds. With NDEBUG defined
    // the macro just runs the statement and expects no death.
    EXPECT_DEBUG_DEATH(comm.sendIt(getTestReq()), "isMainThread");
}

}  // namespace
