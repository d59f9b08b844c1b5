// The real trade connection against the simulated broker's trade listener on loopback.

#include "tools/simbroker/TradeListener.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/RunLoop.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/FakeTransport.h"
#include "tools/simbroker/RequestLog.h"
#include "trade/ETradeComm.h"
#include "trade/PlatformTradeTransport.h"
#include "trade/TradeBodyCodec.h"

extern char** environ;

namespace {

using simbroker::ReplyEncoding;
using simbroker::TradeFault;

constexpr const char* kPhrase = "loopback phrase";

std::vector<std::uint8_t> request(std::int32_t window, std::int16_t req, const std::string& text) {
    return tradeRequest(window, req, text);
}

class BrokerLink : public ::testing::Test {
protected:
    void SetUp() override {
        des3_set_key_from_phrase(kPhrase);
        simbroker::TradeListener::Options options;
        options.passPhrase = kPhrase;
        std::string error;
        ASSERT_TRUE(listener.start(options, error)) << error;
        hub.site = {"127.0.0.1", listener.port()};
        comm.mygetDataDelegate = &hub;
        comm.myDelegate = &hub;
        comm.myreconDelegate = &recon;
        winA = comm.areceiver.SetWinobjs(&viewA);
        winB = comm.areceiver.SetWinobjs(&viewB);
        ASSERT_EQ(comm.connect(false, false), 1);
        ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
        comm.tradeLoginFlag = true;
    }

    void send(std::int32_t window, std::int16_t req, const std::string& text = "FUNCTYPE=0&FuncID=5&") {
        comm.AsyncSendData(request(window, req, text), static_cast<std::int16_t>(window), req);
    }

    bool waitFor(const RecordingView& view, std::size_t count) {
        return runMainLoopUntil([&] { return view.got.size() >= count; }, 10);
    }

    simbroker::TradeListener listener;
    ClockedTransport transport;
    FakeHub hub;
    FakeReconnector recon;
    ETradeComm comm{transport, false};
    RecordingView viewA;
    RecordingView viewB;
    std::int32_t winA = 0;
    std::int32_t winB = 0;
};

class Encodings : public BrokerLink, public ::testing::WithParamInterface<ReplyEncoding> {};

TEST_P(Encodings, RequestFieldsAndReplyTableRoundTrip) {
    listener.setEncoding(GetParam());
    listener.setResponder([](const simbroker::TradeRequestRecord& r) {
        std::string text = "0|2|\r\nF120|账号|0|F149|说明|0|F0|x|0|\r\n";
        for (const auto& [key, value] : r.fields)
            text += key + "|" + value + "|\r\n";
        return text;
    });
    send(winA, 5, "FUNCTYPE=0&BranchID=8&F125=0&F125=1&F149=中文说明&");
    ASSERT_TRUE(waitFor(viewA, 1));
    const auto requests = listener.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/trade.dll");
    EXPECT_EQ(requests[0].window, winA);
    EXPECT_EQ(requests[0].reqIndex, 5);
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"FUNCTYPE", "0"}, {"BranchID", "8"}, {"F125", "0"}, {"F125", "1"}, {"F149", "中文说明"}};
    EXPECT_EQ(requests[0].fields, fields);
    ASSERT_TRUE(viewA.got[0].success);
    EXPECT_EQ(viewA.got[0].rows, 5);
}

INSTANTIATE_TEST_SUITE_P(Trade, Encodings,
                         ::testing::Values(ReplyEncoding::Plain, ReplyEncoding::Des, ReplyEncoding::Zlib,
                                           ReplyEncoding::Gzip, ReplyEncoding::DesZlib,
                                           ReplyEncoding::DesGzip));

TEST_F(BrokerLink, HeartbeatSessionIdReachesTheHub) {
    send(0, 0);
    ASSERT_TRUE(runMainLoopUntil([&] { return !hub.sessionIds.empty(); }, 10));
    EXPECT_EQ(hub.sessionIds[0], 0x5100000000ULL + 1);
    EXPECT_TRUE(viewA.got.empty());
}

TEST_F(BrokerLink, SplitReplyIsDeliveredOnce) {
    listener.injectFault(TradeFault::Split);
    send(winA, 5);
    send(winA, 6);
    ASSERT_TRUE(waitFor(viewA, 2));
    EXPECT_TRUE(viewA.got[0].success);
    EXPECT_EQ(viewA.got[1].reqIndex, 6);
}

TEST_F(BrokerLink, SessionInvalidStartsAReconnect) {
    listener.injectFault(TradeFault::SessionInvalid);
    send(winA, 5);
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "F423");
    EXPECT_TRUE(runMainLoopUntil([&] { return recon.attempts == 1; }, 10));
}

TEST_F(BrokerLink, GarbageFailsTheRequestAndResetsTheLink) {
    listener.injectFault(TradeFault::Garbage);
    send(winA, 5);
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "S-104");
    EXPECT_TRUE(runMainLoopUntil([&] { return recon.attempts == 1; }, 10));
    EXPECT_FALSE(comm.m_bconokflag);
}

TEST_F(BrokerLink, ClosedConnectionFailsTheRequestInFlight) {
    listener.injectFault(TradeFault::Close);
    send(winA, 5);
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
    EXPECT_FALSE(viewA.got[0].tip);
    EXPECT_EQ(recon.attempts, 1);
}

TEST_F(BrokerLink, UnansweredRequestTimesOut) {
    comm.njobtimeout = 25;
    listener.injectFault(TradeFault::NoReply);
    send(winA, 5);
    ASSERT_TRUE(runMainLoopUntil([&] { return listener.requests().size() == 1; }, 10));
    transport.clock += 26;
    comm.watchdogTick();
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].sign + viewA.got[0].number, "T-100");
    EXPECT_TRUE(viewA.got[0].tip);
}

TEST_F(BrokerLink, LateReplyArrivingWithTheNextIsNotTakenForIt) {
    // The answer to A is held back and comes in one write with the answer to B, after A timed out.
    listener.injectFault(TradeFault::Pair);
    listener.setResponder([](const simbroker::TradeRequestRecord& r) {
        return "0|1|\r\nF140|代码|0|F0|x|0|\r\nreq" + std::to_string(r.reqIndex) + "|\r\n";
    });
    send(winA, 5);
    ASSERT_TRUE(runMainLoopUntil([&] { return listener.requests().size() == 1; }, 10));
    transport.clock += 26;
    comm.watchdogTick();
    ASSERT_TRUE(waitFor(viewA, 1));
    EXPECT_EQ(viewA.got[0].number, "-100");
    send(winB, 6);
    ASSERT_TRUE(waitFor(viewB, 1));
    ASSERT_TRUE(waitFor(viewA, 2));
    EXPECT_EQ(viewA.got[1].number, "-104");
    EXPECT_FALSE(viewA.got[1].tip);
    EXPECT_TRUE(viewB.got[0].success);
    EXPECT_FALSE(comm.isRequestInFlight());
}

TEST(BrokerOverIpv6, RoundTripOnTheIpv6Loopback) {
    des3_set_key_from_phrase(kPhrase);
    simbroker::TradeListener listener;
    simbroker::TradeListener::Options options;
    options.host = "::1";
    options.passPhrase = kPhrase;
    std::string error;
    if (!listener.start(options, error)) {
        GTEST_SKIP() << "no IPv6 loopback here: " << error;
    }
    ClockedTransport transport;
    FakeHub hub;
    hub.site = {"::1", listener.port()};
    ETradeComm comm(transport, false);
    comm.mygetDataDelegate = &hub;
    RecordingView view;
    const auto win = comm.areceiver.SetWinobjs(&view);
    ASSERT_EQ(comm.connect(false, false), 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
    comm.AsyncSendData(request(win, 99, "skey=abc&"), static_cast<std::int16_t>(win), 99);
    ASSERT_TRUE(runMainLoopUntil([&] { return !view.got.empty(); }, 10));
    EXPECT_EQ(view.got[0].sign, "F");  // "abc" is no client key: the exchange refuses it
    ASSERT_EQ(listener.requests().size(), 1u);
    EXPECT_EQ(listener.requests()[0].path, "/Session.dll?CMD=sslshake");
}

TEST(RequestLogTest, OneJsonLinePerRequest) {
    simbroker::TradeRequestRecord r;
    r.path = "/trade.dll";
    r.window = 3;
    r.reqIndex = 1004;
    r.fields = {{"F125", "0"}, {"F125", "1"}, {"F149", "中文"}, {"F134", "secret1"}, {"F1104", "secret2"}};
    const std::string text = simbroker::RequestLog::tradeLine(r);
    const auto line = nlohmann::json::parse(text);
    EXPECT_EQ(line["side"], "trade");
    EXPECT_EQ(line["request"], 1004);
    EXPECT_EQ(line["fields"].size(), 5u);
    EXPECT_EQ(line["fields"][2][1], "中文");
    EXPECT_EQ(text.find("secret"), std::string::npos) << "passwords never reach the log";
}

TEST(FaultSpec, Parse) {
    simbroker::TradeFaultSpec parsed;
    std::string error;
    ASSERT_TRUE(simbroker::TradeFaultSpec::parse("split=0.5,delay=200ms,garbage=0.01", parsed, error)) << error;
    EXPECT_DOUBLE_EQ(parsed.split, 0.5);
    EXPECT_EQ(parsed.delayMs, 200);
    EXPECT_DOUBLE_EQ(parsed.garbage, 0.01);
    for (const char* bad : {"drop=0.1", "split=2", "delay=2s", "close=x"}) {
        EXPECT_FALSE(simbroker::TradeFaultSpec::parse(bad, parsed, error)) << bad;
    }
}

TEST(SimBrokerProgram, PrintsItsTradeListenerAndStopsOnSigterm) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {
        SIMBROKER_PROGRAM, "--trade-port", "0", "--quote-port", "0", "--seed", "7", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, SIMBROKER_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    EXPECT_EQ(line.rfind("trade 127.0.0.1 ", 0), 0u) << line;
    EXPECT_GT(std::stoi(line.substr(16)), 0);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
