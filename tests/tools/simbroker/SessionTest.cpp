// A whole trade session against the simulated broker on loopback: the key exchange, the login, the
// shareholder query and the heartbeat; hostile key offers; a dropped connection relogged in without
// the user noticing; a dead first site; the terminal information gathered off the main loop.

#include <gtest/gtest.h>

#include <memory>

#include "platform/RunLoop.h"
#include "tests/tools/simbroker/TradeRequest.h"
#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/NSReconnObject.h"
#include "trade/PlatformTradeTransport.h"
#include "trade/RuvT2EEEx.h"
#include "trade/TerminalInfo.h"
#include "trade/TradeHeartbeat.h"

namespace {

using simbroker::KeyOfferFault;

constexpr const char* kPhrase = "built-in phrase";

class ClockedTransport : public PlatformTradeTransport {
public:
    std::int64_t now() override { return clock; }
    std::int64_t clock = 5000;
};

// The hub's part, building requests the way the request builders do.
class LoopbackHub : public TradeSessionHub, public getdataDelegate, public TradeComDelegate {
public:
    explicit LoopbackHub(ETradeComm& comm) : comm_(comm) {
        comm.mygetDataDelegate = this;
        comm.myDelegate = this;
    }

    ETradeComm& tradeComm() override { return comm_; }
    void ResetDesKey() override { des3_set_key_from_phrase(kPhrase); }
    void SetDesKey(const std::string& phrase) override { des3_set_key_from_phrase(phrase); }
    void SetSessionID(std::uint64_t id) override {
        if (id != 0) {
            session = id;
        }
    }
    void sendTradeQueryData(int req, std::int16_t obj, std::uint64_t s) override {
        const std::string text = req == 0   ? "FUNCTYPE=0&FuncID=0&F110=0&"
                                 : req == 1 ? "FUNCTYPE=0&F120=10086&FuncID=100&F1292=5;&"
                                 : req == 2 ? "FUNCTYPE=0&FuncID=1122&F110=0&"
                                            : "";
        send(req, obj, s, text);
    }
    void sendTradeWTData(int req, std::int16_t obj, std::uint64_t s, const std::string& yzm) override {
        send(req, obj, s, "skey=" + yzm + "&");
    }
    void showTradeAlert(const std::string& text) override { alerts.push_back(text); }
    bool tradeLoginFlag() override { return comm_.tradeLoginFlag; }
    std::uint64_t heartbeatSessionID() override { return session; }
    std::int32_t netStat() override { return 1; }
    std::vector<TradeSiteChoice> tradeSites() override { return sites; }
    std::int32_t tradeSiteIndex() override { return siteIndex; }
    void setTradeSiteIndex(std::int32_t index) override { siteIndex = index; }
    void SaveLocalJySite() override { saved.push_back(siteIndex); }
    void getReloginInfo(const ParseRecv& reply) override { relogins.push_back(reply.bsucflag); }
    void showChoiceAlert(const std::string&, const std::string& text, const std::vector<std::string>&,
                         std::function<void(int)> answer) override {
        choices.push_back(text);
        answer(NSReconnObject::kAnswerYes);
    }

    bool IsNetWorkOk() override { return true; }
    bool GetJyLoginSite(bool, TradeSiteAddress& out) override {
        out = {sites.at(static_cast<std::size_t>(siteIndex)).ip,
               sites.at(static_cast<std::size_t>(siteIndex)).nport};
        return true;
    }
    void genReloginData(std::vector<std::uint8_t>& data) override {
        data =
            tradeRequest(comm_.loginwindindex, 1, "FUNCTYPE=0&BranchID=1&F120=10086&F1248=token-1&F1214=1&");
    }
    void SetCHBSessionID(std::uint64_t id) override { heartbeats.push_back(id); }

    std::uint64_t session = 0;
    std::vector<std::string> alerts;
    std::vector<TradeSiteChoice> sites;
    std::int32_t siteIndex = 0;
    std::vector<std::int32_t> saved;
    std::vector<bool> relogins;
    std::vector<std::string> choices;
    std::vector<std::uint64_t> heartbeats;

private:
    void send(int req, std::int16_t obj, std::uint64_t s, const std::string& text) {
        comm_.AsyncSendData(req == 98 ? tradeRequest(obj, 98, "", s)
                                      : tradeRequest(obj, static_cast<std::int16_t>(req), text, s),
                            obj, static_cast<std::int16_t>(req));
    }
    ETradeComm& comm_;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        des3_set_key_from_phrase(kPhrase);
        for (auto& listener : listeners) {
            simbroker::TradeListener::Options options;
            options.passPhrase = kPhrase;
            options.serverKeyBits = 1024;
            std::string error;
            ASSERT_TRUE(listener.start(options, error)) << error;
            hub.sites.push_back({"site", "127.0.0.1", listener.port()});
        }
        window = comm.areceiver.SetWinobjs(&view);
    }

    bool exchange() {
        RecordingSsl ssl;
        RuvT2EEEx driver(hub);
        driver.mydelegate = &ssl;
        driver.StartSSLShake();
        EXPECT_TRUE(runMainLoopUntil([&] { return !ssl.outcomes.empty(); }, 10));
        return ssl.outcomes == std::vector<bool>{true};
    }

    bool request(int req) {
        const std::size_t before = view.got.size();
        hub.sendTradeQueryData(req, static_cast<std::int16_t>(window), hub.session);
        return runMainLoopUntil([&] { return view.got.size() > before; }, 10) && view.got.back().success;
    }

    // Connects to site index, agrees a key, logs in and asks for the shareholder accounts.
    void login(int index) {
        hub.siteIndex = index;
        ASSERT_EQ(comm.connect(false, true), 1);
        ASSERT_TRUE(exchange());
        ASSERT_TRUE(request(1));
        comm.tradeLoginFlag = true;
        ASSERT_TRUE(request(2));
    }

    simbroker::TradeListener& listener() { return listeners[0]; }

    simbroker::TradeListener listeners[2];
    ClockedTransport transport;
    ETradeComm comm{transport, false};
    LoopbackHub hub{comm};
    FakeTimers timers;
    RecordingView view;
    std::int32_t window = 0;
};

TEST_F(Session, WholeLoginWithHeartbeatOnlyWhileLoggedIn) {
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
    ASSERT_GE(requests[2].fields.size(), 2u);
    EXPECT_EQ(requests[2].fields[1], (std::pair<std::string, std::string>{"F120", "10086"}));
    EXPECT_EQ(requests[3].reqIndex, 2);
    EXPECT_EQ(requests[3].fields[1], (std::pair<std::string, std::string>{"FuncID", "1122"}));
    EXPECT_EQ(listener().agreedPassPhrases().size(), 2u);
    EXPECT_TRUE(hub.alerts.empty());

    TradeHeartbeat heartbeat(hub, timers);
    heartbeat.initCHBThread();
    timers.advance(29);
    runMainLoopFor(0.05);
    EXPECT_EQ(listener().requests().size(), 8u);
    timers.advance(1);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.heartbeats.empty(); }, 10));
    EXPECT_EQ(listener().requests().back().reqIndex, 0);
    EXPECT_EQ(listener().requests().back().session, hub.session);
    comm.tradeLoginFlag = false;  // logged out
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
        hub.alerts.clear();
        EXPECT_FALSE(exchange());
        EXPECT_EQ(hub.alerts, std::vector<std::string>{RuvT2EEEx::kRefusedText});
    }
    EXPECT_TRUE(listener().agreedPassPhrases().empty());
    listener().setKeyOfferFault(KeyOfferFault::None);
    EXPECT_TRUE(exchange());  // the connection is still good
}

TEST_F(Session, ExpiredSessionIsInvalid) {
    login(0);
    listener().expireSessions();
    hub.sendTradeQueryData(2, static_cast<std::int16_t>(window), hub.session);
    ASSERT_TRUE(runMainLoopUntil([&] { return view.got.size() >= 3; }, 10));
    EXPECT_EQ(view.got.back().sign, "F");
    EXPECT_EQ(view.got.back().number, "423");
}

TEST_F(Session, DroppedSocketLeadsToASilentRelogin) {
    NSReconnObject recon(hub, timers);
    login(0);
    listener().injectFault(simbroker::TradeFault::Close);
    hub.sendTradeQueryData(2, static_cast<std::int16_t>(window), hub.session);
    ASSERT_TRUE(runMainLoopUntil([&] { return recon.IsReconning(); }, 10));
    timers.advance(0.5);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.relogins.empty(); }, 10));
    EXPECT_EQ(hub.relogins, std::vector<bool>{true});
    EXPECT_FALSE(comm.breloginflag);
    EXPECT_TRUE(hub.alerts.empty());
    EXPECT_TRUE(hub.choices.empty());
    EXPECT_TRUE(hub.saved.empty());
    EXPECT_EQ(listener().connectionsAccepted(), 2u);
    EXPECT_EQ(listener().agreedPassPhrases().size(), 2u);
    const auto last = listener().requests().back();
    EXPECT_EQ(last.reqIndex, 1);
    EXPECT_NE(std::find(last.fields.begin(), last.fields.end(),
                        std::pair<std::string, std::string>{"F1248", "token-1"}),
              last.fields.end());
    EXPECT_TRUE(request(2));  // the new session serves
}

TEST_F(Session, DeadFirstSiteMovesToTheNextAndSavesIt) {
    NSReconnObject recon(hub, timers);
    login(0);
    listener().stop();  // site 0 is dead from now on
    EXPECT_TRUE(comm.reconnect());
    timers.advance(0.5);
    // The key exchange's request to the dead site is never answered: the watchdog gives up on it.
    ASSERT_TRUE(runMainLoopUntil([&] { return !comm.m_bconokflag; }, 10));
    transport.clock += 60;
    comm.watchdogTick();
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.choices.empty(); }, 10));
    EXPECT_NE(hub.choices[0].find(std::to_string(listeners[1].port())), std::string::npos);
    timers.advance(0);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.relogins.empty(); }, 10));
    EXPECT_EQ(hub.relogins, std::vector<bool>{true});
    EXPECT_EQ(hub.saved, std::vector<std::int32_t>{1});
    EXPECT_TRUE(hub.alerts.empty());
}

TEST(TerminalInfoGathering, RunsOffTheMainLoopAndReportsOnIt) {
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
        std::uint32_t processorCount() override { return check().empty() ? 0 : 0; }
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
    EXPECT_TRUE(real.starts_with("5;"));
    EXPECT_NE(real.find(";;OS X Linux "), std::string::npos);
}

}  // namespace
