// A trade page's requests through its link, on the fake transport: every way a request can end gives
// the page exactly one answer that names it, and none once the page is gone.

#include "trade/TradePageLink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeTransport.h"
#include "ReplyBuilder.h"
#include "trade/ETradeComm.h"
#include "trade/TradeBodyCodec.h"

namespace {

// Hands the built requests to the connection, as the hub does.
class ForwardingEnv : public TradeRequestEnv {
public:
    // Keeps a reference, so the connection must outlive this object; the fixture declares comm
    // before env for that reason.
    explicit ForwardingEnv(ETradeComm& comm) : comm_(comm) {}
    std::string macText() override { return "0A1B2C3D4E5F"; }
    std::string GetZjzh() override { return "66001"; }
    bool creditAccount() override { return false; }
    std::int32_t tradeType() override { return 0; }
    std::string firstShareholderSeat() override { return "S001"; }
    std::string GetMachinInfo() override { return "5;10.0.0.2;host"; }
    std::optional<TradeVersionTexts> tradeVersions() override {
        return TradeVersionTexts{"3.1", "7", "", ""};
    }
    bool HZFX() override { return false; }
    // Window and request index travel beside the bytes. The reply is matched by these two numbers,
    // so they must be passed on unchanged.
    void AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex,
                       std::int16_t reqIndex) override {
        comm_.AsyncSendData(std::move(bytes), objIndex, reqIndex);
    }

private:
    ETradeComm& comm_;
};

// A successful reply with one row, whose field 120 holds 10001. Tests that need just some valid
// answer use it for orders and queries alike.
const std::string kTable = "0|1|\r\nF120|账号|0|F0|x|0|\r\n10001|\r\n";

// The code is the one part of the order that varies, which lets a test make the builder refuse it
// by passing a malformed code.
TradeBuild order(TradeRequestBuilder& b, std::int16_t window, std::uint64_t session, const char* code) {
    return b.sendTradeWTData(9, window, session, code, "9.87", 100, 0, false, 0);
}

// Captures the pointer, not the text, so the code must live until the request is built. The
// callers pass literals.
TradePageLink::Build orderOf(const char* code) {
    return [code](TradeRequestBuilder& b, std::int16_t window, std::uint64_t session) {
        return order(b, window, session, code);
    };
}

// Builds a query page under the given index, so that two page requests can differ in nothing but
// that number.
TradePageLink::Build pageOf(std::int16_t reqIndex) {
    return [reqIndex](TradeRequestBuilder& b, std::int16_t window, std::uint64_t session) {
        return b.sendTradeQueryData(7, reqIndex, window, session, 1, 300, 900000, "");
    };
}

// Public: the table's steps reach into it.
class PageLink : public ::testing::Test {
public:
    // Wires the connection to the fakes and gives the input a session. The value 0x77 is what the
    // builder is expected to receive from the link later on.
    PageLink() {
        des3_set_key_from_phrase("page link phrase");
        comm.mygetDataDelegate = &hub;
        comm.myDelegate = &hub;
        comm.myreconDelegate = &recon;
        input.accout = "880012";
        input.branchId = "1";
        input.setSessionID(0x77);
    }

    // Plays a connect that succeeds and then sets the login flag directly, so no login exchange
    // appears among the writes a test counts.
    void logIn() {
        ASSERT_EQ(comm.connect(false, true), 1);
        comm.onSocketConnect("10.1.2.3", 7708);
        comm.tradeLoginFlag = true;
    }
    // Hands over the whole reply as one read, as if it had come from the socket.
    void receive(const std::string& bytes) {
        comm.onSocketRead({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    // A page's answer handler that records into `answers`.
    TradePageLink::Answer recorder() {
        // Captures the fixture, not the link, so recorded answers can still be read after the link
        // is gone.
        return [this](const TradeAnswer& a) { answers.push_back(a); };
    }
    // Runs what the connection posted, and lets the watchdog see a long wait.
    void letTimePass() {
        // The clock has to move before the tick, because the watchdog judges the wait by it.
        // Running the posted work last delivers what the tick brought about.
        transport.clock += 30;
        comm.watchdogTick();
        transport.runPending();
    }

    // The order of declaration matters: comm is built on transport, env on comm, and builder on
    // input, saveDate and env. Members are constructed in this order and destroyed in reverse, so
    // none is left with a dead reference.
    FakeTransport transport;
    FakeHub hub;
    FakeReconnector recon;
    ETradeComm comm{transport, false};
    InputSave input;
    DateSave saveDate;
    ForwardingEnv env{comm};
    TradeRequestBuilder builder{input, saveDate, env};
    std::vector<TradeAnswer> answers;
};

// One way for a request to end. The steps are functions because the link, and with it the window
// index a reply must carry, does not exist until the loop reaches the case. An empty step is
// skipped.
struct EndCase {
    const char* name;
    std::int16_t reqIndex;
    // Brings the connection into the state of the case before the page sends.
    std::function<void(PageLink&)> before;
    TradePageLink::Build build;
    // What happens after the request was handed on (the server's reply, time passing, ...).
    std::function<void(PageLink&, TradePageLink&)> after;
    TradeReplyFailure expected;
};

TEST_F(PageLink, EveryWayARequestEndsGivesExactlyOneAnswerNamingIt) {
    // Taken when the step runs, since each case gets a link of its own and a reply must name that
    // link's window.
    const auto window = [](TradePageLink& l) { return l.windowIndex(); };
    const std::vector<EndCase> cases = {
        {"reply", 9, [](PageLink& t) { t.logIn(); }, orderOf("600000"),
         [&](PageLink& t, TradePageLink& l) { t.receive(replyBytes(window(l), 9, kTable)); },
         TradeReplyFailure::None},
        {"the server's refusal is an answer", 9, [](PageLink& t) { t.logIn(); }, orderOf("600000"),
         [&](PageLink& t, TradePageLink& l) { t.receive(replyBytes(window(l), 9, "F|-3|资金不足|")); },
         TradeReplyFailure::None},
        {"time-out", 9, [](PageLink& t) { t.logIn(); }, orderOf("600000"),
         [](PageLink& t, TradePageLink&) { t.letTimePass(); }, TradeReplyFailure::TimedOut},
        {"not connected", 9, [](PageLink& t) { t.hub.network = false; }, orderOf("600000"), nullptr,
         TradeReplyFailure::NotConnected},
        {"after leaving trading", 9,
         [](PageLink& t) {
             // Logging in first and leaving again is the point: a connection that was once ready
             // must refuse just as one that never came up.
             t.logIn();
             t.comm.logout();
         },
         orderOf("600000"), nullptr, TradeReplyFailure::NotConnected},
        {"not logged in", 9, nullptr, orderOf("600000"), nullptr, TradeReplyFailure::NotLoggedIn},
        {"sent, and the session ended", 9, [](PageLink& t) { t.logIn(); }, orderOf("600000"),
         [](PageLink& t, TradePageLink&) { t.comm.tellLeft(t.comm.logout()); },
         TradeReplyFailure::SessionEnded},
        {"queued, and the session ended", 9,
         [](PageLink& t) {
             // A request in flight holds back the next one, so the order is queued and has not
             // left when the session ends. That is reported as NotConnected, while an order
             // already sent gives SessionEnded, because the server may have carried it out.
             t.logIn();
             t.comm.AsyncSendData({'x'}, 0, 0);  // the heartbeat in flight: the order waits
         },
         orderOf("600000"), [](PageLink& t, TradePageLink&) { t.comm.tellLeft(t.comm.logout()); },
         TradeReplyFailure::NotConnected},
        {"reconnecting", 9,
         [](PageLink& t) {
             t.logIn();
             t.comm.breloginflag = true;
         },
         orderOf("600000"), nullptr, TradeReplyFailure::Reconnecting},
        {"refused by the builder", 9, [](PageLink& t) { t.logIn(); }, orderOf("600000&F144=9"), nullptr,
         TradeReplyFailure::Refused},
        {"not served by the builder", 9, [](PageLink& t) { t.logIn(); },
         [](TradeRequestBuilder& b, std::int16_t w, std::uint64_t s) {
             // The builder makes no request for 77, so the link has to report the refusal itself;
             // no reply will come to do it.
             return b.sendTradeQueryData(77, w, s);
         },
         nullptr, TradeReplyFailure::Refused},
        {"replaced by a newer page request", 1011,
         [](PageLink& t) {
             // The page request must still be waiting when the newer one arrives, hence the
             // request in flight before it.
             t.logIn();
             t.comm.AsyncSendData({'x'}, 0, 0);  // the heartbeat in flight: the page request waits
         },
         pageOf(1011),
         [](PageLink& t, TradePageLink&) {
             // The newer page request comes from another link and another index, 1012 against
             // 1011. It still displaces the waiting one, and the first page must be told.
             TradePageLink other(t.comm, t.builder, t.input);
             other.send(1012, pageOf(1012), [](const TradeAnswer&) {});
         },
         TradeReplyFailure::Replaced},
        {"session invalid", 9, [](PageLink& t) { t.logIn(); }, orderOf("600000"),
         [&](PageLink& t, TradePageLink& l) { t.receive(replyBytes(window(l), 9, "F|423|SESSION无效|")); },
         TradeReplyFailure::SessionInvalid},
        {"unreadable", 9, [](PageLink& t) { t.logIn(); }, orderOf("600000"),
         [](PageLink& t, TradePageLink&) { t.receive("<html>not a reply</html>"); },
         TradeReplyFailure::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection for each case.
        transport.log = {};
        // Work left over from the last case would otherwise run in this one and could add an
        // answer.
        transport.posted.clear();
        transport.soon.clear();
        comm.logout();
        // Reset after the logout above, so that the leaving done here does not count as part of
        // the case. The network is switched on again because one case turns it off.
        comm.m_blogout = false;
        hub.network = true;
        answers.clear();
        if (c.before) {
            c.before(*this);
        }
        // Made after the preparing step, so the link meets the connection in the state that the
        // case describes.
        TradePageLink link(comm, builder, input);
        link.send(c.reqIndex, c.build, recorder());
        if (c.after) {
            c.after(*this, link);
        }
        // Some endings are posted instead of being reported inside the call, so the pending work
        // has to run before answers are counted.
        transport.runPending();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].failure, c.expected);
        // A refusal from the server counts as answered: its failure is None, and the reason is in
        // the reply. The other values mean that no usable reply came.
        EXPECT_EQ(answers[0].answered(), c.expected == TradeReplyFailure::None);
        EXPECT_EQ(link.waiting(), 0u);
        // A late or repeated reply, and time passing, bring no second answer.
        receive(replyBytes(link.windowIndex(), c.reqIndex, kTable));
        letTimePass();
        EXPECT_EQ(answers.size(), 1u);
    }
}

TEST_F(PageLink, TheAnswerCarriesTheParsedReplyAndTheBuilderSawTheLinksWindowAndSession) {
    logIn();
    TradePageLink link(comm, builder, input);
    // Both start at 0, so the values found afterwards must have come from the link.
    std::int16_t builtWindow = 0;
    std::uint64_t builtSession = 0;
    link.send(
        9,
        [&](TradeRequestBuilder& b, std::int16_t w, std::uint64_t s) {
            builtWindow = w;
            builtSession = s;
            return order(b, w, s, "600000");
        },
        recorder());
    EXPECT_EQ(builtWindow, link.windowIndex());
    // This is the session that the fixture's constructor put into input; the link reads it from
    // there.
    EXPECT_EQ(builtSession, 0x77u);
    EXPECT_TRUE(link.isWaiting(9));
    receive(replyBytes(link.windowIndex(), 9, kTable));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].reply.bsucflag);
    // Row 0, field 120 of kTable: the page gets the parsed table, not the raw text.
    EXPECT_EQ(answers[0].reply.getFieldData(0, 120), "10001");
}

TEST_F(PageLink, NothingLeavesWhileHeldAndThePageIsNotToSayIt) {
    logIn();
    bool locked = true;
    // The link asks this function when sending. It captures the variable by reference, so changing
    // locked later affects a link that already exists.
    TradePageLink link(comm, builder, input, [&] { return locked; });
    int builds = 0;
    const TradePageLink::Build counted = [&](TradeRequestBuilder& b, std::int16_t w, std::uint64_t s) {
        ++builds;
        return order(b, w, s, "600000");
    };
    link.send(9, counted, recorder());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].failure, TradeReplyFailure::Held);
    // A held request fails without asking for a message, so the page stays silent about it.
    EXPECT_FALSE(answers[0].reply.btipflag);
    // The hold is checked before the builder runs: no request is made that would then have to be
    // thrown away.
    EXPECT_EQ(builds, 0);
    EXPECT_TRUE(transport.log.writes.empty());
    EXPECT_EQ(link.waiting(), 0u);
    // Unlocked, the same request goes out.
    locked = false;
    link.send(9, counted, recorder());
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(transport.log.writes.size(), 1u);
    EXPECT_TRUE(link.isWaiting(9));
}

TEST_F(PageLink, ASecondRequestUnderAWaitingIndexIsRefusedAtOnceAndTheFirstStillAnswered) {
    logIn();
    TradePageLink link(comm, builder, input);
    link.send(9, orderOf("600000"), recorder());
    // An answer is matched by window and index, so two waiting requests under 9 could not be told
    // apart. The newer one is refused inside the call and the first keeps its place.
    link.send(9, orderOf("600001"), recorder());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].failure, TradeReplyFailure::Refused);
    EXPECT_EQ(transport.log.writes.size(), 1u);  // only the first went out
    receive(replyBytes(link.windowIndex(), 9, kTable));
    // The refusal came first and the real answer second, so the second entry belongs to the first
    // order.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].failure, TradeReplyFailure::None);
}

TEST_F(PageLink, AReplyForTheRequestBeforeATimeOutDoesNotAnswerTheNextOneUnderThatIndex) {
    logIn();
    TradePageLink link(comm, builder, input);
    link.send(9, orderOf("600000"), recorder());
    // Ends the first order with a time-out, which frees index 9 for the next one while the server
    // may still reply to the old one.
    letTimePass();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].failure, TradeReplyFailure::TimedOut);
    // The next order waits behind another page's request in flight; the late reply of the first
    // order arrives meanwhile.
    TradePageLink other(comm, builder, input);
    // Occupies the connection, so that the second order is accepted by its link but not yet sent.
    other.send(
        6,
        [](TradeRequestBuilder& b, std::int16_t w, std::uint64_t s) { return b.sendTradeQueryData(6, w, s); },
        [](const TradeAnswer&) {});
    link.send(9, orderOf("600001"), recorder());
    // Window and index both fit the waiting order, but nothing has been sent for it yet, so this
    // reply can only belong to the earlier one. Taking it would report an order as placed that had
    // not left.
    receive(replyBytes(link.windowIndex(), 9, kTable));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_TRUE(link.isWaiting(9));
}

TEST_F(PageLink, WhatTheCustomerConfirmedGoesAsConfirmedAndThePagesOwnQueriesDoNot) {
    using Send = std::function<void(TradePageLink&, TradePageLink::Answer)>;
    struct Case {
        const char* name;
        std::int16_t reqIndex;
        bool confirmed;
        Send send;
    };
    // Captured by reference in the table below, so it has to stay alive until the loop has ended.
    const TradeRequestBuilder::BankArgs bank{"123456", 1, "01", "1111", "100.00", "", 0};
    // The flag tells whether the customer confirmed the action. Both bank cases call sendBank with
    // the same arguments, so there the index alone decides: 14 is confirmed, 16 is not.
    const std::vector<Case> cases = {
        {"order", 9, true,
         [](TradePageLink& l, auto a) { l.sendOrder(9, "600000", "9.87", 100, 0, false, 0, std::move(a)); }},
        {"cancel", 20, true,
         [](TradePageLink& l, auto a) {
             l.sendOrderCancel(20, {"600000", "17", "1", "0", "A100000001", "0"}, std::move(a));
         }},
        {"bank transfer", 14, true,
         [&bank](TradePageLink& l, auto a) { l.sendBank(14, bank, std::move(a)); }},
        {"password change", 30, true,
         [](TradePageLink& l, auto a) { l.sendPasswordChange(30, "123456", "654321", std::move(a)); }},
        {"bank balance", 16, false,
         [&bank](TradePageLink& l, auto a) { l.sendBank(16, bank, std::move(a)); }},
        {"stock information", 51, false,
         [](TradePageLink& l, auto a) { l.sendSecurityInfo(51, "600000", 0, std::move(a)); }},
        {"holdings", 6, false, [](TradePageLink& l, auto a) { l.sendHoldings("A100000001", std::move(a)); }},
        {"query page", 1001, false,
         [](TradePageLink& l, auto a) {
             l.sendQuerySlice(1001, {7, 1, 300, 900000, ""}, std::move(a));
         }},
    };
    logIn();
    // Two links with windows of their own: page keeps the connection busy, form sends the request
    // under test.
    TradePageLink page(comm, builder, input);
    TradePageLink form(comm, builder, input);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        // Behind a query in flight, so that it waits.
        page.send(
            3,
            [](TradeRequestBuilder& b, std::int16_t w, std::uint64_t s) {
                return b.sendTradeQueryData(3, w, s);
            },
            [](const TradeAnswer&) {});
        c.send(form, recorder());
        ASSERT_TRUE(answers.empty());
        // The list begins with the request in flight, followed by those that wait. An ASSERT,
        // since the check of the mark says nothing if the request is not queued.
        ASSERT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{3, c.reqIndex}));
        EXPECT_EQ(comm.confirmedWaiting(), c.confirmed);
        // The first reply frees the connection and lets the waiting request go; the second answers
        // it. Both are needed to leave the next case an idle connection.
        receive(replyBytes(page.windowIndex(), 3, kTable));
        receive(replyBytes(form.windowIndex(), c.reqIndex, kTable));
        EXPECT_EQ(answers.size(), 1u);
        EXPECT_FALSE(comm.confirmedWaiting());
    }
}

TEST_F(PageLink, APageGoneBeforeItsAnswerHearsNothing) {
    logIn();
    std::int16_t window = 0;
    {
        TradePageLink link(comm, builder, input);
        // Saved while the link exists, because the reply below must carry the window of the page
        // that is gone.
        window = link.windowIndex();
        link.send(9, orderOf("600000"), recorder());
    }
    receive(replyBytes(window, 9, kTable));
    // Covers the other way to an answer: the request whose page is gone must not report a time-out
    // either.
    letTimePass();
    EXPECT_TRUE(answers.empty());
}

TEST_F(PageLink, AnAnswerMaySendAgainOrDestroyTheLink) {
    logIn();
    auto link = std::make_unique<TradePageLink>(comm, builder, input);
    const std::int16_t window = link->windowIndex();
    int answered = 0;
    link->send(9, orderOf("600000"), [&](const TradeAnswer&) {
        ++answered;
        // Sends again under index 9 from within the answer to 9. That works because the link
        // forgets the finished request before it calls the handler; otherwise this would be
        // refused as a second request under a waiting index.
        link->send(9, orderOf("600001"), [&](const TradeAnswer&) {
            ++answered;
            // Destroys the link while it is still delivering the answer, so the link must not
            // touch its members once the handler has been called.
            link.reset();
        });
    });
    receive(replyBytes(window, 9, kTable));
    EXPECT_EQ(answered, 1);
    receive(replyBytes(window, 9, kTable));
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(link, nullptr);
}

}  // namespace
