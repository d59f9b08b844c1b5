/*
 * Checks the search for the fastest server on three levels: the bare choice from given times,
 * whole searches with scripted probes, and the real probes against loopback sockets. A search
 * started with a list runs its probes side by side, while a collector gathers the reports, settles
 * the index, saves the list and posts the end to the owner. Ends catches both callbacks and lets a
 * test wait for them. Promises hold probes back so that a test decides when they may report, and
 * probes capture what they need by value because they can outlive the test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "config/SiteSearch.h"
#include "tests/platform/LoopbackServer.h"

namespace {

using Kind = SiteSearch::Kind;

// The scripted probes below see only this record, so the tests use the port to tell servers apart.
TradeSite site(const std::string& ip, int port) {
    TradeSite s;
    s.setIp(ip);
    s.setNport(port);
    return s;
}

// The index is the choice held before the search, and it stays the answer when no server
// qualifies.
TradeSiteInfo listOf(std::vector<TradeSite> sites, int index = 0) {
    TradeSiteInfo list;
    list.setNlastindex(index);
    list.setTradesites(std::move(sites));
    return list;
}

// Records the saves and the ends of searches; the end is handed over on the collector's thread.
struct Ends {
    SiteSearch::Post post() {
        // Runs the task at once on the calling thread instead of queueing it, so the tests need no
        // event loop.
        return [](std::function<void()> task) { task(); };
    }
    SiteSearch::Save save() {
        // Both callbacks keep a bare this pointer, so the Ends object has to outlive the last of
        // them.
        return [this](const TradeSiteInfo& list) {
            std::lock_guard guard(lock);
            saved.push_back(list);
        };
    }
    SiteSearch::Done done() {
        return [this](const TradeSiteInfo& list) {
            std::lock_guard guard(lock);
            ended.push_back(list);
            // Only an end wakes a waiter. A save does not, so a test that waits for a save has to
            // poll.
            wake.notify_all();
        };
    }
    // The count is a running total, so a second search on the same object is awaited with 2. The
    // predicate covers an end that came before the wait as well as a spurious wakeup, and the
    // result is false on a timeout.
    bool waitFor(std::size_t count, double seconds) {
        std::unique_lock guard(lock);
        return wake.wait_for(guard, std::chrono::duration<double>(seconds),
                             [&] { return ended.size() >= count; });
    }
    std::mutex lock;
    std::condition_variable wake;
    std::vector<TradeSiteInfo> saved;
    std::vector<TradeSiteInfo> ended;
};

// Trade servers compete on ntime and quote servers on stime, and only among those marked as
// probed. A quote server that connects in 0.01 s but needs 0.5 s for the exchange loses to one
// with 0.2 s and 0.05 s. Negative times, kFailedTime and 10000 s never win. With no candidate the
// old index stays, even 3 for an empty list.
TEST(SiteSearchChoice, FirstOfTheFastestThatQualify) {
    struct Case {
        const char* name;
        Kind kind;
        std::vector<std::tuple<bool, double, double>> sites;  // probed, ntime, stime
        int index;
        int expected;
    };
    const Case cases[] = {
        {"trade: 0.2, 0.1, 0.1", Kind::Trade, {{true, 0.2, -1}, {true, 0.1, -1}, {true, 0.1, -1}}, 0, 1},
        {"trade: unprobed never wins", Kind::Trade, {{false, 0.01, -1}, {true, 0.3, -1}}, 0, 1},
        {"trade: nothing measured keeps the index", Kind::Trade, {{true, -1, -1}, {true, -1, -1}}, 1, 1},
        {"trade: 10000 s never wins", Kind::Trade, {{true, 10000.0, -1}, {true, -1, -1}}, 1, 1},
        {"quote: exchange time counts", Kind::Quote, {{true, 0.01, 0.5}, {true, 0.2, 0.05}}, 0, 1},
        {"quote: connected, no exchange", Kind::Quote, {{true, 0.01, -1}, {true, 0.2, 0.3}}, 0, 1},
        {"quote: failed exchange",
         Kind::Quote,
         {{true, 0.01, SiteSearch::kFailedTime}, {true, -1, -1}},
         1,
         1},
        {"empty list", Kind::Quote, {}, 3, 3},
    };
    for (const auto& c : cases) {
        std::vector<TradeSite> sites;
        for (const auto& [probed, ntime, stime] : c.sites) {
            TradeSite s;
            s.setBfindbest(probed);
            s.setNtime(ntime);
            s.setStime(stime);
            sites.push_back(s);
        }
        EXPECT_EQ(SiteSearch::chooseFastest(c.kind, listOf(sites, c.index)), c.expected) << c.name;
    }
}

TEST(SiteSearchRun, EqualTimesGoToTheFirstAndEverySearchMeasuresAfresh) {
    // An unreachable server with a time left from an earlier search, 0.2 s, 0.1 s, and a second
    // 0.1 s server that reports last.
    // Probes may outlive the test (the last one is not waited for): they own what they use.
    struct Shared {
        std::map<int, SiteSearch::ProbeTimes> times = {
            {1, {-1, -1}}, {2, {0.2, -1}}, {3, {0.1, -1}}, {4, {0.1, -1}}};
        // Atomic because the probes count themselves from several threads.
        std::atomic<int> reported{0};
    };
    auto shared = std::make_shared<Shared>();
    Ends ends;
    SiteSearch search(
        Kind::Trade,
        [shared](const TradeSite& s) {
            // Server 4 holds back until the other three have been counted. Its 0.1 s equals that
            // of server 3, so the earlier one, at index 2, is expected whether or not the last
            // report still gets in.
            while (s.nport() == 4 && shared->reported < 3) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++shared->reported;
            return shared->times.at(s.nport());
        },
        {}, ends.post());
    // Server a is given 0.001 s and a set flag from before. Its probe now yields -1, so if the
    // search kept the old values, index 0 would win.
    auto list = listOf({site("a", 1), site("b", 2), site("c", 3), site("d", 4)});
    (*list.tradesites())[0].setNtime(0.001);
    (*list.tradesites())[0].setBfindbest(true);
    ASSERT_TRUE(search.start(list, ends.save(), ends.done()));
    ASSERT_TRUE(ends.waitFor(1, 10));
    std::lock_guard guard(ends.lock);
    EXPECT_EQ(ends.ended[0].nlastindex(), 2);
    ASSERT_EQ(ends.saved.size(), 1u);
    EXPECT_EQ(ends.saved[0].nlastindex(), 2);
    // The saved list carries the new result, not the 0.001 s it was started with.
    EXPECT_EQ((*ends.saved[0].tradesites())[0].ntime(), -1.0);
    // The search must have stopped counting as running before it reports its end, or this check
    // would race with the collector.
    EXPECT_FALSE(search.running());
}

// Two servers that fail at once report before the only one that answers: the search waits for it
// rather than keep the index it had (here a failed server's).
TEST(SiteSearchRun, FailuresFirstDoNotEndTheSearchBeforeTheOneThatAnswers) {
    for (const Kind kind : {Kind::Trade, Kind::Quote}) {
        SCOPED_TRACE(kind == Kind::Trade ? "trade" : "quote");
        struct Shared {
            std::mutex lock;
            int failed = 0;
            std::promise<void> failuresIn;
        };
        auto shared = std::make_shared<Shared>();
        // A shared future can be copied into the probe and waited on from any thread.
        std::shared_future<void> failuresIn = shared->failuresIn.get_future().share();
        Ends ends;
        SiteSearch search(
            kind,
            [shared, failuresIn, kind](const TradeSite& s) {
                if (s.nport() == 3) {
                    failuresIn.wait();
                    // In the quote run server b also connects in 0.1 s, so only the exchange time
                    // separates the two: 0.2 s here against kFailedTime there.
                    return SiteSearch::ProbeTimes{0.1, 0.2};
                }
                std::lock_guard guard(shared->lock);
                // Exactly the second failure opens the gate. A promise accepts its value once, and
                // a further set_value() would throw.
                if (++shared->failed == 2) {
                    shared->failuresIn.set_value();
                }
                // A refused connect; for quotes, also a server that connects but never answers in full.
                return s.nport() == 1 || kind == Kind::Trade
                           ? SiteSearch::ProbeTimes{}
                           : SiteSearch::ProbeTimes{0.1, SiteSearch::kFailedTime};
            },
            {}, ends.post());
        // The search starts with index 1, a server that fails, so ending early would leave 1
        // instead of 2.
        ASSERT_TRUE(
            search.start(listOf({site("a", 1), site("b", 2), site("c", 3)}, 1), ends.save(), ends.done()));
        // The long limit matters only if the search hangs, since the wait returns as soon as the
        // end is reported.
        ASSERT_TRUE(ends.waitFor(1, 120));
        std::lock_guard guard(ends.lock);
        EXPECT_EQ(ends.ended[0].nlastindex(), 2);
    }
}

TEST(SiteSearchRun, EdgeListsAndASecondStartWhileRunning) {
    Ends ends;
    // Every probe of this test blocks on this gate until the value is set, which keeps the second
    // search running for as long as the checks need.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    SiteSearch search(
        Kind::Trade,
        [released](const TradeSite&) {
            released.wait();
            return SiteSearch::ProbeTimes{0.1, -1};
        },
        {}, ends.post());
    // Empty: the collector does not wait; the index stays, the list is saved and reported.
    ASSERT_TRUE(search.start(listOf({}, 2), ends.save(), ends.done()));
    ASSERT_TRUE(ends.waitFor(1, 10));
    EXPECT_EQ(ends.ended[0].nlastindex(), 2);
    EXPECT_EQ(ends.saved.size(), 1u);
    // Three servers whose probes hang: a second start answers yes and starts nothing.
    ASSERT_TRUE(
        search.start(listOf({site("a", 1), site("b", 2), site("c", 3)}, 2), ends.save(), ends.done()));
    // The object that finished the empty list is used again here, so an ended search has to leave
    // it ready for another start.
    EXPECT_TRUE(search.running());
    EXPECT_TRUE(search.start(listOf({site("d", 4)}), ends.save(), ends.done()));
    release->set_value();
    ASSERT_TRUE(ends.waitFor(2, 10));
    // Gives a wrongly started search for server d time to report, which would raise the number of
    // ends to 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard guard(ends.lock);
    EXPECT_EQ(ends.ended.size(), 2u);
    // Three servers show that the list of the first start was searched, not the single server of
    // the refused one.
    EXPECT_EQ(ends.ended[1].tradesites()->size(), 3u);
    // Equal times: the first in the list of those that reported (the last probe is not waited for).
    EXPECT_LT(ends.ended[1].nlastindex(), 2);
}

TEST(SiteSearchRun, HungProbesEndAtTheDeadlineWithOneReport) {
    Ends ends;
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    SiteSearch::Settings settings;
    // Shortens the collecting time so that the deadline is reached quickly.
    settings.collectSeconds = 0.3;
    SiteSearch search(
        Kind::Quote,
        [released](const TradeSite&) {
            released.wait();
            return SiteSearch::ProbeTimes{};
        },
        settings, ends.post());
    ASSERT_TRUE(
        search.start(listOf({site("a", 1), site("b", 2), site("c", 3)}, 1), ends.save(), ends.done()));
    // The probes hang until released below, so only the deadline can have ended the search.
    ASSERT_TRUE(ends.waitFor(1, 120));
    // Nothing was measured by the deadline, so the index given at the start remains.
    EXPECT_EQ(ends.ended[0].nlastindex(), 1);
    // The probes finish only after the end was reported. Their late results must not cause a
    // second one, and the pause below gives such a report time to appear.
    release->set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard guard(ends.lock);
    EXPECT_EQ(ends.ended.size(), 1u);
}

TEST(SiteSearchRun, OwnerGoneBeforeTheEndHearsNothing) {
    Ends ends;
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // Held by pointer so that the search object can be destroyed while its probes are still
    // blocked.
    auto search = std::make_unique<SiteSearch>(
        Kind::Trade,
        [released](const TradeSite&) {
            released.wait();
            return SiteSearch::ProbeTimes{0.1, -1};
        },
        SiteSearch::Settings{}, ends.post());
    search->start(listOf({site("a", 1), site("b", 2)}), ends.save(), ends.done());
    // The gate opens only after this line, so a destructor that waited for the probes would hang
    // here for good.
    search.reset();
    release->set_value();
    // Polls for the save for about two seconds, since done() is expected to stay silent and
    // nothing else would wake a waiter.
    for (int i = 0; i < 200; ++i) {
        std::lock_guard guard(ends.lock);
        if (!ends.saved.empty()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Leaves time for an unwanted end to arrive after the save, so that the empty list below means
    // something.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard guard(ends.lock);
    EXPECT_EQ(ends.saved.size(), 1u);  // the search still saves its list
    EXPECT_TRUE(ends.ended.empty());
}

TEST(SiteSearchProbe, TradeConnectsQuoteExchangesAndFailuresStayUnmeasured) {
    // Nothing ever accepts on this server. The system completes the connection by itself, and that
    // is all the trade probe measures.
    LoopbackServer open(AF_INET);
    ASSERT_TRUE(open.ok());
    std::uint16_t closedPort = 0;
    {
        // Takes a port and gives it up again at the end of the block, so that connecting to it is
        // refused.
        LoopbackServer closed(AF_INET);
        closedPort = closed.port();
    }
    SiteSearch::Settings settings;
    settings.connectSeconds = 2;
    settings.exchangeSeconds = 0.3;
    const auto trade = SiteSearch::tradeProbe(settings);
    EXPECT_GE(trade(site("127.0.0.1", open.port())).ntime, 0.0);
    // A refused port, a name that cannot resolve and port 0 all end as -1.0 instead of throwing.
    EXPECT_EQ(trade(site("127.0.0.1", closedPort)).ntime, -1.0);
    EXPECT_EQ(trade(site("not-an-address.invalid", open.port())).ntime, -1.0);
    EXPECT_EQ(trade(site("127.0.0.1", 0)).ntime, -1.0);
    // The quote probe against a peer that takes the request and answers only sometimes.
    const auto quote = SiteSearch::quoteProbe(
        {1, 2, 3},
        [](std::span<const std::uint8_t> b) {
            // Tells the probe how long the whole reply is, or nothing until two bytes are in. The
            // reply below starts with 0 and 3, so the length is 2 + 3 = 5.
            return b.size() >= 2 ? std::optional<std::size_t>(2 + b[1]) : std::nullopt;
        },
        settings);
    for (const bool answers : {true, false}) {
        LoopbackServer server(AF_INET);
        std::thread peer([&] {
            const int fd = server.acceptOne();
            // Three bytes, the size of the request given to the probe, so the peer answers only
            // after the whole request is in.
            std::uint8_t buf[3];
            ::recv(fd, buf, sizeof buf, MSG_WAITALL);
            if (answers) {
                // The explicit length is needed because the text begins with a zero byte and would
                // otherwise be taken as empty. Sending head and body separately makes the probe
                // put the reply together.
                LoopbackServer::sendText(fd, std::string("\x00\x03", 2));
                LoopbackServer::sendText(fd, "abc");
            }
            // Keeps the connection open while the probe waits, so the silent round tests a missing
            // answer and not a closed socket.
            LoopbackServer::readToEnd(fd, 2000);
            ::close(fd);
        });
        const auto times = quote(site("127.0.0.1", server.port()));
        // The peer uses server and answers by reference, so it has to finish before this round's
        // variables go away.
        peer.join();
        // The connection succeeds in both rounds, so this time is set even when the exchange
        // fails.
        EXPECT_GE(times.ntime, 0.0);
        if (answers) {
            EXPECT_GE(times.stime, 0.0);
            EXPECT_LT(times.stime, 1.0);
        } else {
            EXPECT_EQ(times.stime, SiteSearch::kFailedTime);  // silence is a failure, not a time
        }
    }
}

}  // namespace
