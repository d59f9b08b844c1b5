#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "quote/QuotePageLink.h"
#include "tests/quote/QuoteFakes.h"

namespace {

const std::vector<std::uint8_t> kPayload = {0x68, 0x10, 0xAA};

// What one request of the page was answered with.
struct Answered {
    int request;  // the page's own numbering of its sends: 0, 1, ...
    QuoteFailure failure;
    int resultStat;
};

// A page on a hand-driven connection: every answer is recorded under the send it belongs to.
struct PageWorld {
    PageWorld() : comm(transport, false) {
        comm.mygetDataDelegate = &hub;
        hub.comm = &comm;
        page.emplace(comm);
    }

    void send(std::vector<std::uint8_t> payload = kPayload) {
        const int request = sends++;
        page->send(payload, [this, request](const HqResultData& result) {
            answers.push_back({request, result.failure, result.resultStat});
        });
    }
    void connect() { transport.socket().onSocketConnect("10.1.2.3", 7709); }
    void read(const std::vector<std::uint8_t>& bytes) { transport.socket().onSocketRead(bytes); }
    // The reply to the page's request with the connection's request index reqIndex.
    void reply(std::uint16_t reqIndex, std::vector<std::uint8_t> body = {1, 2, 3}) {
        read(quoteReply(static_cast<std::uint16_t>(page->windowIndex()), reqIndex, 4617, std::move(body)));
    }
    void timeOut() {
        transport.base.clock += comm.njobtimeout + 1;
        comm.watchdogTick();
        transport.base.runPending();
    }

    FakeQuoteTransport transport;
    FakeQuoteHub hub;
    EComm comm;
    std::optional<QuotePageLink> page;
    int sends = 0;
    std::vector<Answered> answers;
};

bool operator==(const Answered& a, const Answered& b) {
    return a.request == b.request && a.failure == b.failure && a.resultStat == b.resultStat;
}

void PrintTo(const Answered& a, std::ostream* out) {
    *out << "{request " << a.request << ", failure " << static_cast<int>(a.failure) << ", stat "
         << a.resultStat << "}";
}

TEST(QuoteRequestEnd, EveryWayARequestEndsAnswersThePageOnce) {
    using F = QuoteFailure;
    struct Case {
        std::string name;
        std::function<void(PageWorld&)> run;
        std::vector<Answered> expected;
    };
    const Case cases[] = {
        {"reply",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.reply(1);
             t.reply(1);  // a repeat is no second answer
         },
         {{0, F::None, 1}}},
        {"unreadable reply",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.read(quoteReply(static_cast<std::uint16_t>(t.page->windowIndex()), 1, 4617,
                               {0xA5, 0xA5, 0xA5, 0xA5, 0xA5}, true, 50));
         },
         {{0, F::Unreadable, 0}}},
        {"time-out in flight, then a late reply",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.timeOut();
             t.reply(1);
         },
         {{0, F::TimedOut, 0}}},
        {"time-out clears the request waiting behind",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.send();
             t.timeOut();
         },
         {{0, F::TimedOut, 0}, {1, F::TimedOut, 0}}},
        {"time-out of the connect",
         [](PageWorld& t) {
             t.send();
             t.timeOut();
             t.connect();
             t.reply(1);
         },
         {{0, F::TimedOut, 0}}},
        {"replaced while waiting, the newest answered",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.send();
             t.send();
             t.reply(1);
             t.reply(3);
         },
         {{1, F::Replaced, 0}, {0, F::None, 1}, {2, F::None, 1}}},
        {"refused by the framing",
         [](PageWorld& t) { t.send(std::vector<std::uint8_t>(65536, 1)); },
         {{0, F::Refused, 0}}},
        {"no proxy address",
         [](PageWorld& t) {
             t.hub.proxy = true;
             t.hub.proxyAddress.clear();
             t.send();
             t.transport.base.runPending();
         },
         {{0, F::NotConnected, 0}}},
        {"proxy refuses the tunnel",
         [](PageWorld& t) {
             t.hub.proxy = true;
             t.send();
             t.connect();
             const std::string answer = "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n";
             t.read({answer.begin(), answer.end()});
             t.transport.base.runPending();
         },
         {{0, F::NotConnected, 0}}},
        {"disconnect drops the waiting request, the watchdog ends the one in flight",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.send();
             t.transport.socket().onSocketDisconnect();
             t.timeOut();
         },
         {{1, F::NotConnected, 0}, {0, F::TimedOut, 0}}},
        {"page gone before the reply",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.page.reset();
             t.read(quoteReply(1, 1, 4617, {1}));
         },
         {}},
        {"page gone before the time-out and the replacement",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.send();
             t.page.reset();
             // Another page's request replaces the gone page's waiting one, and is cleared behind
             // the time-out of the gone page's request in flight.
             QuotePageLink other(t.comm);
             std::vector<QuoteFailure> got;
             other.send(kPayload, [&](const HqResultData& result) { got.push_back(result.failure); });
             t.timeOut();
             EXPECT_EQ(got, std::vector<QuoteFailure>{QuoteFailure::TimedOut});
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageWorld world;
        c.run(world);
        EXPECT_EQ(world.answers, c.expected);
        EXPECT_TRUE(!world.page || world.page->waiting() == 0u);
    }
}

TEST(QuoteRequestEnd, AnAnswerMayCloseThePageOrSendAgain) {
    PageWorld world;
    auto& page = world.page;
    auto& answers = world.answers;
    bool resent = false;
    page->send(kPayload, [&](const HqResultData&) {
        resent = true;
        page->send(kPayload, [&](const HqResultData& second) {
            answers.push_back({1, second.failure, second.resultStat});
            page.reset();  // the page closes from inside its answer
        });
    });
    world.connect();
    world.reply(1);
    ASSERT_TRUE(resent);
    world.reply(2);
    EXPECT_EQ(answers, (std::vector<Answered>{{1, QuoteFailure::None, 1}}));
    EXPECT_FALSE(page.has_value());
}

TEST(WireWindowIndex, OnlyIndicesTheFieldCarriesPass) {
    EXPECT_EQ(wireWindowIndex(1), 1);
    EXPECT_EQ(wireWindowIndex(32767), 32767);
    EXPECT_EQ(wireWindowIndex(32768), 0);
    EXPECT_EQ(wireWindowIndex(0), 0);
    EXPECT_EQ(wireWindowIndex(-5), 0);
}

TEST(ReplyRegistration, SignsOffWithThePage) {
    AsyncRecver receiver;
    RecordingQuoteView view;
    std::int32_t index = 0;
    {
        ReplyRegistration<AsyncRecvTarget> registration(receiver, view);
        index = registration.windowIndex();
        receiver.OnReceive(index, 4617, 1, HqResultData{});
        EXPECT_EQ(view.got.size(), 1u);
    }
    receiver.OnReceive(index, 4617, 2, HqResultData{});
    EXPECT_EQ(view.got.size(), 1u);
}

}  // namespace
