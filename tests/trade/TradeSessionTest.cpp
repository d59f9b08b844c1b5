// The trade session's login sequence on the fake connection and timers: the requests in order, and
// every way it can fail ending in exactly one completion that names the failure.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/trade/ReplyBuilder.h"
#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/KeyExchangeServer.h"
#include "trade/TradeRequestIndex.h"
#include "trade/TradeSession.h"

namespace {

using simbroker::KeyExchangeServer;
namespace R = TradeRequestIndex;

// Built on first use and then shared by the tests. The offer and the reading of the client's key
// must come from the same object, because the session encrypts to the key in that offer. The 512
// here matches the one passed to offer().
KeyExchangeServer& server() {
    static KeyExchangeServer s(512);
    return s;
}

// Despite localFailure, this also builds replies that go well: with sign "I" and number "0" the
// text carries the key exchange's data. The last argument is the tip flag, here always true; a
// test that needs it false calls localFailure itself.
ParseRecv reply(const std::string& sign, const std::string& number, const std::string& text = "x") {
    return ParseRecv::localFailure(sign, number, text, true);
}

// An accepted reply that carries a session id and no text or table. A hub told not to take it is
// how a successful answer can still fail the login.
ParseRecv success(std::uint64_t session) {
    ParseRecv r;
    r.bsucflag = true;
    r.psErrorSign = "I";
    r.sessionID = session;
    return r;
}

// Names the request whose answer is still awaited. The order is used: the failure table casts a
// Step to an index into its list of requests, so Offer must stay 0 and Shareholders 3. Done means
// that nothing is awaited.
enum class Step { Offer, PassPhrase, Login, Shareholders, Done };

class SessionLogin : public ::testing::Test {
protected:
    // Each object is built on the one before it: the connection on the transport, the hub on the
    // connection, the session on the hub and the timers. Members are built in the order they are
    // declared, so the declarations below must keep this order.
    SessionLogin() : comm(transport, false), hub(comm), session(hub, timers) {}

    // Each completion is appended to outcomes, so its size is the number of times the login was
    // completed. A test that starts several logins has to clear it between them.
    void start(double timeout = TradeSession::kDefaultTimeoutSeconds) {
        session.login([this](const TradeLoginOutcome& o) { outcomes.push_back(o); }, timeout);
    }
    // The window that the newest request recorded by the hub was sent under; a reply must come
    // back under it to reach its asker. Something must have been sent first, since back() on an
    // empty vector is undefined.
    std::int16_t lastWindow() const { return hub.sent.back().objIndex; }
    // Answers the sequence correctly up to (not including) `until`.
    void answerUntil(Step until) {
        // start() has already sent the key offer request, so leaving it unanswered needs no work.
        if (until == Step::Offer) {
            return;
        }
        // The session sends its next request inside OnReceive. That is why hub.sent.back() and
        // lastWindow() already mean the following step on the next lines, with no event loop to
        // run.
        comm.areceiver.OnReceive(lastWindow(), R::kKeyOffer, reply("I", "0", server().offer(512)));
        if (until == Step::PassPhrase) {
            return;
        }
        std::vector<std::uint8_t> record;
        // Takes the client's key out of the agreement request just sent; the pass phrase reply is
        // made from that record. A failed ASSERT here leaves only this helper, not the test that
        // called it, so the test's own checks run next.
        ASSERT_TRUE(server().readClientKey(hub.sent.back().yzm, record));
        comm.areceiver.OnReceive(lastWindow(), R::kKeyAgreement,
                                 reply("I", "0", KeyExchangeServer::passPhraseReply(record, "agreed")));
        if (until == Step::Login) {
            return;
        }
        // The session id 0x51 given here is the one the shareholder query must then carry.
        comm.areceiver.OnReceive(lastWindow(), R::kLogin, success(0x51));
        if (until == Step::Shareholders) {
            return;
        }
        comm.areceiver.OnReceive(lastWindow(), R::kShareholders, success(0x51));
    }
    // Reduces the recorded requests to their indexes, so that one comparison checks both which
    // requests went out and in what order. It covers everything since hub.sent was last cleared.
    std::vector<int> sentIndexes() const {
        std::vector<int> out;
        for (const auto& s : hub.sent) {
            out.push_back(s.reqIndex);
        }
        return out;
    }

    FakeTransport transport;
    ETradeComm comm;
    FakeSessionHub hub;
    FakeTimers timers;
    // Declared after the hub and the timers it uses, and so destroyed before them.
    TradeSession session;
    std::vector<TradeLoginOutcome> outcomes;
};

TEST_F(SessionLogin, ConnectsExchangesKeysLogsInAndTakesTheShareholders) {
    // Both flags start out true so that the checks at the end prove the login cleared them, and
    // not that they were false all along.
    comm.m_blogout = true;  // the last log-out
    comm.breloginflag = true;
    start();
    EXPECT_EQ(transport.log.connects.size(), 1u);
    EXPECT_TRUE(session.isLoggingIn());
    answerUntil(Step::Done);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok());
    EXPECT_FALSE(session.isLoggingIn());
    EXPECT_EQ(sentIndexes(), (std::vector<int>{R::kKeyOffer, R::kKeyAgreement, R::kLogin, R::kShareholders}));
    EXPECT_EQ(hub.phrases, std::vector<std::string>{"agreed"});
    // The login goes out before any session exists; the shareholder query under the login's session.
    EXPECT_EQ(hub.sent[2].session, 0u);
    EXPECT_EQ(hub.sent[3].session, 0x51u);
    // The login goes out under the session's own window, which is where the tests below address
    // replies when no request of that kind is the latest.
    EXPECT_EQ(hub.sent[2].objIndex, session.window());
    EXPECT_EQ(hub.loginsAccepted, 1);
    EXPECT_EQ(hub.shareholdersAccepted, 1);
    EXPECT_FALSE(comm.m_blogout);
    EXPECT_FALSE(comm.breloginflag);
    // Nothing is left to fire.
    timers.advance(1000);
    EXPECT_EQ(outcomes.size(), 1u);
}

// One way to fail: the steps before `at` are answered correctly, then `answer` is delivered in
// place of the right reply.
struct FailureCase {
    const char* name;
    Step at;
    ParseRecv answer;
    // What the hub says to a reply the server accepted. False turns a success(0x51) at that step
    // into a failure.
    bool takeLogin;
    bool takeShareholders;
    TradeLoginFailure expected;
};

// The cases run on one session, so each also shows that a login can start again after the previous
// failure. The sign picks the kind: "T" gives TimedOut and "R" gives ConnectionLost at whichever
// step they arrive, while "F" gives the kind of the step, for example Shareholders for "F" at the
// shareholder query.
TEST_F(SessionLogin, EachFailureEndsTheLoginOnceWithItsKind) {
    ParseRecv refusedLogin = reply("F", "-3", "密码错误");
    const std::vector<FailureCase> cases = {
        {"key offer timed out", Step::Offer, reply("T", "-100"), true, true, TradeLoginFailure::TimedOut},
        {"connection lost at the offer", Step::Offer, reply("R", "-101"), true, true,
         TradeLoginFailure::ConnectionLost},
        {"key exchange refused by the server", Step::Offer, reply("F", "-1"), true, true,
         TradeLoginFailure::KeyExchange},
        {"key offer we refuse", Step::Offer, reply("I", "0", "type=512"), true, true,
         TradeLoginFailure::KeyExchange},
        {"pass phrase unreadable", Step::PassPhrase, reply("I", "0", "Key=%%%"), true, true,
         TradeLoginFailure::KeyExchange},
        {"connection lost at the pass phrase", Step::PassPhrase, reply("R", "-102"), true, true,
         TradeLoginFailure::ConnectionLost},
        {"login refused", Step::Login, refusedLogin, true, true, TradeLoginFailure::LoginRefused},
        {"login the hub cannot take", Step::Login, success(0x51), false, true,
         TradeLoginFailure::LoginRefused},
        {"connection lost at the login", Step::Login, reply("R", "-101"), true, true,
         TradeLoginFailure::ConnectionLost},
        {"login timed out", Step::Login, reply("T", "-100"), true, true, TradeLoginFailure::TimedOut},
        {"shareholder query refused", Step::Shareholders, reply("F", "-9"), true, true,
         TradeLoginFailure::Shareholders},
        {"shareholders the hub cannot take", Step::Shareholders, success(0x51), true, false,
         TradeLoginFailure::Shareholders},
        {"connection lost at the shareholders", Step::Shareholders, reply("R", "-101"), true, true,
         TradeLoginFailure::ConnectionLost},
    };
    // Indexed by Step, so it must follow the enum's order. Done has no entry, and a case must not
    // use it.
    const int requestAt[] = {R::kKeyOffer, R::kKeyAgreement, R::kLogin, R::kShareholders};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        // Emptied for each case, so that the check on the last request sent cannot be met by one
        // left from an earlier login.
        hub.sent.clear();
        hub.takeLogin = c.takeLogin;
        hub.takeShareholders = c.takeShareholders;
        start();
        answerUntil(c.at);
        const int req = requestAt[static_cast<int>(c.at)];
        // Guards the case itself: if the sequence had stopped early, the answer below would go to
        // the wrong request and the failure seen would prove nothing.
        ASSERT_EQ(hub.sent.back().reqIndex, req);
        comm.areceiver.OnReceive(lastWindow(), req, c.answer);
        // The completion comes during OnReceive; the clock has not moved.
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].failure, c.expected);
        // Two cases end as LoginRefused. Only the server's refusal carries a message to pass on;
        // where the hub cannot take the login, the reply was a success without text, so takeLogin
        // tells them apart.
        if (c.at == Step::Login && c.expected == TradeLoginFailure::LoginRefused && c.takeLogin) {
            EXPECT_EQ(outcomes[0].text, "密码错误");
        }
        EXPECT_FALSE(session.isLoggingIn());
        // The answer repeated late, and the time-out's moment passing, add no second completion.
        comm.areceiver.OnReceive(lastWindow(), req, c.answer);
        // Successes for steps the failed login may never have reached, sent to the session's own
        // window. They must not revive it or carry it on.
        comm.areceiver.OnReceive(session.window(), R::kLogin, success(0x51));
        comm.areceiver.OnReceive(session.window(), R::kShareholders, success(0x51));
        timers.advance(1000);
        EXPECT_EQ(outcomes.size(), 1u);
    }
}

// Answers do not move the fake clock, so each step is reached at time 0 and the login's limit of
// 30 seconds falls at 29.9 + 0.1. The check just before the limit shows that it does not fire
// early.
TEST_F(SessionLogin, TimesOutOnTheFakeClockAtEveryStepAndIgnoresTheLateAnswer) {
    for (const Step at : {Step::Offer, Step::PassPhrase, Step::Login, Step::Shareholders}) {
        SCOPED_TRACE(static_cast<int>(at));
        outcomes.clear();
        start(30);
        answerUntil(at);
        timers.advance(29.9);
        EXPECT_TRUE(outcomes.empty());
        timers.advance(0.1);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].failure, TradeLoginFailure::TimedOut);
        // The answer the server still sends after the time-out.
        comm.areceiver.OnReceive(lastWindow(), hub.sent.back().reqIndex, success(0x51));
        EXPECT_EQ(outcomes.size(), 1u);
    }
}

// The key exchange's request fails twice: by the connection's own time-out ("T" -100) and by the
// login's time-out on the fake clock. Whichever comes first ends the login; the other tells the user
// nothing more and completes nothing more.
TEST_F(SessionLogin, AKeyExchangeStepTimedOutTwiceEndsOnceWithOneAlert) {
    for (const Step at : {Step::Offer, Step::PassPhrase}) {
        // Both orders are needed, because the outcome differs in what it carries although its kind
        // is TimedOut in both.
        for (const bool connectionFirst : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(at) << (connectionFirst ? " connection" : " login"));
            outcomes.clear();
            // Counted per round, so alerts from the round before must go.
            hub.alerts.clear();
            start(30);
            answerUntil(at);
            // The window and the request index are read when this is called, not here. As no
            // request follows a time-out, it addresses the same key exchange request in either
            // order.
            const auto connectionTimeOut = [&] {
                comm.areceiver.OnReceive(lastWindow(), hub.sent.back().reqIndex,
                                         reply("T", "-100", "接收应答超时或网络已断开"));
            };
            if (connectionFirst) {
                connectionTimeOut();
                // Moves past the login's own limit, which must find nothing left to end.
                timers.advance(30);
            } else {
                timers.advance(30);
                connectionTimeOut();
            }
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_EQ(outcomes[0].failure, TradeLoginFailure::TimedOut);
            // Told once: by the exchange for the reply that failed it, by the owner for a silence.
            EXPECT_EQ(hub.alerts.size(), connectionFirst ? 1u : 0u);
            // The connection's reply brings a message, which the outcome hands on. The login's own
            // time-out has none, so the owner has to supply the wording.
            EXPECT_EQ(outcomes[0].text.empty(), !connectionFirst);
            EXPECT_FALSE(session.isLoggingIn());
        }
    }
}

// The login fails inside login() itself: the outcome is there as soon as start() returns. An
// owner's callback must therefore cope with being called before login() has returned.
TEST_F(SessionLogin, WithoutATradeSiteNoConnectionAndNothingSent) {
    hub.sites.clear();
    start();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].failure, TradeLoginFailure::NoConnection);
    EXPECT_TRUE(hub.sent.empty());
    timers.advance(1000);
    EXPECT_EQ(outcomes.size(), 1u);
}

// A connect that ends before the login does ends it at once, without waiting for a time-out. Only a
// direct connection that the site refused is told as refused: its host answered, so the user's
// network did not fail (through a proxy, the refusal is the proxy's).
TEST_F(SessionLogin, AConnectThatEndsEndsTheLoginAtOnceAndARefusalIsToldApart) {
    enum class End { Refused, Failed, Dropped };
    const struct {
        const char* name;
        // Together with `end` this decides `refused`: the same refused socket gives true on a
        // direct connection and false through a proxy. The failure kind and the text are the same
        // for both.
        bool proxy;
        End end;
        TradeLoginFailure failure;
        const char* text;
        bool refused;
    } rows[] = {
        {"refused by the site", false, End::Refused, TradeLoginFailure::NoConnection,
         TradeSession::kConnectFailedText, true},
        {"failed otherwise (no answer in time, no route)", false, End::Failed,
         TradeLoginFailure::NoConnection, TradeSession::kConnectFailedText, false},
        {"refused by the proxy", true, End::Refused, TradeLoginFailure::NoConnection,
         TradeSession::kConnectFailedText, false},
        {"dropped once connected", false, End::Dropped, TradeLoginFailure::ConnectionLost,
         TradeSession::kLinkLostText, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        outcomes.clear();
        hub.proxy = row.proxy;
        start();
        // The connect is still pending here. Were the login already over, the socket events below
        // would not be what ended it.
        ASSERT_TRUE(outcomes.empty());
        ASSERT_NE(transport.lastSocket, nullptr);
        // Taken after start(), so that it is the socket this row's login opened.
        FakeSocket& socket = *transport.lastSocket;
        switch (row.end) {
            case End::Refused:
                socket.refuse();
                break;
            case End::Failed:
                socket.fail();
                break;
            case End::Dropped:
                // Connecting first changes what the same fail() means: ConnectionLost here, but
                // NoConnection in the row above, where the link was never up.
                socket.connected("10.0.0.1", 7708);
                socket.fail();
                break;
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].failure, row.failure);
        EXPECT_EQ(outcomes[0].text, row.text);
        EXPECT_EQ(outcomes[0].refused, row.refused);
        EXPECT_FALSE(session.isLoggingIn());
        timers.advance(1000);
        EXPECT_EQ(outcomes.size(), 1u);
        transport.runPending();
    }
}

TEST_F(SessionLogin, KeepsTheShareholderAccountsOfTheLoginUntilTheNextLoginStarts) {
    EXPECT_TRUE(session.shareholders().empty());
    start();
    answerUntil(Step::Shareholders);
    // A table with one column, F123, and two rows. The 2 in the first line is the row count; the
    // refresh test below has 1 there for its single row.
    ParseRecv accounts = parsePlain("0|2|\r\nF123|股东代码|0|F0|x|0|\r\n0100000001|\r\nA100000001|\r\n");
    // Makes a mistake in the table text show up here, rather than as a shareholder failure in the
    // session.
    ASSERT_TRUE(accounts.bsucflag);
    comm.areceiver.OnReceive(lastWindow(), R::kShareholders, accounts);
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].ok());
    ASSERT_EQ(session.shareholders().size(), 2u);
    EXPECT_EQ(session.shareholders()[0].gddm(), "0100000001");
    EXPECT_EQ(session.shareholders()[1].gddm(), "A100000001");
    // What the hub holds later does not change the session's copy; a new login clears it.
    hub.accounts.clear();
    EXPECT_EQ(session.shareholders().size(), 2u);
    // The old accounts go when the login starts, before anything is answered, so they are lost
    // even if the new login then fails.
    start();
    EXPECT_TRUE(session.shareholders().empty());
    // A login that fails at the shareholders leaves none.
    answerUntil(Step::Shareholders);
    comm.areceiver.OnReceive(lastWindow(), R::kShareholders, reply("F", "-9"));
    EXPECT_TRUE(session.shareholders().empty());
}

// A stray reply comes under the right window and request index, so only its content tells it from
// a real answer. It must neither end the step nor use it up: the real reply that follows is still
// accepted, both at the login and at the shareholders.
TEST_F(SessionLogin, ALateReplyFromBeforeDoesNotEndTheLogin) {
    ParseRecv stray;
    stray.btipflag = false;
    stray.generror();  // how the connection hands on a reply that answers no request in flight
    start();
    answerUntil(Step::Login);
    comm.areceiver.OnReceive(lastWindow(), R::kLogin, stray);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_TRUE(session.isLoggingIn());
    comm.areceiver.OnReceive(lastWindow(), R::kLogin, success(0x51));
    comm.areceiver.OnReceive(lastWindow(), R::kShareholders, stray);
    EXPECT_TRUE(outcomes.empty());
    comm.areceiver.OnReceive(lastWindow(), R::kShareholders, success(0x51));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok());
}

TEST_F(SessionLogin, ARefreshReplacesTheAccountsOnlyWhenItGoesThroughAndAnswersOnce) {
    const ParseRecv one = parsePlain("0|1|\r\nF123|股东代码|0|F0|x|0|\r\n0100000001|\r\n");
    const ParseRecv two = parsePlain("0|1|\r\nF123|股东代码|0|F0|x|0|\r\nA100000002|\r\n");
    start();
    answerUntil(Step::Shareholders);
    comm.areceiver.OnReceive(lastWindow(), R::kShareholders, one);
    ASSERT_TRUE(outcomes.at(0).ok());
    // Differs from the login's 0x51, so the check on the request shows that a refresh uses the
    // session the hub holds now, not the one remembered from the login.
    hub.session = 0x52;
    struct Case {
        const char* name;
        ParseRecv answer;
        TradeLoginFailure expected;
        const char* account;  // what the session holds afterwards
    };
    // The order matters, because the accounts carry over from case to case. The three failures
    // must leave 0100000001 in place; the case that replaces it comes last.
    const Case cases[] = {
        {"refused", reply("F", "-9"), TradeLoginFailure::Shareholders, "0100000001"},
        {"timed out", reply("T", "-100"), TradeLoginFailure::TimedOut, "0100000001"},
        {"connection lost", reply("R", "-101"), TradeLoginFailure::ConnectionLost, "0100000001"},
        {"new accounts", two, TradeLoginFailure::None, "A100000002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both callbacks below write here. The second refresh is turned down at once and fills
        // [0]; the first one's real answer fills [1]. They hold a reference to this local, so both
        // must have been called before the round ends.
        std::vector<TradeLoginOutcome> refreshed;
        session.refreshShareholders([&](const TradeLoginOutcome& o) { refreshed.push_back(o); });
        ASSERT_EQ(hub.sent.back().reqIndex, R::kShareholders);
        EXPECT_EQ(hub.sent.back().session, 0x52u);
        // A second refresh while the first waits fails at once.
        session.refreshShareholders([&](const TradeLoginOutcome& o) { refreshed.push_back(o); });
        ASSERT_EQ(refreshed.size(), 1u);
        EXPECT_EQ(refreshed[0].failure, TradeLoginFailure::Shareholders);
        // The refresh turned down in between has not disturbed the waiting one, which still gets
        // its answer.
        comm.areceiver.OnReceive(lastWindow(), R::kShareholders, c.answer);
        comm.areceiver.OnReceive(lastWindow(), R::kShareholders, c.answer);  // repeated: no second answer
        ASSERT_EQ(refreshed.size(), 2u);
        EXPECT_EQ(refreshed[1].failure, c.expected);
        ASSERT_EQ(session.shareholders().size(), 1u);
        EXPECT_EQ(session.shareholders()[0].gddm(), c.account);
    }
    EXPECT_EQ(outcomes.size(), 1u);  // the login's completion is not told again
    // Logged out: the accounts are not handed out.
    hub.loggedIn = false;
    EXPECT_TRUE(session.shareholders().empty());
}

// The hub refuses to build one request, so no reply can ever end that step. Answering the step
// before triggers the refusal: with kLogin refused, the pass phrase reply makes the session try
// the login, and the outcome is there when answerUntil returns. A refused key offer ends inside
// start().
TEST_F(SessionLogin, ARequestTheBuilderRefusesEndsTheLoginAtOnce) {
    struct Case {
        int refused;
        Step reached;
        TradeLoginFailure expected;
    };
    const Case cases[] = {
        {R::kKeyOffer, Step::Offer, TradeLoginFailure::KeyExchange},
        {R::kKeyAgreement, Step::PassPhrase, TradeLoginFailure::KeyExchange},
        {R::kLogin, Step::Login, TradeLoginFailure::LoginRefused},
        {R::kShareholders, Step::Shareholders, TradeLoginFailure::Shareholders},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        outcomes.clear();
        hub.refuseIndex = c.refused;
        start();
        answerUntil(c.reached);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].failure, c.expected);
        EXPECT_FALSE(session.isLoggingIn());
        EXPECT_TRUE(timers.timers.empty());  // no time-out left to wait for
    }
}

// The first login is dropped while its request is unanswered, and its callback is never called,
// not even when its 30 seconds have passed. An owner that starts a second login must not wait for
// the first to report.
TEST_F(SessionLogin, ANewLoginAbandonsTheOneRunningWithoutCompletingIt) {
    int first = 0;
    session.login([&](const TradeLoginOutcome&) { ++first; }, 30);
    answerUntil(Step::Login);
    start(30);
    answerUntil(Step::Done);
    timers.advance(1000);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok());
}

}  // namespace

namespace {

// The owner hears each step as its request goes out, decides what follows an accepted login, and
// gets the number and the tip flag of the reply that refused it.
TEST_F(SessionLogin, TellsItsStepsAndLetsTheOwnerEndAnAcceptedLogin) {
    using S = TradeSession::Step;
    using A = TradeSession::AfterLogin;
    struct Case {
        const char* name;
        // What the owner's hook returns once the server has accepted the login. Succeed ends
        // without the shareholder query; Refuse turns the accepted login into LoginRefused.
        A after;
        std::vector<S> steps;
        std::vector<int> sent;
        TradeLoginFailure expected;
    };
    const Case cases[] = {
        {"shareholders asked",
         A::QueryShareholders,
         {S::Connect, S::KeyExchange, S::KeyAgreement, S::Login, S::Shareholders},
         {R::kKeyOffer, R::kKeyAgreement, R::kLogin, R::kShareholders},
         TradeLoginFailure::None},
        {"shareholders known",
         A::Succeed,
         {S::Connect, S::KeyExchange, S::KeyAgreement, S::Login},
         {R::kKeyOffer, R::kKeyAgreement, R::kLogin},
         TradeLoginFailure::None},
        {"account refused by the owner",
         A::Refuse,
         {S::Connect, S::KeyExchange, S::KeyAgreement, S::Login},
         {R::kKeyOffer, R::kKeyAgreement, R::kLogin},
         TradeLoginFailure::LoginRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.sent.clear();
        outcomes.clear();
        std::vector<S> steps;
        // This hook and the next refer to variables of this loop, so they must be replaced or
        // removed before another login runs outside it.
        session.stepped = [&](S step) { steps.push_back(step); };
        session.afterLogin = [&] { return c.after; };
        start();
        // The socket has connected (the fake one tells no one).
        session.linkUp();
        // Without a shareholder query the login's reply is the last one to give, so the helper
        // stops before answering a request that was never sent.
        answerUntil(c.after == A::QueryShareholders ? Step::Done : Step::Shareholders);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].failure, c.expected);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(sentIndexes(), c.sent);
        timers.advance(1000);
        EXPECT_EQ(outcomes.size(), 1u);
    }

    hub.sent.clear();
    outcomes.clear();
    // Both hooks still refer to variables of the loop that has ended; the login below would call
    // into them. With no afterLogin hook set, an accepted login goes on to the shareholder query,
    // as the tests above show.
    session.stepped = nullptr;
    session.afterLogin = nullptr;
    start();
    answerUntil(Step::Login);
    // Built directly because reply() always sets the tip flag, and this one must arrive as false
    // in the outcome.
    comm.areceiver.OnReceive(lastWindow(), R::kLogin,
                             ParseRecv::localFailure("F", "1002", "交易密码错误", false));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].failure, TradeLoginFailure::LoginRefused);
    EXPECT_EQ(outcomes[0].number, "1002");
    EXPECT_EQ(outcomes[0].text, "交易密码错误");
    EXPECT_FALSE(outcomes[0].tip);
}

}  // namespace

namespace {

// The reconnection's relogin: connect, the quiet key exchange, the relogin request under the
// session's window; every end gives one completion, and the hub takes what the controller needs.
class SessionRelogin : public SessionLogin {
protected:
    // A relogin renews an existing login, so there must be one: with tradeLoginFlag false it ends
    // as LoginRefused without sending anything.
    SessionRelogin() {
        comm.tradeLoginFlag = true;
        comm.breloginflag = true;  // as the connection sets it when it asks for a reconnection
    }
    // With exchangeKeys false the relogin request goes out at once, with no key exchange before
    // it.
    void startRelogin(bool exchangeKeys = true) {
        session.relogin([this](const TradeLoginOutcome& o) { outcomes.push_back(o); }, exchangeKeys);
    }
    // The relogin request does not pass through hub.sent, so it is recognised in the transport's
    // raw writes by how it begins and ends. The log is never cleared, so this counts from the
    // start of the test; a loop has to compare with an earlier count.
    int reloginsWritten() const {
        int n = 0;
        for (const auto& w : transport.log.writes) {
            const std::string text(w.begin(), w.end());
            n += text.starts_with("POST /trade.dll") && text.ends_with("RL");
        }
        return n;
    }
    // lastWindow() would still give the key exchange's window here, as the hub does not record the
    // relogin. The connection keeps the window to answer, and the reply comes under the login's
    // own request index.
    void answerRelogin(const ParseRecv& r) { comm.areceiver.OnReceive(comm.loginwindindex, R::kLogin, r); }
};

TEST_F(SessionRelogin, EveryEndOfTheReloginCompletesOnceAndTheHubTakesTheAnswers) {
    struct Case {
        const char* name;
        ParseRecv answer;
        TradeLoginFailure expected;
        const char* sign;
        // One entry for each reply handed on: true for an accepted relogin, false for a failed
        // one. It stays empty for "F" and "T", which the hub is not given.
        std::vector<bool> hubTook;  // the replies handed to the hub's relogin handling
    };
    const Case cases[] = {
        {"accepted", success(0x51), TradeLoginFailure::None, "I", {true}},
        {"refused with F: a new login is needed",
         reply("F", "-1", "密码错误"),
         TradeLoginFailure::LoginRefused,
         "F",
         {}},
        {"timed out", reply("T", "-100"), TradeLoginFailure::TimedOut, "T", {}},
        {"connection lost", reply("R", "-101"), TradeLoginFailure::ConnectionLost, "R", {false}},
        {"refused otherwise", reply("E", "-7", "账户冻结"), TradeLoginFailure::LoginRefused, "E", {false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        hub.reloginReplies.clear();
        hub.sent.clear();
        const int written = reloginsWritten();
        startRelogin();
        // Answers only the key exchange; accepting the pass phrase is what makes the session send
        // the relogin.
        answerUntil(Step::Login);
        EXPECT_EQ(sentIndexes(), (std::vector<int>{R::kKeyOffer, R::kKeyAgreement}));
        EXPECT_EQ(reloginsWritten(), written + 1);
        EXPECT_EQ(comm.loginwindindex, session.window());
        answerRelogin(c.answer);
        answerRelogin(c.answer);  // a replay answers nothing
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].failure, c.expected);
        // The table names the sign of the reply, but an outcome that went well carries none, so
        // "I" is expected as empty.
        EXPECT_EQ(outcomes[0].sign, c.sign == std::string("I") ? "" : c.sign);
        EXPECT_EQ(hub.reloginReplies, c.hubTook);
        EXPECT_FALSE(session.isLoggingIn());
        timers.advance(1000);
        EXPECT_EQ(outcomes.size(), 1u);
    }
    EXPECT_TRUE(hub.alerts.empty());
    EXPECT_EQ(hub.loginsAccepted, 0);  // a relogin is not a login
}

TEST_F(SessionRelogin, EndsBeforeTheReloginRequestWhenItCannotGoOut) {
    // `before` spoils the conditions for the relogin, `after` delivers a reply once it has
    // started. In the last row the relogin has already ended when startRelogin returns.
    struct Case {
        const char* name;
        std::function<void()> before;  // the relogin starts
        std::function<void()> after;
        bool exchangeKeys;
        TradeLoginFailure expected;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"no trade site", [this] { hub.sites.clear(); }, nothing, true, TradeLoginFailure::NoConnection},
        {"key offer timed out (quietly)", nothing,
         [this] { comm.areceiver.OnReceive(lastWindow(), R::kKeyOffer, reply("T", "-100")); }, true,
         TradeLoginFailure::KeyExchange},
        {"no login to renew", [this] { comm.tradeLoginFlag = false; }, nothing, false,
         TradeLoginFailure::LoginRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        // Undoes what an earlier row spoiled, so that each row fails for its own reason only.
        hub.sites = {{"主站", "10.0.0.1", 7708}};
        comm.tradeLoginFlag = true;
        c.before();
        startRelogin(c.exchangeKeys);
        c.after();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].failure, c.expected);
        // No row may write a relogin, so the running count stays 0 throughout.
        EXPECT_EQ(reloginsWritten(), 0);
        EXPECT_TRUE(hub.alerts.empty());
    }
    // Without a login to renew, the connection owes the user a login.
    EXPECT_TRUE(comm.bneedreloginflag);
}

// The new session id in the reply, 0x52, has to reach the hub, since later requests such as a
// shareholder refresh go out under the session it holds.
TEST_F(SessionRelogin, ARetryOnTheSameConnectionSendsTheReloginWithoutAKeyExchange) {
    startRelogin(false);
    EXPECT_TRUE(hub.sent.empty());
    EXPECT_EQ(reloginsWritten(), 1);
    answerRelogin(success(0x52));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok());
    EXPECT_EQ(hub.session, 0x52u);
}

}  // namespace
