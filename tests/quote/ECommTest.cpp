#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "tests/quote/QuoteFakes.h"

namespace {

const std::vector<std::uint8_t> kPayload = {0x68, 0x10, 0xAA};

// The connection with a hand-driven transport and clock, a hub with two sites and two views.
class QuoteLink : public testing::Test {
protected:
    QuoteLink() : comm(transport, false) {
        comm.mygetDataDelegate = &hub;
        comm.menuDelegate = &mainView;
        hub.comm = &comm;
        first = comm.areceiver.SetWinobjs(&view1);
        second = comm.areceiver.SetWinobjs(&view2);
    }

    std::vector<std::vector<std::uint8_t>>& writes() { return transport.base.log.writes; }
    std::vector<std::string>& connects() { return transport.base.log.connects; }
    void connect() { transport.socket().onSocketConnect("10.1.2.3", 7709); }
    void read(const std::vector<std::uint8_t>& bytes) { transport.socket().onSocketRead(bytes); }
    // Moves the connection's clock on, lets the watchdog look and runs what it posted on the "main
    // loop".
    void secondsPass(std::int64_t seconds) {
        transport.base.clock += seconds;
        comm.watchdogTick();
        transport.base.runPending();
    }
    // Lets the watchdog see the request as overdue and runs the time-out.
    void timeOut() { secondsPass(comm.njobtimeout + 1); }
    // Sets the application's clock, which the hub's clock differences apply to, to the given time
    // of day.
    void setTimeOfDay(int hour, int minute) {
        using namespace std::chrono;
        hub.localTime = floor<days>(hub.localTime) + hours{hour} + minutes{minute};
    }
    // Sets the transport's clock, which only times the connection's time-outs, to the given local
    // time of day.
    void setTransportTimeOfDay(int hour, int minute) {
        std::time_t now = static_cast<std::time_t>(transport.base.clock);
        std::tm local{};
        localtime_r(&now, &local);
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = 0;
        transport.base.clock = std::mktime(&local);
    }

    FakeQuoteTransport transport;
    FakeQuoteHub hub;
    FakeMainView mainView;
    EComm comm;
    RecordingQuoteView view1;
    RecordingQuoteView view2;
    std::int32_t first = 0;
    std::int32_t second = 0;
};

TEST_F(QuoteLink, FirstSendConnectsAndWritesTheFramedRequest) {
    EXPECT_TRUE(comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 7));
    EXPECT_EQ(connects(), (std::vector<std::string>{"10.1.2.3 7709"}));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0], *buildQuoteRequest(kPayload, 1, 7));
    EXPECT_TRUE(comm.isRequestInFlight());
    connect();
    EXPECT_TRUE(comm.connFlag);
    EXPECT_FALSE(comm.bconnflag);
    EXPECT_EQ(mainView.connTips, 1);
    EXPECT_EQ(writes().size(), 1u);  // already written; nothing twice
}

TEST_F(QuoteLink, ReplyInPiecesIsDeliveredOnceToItsView) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(second), 3);
    connect();
    const auto reply = quoteReply(static_cast<std::uint16_t>(second), 3, 4617, {9, 8, 7, 6});
    read({reply.begin(), reply.begin() + 5});
    read({reply.begin() + 5, reply.begin() + 16});
    EXPECT_TRUE(view2.got.empty());
    read({reply.begin() + 16, reply.end()});
    ASSERT_EQ(view2.got.size(), 1u);
    EXPECT_TRUE(view1.got.empty());
    EXPECT_EQ(view2.got[0].funcId, 4617);
    EXPECT_EQ(view2.got[0].reqIndex, 3);
    EXPECT_EQ(view2.got[0].result.resultStat, 1);
    EXPECT_EQ(view2.got[0].result.receiveLen, 20);
    EXPECT_EQ(view2.got[0].result.resultData, reply);
    EXPECT_FALSE(comm.isRequestInFlight());
    EXPECT_EQ(comm.queuedRequests(), 0u);
}

TEST_F(QuoteLink, BadBodiesAndStrangersAreNotGoodReplies) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        int delivered;  // -1: nothing delivered
    };
    const auto w = static_cast<std::uint16_t>(first);
    const Case cases[] = {
        {"bad zlib", quoteReply(w, 5, 4617, {0xA5, 0xA5, 0xA5, 0xA5, 0xA5}, true, 50), 0},
        {"wrong request index", quoteReply(w, 6, 4617, {1}), -1},
        {"wrong window", quoteReply(static_cast<std::uint16_t>(second), 5, 4617, {1}), -1},
        {"stray bytes behind",
         [&] {
             auto r = quoteReply(w, 5, 4617, {1});
             r.push_back(0);
             return r;
         }(),
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view1.got.clear();
        view2.got.clear();
        comm.clearAllRequest();
        comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 5);
        connect();
        read(c.bytes);
        if (c.delivered < 0) {
            EXPECT_TRUE(view1.got.empty());
            EXPECT_TRUE(view2.got.empty());
            EXPECT_TRUE(comm.isRequestInFlight());  // the watchdog ends it
            timeOut();
        } else {
            ASSERT_EQ(view1.got.size(), 1u);
            EXPECT_EQ(view1.got[0].result.resultStat, c.delivered);
            EXPECT_EQ(view1.got[0].result.receiveLen, 0);
            EXPECT_TRUE(comm.errorFlag);
        }
    }
}

TEST_F(QuoteLink, ThreeSendsWhileAwaitingSendOnlyTheLast) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
    connect();
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(second), 3);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 4);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{1, 4}));
    EXPECT_EQ(writes().size(), 1u);
    read(quoteReply(static_cast<std::uint16_t>(first), 1, 4200, {0}));
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[1], *buildQuoteRequest(kPayload, static_cast<std::int16_t>(first), 4));
    read(quoteReply(static_cast<std::uint16_t>(first), 4, 4200, {0}));
    EXPECT_EQ(writes().size(), 2u);
    // Each replaced request is answered at once with its failure, the request index where the
    // command code stands.
    ASSERT_EQ(view1.got.size(), 3u);
    EXPECT_EQ(view1.got[0].funcId, 2);
    EXPECT_EQ(view1.got[0].result.failure, QuoteFailure::Replaced);
    EXPECT_EQ(view1.got[1].reqIndex, 1);
    EXPECT_EQ(view1.got[2].reqIndex, 4);
    ASSERT_EQ(view2.got.size(), 1u);
    EXPECT_EQ(view2.got[0].funcId, 3);
    EXPECT_EQ(view2.got[0].result.failure, QuoteFailure::Replaced);
}

// A view whose waiting request a newer one replaced is offered the waiting place once a reply has
// come and nothing waits: once however often it lost it, in the order the views lost theirs, until
// one of them takes it; the others wait for the next reply. A view gone meanwhile is skipped.
TEST_F(QuoteLink, AReplacedViewIsOfferedTheWaitingPlaceOnceTheLineIsFree) {
    RecordingQuoteView third;
    const std::int32_t gone = comm.areceiver.SetWinobjs(&third);
    const auto send = [&](std::int32_t view, std::int16_t request) {
        comm.AsyncSendData(kPayload, static_cast<std::int16_t>(view), request);
    };
    send(first, 1);
    connect();
    send(first, 2);
    send(gone, 3);    // replaces 2
    send(second, 4);  // replaces 3
    send(first, 5);   // replaces 4
    send(second, 6);  // replaces 5
    comm.areceiver.RemoveWinobj(gone);
    EXPECT_EQ(view1.offers + view2.offers + third.offers, 0);  // nothing is free yet

    // Each offered view asks again; the first to ask takes the waiting place.
    view1.onLineFree = [&] { send(first, 7); };
    view2.onLineFree = [&] { send(second, 8); };
    read(quoteReply(static_cast<std::uint16_t>(first), 1, 4200, {0}));
    // 6 went out; view 1 lost its request first and asks again, the view gone is skipped.
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{6, 7}));
    EXPECT_EQ(view1.offers, 1);
    EXPECT_EQ(view2.offers, 0);
    EXPECT_EQ(third.offers, 0);
    read(quoteReply(static_cast<std::uint16_t>(second), 6, 4200, {0}));
    // View 2 lost 4 and wants it again.
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{7, 8}));
    EXPECT_EQ(view2.offers, 1);
    read(quoteReply(static_cast<std::uint16_t>(first), 7, 4200, {0}));
    read(quoteReply(static_cast<std::uint16_t>(second), 8, 4200, {0}));
    // Nothing more was replaced: nobody is offered anything again, nothing is sent twice.
    EXPECT_EQ(view1.offers, 1);
    EXPECT_EQ(view2.offers, 1);
    EXPECT_EQ(writes().size(), 4u);
    EXPECT_EQ(comm.queuedRequests(), 0u);
    EXPECT_FALSE(comm.isRequestInFlight());
}

// The waiting place goes to the more urgent request: what the customer asked of the page on show
// (Page) before that page's own refresh (Refresh) before anything beside it (Side). A request that
// is less urgent than the one waiting is answered Replaced at once, and its view is offered the
// place once the line is free; one as urgent or more replaces the one waiting, as before.
TEST_F(QuoteLink, TheWaitingPlaceGoesToTheMoreUrgentRequest) {
    using Rank = QuoteRequestRank;
    struct Case {
        const char* name;
        Rank waiting;
        Rank newer;
        bool newerTakesThePlace;
    };
    const Case cases[] = {
        {"index quotes behind a PageDown's load", Rank::Page, Rank::Side, false},
        {"a refresh behind a PageDown's load", Rank::Page, Rank::Refresh, false},
        {"the titles behind a refresh", Rank::Refresh, Rank::Side, false},
        {"a load behind the index quotes", Rank::Side, Rank::Page, true},
        {"a load behind a refresh", Rank::Refresh, Rank::Page, true},
        {"a newer load behind a load", Rank::Page, Rank::Page, true},
        {"newer index quotes behind older ones", Rank::Side, Rank::Side, true},
    };
    const auto w1 = static_cast<std::int16_t>(first);
    const auto w2 = static_cast<std::int16_t>(second);
    std::int16_t next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view1 = RecordingQuoteView();
        view2 = RecordingQuoteView();
        const std::int16_t inFlight = next++, older = next++, newer = next++;
        comm.AsyncSendData(kPayload, w1, inFlight, Rank::Side);
        connect();
        comm.AsyncSendData(kPayload, w1, older, c.waiting);
        comm.AsyncSendData(kPayload, w2, newer, c.newer);
        const std::int16_t goes = c.newerTakesThePlace ? newer : older;
        const std::int16_t loser = c.newerTakesThePlace ? older : newer;
        RecordingQuoteView& loserView = c.newerTakesThePlace ? view1 : view2;
        EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{inFlight, goes}));
        ASSERT_EQ(loserView.got.size(), 1u);
        EXPECT_EQ(loserView.got[0].funcId, loser);
        EXPECT_EQ(loserView.got[0].result.failure, QuoteFailure::Replaced);
        // The one waiting goes next; the loser, offered the place then, asks again behind it.
        const std::int16_t again = next++;
        loserView.onLineFree = [&] {
            comm.AsyncSendData(kPayload, c.newerTakesThePlace ? w1 : w2, again, Rank::Side);
        };
        const std::size_t before = writes().size();
        read(quoteReply(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(inFlight), 4200, {0}));
        ASSERT_EQ(writes().size(), before + 1);
        EXPECT_EQ(writes().back(), *buildQuoteRequest(kPayload, c.newerTakesThePlace ? w2 : w1, goes));
        EXPECT_EQ(loserView.offers, 1);
        EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{goes, again}));
        read(quoteReply(static_cast<std::uint16_t>(c.newerTakesThePlace ? second : first),
                        static_cast<std::uint16_t>(goes), 4200, {0}));
        read(quoteReply(static_cast<std::uint16_t>(c.newerTakesThePlace ? first : second),
                        static_cast<std::uint16_t>(again), 4200, {0}));
        EXPECT_EQ(loserView.offers, 1);
        ASSERT_EQ(comm.queuedRequests(), 0u);
        ASSERT_FALSE(comm.isRequestInFlight());
    }
}

// A request beside the page (or the page's own refresh), or a page's request for a page the customer
// has left since, that is in flight when the customer's request for the page comes keeps the line
// only kSideYieldSeconds: then, with none of its answer come, it is given up as if replaced (its
// view is offered the line later), and the page's request goes on a line made afresh, where the late
// answer of the one given up cannot arrive. Nothing else gives way: a load to a load for the same
// page (older bars), a load that does not say what it is for, anything to a refresh, an answer half
// arrived, a request on a line still being made (the page's would wait for the same connection).
TEST_F(QuoteLink, ARequestBesideThePageGivesWayToTheCustomersRequest) {
    using Rank = QuoteRequestRank;
    struct Case {
        const char* name;
        Rank inFlight;
        const char* inFlightFor;
        Rank waiting;
        const char* waitingFor;
        std::int64_t seconds;
        bool partOfItsAnswerCame;
        bool givesWay;
        bool lineMade = true;
    };
    constexpr const char* kLeft = "stock 1 600000";
    constexpr const char* kNext = "stock 1 600004";
    const Case cases[] = {
        {"the index quotes, lost, before a PageDown's load", Rank::Side, "", Rank::Page, kNext, 2, false,
         true},
        {"a refresh, lost, before a PageDown's load", Rank::Refresh, kLeft, Rank::Page, kNext, 2, false,
         true},
        {"the load of a stock left, lost, before the next stock's load", Rank::Page, kLeft, Rank::Page, kNext,
         2, false, true},
        {"the index quotes within their moment", Rank::Side, "", Rank::Page, kNext, 1, false, false},
        {"the load of a stock left within its moment", Rank::Page, kLeft, Rank::Page, kNext, 1, false, false},
        {"the index quotes with half their answer come", Rank::Side, "", Rank::Page, kNext, 2, true, false},
        {"the load of a stock left with half its answer come", Rank::Page, kLeft, Rank::Page, kNext, 2, true,
         false},
        {"a load before the older bars of its stock", Rank::Page, kNext, Rank::Page, kNext, 2, false, false},
        {"a load before a newer load, neither saying what for", Rank::Page, "", Rank::Page, "", 2, false,
         false},
        {"a load saying what for before one that does not", Rank::Page, kLeft, Rank::Page, "", 2, false,
         false},
        {"the index quotes before a refresh", Rank::Side, "", Rank::Refresh, kNext, 2, false, false},
        {"the load of a stock left before a refresh", Rank::Page, kLeft, Rank::Refresh, kNext, 2, false,
         false},
        {"the load of a stock left on a line still being made", Rank::Page, kLeft, Rank::Page, kNext, 2,
         false, false, false},
        {"the index quotes on a line still being made", Rank::Side, "", Rank::Page, kNext, 2, false, false,
         false},
    };
    const auto w1 = static_cast<std::int16_t>(first);
    const auto w2 = static_cast<std::int16_t>(second);
    std::int16_t next = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        transport.base.posted.clear();
        view1 = RecordingQuoteView();
        view2 = RecordingQuoteView();
        const std::int16_t beside = next++, page = next++, again = next++;
        comm.AsyncSendData(kPayload, w1, beside, c.inFlight, c.inFlightFor);
        if (c.lineMade) {
            connect();
        }
        comm.AsyncSendData(kPayload, w2, page, c.waiting, c.waitingFor);
        const std::vector<std::uint8_t> besideReply =
            quoteReply(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(beside), 4200, {0});
        if (c.partOfItsAnswerCame) {
            read(std::vector<std::uint8_t>(besideReply.begin(), besideReply.begin() + 4));
        }
        view1.onLineFree = [&] { comm.AsyncSendData(kPayload, w1, again, Rank::Side); };
        const std::size_t connectsBefore = connects().size();
        const std::size_t writesBefore = writes().size();
        secondsPass(c.seconds);

        if (!c.givesWay) {
            EXPECT_TRUE(view1.got.empty());
            EXPECT_EQ(connects().size(), connectsBefore);
            EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{beside, page}));
            if (!c.lineMade) {
                connect();
            }
            // Its answer (or the rest of it) comes, and the page's request goes on the same line.
            if (c.partOfItsAnswerCame) {
                read(std::vector<std::uint8_t>(besideReply.begin() + 4, besideReply.end()));
            } else {
                read(besideReply);
            }
            ASSERT_EQ(view1.got.size(), 1u);
            EXPECT_EQ(view1.got[0].result.failure, QuoteFailure::None);
            EXPECT_EQ(writes().back(), *buildQuoteRequest(kPayload, w2, page));
            read(quoteReply(static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(page), 4200, {0}));
            ASSERT_EQ(comm.queuedRequests(), 0u);
            continue;
        }
        ASSERT_EQ(view1.got.size(), 1u);
        EXPECT_EQ(view1.got[0].funcId, beside);
        EXPECT_EQ(view1.got[0].result.failure, QuoteFailure::Replaced);
        EXPECT_TRUE(view2.got.empty());
        // The page's request goes on a new line, once it is made.
        ASSERT_EQ(connects().size(), connectsBefore + 1);
        EXPECT_EQ(writes().size(), writesBefore);
        connect();
        ASSERT_EQ(writes().size(), writesBefore + 1);
        EXPECT_EQ(writes().back(), *buildQuoteRequest(kPayload, w2, page));
        read(quoteReply(static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(page), 4200, {0}));
        ASSERT_EQ(view2.got.size(), 1u);
        EXPECT_EQ(view2.got[0].result.failure, QuoteFailure::None);
        // The view that gave way asks again once the line is free; no time-out was counted.
        EXPECT_EQ(view1.offers, 1);
        EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{again}));
        EXPECT_EQ(comm.ntimeoutnum(), 0);
        read(quoteReply(static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(again), 4200, {0}));
        ASSERT_EQ(comm.queuedRequests(), 0u);
    }
}

// On a slow line a request beside the page keeps the line twice as long as the slowest of the last
// answers took, not a fixed moment: a new line there would cost more than the wait.
TEST_F(QuoteLink, OnASlowLineARequestBesideThePageKeepsTheLineLonger) {
    using Rank = QuoteRequestRank;
    const auto w1 = static_cast<std::int16_t>(first);
    const auto w2 = static_cast<std::int16_t>(second);
    comm.AsyncSendData(kPayload, w1, 1, Rank::Page);
    connect();
    transport.base.clock += 3;
    read(quoteReply(static_cast<std::uint16_t>(first), 1, 4200, {0}));
    ASSERT_EQ(view1.got.size(), 1u);

    comm.AsyncSendData(kPayload, w1, 2, Rank::Side);
    comm.AsyncSendData(kPayload, w2, 3, Rank::Page);
    const std::size_t connectsBefore = connects().size();
    for (int tick = 1; tick <= 5; ++tick) {
        secondsPass(1);
    }
    EXPECT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(connects().size(), connectsBefore);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{2, 3}));

    secondsPass(1);
    ASSERT_EQ(view1.got.size(), 2u);
    EXPECT_EQ(view1.got[1].result.failure, QuoteFailure::Replaced);
    EXPECT_EQ(connects().size(), connectsBefore + 1);
}

// A watchdog check that comes only after the time-out of a request that could have given way ends it
// as timed out: the moment has passed long since, and the line is counted as silent.
TEST_F(QuoteLink, ARequestPastItsTimeOutEndsTimedOutNotGivenUp) {
    using Rank = QuoteRequestRank;
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1, Rank::Page, "stock 1 600000");
    connect();
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(second), 2, Rank::Page, "stock 1 600004");
    timeOut();
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(view1.got[0].result.failure, QuoteFailure::TimedOut);
    EXPECT_EQ(comm.ntimeoutnum(), 1);
}

// A view that wants nothing any more leaves the place to the next one in line.
TEST_F(QuoteLink, AViewThatAsksNothingLeavesThePlaceToTheNext) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
    connect();
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(second), 3);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 4);  // replaces 3
    view2.onLineFree = [&] { comm.AsyncSendData(kPayload, static_cast<std::int16_t>(second), 5); };
    read(quoteReply(static_cast<std::uint16_t>(first), 1, 4200, {0}));
    EXPECT_EQ(view1.offers, 1);
    EXPECT_EQ(view2.offers, 1);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{4, 5}));
}

TEST_F(QuoteLink, OversizedPayloadIsRefusedAndNothingIsSent) {
    EXPECT_FALSE(comm.AsyncSendData(std::vector<std::uint8_t>(65536, 1), 1, 1));
    EXPECT_TRUE(writes().empty());
    EXPECT_EQ(comm.queuedRequests(), 0u);
}

TEST_F(QuoteLink, TimeOutFailsTheRightViewAndTheNextRequestReconnects) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(second), 11);
    connect();
    transport.base.clock += comm.njobtimeout;  // not more than the time-out yet
    comm.watchdogTick();
    EXPECT_EQ(transport.base.runPending(), 0);
    transport.base.clock += 1;
    comm.watchdogTick();
    // The watchdog only posts; nothing has changed until the main loop handles it.
    EXPECT_TRUE(comm.isRequestInFlight());
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 12);
    comm.watchdogTick();  // one event per time-out
    EXPECT_EQ(transport.base.runPending(), 1);
    ASSERT_EQ(view2.got.size(), 1u);
    EXPECT_EQ(view2.got[0].funcId, 11);  // the request index stands where a command would
    EXPECT_EQ(view2.got[0].reqIndex, 0);
    EXPECT_EQ(view2.got[0].result.resultStat, 0);
    // The request waiting behind is cleared with the queue, and answered as timed out too.
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(view1.got[0].funcId, 12);
    EXPECT_EQ(view1.got[0].result.failure, QuoteFailure::TimedOut);
    EXPECT_EQ(comm.ntimeoutnum(), 1);
    EXPECT_EQ(mainView.refreshes, 1);
    EXPECT_FALSE(comm.connFlag);
    EXPECT_EQ(comm.queuedRequests(), 0u);
    const std::size_t connectsBefore = connects().size();
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 13);
    EXPECT_EQ(connects().size(), connectsBefore + 1);
    // A good reply resets the count, so a later single time-out only refreshes again.
    connect();
    read(quoteReply(static_cast<std::uint16_t>(first), 13, 4200, {0}));
    EXPECT_EQ(comm.ntimeoutnum(), 0);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 14);
    timeOut();
    EXPECT_EQ(comm.ntimeoutnum(), 1);
    EXPECT_EQ(hub.siteChanges, 0);
    EXPECT_EQ(mainView.refreshes, 2);
}

TEST_F(QuoteLink, AConnectNobodyWaitsForTimesOutWithoutFailingAnAnsweredRequest) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 31);
    connect();
    read(quoteReply(static_cast<std::uint16_t>(first), 31, 4200, {0}));
    comm.connFlag = false;
    EXPECT_EQ(comm.connectToServer(), EComm::kConnectStarted);  // and the connect hangs
    timeOut();
    ASSERT_EQ(view1.got.size(), 1u);  // request 31 was answered; it is not failed as well
    EXPECT_EQ(view1.got[0].result.resultStat, 1);
    EXPECT_TRUE(view2.got.empty());
    EXPECT_FALSE(comm.bconnflag);
    EXPECT_EQ(comm.ntimeoutnum(), 1);
}

TEST_F(QuoteLink, ATimeOutOvertakenByItsReplyIsVoid) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 21);
    connect();
    transport.base.clock += comm.njobtimeout + 1;
    comm.watchdogTick();
    read(quoteReply(static_cast<std::uint16_t>(first), 21, 4200, {0}));
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 22);
    transport.base.runPending();
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(view1.got[0].result.resultStat, 1);
    EXPECT_TRUE(comm.isRequestInFlight());  // 22 goes on
    EXPECT_EQ(comm.ntimeoutnum(), 0);
}

TEST_F(QuoteLink, RepeatedTimeOutsByServerTime) {
    struct Step {
        int hour;
        int minute;
        int initTips;
        int siteChanges;
    };
    // First time-out at 08:40 only refreshes; the second at 08:45 shows the initialising tip once;
    // 08:50 changes nothing; 09:00 moves to the next site.
    const Step steps[] = {{8, 40, 0, 0}, {8, 45, 1, 0}, {8, 50, 1, 0}, {9, 0, 1, 1}};
    for (const auto& s : steps) {
        setTimeOfDay(s.hour, s.minute);
        comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
        connect();
        timeOut();
        EXPECT_EQ(mainView.initTips, s.initTips) << s.hour << ":" << s.minute;
        EXPECT_EQ(hub.siteChanges, s.siteChanges) << s.hour << ":" << s.minute;
    }
    EXPECT_EQ(hub.index, 1u);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2);
    EXPECT_EQ(connects().back(), "10.1.2.4 7710");
}

TEST_F(QuoteLink, ThePreOpenWindowIsTheServersClock) {
    // Local 07:45 is 08:45 on a server one hour ahead.
    setTimeOfDay(7, 45);
    hub.hourDiff = 1;
    for (int i = 0; i < 2; ++i) {
        comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
        connect();
        timeOut();
    }
    EXPECT_EQ(mainView.initTips, 1);
    EXPECT_TRUE(comm.initFlag);
    EXPECT_EQ(hub.siteChanges, 0);
}

TEST_F(QuoteLink, ThePreOpenWindowFollowsTheServersClockAcrossMidnight) {
    // Local 23:45 is 08:45 of the next day on a server nine hours ahead.
    setTimeOfDay(23, 45);
    hub.hourDiff = 9;
    for (int i = 0; i < 2; ++i) {
        comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
        connect();
        timeOut();
    }
    EXPECT_EQ(mainView.initTips, 1);
    EXPECT_EQ(hub.siteChanges, 0);
}

// The hub measured the server's offset against the application's clock; the transport's clock, which
// times the time-outs, may read another time of day (a test's fixed clock, or a wall clock set meanwhile).
struct ClockCase {
    int appHour, appMinute;
    int transportHour, transportMinute;
    bool initialising;
};

class QuoteLinkClocks : public QuoteLink, public testing::WithParamInterface<ClockCase> {};

TEST_P(QuoteLinkClocks, ThePreOpenWindowGoesByTheApplicationsClockNotTheTransports) {
    const ClockCase& c = GetParam();
    setTimeOfDay(c.appHour, c.appMinute);
    setTransportTimeOfDay(c.transportHour, c.transportMinute);
    for (int i = 0; i < 2; ++i) {
        comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
        connect();
        timeOut();
    }
    EXPECT_EQ(mainView.initTips, c.initialising ? 1 : 0);
    EXPECT_EQ(comm.initFlag, c.initialising);
    EXPECT_EQ(hub.siteChanges, c.initialising ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(AppAndTransport, QuoteLinkClocks,
                         testing::Values(ClockCase{8, 50, 10, 0, true}, ClockCase{10, 0, 8, 50, false}));

TEST(ServerMinuteOfDay, CarriesAndBorrowsLikeAClock) {
    struct Case {
        int hour, minute, second;              // local
        int hourDiff, minuteDiff, secondDiff;  // server minus local, field by field
        int expected;
    };
    const Case cases[] = {
        {8, 30, 30, 0, 0, 30, 8 * 60 + 31},  // seconds carry into the minute
        {9, 0, 10, 0, 0, -20, 8 * 60 + 59},  // and borrow from it
        {8, 59, 59, 0, 0, 1, 9 * 60},        // into the hour
        {9, 10, 0, 0, -20, 0, 8 * 60 + 50},  // minutes borrow from the hour
        {23, 50, 0, 9, 0, 0, 8 * 60 + 50},   // past midnight
        {0, 30, 0, -16, 0, 0, 8 * 60 + 30},  // back before midnight
        {0, 0, 5, 0, 0, -10, 23 * 60 + 59},  // a second's borrow across midnight
        {23, 59, 59, 0, 0, 1, 0},            // a second's carry across midnight
        {0, 10, 0, 8, 25, 0, 8 * 60 + 35},
        // Server 00:00:30 of 1 January against local 23:59:50 of 31 December: every field differs.
        {23, 59, 50, -23, -59, -20, 0},
        {12, 0, 0, 0, 0, 0, 12 * 60},
    };
    for (const Case& c : cases) {
        using namespace std::chrono;
        const local_seconds local =
            local_days{year{2026} / 12 / 31} + hours{c.hour} + minutes{c.minute} + seconds{c.second};
        EXPECT_EQ(EComm::serverMinuteOfDay(local, c.hourDiff, c.minuteDiff, c.secondDiff), c.expected)
            << c.hour << ":" << c.minute << ":" << c.second << " + " << c.hourDiff << "h " << c.minuteDiff
            << "m " << c.secondDiff << "s";
    }
}

TEST_F(QuoteLink, AnAlertOfTheTimeOutPathIsShownFromTheRunLoopAfterTheQueueIsCleared) {
    setTimeOfDay(10, 0);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
    hub.network = false;
    comm.watchdogTick();
    transport.base.runPending();  // the first time-out only asks for a refresh
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 3);  // waits behind 2
    std::size_t queuedAtAlert = 99;
    std::size_t answersAtAlert = 0;
    hub.onAlert = [&] {
        queuedAtAlert = comm.queuedRequests();
        answersAtAlert = view1.got.size();
    };
    comm.watchdogTick();
    ASSERT_EQ(transport.base.posted.size(), 1u);  // the watchdog's time-out event
    auto timeout = std::move(transport.base.posted.front());
    transport.base.posted.pop_front();
    timeout();
    EXPECT_TRUE(hub.alerts.empty());  // not inside the time-out handling
    transport.base.runPending();
    EXPECT_EQ(hub.alerts, (std::vector<std::string>{"未检测到可用网络,请检查网络设置"}));
    EXPECT_EQ(queuedAtAlert, 0u);
    EXPECT_EQ(answersAtAlert, 3u);  // both time-outs and the request cleared behind answered before
    EXPECT_FALSE(comm.balertflag);
}

TEST_F(QuoteLink, NetworkDownFailsAtOnceAndAlertsOnTheSecondTimeOut) {
    setTimeOfDay(10, 0);
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
    hub.network = false;
    comm.watchdogTick();  // no waiting when the network is down
    transport.base.runPending();
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_TRUE(hub.alerts.empty());
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2);
    comm.watchdogTick();
    transport.base.runPending();
    EXPECT_EQ(hub.alerts, (std::vector<std::string>{"未检测到可用网络,请检查网络设置"}));
    EXPECT_FALSE(comm.balertflag);  // the alert was answered
    EXPECT_EQ(hub.siteChanges, 0);
}

TEST_F(QuoteLink, Nat64OnlyForADottedLiteralWhoseLookupFailed) {
    struct Case {
        std::string ip;
        std::vector<std::string> refused;
        std::vector<std::string> expected;
        int result;
    };
    const Case cases[] = {
        {"10.1.2.3", {}, {"64:ff9b::0a01:0203 7709"}, EComm::kConnectStarted},
        {"10.1.2.3",
         {"64:ff9b::0a01:0203"},
         {"64:ff9b::0a01:0203 7709", "10.1.2.3 7709"},
         EComm::kConnectStarted},
        {"quotes.example", {}, {}, EComm::kConnectFailed},
        {"10.1.2", {}, {}, EComm::kConnectFailed},
        {"10.1.2.300", {}, {}, EComm::kConnectFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        FakeQuoteTransport t;
        t.base.resolved[c.ip] = "";  // the lookup fails
        for (const auto& r : c.refused) {
            t.base.refused[r] = true;
        }
        FakeQuoteHub h;
        h.sites = {{c.ip, 7709}};
        EComm link(t, false);
        link.mygetDataDelegate = &h;
        EXPECT_EQ(link.connectToServer(), c.result);
        EXPECT_EQ(t.base.log.connects, c.expected);
    }
}

TEST_F(QuoteLink, ResolvedAddressesAndRefusals) {
    transport.base.resolved["10.1.2.3"] = "::ffff:a01:203";
    EXPECT_EQ(comm.connectToServer(), EComm::kConnectStarted);
    EXPECT_EQ(connects().back(), "::ffff:a01:203 7709");
    EXPECT_EQ(comm.connectToServer(), EComm::kConnectFailed);  // one attempt at a time
    connect();
    // A refused connect leaves the attempt flagged until the watchdog ends it.
    transport.base.refused["::ffff:a01:203"] = true;
    comm.connFlag = false;
    EXPECT_FALSE(comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1));
    EXPECT_TRUE(comm.bconnflag);
    timeOut();
    EXPECT_FALSE(comm.bconnflag);
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(view1.got[0].result.resultStat, 0);
}

TEST_F(QuoteLink, DisconnectKeepsTheRequestInFlightAndTellsTheStatusBarLater) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
    connect();
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2);
    const int tipsBefore = mainView.connTips;
    transport.socket().onSocketDisconnect();
    EXPECT_FALSE(comm.connFlag);
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{1}));
    EXPECT_EQ(mainView.connTips, tipsBefore);  // a timer, not a wait on the main thread
    ASSERT_EQ(transport.delayed.size(), 1u);
    EXPECT_DOUBLE_EQ(transport.delayed[0].first, 3.0);
    transport.delayed[0].second();
    EXPECT_EQ(mainView.connTips, tipsBefore + 1);
}

TEST_F(QuoteLink, RepliesOnASupersededSocketAreIgnored) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
    connect();
    NetSocketDelegate& old = transport.socket();
    comm.closeServer();
    comm.connFlag = false;
    old.onSocketRead(quoteReply(static_cast<std::uint16_t>(first), 1, 4200, {0}));
    old.onSocketDisconnect();
    EXPECT_TRUE(view1.got.empty());
    EXPECT_EQ(comm.queuedRequests(), 1u);
    EXPECT_EQ(transport.delayed.size(), 0u);
    transport.base.runPending();  // the old socket is destroyed on the loop
}

// Proxy cases share the hub's proxy settings.
class QuoteProxyLink : public QuoteLink {
protected:
    QuoteProxyLink() { hub.proxy = true; }
    std::string written(std::size_t i) { return {writes().at(i).begin(), writes().at(i).end()}; }
    void answer(std::string_view text) { read({text.begin(), text.end()}); }
};

TEST_F(QuoteProxyLink, ConnectRequestWithAndWithoutCredentials) {
    struct Case {
        std::string user;
        std::string password;
        std::string expected;
    };
    const Case cases[] = {
        {"", "secret",
         "CONNECT 10.1.2.3:7709 HTTP/1.1\r\nHost: 10.1.2.3:7709\r\nUser-Agent: Mozilla/4.0\r\n"
         "Connection: Keep-Alive\r\n\r\n"},
        {"Aladdin", "open sesame",
         "CONNECT 10.1.2.3:7709 HTTP/1.1\r\nHost: 10.1.2.3:7709\r\nUser-Agent: Mozilla/4.0\r\n"
         "Connection: Keep-Alive\r\nProxy-Authorization:Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"},
    };
    for (const auto& c : cases) {
        writes().clear();
        hub.proxyUser = c.user;
        hub.proxyPassword = c.password;
        comm.clearAllRequest();
        EXPECT_EQ(comm.connectToServer(), EComm::kProxyConnectStarted);
        EXPECT_EQ(connects().back(), "127.0.0.1 3128");
        connect();
        ASSERT_EQ(writes().size(), 1u);
        EXPECT_EQ(written(0), c.expected);
        transport.base.runPending();
    }
}

TEST_F(QuoteProxyLink, TunnelOpensOnlyOnACompleteAnswerWithStatus200) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 1);
    connect();
    ASSERT_EQ(writes().size(), 1u);  // the CONNECT; the request waits for the tunnel
    answer("HTTP/1.1 200 Connection established\r\n");
    EXPECT_FALSE(comm.isTunnelOpen());
    EXPECT_EQ(writes().size(), 1u);
    answer("Proxy-Agent: test\r\n\r\n");
    EXPECT_TRUE(comm.isTunnelOpen());
    ASSERT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes()[1], *buildQuoteRequest(kPayload, static_cast<std::int16_t>(first), 1));
    read(quoteReply(static_cast<std::uint16_t>(first), 1, 4200, {5}));
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(view1.got[0].result.resultStat, 1);
}

TEST_F(QuoteProxyLink, RefusedAnswersFailTheWaitingRequest) {
    const std::string_view answers[] = {
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n",
        "HTTP/1.0 403 Forbidden: 200 requests\r\n\r\n",
        "HTTP/1.1 2000 Odd\r\n\r\n",
        "SSH-2.0-OpenSSH\r\n\r\n",
    };
    for (const auto& text : answers) {
        SCOPED_TRACE(std::string(text));
        view1.got.clear();
        hub.alerts.clear();
        comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 9);
        connect();
        answer(text);
        EXPECT_FALSE(comm.isTunnelOpen());
        EXPECT_TRUE(hub.alerts.empty());  // not inside the socket callback
        transport.base.runPending();
        EXPECT_EQ(hub.alerts, (std::vector<std::string>{"连接代理服务器失败!"}));
        ASSERT_EQ(view1.got.size(), 1u);
        EXPECT_EQ(view1.got[0].funcId, 9);
        EXPECT_EQ(view1.got[0].result.resultStat, 0);
        EXPECT_EQ(comm.queuedRequests(), 0u);
        EXPECT_FALSE(comm.connFlag);
        transport.base.runPending();
    }
}

TEST_F(QuoteProxyLink, SilentProxyIsEndedByTheWatchdog) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 4);
    connect();
    answer("HTTP/1.1 200 OK\r\n");                                      // torn: the header never ends
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 5);  // replaces the waiting one
    timeOut();
    ASSERT_EQ(view1.got.size(), 2u);
    EXPECT_EQ(view1.got[0].funcId, 4);
    EXPECT_EQ(view1.got[0].result.failure, QuoteFailure::Replaced);
    EXPECT_EQ(view1.got[1].funcId, 5);
    EXPECT_EQ(view1.got[1].result.failure, QuoteFailure::TimedOut);
}

TEST_F(QuoteProxyLink, ProxyClosingBeforeTheTunnelFailsTheWaitingRequest) {
    comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 8);
    connect();
    answer("HTTP/1.1 200 Con");
    transport.socket().onSocketDisconnect();
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(view1.got[0].funcId, 8);
    EXPECT_EQ(view1.got[0].result.resultStat, 0);
    EXPECT_EQ(comm.queuedRequests(), 0u);
    transport.base.runPending();
}

TEST_F(QuoteProxyLink, ABadProxyPortFailsTheRequestAndLeavesTheQueueFree) {
    hub.proxyPort = "99999";
    EXPECT_FALSE(comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2));
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(comm.queuedRequests(), 0u);
    hub.proxyPort = "3128";
    EXPECT_TRUE(comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 3));
    EXPECT_EQ(connects().back(), "127.0.0.1 3128");
}

TEST_F(QuoteProxyLink, MissingProxyAddressFailsTheRequestWithAnAlert) {
    hub.proxyAddress.clear();
    EXPECT_FALSE(comm.AsyncSendData(kPayload, static_cast<std::int16_t>(first), 2));
    transport.base.runPending();
    EXPECT_EQ(hub.alerts, (std::vector<std::string>{"请设置代理服务器地址!"}));
    ASSERT_EQ(view1.got.size(), 1u);
    EXPECT_EQ(comm.queuedRequests(), 0u);
    EXPECT_FALSE(comm.bconnflag);
}

TEST(QuoteWatchdog, ThreadStopsWithTheConnection) {
    FakeQuoteTransport transport;
    auto comm = std::make_unique<EComm>(transport, true, 0.01);
    comm.reset();  // joins; ASan would see a thread outliving it
    SUCCEED();
}

}  // namespace
