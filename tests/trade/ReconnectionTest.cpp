// The reconnection controller over the real trade connection with a hand-driven transport and clock;
// the key exchange answered by the simulated broker's own RSA.

#include <gtest/gtest.h>

#include "tests/trade/ReplyBuilder.h"
#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/KeyExchangeServer.h"
#include "trade/NSReconnObject.h"
#include "trade/TradeHeartbeat.h"

namespace {

using simbroker::KeyExchangeServer;

KeyExchangeServer& server() {
    static KeyExchangeServer s(512);
    return s;
}

ParseRecv reply(const std::string& sign, const std::string& number, const std::string& text = "x") {
    return ParseRecv::localFailure(sign, number, text, true);
}

ParseRecv success() {
    ParseRecv r;
    r.bsucflag = true;
    r.sessionID = 0x99;
    return r;
}

class RecordingOwners : public ReconnSystemDelegate, public ReconnShowDelegate {
public:
    void showSystemFunc(int func) override { funcs.push_back(func); }
    void changeUser(const std::string& reason) override {
        reasons.push_back(reason);
        ReconnSystemDelegate::changeUser(reason);
    }
    void logoutTrade() override { ++logouts; }
    void showTradeLinkTips(const std::string& text) override { tips.push_back(text); }
    std::vector<int> funcs;
    std::vector<std::string> tips;
    std::vector<std::string> reasons;
    int logouts = 0;
};

class Reconnection : public ::testing::Test {
protected:
    Reconnection() : comm(transport, false), hub(comm), recon(hub, timers) {
        comm.tradeLoginFlag = true;
        recon.systemDelegate = &owners;
        recon.showDelegate = &owners;
        recon.reconnected = [this] { ++reconnectedCalls; };
        hub.sites = {{"甲", "10.0.0.1", 7708}, {"乙", "10.0.0.2", 7709}, {"丙", "10.0.0.3", 7710}};
    }

    // The connection lost, found by a request of the user (which asks again also after an earlier
    // 否): the connection asks the controller, whose first attempt comes 0.5 s later.
    void lose() {
        comm.btipreloginflag = true;
        comm.reconnect();
        timers.advance(0.5);
    }
    int exchangesStarted() const {
        return static_cast<int>(
            std::count_if(hub.sent.begin(), hub.sent.end(), [](auto& s) { return s.reqIndex == 98; }));
    }
    // Answers the key exchange under way.
    void answerExchange(bool ok) {
        ASSERT_FALSE(hub.sent.empty());
        const auto window = hub.sent.back().objIndex;
        if (!ok) {
            comm.areceiver.OnReceive(window, 98, reply("T", "-100"));
            return;
        }
        comm.areceiver.OnReceive(window, 98, reply("I", "0", server().offer(512)));
        std::vector<std::uint8_t> record;
        ASSERT_TRUE(server().readClientKey(hub.sent.back().yzm, record));
        comm.areceiver.OnReceive(window, 99,
                                 reply("I", "0", KeyExchangeServer::passPhraseReply(record, "agreed")));
    }
    void answerRelogin(const ParseRecv& r) { comm.areceiver.OnReceive(comm.loginwindindex, 1, r); }
    std::string lastConnect() const { return transport.log.connects.back(); }
    int keyOffersWritten() const {
        int n = 0;
        for (const auto& w : transport.log.writes) {
            n += std::string(w.begin(), w.end()).starts_with("POST /Session.dll?CMD=ssltouch");
        }
        return n;
    }
    int reloginsWritten() const {
        int n = 0;
        for (const auto& w : transport.log.writes) {
            const std::string text(w.begin(), w.end());
            n += text.starts_with("POST /trade.dll") && text.ends_with("RL");
        }
        return n;
    }

    FakeTransport transport;
    ETradeComm comm;
    FakeSessionHub hub;
    FakeTimers timers;
    NSReconnObject recon;
    RecordingOwners owners;
    int reconnectedCalls = 0;
};

TEST_F(Reconnection, RegistersAsTheConnectionsReconnectDelegate) {
    EXPECT_EQ(comm.myreconDelegate, &recon);
    EXPECT_EQ(comm.loginwindindex, recon.windindex);
    // Its relogins run on its own trade session, whose window the relogin replies come to.
    EXPECT_EQ(recon.windindex, recon.session().window());
}

TEST_F(Reconnection, SilentReloginOnTheSameSite) {
    hub.siteIndex = 1;
    lose();
    EXPECT_TRUE(recon.IsReconning());
    EXPECT_EQ(lastConnect(), "10.0.0.2 7709");
    answerExchange(true);
    EXPECT_EQ(hub.phrases, std::vector<std::string>{"agreed"});
    EXPECT_EQ(reloginsWritten(), 1);
    answerRelogin(success());
    EXPECT_EQ(hub.reloginReplies, std::vector<bool>{true});
    EXPECT_FALSE(comm.breloginflag);
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_TRUE(hub.saved.empty());  // still the site of the start
    EXPECT_TRUE(hub.alerts.empty());
    EXPECT_TRUE(hub.choices.empty());
    EXPECT_EQ(hub.session, 0x99u);
    // The pages hear of it once the run loop turns, not inside the reply.
    EXPECT_EQ(reconnectedCalls, 0);
    timers.advance(0);
    EXPECT_EQ(reconnectedCalls, 1);
}

// The socket tells of a refused or dropped connection: the attempt ends then, with no watchdog tick,
// and the next site's key exchange goes out, not held behind the request that died with the socket.
TEST_F(Reconnection, ARefusedOrDroppedSiteOffersTheNextAtOnce) {
    const struct {
        const char* name;
        bool connects;         // the socket connected before it went down
        bool reloginInFlight;  // the key exchange was through, the relogin request out
    } rows[] = {
        {"refused", false, false},
        {"dropped during the key exchange", true, false},
        {"dropped while the relogin waits", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hub.sent.clear();
        hub.choices.clear();
        hub.siteIndex = 0;
        hub.forward = true;  // the key offer goes through the connection, as in the program
        comm.breloginflag = false;
        transport.log = {};
        lose();
        ASSERT_EQ(lastConnect(), "10.0.0.1 7708");
        if (row.connects) {
            comm.onSocketConnect("10.0.0.1", 7708);
        }
        if (row.reloginInFlight) {
            answerExchange(true);
            ASSERT_EQ(reloginsWritten(), 1);
        }
        comm.onSocketDisconnect();
        timers.advance(0);
        ASSERT_EQ(hub.choices.size(), 1u);
        EXPECT_EQ(hub.choices[0].text, "连接交易服务器失败,是否连接下一个交易服务器:乙(10.0.0.2:7709)?");
        EXPECT_FALSE(comm.isRequestInFlight());
        hub.pendingAnswer(NSReconnObject::kAnswerYes);
        timers.advance(0);
        EXPECT_EQ(lastConnect(), "10.0.0.2 7709");
        EXPECT_EQ(keyOffersWritten(), 2);
        EXPECT_TRUE(recon.IsReconning());
        EXPECT_TRUE(hub.alerts.empty());
        hub.pendingAnswer(NSReconnObject::kAnswerNo);  // leaves the dialog for the next row
        timers.advance(0);
    }
}

// However a reconnection ends without a session, the next one (and the next login) starts on the
// site the session last worked on, not on the dead one tried last.
TEST_F(Reconnection, AReconnectionThatEndsWithoutASessionLeavesTheWorkingSiteCurrent) {
    const struct {
        const char* name;
        int answer;  // to the second "连接确认"; -1: closed with its session
    } rows[] = {
        {"否", NSReconnObject::kAnswerNo},
        {"退出交易", NSReconnObject::kAnswerLogout},
        {"closed", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hub.choices.clear();
        hub.siteIndex = 1;  // where the session worked
        comm.breloginflag = false;
        transport.refused = {{"10.0.0.2", true}, {"10.0.0.3", true}};
        lose();
        hub.pendingAnswer(NSReconnObject::kAnswerYes);
        timers.advance(0);
        ASSERT_EQ(lastConnect(), "10.0.0.3 7710");
        ASSERT_EQ(hub.choices.size(), 2u);
        hub.pendingAnswer(row.answer);
        timers.advance(0);
        EXPECT_FALSE(recon.IsReconning());
        EXPECT_EQ(hub.siteIndex, 1);
    }
    // A relogin owed: the next request starts it there.
    transport.refused.clear();
    comm.breloginflag = false;
    comm.bneedreloginflag = true;
    comm.AsyncSendData({'Q'}, 3, 1004);
    transport.runPending();
    timers.advance(0.5);
    EXPECT_EQ(lastConnect(), "10.0.0.2 7709");
}

TEST_F(Reconnection, ThreeSitesAreCycledOnceFromTheCurrentOne) {
    hub.siteIndex = 1;
    transport.refused["10.0.0.2"] = true;  // a dead first site
    lose();
    ASSERT_EQ(hub.choices.size(), 1u);
    EXPECT_EQ(hub.choices[0].title, "连接确认");
    EXPECT_EQ(hub.choices[0].text, "连接交易服务器失败,是否连接下一个交易服务器:丙(10.0.0.3:7710)?");
    EXPECT_EQ(hub.choices[0].buttons, (std::vector<std::string>{"是", "否", "退出交易"}));
    hub.pendingAnswer(NSReconnObject::kAnswerYes);
    timers.advance(0);
    EXPECT_EQ(lastConnect(), "10.0.0.3 7710");
    answerExchange(false);  // quiet in relogin mode
    timers.advance(0);
    ASSERT_EQ(hub.choices.size(), 2u);
    // 丙 took the connection, and its key exchange timed out: it did not answer.
    EXPECT_EQ(hub.choices[1].text, "交易服务器未应答,是否连接下一个交易服务器:甲(10.0.0.1:7708)?");
    hub.pendingAnswer(NSReconnObject::kAnswerYes);
    timers.advance(0);
    EXPECT_EQ(lastConnect(), "10.0.0.1 7708");
    answerExchange(false);
    timers.advance(0);
    EXPECT_EQ(hub.choices.size(), 2u);  // the next would be the first site again
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_TRUE(comm.bneedreloginflag);
    EXPECT_FALSE(comm.breloginflag);
    EXPECT_EQ(hub.alerts, std::vector<std::string>{NSReconnObject::kGaveUpText});
    EXPECT_EQ(transport.log.connects.size(), 3u);
}

TEST_F(Reconnection, OneUnreachableSiteOwesAReloginAndTheNextRequestStartsOver) {
    hub.sites.resize(1);
    transport.refused["10.0.0.1"] = true;
    lose();
    EXPECT_TRUE(hub.choices.empty());
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_TRUE(comm.bneedreloginflag);
    transport.refused.clear();
    comm.AsyncSendData({'Q'}, 3, 1004);
    transport.runPending();
    EXPECT_TRUE(recon.IsReconning());
}

TEST_F(Reconnection, FirstTimeOutIsRetriedWithoutANewExchange) {
    hub.sites.resize(2);
    lose();
    answerExchange(true);
    answerRelogin(reply("T", "-100"));
    timers.advance(0);
    EXPECT_EQ(exchangesStarted(), 1);
    EXPECT_EQ(reloginsWritten(), 2);
    EXPECT_EQ(transport.log.connects, (std::vector<std::string>{"10.0.0.1 7708", "10.0.0.1 7708"}));
    EXPECT_TRUE(hub.choices.empty());
    answerRelogin(reply("T", "-100"));  // the second leads to the dialog
    timers.advance(0);
    ASSERT_EQ(hub.choices.size(), 1u);
    // The site took the connection and then never answered: it is not said to have failed to connect.
    EXPECT_EQ(hub.choices[0].text, "交易服务器未应答,是否连接下一个交易服务器:乙(10.0.0.2:7709)?");
}

// After 否 the controller asks nothing by itself: a loss the client finds on its own (the heartbeat)
// starts nothing; the site that last worked is tried quietly after pauses of 5, 10, 20 s..., with the
// status line counting down; the try that succeeds ends it, and the status line is cleared.
TEST_F(Reconnection, AfterNoTheSiteIsTriedQuietlyWithGrowingPauses) {
    transport.refused["10.0.0.1"] = true;
    lose();
    ASSERT_EQ(hub.choices.size(), 1u);
    hub.pendingAnswer(NSReconnObject::kAnswerNo);
    timers.advance(0);
    EXPECT_TRUE(recon.isTryingQuietly());
    ASSERT_FALSE(owners.tips.empty());
    EXPECT_EQ(owners.tips.back(), "交易连接已断开,5秒后重新连接");
    std::size_t connects = transport.log.connects.size();
    comm.AsyncSendData({}, 0, 0);  // the heartbeat
    transport.runPending();
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_TRUE(comm.bneedreloginflag);
    double since = 0;  // since the count-down began
    for (const double pause : {5.0, 10.0, 20.0}) {
        SCOPED_TRACE(pause);
        timers.advance(pause - 0.1 - since);
        EXPECT_EQ(transport.log.connects.size(), connects);
        EXPECT_EQ(owners.tips.back(), "交易连接已断开,1秒后重新连接");
        timers.advance(0.7);
        ASSERT_EQ(transport.log.connects.size(), ++connects);
        EXPECT_EQ(lastConnect(), "10.0.0.1 7708");
        EXPECT_EQ(owners.tips.back(),
                  "交易连接已断开," + std::to_string(static_cast<int>(pause) * 2) + "秒后重新连接");
        since = 0.1;  // the try failed half a second after it began
    }
    EXPECT_EQ(hub.choices.size(), 1u);
    EXPECT_TRUE(hub.alerts.empty());
    transport.refused.clear();
    timers.advance(40.5);
    ASSERT_EQ(transport.log.connects.size(), ++connects);
    EXPECT_EQ(owners.tips.back(), NSReconnObject::kQuietTryText);
    answerExchange(true);
    answerRelogin(success());
    EXPECT_FALSE(recon.isTryingQuietly());
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_EQ(owners.tips.back(), "");
    EXPECT_EQ(hub.reloginReplies, std::vector<bool>{true});
    EXPECT_EQ(hub.choices.size(), 1u);
}

// A site that answers what cannot be read (the connection resets its link) still works: it is tried
// once more, quietly, before the next site is offered.
TEST_F(Reconnection, AnUnreadableAnswerIsTriedOnceMoreOnTheSameSite) {
    const struct {
        const char* name;
        bool toRelogin;  // the relogin's answer, else the key offer's
    } rows[] = {{"key offer", false}, {"relogin", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hub.sent.clear();
        hub.choices.clear();
        hub.siteIndex = 0;
        comm.breloginflag = false;
        transport.log = {};
        lose();
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (row.toRelogin) {
                answerExchange(true);
                answerRelogin(reply("S", "-104"));
            } else {
                comm.areceiver.OnReceive(hub.sent.back().objIndex, 98, reply("S", "-104"));
            }
            timers.advance(0);
            if (attempt == 0) {
                EXPECT_TRUE(hub.choices.empty());
                EXPECT_EQ(exchangesStarted(), 2);
                EXPECT_EQ(transport.log.connects,
                          (std::vector<std::string>{"10.0.0.1 7708", "10.0.0.1 7708"}));
            }
        }
        ASSERT_EQ(hub.choices.size(), 1u);
        // The site answered twice: it is not said to have failed to connect.
        EXPECT_EQ(hub.choices[0].text,
                  "交易服务器的应答无法识别,是否连接下一个交易服务器:乙(10.0.0.2:7709)?");
        EXPECT_TRUE(hub.alerts.empty());
        EXPECT_TRUE(hub.reloginReplies.empty());  // no verdict on the relogin reached the hub
        hub.pendingAnswer(NSReconnObject::kAnswerNo);
        timers.advance(0);
    }
}

// When every site has failed, the alert that ends the reconnection says what the last one did: a
// site whose answers could not be read did answer, so the network is not blamed.
TEST_F(Reconnection, GivingUpSaysWhatTheLastSiteDid) {
    const struct {
        const char* name;
        bool unreadable;  // each site answers what cannot be read; else each refuses the connection
        const char* alert;
    } rows[] = {
        {"unreadable answers", true, NSReconnObject::kGaveUpUnreadableText},
        {"refused connections", false, NSReconnObject::kGaveUpText},
    };
    hub.sites.resize(2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hub.sent.clear();
        hub.choices.clear();
        hub.alerts.clear();
        hub.siteIndex = 0;
        comm.breloginflag = false;
        comm.bneedreloginflag = false;
        transport.log = {};
        transport.refused.clear();
        if (!row.unreadable) {
            transport.refused = {{"10.0.0.1", true}, {"10.0.0.2", true}};
        }
        const auto answerUnreadably = [&] {
            comm.areceiver.OnReceive(hub.sent.back().objIndex, 98, reply("S", "-104"));
            timers.advance(0);
        };
        lose();
        if (row.unreadable) {
            answerUnreadably();
            answerUnreadably();  // the second try on the same site
        }
        ASSERT_EQ(hub.choices.size(), 1u);
        hub.pendingAnswer(NSReconnObject::kAnswerYes);
        timers.advance(0);
        ASSERT_EQ(lastConnect(), "10.0.0.2 7709");
        if (row.unreadable) {
            answerUnreadably();
        }
        EXPECT_EQ(hub.choices.size(), 1u);
        EXPECT_FALSE(recon.IsReconning());
        EXPECT_EQ(hub.alerts, std::vector<std::string>{row.alert});
    }
}

TEST_F(Reconnection, ReloginOnAnotherSiteIsSaved) {
    hub.sites.resize(2);
    transport.refused["10.0.0.1"] = true;
    lose();
    hub.pendingAnswer(NSReconnObject::kAnswerYes);
    timers.advance(0);
    answerExchange(true);
    answerRelogin(success());
    EXPECT_EQ(hub.saved, std::vector<std::int32_t>{1});
    EXPECT_EQ(hub.siteIndex, 1);
}

TEST_F(Reconnection, RefusalFOpensTheLoginWindowAndALaterLossStartsAgain) {
    lose();
    answerExchange(true);
    answerRelogin(reply("F", "-1", "密码错误"));
    EXPECT_TRUE(owners.funcs.empty());  // on the next turn of the loop
    timers.advance(0);
    EXPECT_EQ(owners.funcs, std::vector<int>{1});
    // The login window says why it opened.
    EXPECT_EQ(owners.reasons, std::vector<std::string>{"交易断线重连后登录失败:密码错误"});
    EXPECT_EQ(reconnectedCalls, 0);
    EXPECT_FALSE(comm.bneedreloginflag);
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_TRUE(hub.reloginReplies.empty());
    lose();
    EXPECT_TRUE(recon.IsReconning());
    EXPECT_EQ(exchangesStarted(), 2);
}

// The server answers that it no longer knows the session, to the key offer or to the relogin. It
// did answer: nothing tells of a failed connection and no other site is offered; the login window
// opens saying that the server has ended the session and the user must log in again.
TEST_F(Reconnection, ASessionTheServerNoLongerKnowsSendsTheUserToLogInAgain) {
    const struct {
        const char* name;
        bool atKeyOffer;
    } rows[] = {{"the key offer", true}, {"the relogin", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hub.alerts.clear();
        hub.choices.clear();
        owners.funcs.clear();
        owners.reasons.clear();
        lose();
        if (row.atKeyOffer) {
            comm.areceiver.OnReceive(hub.sent.back().objIndex, 98, reply("F", "423", "SESSION无效"));
        } else {
            answerExchange(true);
            answerRelogin(reply("F", "423", "SESSION无效"));
        }
        timers.advance(0);
        EXPECT_EQ(owners.funcs, std::vector<int>{1});
        EXPECT_EQ(owners.reasons, std::vector<std::string>{"交易服务器已结束本次会话,请重新登录!"});
        EXPECT_TRUE(hub.alerts.empty()) << testing::PrintToString(hub.alerts);
        EXPECT_TRUE(hub.choices.empty());
        EXPECT_FALSE(recon.IsReconning());
        EXPECT_FALSE(comm.bneedreloginflag);
    }
}

TEST_F(Reconnection, OtherRefusalsGoToTheHub) {
    lose();
    answerExchange(true);
    answerRelogin(reply("E", "-7", "账户冻结"));
    EXPECT_EQ(hub.reloginReplies, std::vector<bool>{false});
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_TRUE(owners.funcs.empty());
    timers.advance(0);
    EXPECT_EQ(reconnectedCalls, 0);
}

TEST_F(Reconnection, TheNextSiteIsOfferedFromTheRunLoopAfterTheFailedReplyWasHandled) {
    lose();  // the first site fails at the key exchange, not at the connect
    timers.advance(0);
    ASSERT_TRUE(hub.choices.empty());
    answerExchange(false);
    // Not from inside the reply's handling: only once the run loop turns.
    EXPECT_TRUE(hub.choices.empty());
    EXPECT_TRUE(recon.IsReconning());
    timers.advance(0);
    ASSERT_EQ(hub.choices.size(), 1u);
    EXPECT_NE(hub.choices[0].text.find("乙(10.0.0.2:7709)"), std::string::npos);
}

TEST(ReconnectionAlert, AnAnswerAfterTheControllerIsGoneDoesNothing) {
    FakeTransport transport;
    ETradeComm comm(transport, false);
    FakeSessionHub hub(comm);
    FakeTimers timers;
    comm.tradeLoginFlag = true;
    hub.sites = {{"甲", "10.0.0.1", 7708}, {"乙", "10.0.0.2", 7709}};
    transport.refused["10.0.0.1"] = true;
    {
        NSReconnObject recon(hub, timers);
        comm.reconnect();
        timers.advance(0.5);
        ASSERT_EQ(hub.choices.size(), 1u);
    }
    const auto connects = transport.log.connects.size();
    hub.pendingAnswer(NSReconnObject::kAnswerYes);
    timers.advance(1);
    EXPECT_EQ(transport.log.connects.size(), connects);
}

TEST_F(Reconnection, DialogAnswers) {
    const struct {
        int answer;
        bool owed;
        int logouts;
    } cases[] = {{NSReconnObject::kAnswerNo, true, 0}, {NSReconnObject::kAnswerLogout, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        comm.bneedreloginflag = false;
        comm.breloginflag = false;
        owners.logouts = 0;
        hub.choices.clear();
        transport.refused["10.0.0.1"] = true;
        lose();
        ASSERT_EQ(hub.choices.size(), 1u);
        hub.pendingAnswer(c.answer);
        timers.advance(0);
        EXPECT_FALSE(recon.IsReconning());
        EXPECT_EQ(comm.bneedreloginflag, c.owed);
        EXPECT_EQ(owners.logouts, c.logouts);
    }
}

TEST_F(Reconnection, KeyExchangeGoesAheadOfTheRequestsWaitingBehindAnInvalidSession) {
    hub.forward = true;
    ASSERT_EQ(comm.connect(false, true), 1);
    comm.onSocketConnect("10.0.0.1", 7708);
    comm.AsyncSendData({'Q'}, 3, 1004);
    comm.AsyncSendData({'W'}, 3, 2);
    const std::string text = utf8ToGb18030("F|423|SESSION无效|");
    const auto payload = makePayload({text.begin(), text.end()}, {0, 0, (3u << 16) | 1004u, 0});
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(payload.size()) + "\r\n\r\n";
    std::vector<std::uint8_t> frame(head.begin(), head.end());
    frame.insert(frame.end(), payload.begin(), payload.end());
    comm.onSocketRead(frame);
    transport.runPending();
    timers.advance(0.5);
    ASSERT_EQ(exchangesStarted(), 1);
    const auto& last = transport.log.writes.back();
    EXPECT_TRUE(std::string(last.begin(), last.end()).starts_with("POST /Session.dll?CMD=ssltouch"));
    EXPECT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{98, 2}));
}

TEST_F(Reconnection, OfflineNeverStarts) {
    hub.network = false;
    EXPECT_FALSE(recon.AsyncReconnect());
    EXPECT_FALSE(recon.IsReconning());
    EXPECT_TRUE(timers.timers.empty());
}

TEST(Heartbeat, EveryThirtySecondsOnlyWhileLoggedIn) {
    FakeTransport transport;
    ETradeComm comm(transport, false);
    FakeSessionHub hub(comm);
    FakeTimers timers;
    TradeHeartbeat heartbeat(hub, timers);
    hub.session = 0x1234;
    heartbeat.initCHBThread();
    heartbeat.initCHBThread();  // a second login replaces the timer
    timers.advance(29.9);
    EXPECT_TRUE(hub.sent.empty());
    timers.advance(0.1);
    ASSERT_EQ(hub.sent.size(), 1u);
    EXPECT_EQ(hub.sent[0].reqIndex, 0);
    EXPECT_EQ(hub.sent[0].objIndex, 0);
    EXPECT_EQ(hub.sent[0].session, 0x1234u);
    hub.loggedIn = false;
    timers.advance(60);
    EXPECT_EQ(hub.sent.size(), 1u);
    hub.loggedIn = true;
    timers.advance(30);
    EXPECT_EQ(hub.sent.size(), 2u);
    heartbeat.stopCHB();
    timers.advance(300);
    EXPECT_EQ(hub.sent.size(), 2u);
    EXPECT_FALSE(heartbeat.isRunning());
}

}  // namespace
