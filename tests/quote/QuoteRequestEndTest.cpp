// Every way a quote request can end gives its page exactly one answer, or none once the page is gone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "quote/QuotePageLink.h"
#include "tests/quote/QuoteFakes.h"

namespace {

// The first two bytes are command 4200 in little-endian order (0x1068).
const std::vector<std::uint8_t> kPayload = {0x68, 0x10, 0xAA};
// The body of a section-list reply with no sections.
const std::vector<std::uint8_t> kNoSections = {0, 0, 0, 0};

// What one request of the page was answered with.
struct Answered {
    int request;  // the page's own numbering of its sends: 0, 1, ...
    QuoteFailure failure;
    bool ok;
};

// A page on a hand-driven connection: every answer is recorded under the send it belongs to.
struct PageWorld {
    // The page is created last, after the connection has its hub. It is an optional so that a case
    // can destroy it while the connection lives on.
    PageWorld() : comm(transport, false) {
        comm.mygetDataDelegate = &hub;
        hub.comm = &comm;
        page.emplace(comm);
    }

    // A company-information section list, the page's request number `sends`.
    void send() {
        // The number is taken before the call, so an answer that comes during the call is already
        // recorded under the right send.
        const int request = sends++;
        page->requestF10Sections("600000", 1, [this, request](QuoteAnswer<std::vector<F10Title_Unit>> a) {
            answers.push_back({request, a.failure, a.ok()});
        });
    }
    // A code list too long for the request's 16-bit length.
    void sendOversized() {
        // 70000 characters against a limit of 65535. The refusal comes from inside requestQuotes.
        const int request = sends++;
        page->requestQuotes(std::string(7 * 10000, '1'), [this, request](QuoteAnswer<QuoteRows> a) {
            answers.push_back({request, a.failure, a.ok()});
        });
    }
    void connect() { transport.socket().onSocketConnect("10.1.2.3", 7709); }
    void read(const std::vector<std::uint8_t>& bytes) { transport.socket().onSocketRead(bytes); }
    // The reply to the page's request with the connection's request index reqIndex.
    void reply(std::uint16_t reqIndex, std::uint16_t command = 4211) {
        // Reads the window from the page, so it cannot be used once the page is gone. The default
        // command, 4211, is the one that send() asks for; another one makes the reply unreadable.
        read(quoteReply(static_cast<std::uint16_t>(page->windowIndex()), reqIndex, command, kNoSections));
    }
    void timeOut() {
        // One second past the limit, the tick finds the request overdue and runPending carries out
        // what follows from it.
        transport.base.clock += comm.njobtimeout + 1;
        comm.watchdogTick();
        transport.base.runPending();
    }

    // The page is declared after the connection and is therefore destroyed before it.
    FakeQuoteTransport transport;
    FakeQuoteHub hub;
    EComm comm;
    std::optional<QuotePageLink> page;
    int sends = 0;
    std::vector<Answered> answers;
};

// EXPECT_EQ on the recorded answers needs this comparison. GoogleTest finds PrintTo below by its
// name and uses it to show the fields when a case fails.
bool operator==(const Answered& a, const Answered& b) {
    return a.request == b.request && a.failure == b.failure && a.ok == b.ok;
}

void PrintTo(const Answered& a, std::ostream* out) {
    *out << "{request " << a.request << ", failure " << static_cast<int>(a.failure) << ", ok " << a.ok << "}";
}

TEST(QuoteRequestEnd, EveryWayARequestEndsAnswersThePageOnce) {
    using F = QuoteFailure;
    // The order in expected is the order in which the answers arrive, which is not always the
    // order of the sends.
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
         {{0, F::None, true}}},
        {"unreadable reply",
         [](PageWorld& t) {
             // The body is marked as compressed with 50 bytes announced but is no zlib stream, so
             // it fails while being inflated, before any section is read.
             t.send();
             t.connect();
             t.read(quoteReply(static_cast<std::uint16_t>(t.page->windowIndex()), 1, 4211,
                               {0xA5, 0xA5, 0xA5, 0xA5, 0xA5}, true, 50));
         },
         {{0, F::Unreadable, false}}},
        {"time-out in flight, then a late reply",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.timeOut();
             t.reply(1);
         },
         {{0, F::TimedOut, false}}},
        {"time-out clears the request waiting behind",
         [](PageWorld& t) {
             // The second send waits behind the first and was never written. It is cleared in the
             // same time-out, after the one in flight.
             t.send();
             t.connect();
             t.send();
             t.timeOut();
         },
         {{0, F::TimedOut, false}, {1, F::TimedOut, false}}},
        {"time-out of the connect",
         [](PageWorld& t) {
             // The time runs from the send, even with no connection yet. Connecting and replying
             // afterwards adds no second answer.
             t.send();
             t.timeOut();
             t.connect();
             t.reply(1);
         },
         {{0, F::TimedOut, false}}},
        {"replaced while waiting, the newest answered",
         [](PageWorld& t) {
             // Replies use the connection's numbers from 1, the records count from 0. Send 1 waits
             // as request 2 until the third send replaces it, so its answer comes first; then
             // requests 1 and 3 are answered as sends 0 and 2.
             t.send();
             t.connect();
             t.send();
             t.send();
             t.reply(1);
             t.reply(3);
         },
         {{1, F::Replaced, false}, {0, F::None, true}, {2, F::None, true}}},
        {"refused by the framing", [](PageWorld& t) { t.sendOversized(); }, {{0, F::Refused, false}}},
        {"a reply of another command",
         [](PageWorld& t) {
             // The request number fits and the body would parse, but the command is 4212 where
             // 4211 was asked.
             t.send();
             t.connect();
             t.reply(1, 4212);
         },
         {{0, F::Unreadable, false}}},
        {"no proxy address",
         [](PageWorld& t) {
             // With a proxy wanted and no address for it, the failure is not given during send().
             // It comes with the pending work.
             t.hub.proxy = true;
             t.hub.proxyAddress.clear();
             t.send();
             t.transport.base.runPending();
         },
         {{0, F::NotConnected, false}}},
        {"proxy refuses the tunnel",
         [](PageWorld& t) {
             // The socket connects to the proxy, but the proxy's answer is no success, so the
             // request never gets a usable connection and ends as NotConnected, not Closed.
             t.hub.proxy = true;
             t.send();
             t.connect();
             const std::string answer = "HTTP/1.1 407 Proxy Authentication Required\r\n\r\n";
             t.read({answer.begin(), answer.end()});
             t.transport.base.runPending();
         },
         {{0, F::NotConnected, false}}},
        {"disconnect drops the waiting request, the watchdog ends the one in flight (its connection gone)",
         [](PageWorld& t) {
             // The waiting request is answered at the disconnect itself, the one in flight only at
             // the next time-out. Hence send 1 is recorded before send 0, and with a different
             // failure.
             t.send();
             t.connect();
             t.send();
             t.transport.socket().onSocketDisconnect();
             t.timeOut();
         },
         {{1, F::NotConnected, false}, {0, F::Closed, false}}},
        {"the connection closed before it was made: the one in flight had no connection",
         [](PageWorld& t) {
             t.send();
             t.transport.socket().onSocketDisconnect();
             t.timeOut();
         },
         {{0, F::NotConnected, false}}},
        {"page gone before the reply",
         [](PageWorld& t) {
             t.send();
             t.connect();
             t.page.reset();
             // The window is written out as 1 because reply() would need the page that has just
             // been destroyed.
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
             // The second page's answers are collected here, since world.answers records only the
             // first page's.
             std::vector<QuoteFailure> got;
             other.requestTicks("600000", 1, 0, 50,
                                [&](QuoteAnswer<std::vector<TickInfo>> a) { got.push_back(a.failure); });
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
        // When the page still exists, no request may be left waiting in it.
        EXPECT_TRUE(!world.page || world.page->waiting() == 0u);
    }
}

// Callbacks run while the link is handling a reply, so the link must bear both a new request and
// its own destruction at that point. The first answer sends again, and the second destroys the
// page.
TEST(QuoteRequestEnd, AnAnswerMayCloseThePageOrSendAgain) {
    PageWorld world;
    auto& page = world.page;
    auto& answers = world.answers;
    bool resent = false;
    page->requestF10Sections("600000", 1, [&](QuoteAnswer<std::vector<F10Title_Unit>>) {
        resent = true;
        page->requestF10Sections("000001", 0, [&](QuoteAnswer<std::vector<F10Title_Unit>> second) {
            // The answer is recorded before the reset, which destroys the link that is delivering
            // it.
            answers.push_back({1, second.failure, second.ok()});
            page.reset();  // the page closes from inside its answer
        });
    });
    world.connect();
    world.reply(1);
    // Without the second request there would be nothing for the reply to request 2 to answer.
    ASSERT_TRUE(resent);
    world.reply(2);
    EXPECT_EQ(answers, (std::vector<Answered>{{1, QuoteFailure::None, true}}));
    EXPECT_FALSE(page.has_value());
}

// A view registered with the receiver by hand, as the hub's start-up is, gets the same single answer
// for every request, the failures in the older form: no reply header, the request index where the
// command code stands.
TEST(QuoteRequestEnd, AViewRegisteredByHandIsAnsweredOnceToo) {
    FakeQuoteTransport transport;
    FakeQuoteHub hub;
    EComm comm(transport, false);
    comm.mygetDataDelegate = &hub;
    hub.comm = &comm;
    RecordingQuoteView view;
    // The registration lasts as long as this object. It is declared after the view and the
    // connection, so it signs off before either of them goes.
    ReplyRegistration<AsyncRecvTarget> registration(comm.areceiver, view);
    const std::int16_t window = registration.wireIndex();
    // Sent before the connection exists, this becomes the request in flight. Request 2 then takes
    // the waiting place and loses it to 3.
    comm.AsyncSendData(kPayload, window, 1);
    transport.socket().onSocketConnect("10.1.2.3", 7709);
    comm.AsyncSendData(kPayload, window, 2);
    comm.AsyncSendData(kPayload, window, 3);  // replaces 2
    // The refusal is reported twice over: as the return value and as an answer to the view.
    EXPECT_FALSE(comm.AsyncSendData(std::vector<std::uint8_t>(65536, 1), window, 4));
    transport.base.clock += comm.njobtimeout + 1;
    comm.watchdogTick();
    transport.base.runPending();  // 1 times out, 3 is cleared behind it
    struct Got {
        int funcId;
        int reqIndex;
        QuoteFailure failure;
        bool operator==(const Got&) const = default;
    };
    std::vector<Got> got;
    for (const auto& g : view.got) {
        got.push_back({g.funcId, g.reqIndex, g.result.failure});
    }
    // In the failure form funcId holds the request number and reqIndex is 0, so {2, 0, Replaced}
    // is about request 2, not command 2. A view has to look at the failure before it reads funcId
    // as a command. The first two answers come during the sends, the others at the time-out.
    EXPECT_EQ(got, (std::vector<Got>{{2, 0, QuoteFailure::Replaced},
                                     {4, 0, QuoteFailure::Refused},
                                     {1, 0, QuoteFailure::TimedOut},
                                     {3, 0, QuoteFailure::TimedOut}}));
}

// The window field is a signed 16-bit number and valid indices run from 1 to 32767. 32768 would
// turn negative in the field, so it gives 0, the value that stands for no index.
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
        // The inner scope ends the registration while the receiver and the view live on, so the
        // second OnReceive uses an index that was valid a moment before. The view's count must
        // stay at 1.
        ReplyRegistration<AsyncRecvTarget> registration(receiver, view);
        index = registration.windowIndex();
        receiver.OnReceive(index, 4617, 1, HqResultData{});
        EXPECT_EQ(view.got.size(), 1u);
    }
    receiver.OnReceive(index, 4617, 2, HqResultData{});
    EXPECT_EQ(view.got.size(), 1u);
}

}  // namespace
