// A whole trade session against the simulated broker on loopback: the key exchange, the login, the
// shareholder query and the heartbeat; hostile key offers; a dropped connection relogged in without
// the user noticing; a dead first site; the terminal information gathered off the main loop.

#include <gtest/gtest.h>

#include <memory>

#include "net/PlatformNetTransport.h"
#include "platform/RunLoop.h"
#include "tests/support/RunMainLoop.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/NSReconnObject.h"
#include "trade/RuvT2EEEx.h"
#include "trade/TerminalInfo.h"
#include "trade/TradeBodyCodec.h"
#include "trade/TradeHeartbeat.h"
#include "trade/TradeRequestBuilder.h"

namespace {

using simbroker::KeyOfferFault;

// The phrase both ends start from: SetUp gives it to each listener, and the hub's constructor and
// ResetDesKey give it to the client. The two must agree, or neither end could read the other's
// bodies before a key exchange.
constexpr const char* kPhrase = "built-in phrase";

// The hub's part over the real request builders: the login input with its secrets moved to each new
// key, and the terminal information gathered before the login body is built.
class LoopbackHub : public TradeSessionHub,
                    public getdataDelegate,
                    public TradeComDelegate,
                    public TradeRequestEnv {
public:
    // Registers the hub as both delegates of comm, so replies and data requests come back here.
    // The process key is set before EncryptJymm because the password is encrypted with whatever
    // key is current at that moment.
    explicit LoopbackHub(ETradeComm& comm) : comm_(comm) {
        comm.mygetDataDelegate = this;
        comm.myDelegate = this;
        input.accout = "880012";
        input.branchId = "1";
        input.wtfs = "32";
        des3_set_key_from_phrase(kPhrase);  // the secrets are held under the process key
        input.EncryptJymm("123456");
    }

    ETradeComm& tradeComm() override { return comm_; }
    void ResetDesKey() override { SetDesKey(kPhrase); }
    void SetDesKey(const std::string& phrase) override {
        // The key changes inside the callback, which lets the input read its secrets under the old
        // key and store them again under the new one. Setting the key directly would leave the
        // stored password unreadable.
        input.changeProcessKey([&] { des3_set_key_from_phrase(phrase); });
    }
    // As the hub does: the login input and the connection share the session.
    void SetSessionID(std::uint64_t id) override {
        // An id of 0 is ignored, so a reply without a session does not wipe the current one.
        if (id != 0) {
            input.setSessionID(id);
            comm_.sessionID = id;
        }
    }
    bool sendTradeQueryData(int req, std::int16_t obj, std::uint64_t s) override {
        // The builder hands the finished bytes back through AsyncSendData below, which passes them
        // to comm. Any result but Sent is reported as false.
        return builder.sendTradeQueryData(static_cast<std::int16_t>(req), obj, s) == TradeBuild::Sent;
    }
    bool sendTradeWTData(int req, std::int16_t obj, std::uint64_t s, const std::string& yzm) override {
        return builder.sendTradeWTData(static_cast<std::int16_t>(req), obj, s, yzm) == TradeBuild::Sent;
    }
    void showTradeAlert(const std::string& text) override { alerts.push_back(text); }
    bool tradeLoginFlag() override { return comm_.tradeLoginFlag; }
    std::uint64_t heartbeatSessionID() override { return input.sessionID(); }
    std::int32_t netStat() override { return 1; }
    std::vector<TradeSiteChoice> tradeSites() override { return sites; }
    std::int32_t tradeSiteIndex() override { return siteIndex; }
    void setTradeSiteIndex(std::int32_t index) override { siteIndex = index; }
    void SaveLocalJySite() override { saved.push_back(siteIndex); }
    void getReloginInfo(const ParseRecv& reply) override {
        relogins.push_back(reply.bsucflag);
        // Field 1248 of the reply is the token for the next relogin. It replaces the one just
        // used, as login() does after a first login.
        input.EncryptReloginSession(reply.getFieldData(0, 1248));
    }
    void showChoiceAlert(const std::string&, const std::string& text, const std::vector<std::string>&,
                         std::function<void(int)> answer) override {
        choices.push_back(text);
        // The answer is given at once, inside the call, so a test never waits for a user; the
        // recorded text shows that a question was asked.
        answer(NSReconnObject::kAnswerYes);
    }

    bool IsNetWorkOk() override { return true; }
    bool GetJyLoginSite(bool, TradeSiteAddress& out) override {
        // The index follows setTradeSiteIndex and the tests; at() throws if it lies outside the
        // list.
        const auto& site = sites.at(static_cast<std::size_t>(siteIndex));
        out = {site.ip, site.nport};
        return true;
    }
    void genReloginData(std::vector<std::uint8_t>& data) override {
        builder.genReloginData(data, comm_.loginwindindex);
    }
    void SetCHBSessionID(std::uint64_t id) override { heartbeats.push_back(id); }

    std::string macText() override { return "0A1B2C3D4E5F"; }
    std::string GetZjzh() override { return "880012"; }
    bool creditAccount() override { return false; }
    std::int32_t tradeType() override { return 0; }
    std::string firstShareholderSeat() override { return {}; }
    std::string GetMachinInfo() override { return machineInfo; }
    std::optional<TradeVersionTexts> tradeVersions() override { return std::nullopt; }
    bool HZFX() override { return false; }
    void AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex,
                       std::int16_t reqIndex) override {
        comm_.AsyncSendData(std::move(bytes), objIndex, reqIndex);
    }

    InputSave input;
    DateSave dates;
    // The builder is given the input and the dates declared just above, so they have to stay ahead
    // of it in this order.
    TradeRequestBuilder builder{input, dates, *this};
    // The same string that TerminalInfoGathering below gets from sources that return nothing. The
    // login test looks for it in field F1292.
    std::string machineInfo = "5;;;;0 GB;*0;;OS X  ;;;;;;2.56";
    std::vector<std::string> alerts;
    std::vector<TradeSiteChoice> sites;
    std::int32_t siteIndex = 0;
    std::vector<std::int32_t> saved;
    std::vector<bool> relogins;
    std::vector<std::string> choices;
    std::vector<std::uint64_t> heartbeats;

private:
    ETradeComm& comm_;
};

// A view that keeps the last reply whole.
class LastReplyView : public AsyncRecvTarget {
public:
    bool OnReceiveData(int, const ParseRecv& p) override {
        last = p;
        // The count tells a new reply from an old one even when both have the same content;
        // request() waits for it to rise.
        ++count;
        return true;
    }
    ParseRecv last;
    std::size_t count = 0;
};

// Runs a real client connection against two listeners in this process that share one back office.
// Three kinds of time are in play: the main loop runs in real time, the watchdog goes by
// transport.clock, and reconnects and heartbeats go by the fake timers. The last two move only
// when a test moves them, so time-outs are reached without waiting.
class Session : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& listener : listeners) {
            simbroker::TradeListener::Options options;
            options.passPhrase = kPhrase;
            options.serverKeyBits = 1024;
            std::string error;
            ASSERT_TRUE(listener.start(options, error)) << error;
            // Sites are added in the order of the listeners, so siteIndex 1 leads to listeners[1].
            hub.sites.push_back({"site", "127.0.0.1", listener.port()});
            backOffice.attach(listener);
        }
        // The index returned here goes out with each request and brings its reply back to view.
        window = comm.areceiver.SetWinobjs(&view);
    }

    // Runs one key exchange and waits for its outcome. The driver and its delegate are locals, so
    // the wait has to end before they go. True means exactly one outcome, a success; a time-out
    // also records a test failure.
    bool exchange() {
        RecordingSsl ssl;
        RuvT2EEEx driver(hub);
        driver.mydelegate = &ssl;
        driver.StartSSLShake();
        EXPECT_TRUE(runMainLoopUntil([&] { return !ssl.outcomes.empty(); }, 10));
        return ssl.outcomes == std::vector<bool>{true};
    }

    // Sends a query under the current session and waits for its reply in view. False means either
    // no reply within the limit or a refusal, so a test that expects a refusal also checks the
    // error number.
    bool request(int req) {
        // Read before sending, so that the reply to this request is the one that raises the count.
        const std::size_t before = view.count;
        hub.sendTradeQueryData(req, static_cast<std::int16_t>(window), hub.input.sessionID());
        return runMainLoopUntil([&] { return view.count > before; }, 10) && view.last.bsucflag;
    }

    // Connects to site index, agrees a key, logs in and asks for the shareholder accounts.
    void login(int index) {
        // The order matters: the login body needs the agreed key, and the shareholder query needs
        // the session id taken from the login reply. A failed ASSERT leaves only this function,
        // and the calling test runs on.
        hub.siteIndex = index;
        ASSERT_EQ(comm.connect(false, true), 1);
        ASSERT_TRUE(exchange());
        ASSERT_TRUE(request(1));
        hub.SetSessionID(view.last.sessionID);
        hub.input.EncryptReloginSession(view.last.getFieldData(0, 1248));
        // Set by hand here, since no login screen is there to do it; the heartbeat asks for this
        // flag through tradeLoginFlag().
        comm.tradeLoginFlag = true;
        ASSERT_TRUE(request(2));
    }

    simbroker::TradeListener& listener() { return listeners[0]; }

    // Declared ahead of the listeners, so it is destroyed after the listeners attached to it.
    simbroker::BackOffice backOffice{1};
    simbroker::TradeListener listeners[2];
    ClockedTransport transport;
    ETradeComm comm{transport, false};
    LoopbackHub hub{comm};
    FakeTimers timers;
    LastReplyView view;
    std::int32_t window = 0;
};

// Looks for the exact pair, so a key that occurs twice passes if either occurrence has the value.
bool hasField(const simbroker::TradeRequestRecord& r, const std::string& name, const std::string& value) {
    return std::find(r.fields.begin(), r.fields.end(), std::pair{name, value}) != r.fields.end();
}

TEST_F(Session, WholeLoginWithHeartbeatOnlyWhileLoggedIn) {
    // Each pass makes four requests: two for the key exchange, the login and the shareholder
    // query. Two passes give the eight counted below, and indexes 0 to 3 belong to the first.
    for (const int bits : {512, 1024}) {
        SCOPED_TRACE(bits);
        listener().setClientKeyBits(bits);
        login(0);
    }
    const auto requests = listener().requests();
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[0].path, "/Session.dll?CMD=ssltouch");
    EXPECT_EQ(requests[1].path, "/Session.dll?CMD=sslshake");
    // The login body was read under the agreed key: its fields came out whole.
    EXPECT_EQ(requests[2].reqIndex, 1);
    EXPECT_TRUE(hasField(requests[2], "F120", "880012"));
    EXPECT_TRUE(hasField(requests[2], "F134", "123456"));
    EXPECT_TRUE(hasField(requests[2], "F1292", hub.machineInfo));
    EXPECT_EQ(requests[3].reqIndex, 2);
    EXPECT_TRUE(hasField(requests[3], "FuncID", "1122"));
    EXPECT_GT(view.last.nrownum, 0);  // the shareholder accounts
    EXPECT_EQ(listener().keyExchanges(), 2u);
    // The first session ended with the second exchange from the same address: its phrase went too.
    ASSERT_EQ(listener().agreedPassPhrases().size(), 1u);
    EXPECT_TRUE(listener().agreedPassPhrases()[0].ends_with("/1")) << listener().agreedPassPhrases()[0];
    EXPECT_TRUE(hub.alerts.empty());

    TradeHeartbeat heartbeat(hub, timers);
    heartbeat.initCHBThread();
    // The heartbeat is due at 30 seconds: 29 must send nothing, and the one second added below
    // must send it.
    timers.advance(29);
    // A short real wait gives a request sent too early the time to arrive and be counted.
    runMainLoopFor(0.05);
    EXPECT_EQ(listener().requests().size(), 8u);
    timers.advance(1);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.heartbeats.empty(); }, 10));
    EXPECT_EQ(listener().requests().back().reqIndex, 0);
    EXPECT_EQ(listener().requests().back().session, hub.input.sessionID());
    comm.tradeLoginFlag = false;  // logged out
    // Three more periods pass while logged out. The count stays at 9, the eight login requests and
    // the one heartbeat.
    timers.advance(90);
    runMainLoopFor(0.05);
    EXPECT_EQ(listener().requests().size(), 9u);
}

TEST_F(Session, HostileKeyOffersEndWithNo) {
    hub.siteIndex = 0;
    ASSERT_EQ(comm.connect(false, true), 1);
    for (const auto fault : {KeyOfferFault::TypeTooSmall, KeyOfferFault::TypeTooLarge,
                             KeyOfferFault::ShortKey, KeyOfferFault::NoKey}) {
        SCOPED_TRACE(static_cast<int>(fault));
        listener().setKeyOfferFault(fault);
        // The check below compares the whole list, so the alert of the round before has to go
        // first.
        hub.alerts.clear();
        EXPECT_FALSE(exchange());
        EXPECT_EQ(hub.alerts, std::vector<std::string>{RuvT2EEEx::kRefusedText});
    }
    // Four refused offers leave no trace on the server: no exchange counted and no phrase kept.
    EXPECT_EQ(listener().keyExchanges(), 0u);
    EXPECT_TRUE(listener().agreedPassPhrases().empty());
    listener().setKeyOfferFault(KeyOfferFault::None);
    EXPECT_TRUE(exchange());  // the connection is still good
}

TEST_F(Session, ExpiredSessionIsInvalid) {
    login(0);
    listener().expireSessions();
    EXPECT_FALSE(request(2));
    // These two fields show that the server refused the query, since a time-out would also have
    // made request() false.
    EXPECT_EQ(view.last.psErrorSign, "F");
    EXPECT_EQ(view.last.psErrorNum, "423");
}

TEST_F(Session, DroppedSocketLeadsToASilentRelogin) {
    // Created before the login, so that it is in place when the connection drops.
    NSReconnObject recon(hub, timers);
    login(0);
    // Kept from before the drop, because the relogin both sends this token and replaces it.
    const std::string token = hub.input.GetReloginSessionString();
    ASSERT_FALSE(token.empty());
    // The fault falls on the next request, which is the query sent below.
    listener().injectFault(simbroker::TradeFault::Close);
    hub.sendTradeQueryData(2, static_cast<std::int16_t>(window), hub.input.sessionID());
    ASSERT_TRUE(runMainLoopUntil([&] { return recon.IsReconning(); }, 10));
    // Half a second on the fake timers lets the waiting reconnect go ahead.
    timers.advance(0.5);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.relogins.empty(); }, 10));
    EXPECT_EQ(hub.relogins, std::vector<bool>{true});
    EXPECT_FALSE(comm.breloginflag);
    EXPECT_TRUE(hub.alerts.empty());
    EXPECT_TRUE(hub.choices.empty());
    // The site did not change, so there is nothing to save; compare
    // DeadFirstSiteMovesToTheNextAndSavesIt.
    EXPECT_TRUE(hub.saved.empty());
    EXPECT_EQ(listener().connectionsAccepted(), 2u);
    EXPECT_EQ(listener().keyExchanges(), 2u);
    const auto last = listener().requests().back();
    EXPECT_EQ(last.reqIndex, 1);
    EXPECT_TRUE(hasField(last, "F1248", token));
    EXPECT_TRUE(hasField(last, "F1214", "1"));
    EXPECT_NE(hub.input.GetReloginSessionString(), token);  // the back office issued a new one
    EXPECT_TRUE(request(2));                                // the new session serves
}

TEST_F(Session, FirstReloginTimeOutIsRetriedWithoutANewExchange) {
    NSReconnObject recon(hub, timers);
    login(0);
    // The next request drops the connection; the key exchange goes through; the relogin is never
    // answered; its retry is.
    for (const auto fault : {simbroker::TradeFault::Close, simbroker::TradeFault::None,
                             simbroker::TradeFault::None, simbroker::TradeFault::NoReply}) {
        listener().injectFault(fault);
    }
    hub.sendTradeQueryData(2, static_cast<std::int16_t>(window), hub.input.sessionID());
    ASSERT_TRUE(runMainLoopUntil([&] { return recon.IsReconning(); }, 10));
    timers.advance(0.5);
    const std::size_t before = listener().requests().size();
    // The three are the two requests of the key exchange and the relogin that gets no answer.
    ASSERT_TRUE(runMainLoopUntil([&] { return listener().requests().size() == before + 3; }, 10));
    EXPECT_EQ(listener().requests().back().reqIndex, 1);
    // The watchdog compares against the transport's clock, not the fake timers. Ten seconds on,
    // one tick by hand gives up on the unanswered relogin.
    transport.clock += 10;
    comm.watchdogTick();
    // The retry is queued as a timer. Advancing by 0 runs it, but only once it is there, hence the
    // wait.
    ASSERT_TRUE(runMainLoopUntil([&] { return !timers.timers.empty(); }, 10));
    timers.advance(0);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.relogins.empty(); }, 10));
    EXPECT_EQ(hub.relogins, std::vector<bool>{true});
    EXPECT_EQ(listener().keyExchanges(), 2u);  // no third exchange
    // One connection each for the login, the first relogin and its retry.
    EXPECT_EQ(listener().connectionsAccepted(), 3u);
    EXPECT_EQ(listener().requests().back().reqIndex, 1);
    EXPECT_TRUE(hub.alerts.empty());
    EXPECT_TRUE(request(2));
}

TEST_F(Session, InvalidatedSessionIsReloggedInAndTheWaitingRequestIsAnsweredUnderTheNewSession) {
    NSReconnObject recon(hub, timers);
    login(0);
    const std::uint64_t oldSession = hub.input.sessionID();
    // The holdings query waits behind the shareholder query, which meets the invalid session.
    listener().injectFault(simbroker::TradeFault::SessionInvalid);
    std::vector<std::pair<int, ParseRecv>> replies;
    // Keeps every reply with its request number, where LastReplyView would keep only the last,
    // because this test checks the order of two replies.
    class Recording : public AsyncRecvTarget {
    public:
        explicit Recording(std::vector<std::pair<int, ParseRecv>>& out) : out_(out) {}
        bool OnReceiveData(int req, const ParseRecv& p) override {
            out_.emplace_back(req, p);
            return true;
        }

    private:
        std::vector<std::pair<int, ParseRecv>>& out_;
    } recording(replies);
    const auto other = static_cast<std::int16_t>(comm.areceiver.SetWinobjs(&recording));
    // Marks where the login's requests end, so that the login's own query 2 is left out of the
    // count further down.
    const auto loginRequests = static_cast<std::ptrdiff_t>(listener().requests().size());
    hub.sendTradeQueryData(2, other, oldSession);
    hub.sendTradeQueryData(6, other, oldSession);
    // Both are still queued in the order sent, as the main loop has not run since.
    ASSERT_EQ(comm.queuedRequestIndexes(), (std::vector<std::int16_t>{2, 6}));
    ASSERT_TRUE(runMainLoopUntil([&] { return recon.IsReconning(); }, 10));
    timers.advance(0.5);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.relogins.empty(); }, 10));
    EXPECT_EQ(hub.relogins, std::vector<bool>{true});
    EXPECT_EQ(listener().keyExchanges(), 2u);  // a new key came with the relogin
    ASSERT_TRUE(runMainLoopUntil([&] { return replies.size() == 2; }, 10));
    // The refused request's one answer is the refusal; the waiting one is read by the server under
    // the new key.
    EXPECT_EQ(replies[0].first, 2);
    EXPECT_EQ(replies[0].second.psErrorNum, "423");
    EXPECT_EQ(replies[1].first, 6);
    EXPECT_TRUE(replies[1].second.bsucflag) << replies[1].second.psErrorData;
    EXPECT_GT(replies[1].second.nrownum, 0);
    const auto requests = listener().requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests.back().reqIndex, 6);
    // The refused request never went out again.
    EXPECT_EQ(std::count_if(requests.begin() + loginRequests, requests.end(),
                            [](auto& r) { return r.reqIndex == 2; }),
              1);
    // The request was handed over with oldSession, yet the server saw the new one: the waiting
    // request took on the new session before it went out.
    EXPECT_NE(requests.back().session, oldSession);
    EXPECT_EQ(requests.back().session, hub.input.sessionID());
    // The waiting request went out once, after the relogin.
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](auto& r) { return r.reqIndex == 6; }), 1);
    EXPECT_TRUE(hub.alerts.empty());
    // recording ends with this test body while comm lives on in the fixture, so its entry has to
    // be removed first.
    comm.areceiver.RemoveWinobj(other);
}

TEST_F(Session, DeadFirstSiteMovesToTheNextAndSavesIt) {
    NSReconnObject recon(hub, timers);
    login(0);
    listener().stop();  // site 0 is dead from now on
    EXPECT_TRUE(comm.reconnect());
    timers.advance(0.5);
    // The key exchange's request to the dead site is never answered: the watchdog gives up on it.
    ASSERT_TRUE(runMainLoopUntil([&] { return !comm.m_bconokflag; }, 10));
    // Sixty seconds on the transport's clock take the unanswered request past its limit, and the
    // tick acts on it.
    transport.clock += 60;
    comm.watchdogTick();
    // The offer of the next site is posted: it comes once the timers turn.
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            timers.advance(0);
            return !hub.choices.empty();
        },
        10));
    // The question names the second site by its port. The hub has already answered yes, so the
    // move is under way.
    EXPECT_NE(hub.choices[0].find(std::to_string(listeners[1].port())), std::string::npos);
    timers.advance(0);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.relogins.empty(); }, 10));
    EXPECT_EQ(hub.relogins, std::vector<bool>{true});
    // Only the new site's index is saved, and only once.
    EXPECT_EQ(hub.saved, std::vector<std::int32_t>{1});
    EXPECT_TRUE(hub.alerts.empty());
}

TEST(TerminalInfoGathering, RunsOffTheMainLoopAndReportsOnIt) {
    // Every source returns nothing and goes through check(), which counts the calls made on the
    // main thread.
    class ThreadCheckingSources : public TerminalSources {
    public:
        std::string readFile(const std::string&) override { return check(); }
        std::vector<std::string> listDirectory(const std::string&) override { return {check()}; }
        std::string runTool(const std::string&, const std::vector<std::string>&) override { return check(); }
        std::string fetch(const std::string&, double, std::size_t) override { return check(); }
        std::vector<std::string> ipv4Addresses() override { return {check()}; }
        std::string hostName() override { return check(); }
        std::string userFullName() override { return check(); }
        std::string systemName() override { return check(); }
        std::string systemRelease() override { return check(); }
        // The result is 0 either way; the call to check() is what matters here.
        std::uint32_t processorCount() override { return check().empty() ? 0 : 0; }
        // Atomic because check() runs on another thread while this test owns the object.
        std::atomic<int> onMain{0};

    private:
        std::string check() {
            onMain += isMainThread() ? 1 : 0;
            return {};
        }
    };
    auto sources = std::make_shared<ThreadCheckingSources>();
    std::string text;
    bool doneOnMain = false;
    const auto request = gatherTerminalFactsAsync(sources, {}, [&](const TerminalFacts& facts) {
        doneOnMain = isMainThread();
        // The string has fixed parts even when all facts are empty, so a text that is not empty
        // marks the end of the gathering. doneOnMain is set first and is valid by then.
        text = GetMachinInfo(facts, {});
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return !text.empty(); }, 10));
    EXPECT_TRUE(doneOnMain);
    EXPECT_EQ(sources->onMain, 0);
    EXPECT_EQ(text, "5;;;;0 GB;*0;;OS X  ;;;;;;2.56");

    // This machine's own sources give a string with every fixed part in place.
    std::string real;
    const auto second =
        gatherTerminalFactsAsync(makeSystemTerminalSources(), {},
                                 [&](const TerminalFacts& facts) { real = GetMachinInfo(facts, {}); });
    ASSERT_TRUE(runMainLoopUntil([&] { return !real.empty(); }, 20));
    // The values differ from machine to machine, so only the parts that stay the same are checked.
    EXPECT_TRUE(real.starts_with("5;"));
    EXPECT_NE(real.find(";;OS X Linux "), std::string::npos);
}

}  // namespace
