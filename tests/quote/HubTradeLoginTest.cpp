// A whole trade login through the hub's trade session against the simulated broker on loopback: the
// terminal information gathered first, the key exchange, the login, the shareholder query, the
// heartbeat on a hand-driven clock, a page's order through its link, and what the pages watching the
// trade state are told until the log-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "config/QsConfig.h"
#include "quote/EGetData.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/TradePageLink.h"
#include "trade/TradeSession.h"

namespace {

bool hasField(const simbroker::TradeRequestRecord& r, const std::string& name, const std::string& value) {
    return std::find(r.fields.begin(), r.fields.end(), std::pair{name, value}) != r.fields.end();
}

TEST(HubTradeLogin, KeyExchangeLoginShareholdersAndHeartbeatUntilLogOut) {
    TemporaryDataHome home;
    simbroker::BackOffice backOffice{1};
    simbroker::TradeListener listener;
    simbroker::TradeListener::Options options;
    options.passPhrase = readTradeKeyPhrase().value_or("");
    std::string error;
    ASSERT_TRUE(listener.start(options, error)) << error;
    backOffice.attach(listener);

    ClockedTransport transport;
    auto timers = std::make_shared<FakeTimers>();
    auto sources = std::make_shared<SilentSources>();
    EGetData::Settings settings;
    settings.tradeTimers = timers;
    settings.terminalSources = sources;
    EGetData hub(nullptr, std::make_unique<ETradeComm>(transport, false), settings);
    hub.InitHqInfo();
    hub.InitClientInfo();
    hub.clientinfos()->localjysites() = loopbackSite(listener.port());
    hub.tradeInput().accout = "880012";
    hub.tradeInput().branchId = "1";
    hub.tradeInput().wtfs = "32";
    hub.tradeInput().EncryptJymm("123456");

    TradeSession session(hub, *timers);

    bool ready = false;
    hub.PrepareMachinInfo([&] { ready = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return ready; }, 10));
    EXPECT_EQ(sources->onMain, 0);
    {
        std::lock_guard lock(sources->mutex);
        // The public-address page comes from the broker's configuration.
        EXPECT_EQ(sources->fetched, std::vector<std::string>{"http://127.0.0.1:17301/ip"});
    }
    ASSERT_TRUE(hub.GetMachinInfo().starts_with("5;"));

    std::vector<TradeStateChange> changes;
    // What a page sees of the login state when it is told.
    std::vector<bool> loggedInWhenTold;
    const auto watch = hub.watchTradeState([&](TradeStateChange change) {
        changes.push_back(change);
        loggedInWhenTold.push_back(hub.tradeLoginFlag());
    });
    using C = TradeStateChange;

    std::optional<TradeLoginOutcome> outcome;
    int completions = 0;
    session.login([&](const TradeLoginOutcome& o) {
        outcome = o;
        ++completions;
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return outcome.has_value(); }, 10));
    ASSERT_TRUE(outcome->ok()) << outcome->text;
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(hub.tradeLoginFlag());
    EXPECT_TRUE(hub.tradeComm().tradeLoginFlag);
    const std::uint64_t sessionId = hub.tradeInput().sessionID();
    EXPECT_NE(sessionId, 0u);
    EXPECT_EQ(hub.clientinfos()->GetZjzh(), "880012");
    EXPECT_FALSE(hub.tradeInput().gddm.empty());
    EXPECT_EQ(changes, std::vector<C>{C::LoginState});
    EXPECT_EQ(loggedInWhenTold, std::vector<bool>{true});
    ASSERT_EQ(session.shareholders().size(), hub.clientinfos()->gdinfos().gddms()->size());
    EXPECT_EQ(session.shareholders().front().gddm(), hub.tradeInput().gddm);
    hub.initCHBThread();

    auto requests = listener.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/Session.dll?CMD=ssltouch");
    EXPECT_EQ(requests[1].path, "/Session.dll?CMD=sslshake");
    // The login body was read under the agreed key, with the password moved over to it.
    EXPECT_TRUE(hasField(requests[2], "F120", "880012"));
    EXPECT_TRUE(hasField(requests[2], "F134", "123456"));
    EXPECT_TRUE(hasField(requests[2], "F1292", hub.GetMachinInfo()));
    EXPECT_TRUE(hasField(requests[3], "FuncID", "1122"));
    EXPECT_EQ(requests[3].session, sessionId);

    timers->advance(29);
    runMainLoopFor(0.05);
    EXPECT_EQ(listener.requests().size(), 4u);
    timers->advance(1);
    ASSERT_TRUE(runMainLoopUntil([&] { return listener.requests().size() == 5; }, 10));
    EXPECT_EQ(listener.requests().back().reqIndex, 0);
    EXPECT_EQ(listener.requests().back().session, sessionId);
    EXPECT_TRUE(hub.heartbeatRunning());

    // A page's order through its link: one answer, the broker's, with the parsed reply.
    const TradePageLink::Build order = [](TradeRequestBuilder& b, std::int16_t window, std::uint64_t s) {
        return b.sendTradeWTData(9, window, s, "000001", "12.00", 100, 0, false, 0);
    };
    std::vector<TradeAnswer> answers;
    const auto record = [&](const TradeAnswer& a) { answers.push_back(a); };
    // The order names the current fund account's own Shenzhen code, as the order form chooses it
    // (the first listed is 880013's, which the broker refuses for 880012).
    hub.tradeInput().gddm = "0100000001";
    {
        TradePageLink page(hub.tradeComm(), hub.tradeBuilder(), hub.tradeInput());
        page.send(9, order, record);
        ASSERT_TRUE(runMainLoopUntil([&] { return !answers.empty(); }, 10));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].answered());
        EXPECT_TRUE(answers[0].reply.bsucflag) << answers[0].reply.psErrorData;
        EXPECT_FALSE(answers[0].reply.getFieldData(0, 146).empty());  // the order number
        EXPECT_EQ(listener.requests().back().reqIndex, 9);
        EXPECT_EQ(listener.requests().back().session, sessionId);
    }

    const auto stateBefore = hub.clientinfos();
    hub.logoutTrade();
    // Told after the log-out is complete: logged out, then a new client state.
    EXPECT_EQ(changes, (std::vector<C>{C::LoginState, C::LoginState, C::ClientState}));
    EXPECT_EQ(loggedInWhenTold, (std::vector<bool>{true, false, false}));
    EXPECT_NE(hub.clientinfos(), stateBefore);
    EXPECT_FALSE(hub.heartbeatRunning());
    EXPECT_FALSE(hub.tradeLoginFlag());
    EXPECT_TRUE(hub.tradeInput().accout.empty());
    {
        // After the log-out a page hears at once that nothing was sent.
        TradePageLink page(hub.tradeComm(), hub.tradeBuilder(), hub.tradeInput());
        page.send(9, order, record);
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[1].failure, TradeReplyFailure::NotConnected);
    }
    // A refused login leaves the hub logged out even when it thought otherwise.
    hub.setTradeLoginFlag(true);
    ParseRecv refused;
    refused.psErrorSign = "F";
    EXPECT_FALSE(hub.getKHJYInfo(refused));
    EXPECT_FALSE(hub.tradeLoginFlag());
    EXPECT_EQ(changes.size(), 5u);  // in and out again
    hub.setTradeLoginFlag(false);   // no change, no word
    EXPECT_EQ(changes.size(), 5u);
    timers->advance(90);
    runMainLoopFor(0.05);
    EXPECT_EQ(listener.requests().size(), 6u);
    listener.stop();
}

}  // namespace
