// A whole trade login through the hub against the simulated broker on loopback: the terminal
// information gathered first, the key exchange, the login, the shareholder query, the heartbeat on a
// hand-driven clock until the log-out.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "config/QsConfig.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/RuvT2EEEx.h"

namespace {

// The login panel's part: the exchange's outcome sends the login request; replies are kept.
class LoginPanel : public SSLDelegate, public AsyncRecvTarget {
public:
    explicit LoginPanel(EGetData& hub) : hub_(hub) {}
    void StartLogin(bool ok) override {
        outcomes.push_back(ok);
        if (ok) {
            hub_.sendTradeQueryData(1, window, 0);
        }
    }
    bool OnReceiveData(int reqIndex, const ParseRecv& reply) override {
        replies.emplace_back(reqIndex, reply);
        return true;
    }
    std::int16_t window = 0;
    std::vector<bool> outcomes;
    std::vector<std::pair<int, ParseRecv>> replies;

private:
    EGetData& hub_;
};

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
    hub.clientinfos->localjysites() = loopbackSite(listener.port());
    hub.inputSave.accout = "880012";
    hub.inputSave.branchId = "1";
    hub.inputSave.wtfs = "32";
    hub.inputSave.EncryptJymm("123456");

    LoginPanel panel(hub);
    panel.window = static_cast<std::int16_t>(hub.tradeComm().areceiver.SetWinobjs(&panel));
    RuvT2EEEx exchange(hub);
    exchange.mydelegate = &panel;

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

    ASSERT_EQ(hub.tradeComm().connect(false, true), 1);
    exchange.StartSSLShake();
    ASSERT_TRUE(runMainLoopUntil([&] { return !panel.replies.empty(); }, 10));
    ASSERT_EQ(panel.outcomes, std::vector<bool>{true});
    ASSERT_EQ(panel.replies.back().first, 1);
    const ParseRecv login = panel.replies.back().second;
    ASSERT_TRUE(login.bsucflag) << login.psErrorData;
    ASSERT_TRUE(hub.getKHJYInfo(login));
    EXPECT_TRUE(hub.tradeLoginFlag());
    EXPECT_TRUE(hub.tradeComm().tradeLoginFlag);
    EXPECT_EQ(hub.inputSave.sessionID(), login.sessionID);
    EXPECT_EQ(hub.clientinfos->GetZjzh(), "880012");
    hub.initCHBThread();

    hub.sendTradeQueryData(2, panel.window, hub.inputSave.sessionID());
    ASSERT_TRUE(runMainLoopUntil([&] { return panel.replies.size() == 2; }, 10));
    EXPECT_GT(panel.replies.back().second.nrownum, 0);
    ASSERT_TRUE(hub.getGDCXInfo(panel.replies.back().second));
    hub.setInputSaveInfo();
    EXPECT_FALSE(hub.inputSave.gddm.empty());

    auto requests = listener.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/Session.dll?CMD=ssltouch");
    EXPECT_EQ(requests[1].path, "/Session.dll?CMD=sslshake");
    // The login body was read under the agreed key, with the password moved over to it.
    EXPECT_TRUE(hasField(requests[2], "F120", "880012"));
    EXPECT_TRUE(hasField(requests[2], "F134", "123456"));
    EXPECT_TRUE(hasField(requests[2], "F1292", hub.GetMachinInfo()));
    EXPECT_TRUE(hasField(requests[3], "FuncID", "1122"));
    EXPECT_EQ(requests[3].session, login.sessionID);

    timers->advance(29);
    runMainLoopFor(0.05);
    EXPECT_EQ(listener.requests().size(), 4u);
    timers->advance(1);
    ASSERT_TRUE(runMainLoopUntil([&] { return listener.requests().size() == 5; }, 10));
    EXPECT_EQ(listener.requests().back().reqIndex, 0);
    EXPECT_EQ(listener.requests().back().session, login.sessionID);
    EXPECT_TRUE(hub.heartbeatRunning());

    hub.logoutTrade();
    EXPECT_FALSE(hub.heartbeatRunning());
    EXPECT_FALSE(hub.tradeLoginFlag());
    EXPECT_TRUE(hub.inputSave.accout.empty());
    // A refused login leaves the hub logged out even when it thought otherwise.
    hub.setTradeLoginFlag(true);
    ParseRecv refused;
    refused.psErrorSign = "F";
    EXPECT_FALSE(hub.getKHJYInfo(refused));
    EXPECT_FALSE(hub.tradeLoginFlag());
    timers->advance(90);
    runMainLoopFor(0.05);
    EXPECT_EQ(listener.requests().size(), 5u);
    listener.stop();
}

}  // namespace
