// The trade connection against the simulated broker while the broker draws faults from a seed for
// every request it receives. Checks: no crash or hang, every request gets exactly one answer (a reply
// or a local failure), every order the broker accepted shows in the order query once the connection
// has recovered, no order reaches the broker twice unless the broker refused it with "session
// invalid" (the one case where the connection sends it again after the relogin), and no memory leaks
// across rounds.
//
// The short version runs a fixed number of rounds with seed 1. HVMB_SOAK_SECONDS=N runs rounds for N
// seconds instead; HVMB_SOAK_SEED=N picks the seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "platform/RunLoop.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/FakeTransport.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/ETradeComm.h"
#include "trade/TradeBodyCodec.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Part of every AddressSanitizer runtime; g++ ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define SOAK_HAS_ASAN 1
#endif

namespace {

using simbroker::TradeFault;
using Clock = std::chrono::steady_clock;

constexpr const char* kPhrase = "soak phrase";
constexpr int kShortRounds = 100;
constexpr int kWarmUpRounds = 20;
// Longer than the longest delay and split reply: a request this quiet waits for the watchdog.
constexpr double kQuietSeconds = 0.35;
constexpr double kHangSeconds = 60;

enum Fault { kDelay, kSilence, kDrop, kSplit, kMerge, kGarbage, kSessionInvalid, kDeadSite, kFaultKinds };
constexpr std::array<const char*, kFaultKinds> kFaultNames = {
    "delay",          "silence", "dropped connection", "split reply",
    "merged replies", "garbage", "session invalid",    "dead site"};

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

std::string field(const simbroker::TradeRequestRecord& r, const std::string& key) {
    for (const auto& [k, v] : r.fields) {
        if (k == key)
            return v;
    }
    return {};
}

// The broker's side: draws a fault for every request it receives (on the listener's thread, just
// before the listener answers it), and keeps a small order book. It stands in for the back office
// until the simulated one answers orders and queries itself.
class FaultyBroker {
public:
    FaultyBroker(simbroker::TradeListener& listener, std::uint64_t seed) : listener_(listener), rng_(seed) {}

    // Called for every request the broker receives, before its answer.
    void received(const simbroker::TradeRequestRecord& r) {
        std::lock_guard lock(mutex_);
        const std::string kind = field(r, "FuncID");
        const int seq = std::atoi(field(r, "Seq").c_str());
        int fault = -1;
        if (faultsOn && std::uniform_real_distribution<>(0, 1)(rng_) < 0.3) {
            fault = std::uniform_int_distribution<>(0, kFaultKinds - 1)(rng_);
            ++injected[fault];
        }
        switch (fault) {
            case kDelay:
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(std::uniform_int_distribution<>(30, 200)(rng_)));
                break;
            case kSilence:
                listener_.injectFault(TradeFault::NoReply);
                break;
            case kDrop:
                listener_.injectFault(TradeFault::Close);
                break;
            case kSplit:
                listener_.injectFault(TradeFault::Split);
                break;
            case kMerge:
                listener_.injectFault(TradeFault::Pair);
                break;
            case kGarbage:
                listener_.injectFault(TradeFault::Garbage);
                break;
            case kSessionInvalid:
                listener_.injectFault(TradeFault::SessionInvalid);
                break;
            case kDeadSite:
                // The connection drops and the next reconnect finds the site gone.
                listener_.injectFault(TradeFault::Close);
                deadConnects = 1;
                break;
            default:
                break;
        }
        if (kind == "order") {
            ++orderArrivals[seq];
            if (fault == kSessionInvalid) {
                ++orderRefusals[seq];
            } else if (!accepted.count(seq)) {
                accepted.insert(seq);  // executed, whether or not the answer reaches the client
            }
        }
    }

    std::string reply(const simbroker::TradeRequestRecord& r) {
        std::lock_guard lock(mutex_);
        const std::string kind = field(r, "FuncID");
        if (kind == "order") {
            return "0|1|\r\nF146|合同号|0|F0|x|0|\r\nH" + field(r, "Seq") + "|\r\n";
        }
        if (kind == "query") {
            std::string text = "0|" + std::to_string(accepted.size()) + "|\r\nF146|合同号|0|F0|x|0|\r\n";
            for (int seq : accepted)
                text += "H" + std::to_string(seq) + "|\r\n";
            return text;
        }
        return simbroker::TradeListener::defaultReply(r);
    }

    std::atomic<bool> faultsOn{false};
    std::atomic<int> deadConnects{0};
    std::mutex mutex_;
    std::array<int, kFaultKinds> injected{};
    std::map<int, int> orderArrivals;
    std::map<int, int> orderRefusals;
    std::set<int> accepted;

private:
    simbroker::TradeListener& listener_;
    std::mt19937_64 rng_;
};

// The trade site, gone while the broker says so.
class SoakHub : public FakeHub {
public:
    explicit SoakHub(FaultyBroker& broker) : broker_(broker) {}
    bool GetJyLoginSite(bool lastFlag, TradeSiteAddress& out) override {
        FakeHub::GetJyLoginSite(lastFlag, out);
        int dead = broker_.deadConnects;
        if (dead > 0 && broker_.deadConnects.compare_exchange_strong(dead, dead - 1))
            out = deadSite;
        return true;
    }
    TradeSiteAddress deadSite;

private:
    FaultyBroker& broker_;
};

// Reconnects and logs in again the way the reconnection controller does: connect to the last site,
// send the relogin, and on its answer either resume the queue or give up until the next request.
class SoakReconnector : public reconnectDelegate, public AsyncRecvTarget {
public:
    SoakReconnector(ETradeComm& comm, ClockedTransport& transport) : comm_(comm), transport_(transport) {}

    bool AsyncReconnect() override {
        ++attempts;
        transport_.callSoon([this] {
            if (comm_.connect(false, true) == 1) {
                connecting_ = true;
                since_ = Clock::now();
            } else {
                giveUp();
            }
        });
        return true;
    }
    void stopreconnect() override {
        connecting_ = false;
        relogging_ = false;
    }
    // Called while the soak runs the main loop: sends the relogin once the socket is up.
    void poll() {
        if (connecting_ && comm_.m_bconokflag) {
            connecting_ = false;
            relogging_ = true;
            comm_.relogin2();
        } else if (connecting_ && Clock::now() - since_ > std::chrono::milliseconds(500)) {
            giveUp();  // the site never answered
        }
    }
    bool OnReceiveData(int reqIndex, const ParseRecv& reply) override {
        if (reqIndex != 1 || !relogging_)
            return true;
        relogging_ = false;
        if (reply.bsucflag) {
            ++relogins;
            comm_.breloginflag = false;
            comm_.bneedreloginflag = false;
            comm_.sendnextreq();
        } else {
            giveUp();
        }
        return true;
    }
    bool busy() const { return connecting_ || relogging_; }
    int attempts = 0;
    int relogins = 0;
    int failures = 0;

private:
    void giveUp() {
        ++failures;
        connecting_ = false;
        comm_.relogin3();
    }
    ETradeComm& comm_;
    ClockedTransport& transport_;
    bool connecting_ = false;
    bool relogging_ = false;
    Clock::time_point since_;
};

// What one request got: the answer that ends it, and the deliveries that do not.
struct Outstanding {
    std::string kind;
    int seq = 0;
    int finals = 0;
    bool success = false;
    std::string contract;
};

struct Figures {
    int rounds = 0;
    int requests = 0;
    int replies = 0;
    int localFailures = 0;
    int refusedThenResent = 0;
    int lateReplies = 0;
    int orders = 0;
    int ordersConfirmed = 0;
    std::vector<std::string> problems;
};

// The view that sent the requests: classifies every delivery.
class SoakView : public AsyncRecvTarget {
public:
    explicit SoakView(Figures& figures) : figures_(figures) {}
    bool OnReceiveData(int reqIndex, const ParseRecv& reply) override {
        const auto it = open.find(reqIndex);
        const bool unreadable = reply.psErrorNum == "-104" && !reply.btipflag;
        if (it == open.end() || (it->second.finals > 0 && unreadable)) {
            // A reply that came after its request had been answered reaches the view unread and unshown.
            if (unreadable) {
                ++figures_.lateReplies;
            } else {
                figures_.problems.push_back("an answer to no open request " + std::to_string(reqIndex) +
                                            ": " + reply.psErrorSign + reply.psErrorNum);
            }
            return true;
        }
        Outstanding& o = it->second;
        if (reply.psErrorNum == "423" && !reply.btipflag) {
            ++figures_.refusedThenResent;  // the request goes out again after the relogin
            return true;
        }
        if (++o.finals > 1) {
            figures_.problems.push_back("a second answer to " + o.kind + " " + std::to_string(o.seq) + ": " +
                                        reply.psErrorSign + reply.psErrorNum + " " + reply.psErrorData);
        }
        o.success = reply.bsucflag;
        if (reply.bsucflag) {
            ++figures_.replies;
            o.contract = reply.getFieldData(0, 146);
            if (o.kind == "query")
                lastQuery = reply;
        } else if (reply.psErrorSign == "T" || reply.psErrorSign == "R" || reply.psErrorSign == "S") {
            ++figures_.localFailures;
        } else {
            ++figures_.replies;  // the broker's own refusal or notice
        }
        return true;
    }
    std::map<int, Outstanding> open;
    ParseRecv lastQuery;

private:
    Figures& figures_;
};

class TradeSoak : public ::testing::Test {
protected:
    void SetUp() override {
        des3_set_key_from_phrase(kPhrase);
        simbroker::TradeListener::Options options;
        options.passPhrase = kPhrase;
        options.log = [this](const simbroker::TradeRequestRecord& r) { broker.received(r); };
        std::string error;
        ASSERT_TRUE(listener.start(options, error)) << error;
        listener.setResponder([this](const simbroker::TradeRequestRecord& r) { return broker.reply(r); });
        // A port that was free a moment ago: nothing listens there.
        simbroker::TradeListener gone;
        simbroker::TradeListener::Options free;
        free.passPhrase = kPhrase;
        ASSERT_TRUE(gone.start(free, error)) << error;
        hub.deadSite = {"127.0.0.1", gone.port()};
        gone.stop();

        hub.site = {"127.0.0.1", listener.port()};
        comm.mygetDataDelegate = &hub;
        comm.myDelegate = &hub;
        comm.myreconDelegate = &reconnector;
        window = comm.areceiver.SetWinobjs(&view);
        comm.loginwindindex = comm.areceiver.SetWinobjs(&reconnector);
        hub.reloginBody = tradeRequest(comm.loginwindindex, 1, "FUNCTYPE=0&FuncID=login&");
    }

    void TearDown() override { listener.stop(); }

    void send(const std::string& kind, std::int16_t req) {
        const int seq = ++seq_;
        Outstanding& o = view.open[req];
        o = Outstanding();
        o.kind = kind;
        o.seq = seq;
        ++figures.requests;
        if (kind == "order")
            ++figures.orders;
        const std::string text = "FUNCTYPE=0&FuncID=" + kind + "&Seq=" + std::to_string(seq) + "&";
        comm.AsyncSendData(tradeRequest(window, req, text), static_cast<std::int16_t>(window), req);
    }

    // Request numbers cycle so that a late reply never meets a new request of the same number.
    std::int16_t nextIndex(bool page) {
        if (page) {
            pageIndex_ = pageIndex_ >= 30000 ? 1000 : pageIndex_ + 1;
            return static_cast<std::int16_t>(pageIndex_);
        }
        plainIndex_ = plainIndex_ >= 900 ? 100 : plainIndex_ + 1;
        return static_cast<std::int16_t>(plainIndex_);
    }

    bool allAnswered() const {
        for (const auto& [req, o] : view.open) {
            if (o.finals == 0)
                return false;
        }
        return true;
    }

    // Every open request answered, nothing in flight, no relogin under way.
    bool quiet() const {
        return allAnswered() && !comm.isRequestInFlight() && !comm.breloginflag && !reconnector.busy();
    }

    // Runs the loop until the connection is quiet; moves the clock on whenever nothing has happened
    // for a while, as the watchdog would see it. False on a hang.
    bool settle() {
        const auto deadline = Clock::now() + std::chrono::duration<double>(kHangSeconds);
        runMainLoopFor(0.01);  // a reconnect the last answers scheduled starts now
        while (!quiet()) {
            if (Clock::now() > deadline)
                return false;
            std::size_t seen = deliveries();
            const bool moved = runMainLoopUntil(
                [&] {
                    reconnector.poll();
                    return quiet() || deliveries() != seen;
                },
                kQuietSeconds);
            if (!moved) {
                // As time passes for the client: the watchdog fails what waits too long, and the
                // heartbeat timer's request starts a reconnect that a refused relogin left owing.
                transport.clock += 61;
                comm.watchdogTick();
                comm.AsyncSendData(tradeRequest(0, 0, "FUNCTYPE=0&FuncID=heartbeat&"), 0, 0);
            }
        }
        return true;
    }

    std::size_t deliveries() const {
        return static_cast<std::size_t>(figures.replies + figures.localFailures + figures.refusedThenResent +
                                        figures.lateReplies) +
               figures.problems.size();
    }

    void closeRound() {
        for (const auto& [req, o] : view.open) {
            if (o.kind == "order" && o.success)
                confirmed_.insert(o.contract);
        }
        view.open.clear();
    }

    // One round: a burst of one to four requests (at most one page request, so none is superseded),
    // sometimes a heartbeat first.
    void round(std::mt19937_64& rng) {
        static const char* const kinds[] = {"order", "order", "cancel", "query", "page"};
        if (std::uniform_int_distribution<>(0, 9)(rng) == 0) {
            comm.AsyncSendData(tradeRequest(0, 0, "FUNCTYPE=0&FuncID=heartbeat&"), 0, 0);
        }
        const int burst = std::uniform_int_distribution<>(1, 4)(rng);
        bool paged = false;
        for (int i = 0; i < burst; ++i) {
            std::string kind = kinds[std::uniform_int_distribution<>(0, 4)(rng)];
            if (kind == "page" && paged)
                kind = "query";
            paged = paged || kind == "page";
            send(kind, nextIndex(kind == "page"));
        }
        ASSERT_TRUE(settle()) << "hang in round " << figures.rounds;
        closeRound();
        ++figures.rounds;
    }

    // After the faults: the connection must come back and the order query must list every order
    // the broker accepted.
    void recoverAndQuery() {
        broker.faultsOn = false;
        broker.deadConnects = 0;
        for (int attempt = 0; attempt < 10; ++attempt) {
            send("query", nextIndex(false));
            ASSERT_TRUE(settle()) << "hang in the final query";
            const bool ok = view.open.begin()->second.success;
            view.open.clear();
            if (ok)
                break;
            runMainLoopUntil(
                [&] {
                    reconnector.poll();
                    return false;
                },
                0.2);
        }
        std::set<std::string> listed;
        for (int row = 0; row < view.lastQuery.nrownum; ++row)
            listed.insert(view.lastQuery.getFieldData(row, 146));
        std::lock_guard lock(broker.mutex_);
        ASSERT_EQ(listed.size(), broker.accepted.size()) << "the order query after recovery";
        for (int seq : broker.accepted)
            EXPECT_TRUE(listed.count("H" + std::to_string(seq))) << "accepted order " << seq << " not listed";
        for (const auto& contract : confirmed_)
            EXPECT_TRUE(listed.count(contract)) << "confirmed order " << contract << " not listed";
        figures.ordersConfirmed = static_cast<int>(confirmed_.size());
        for (const auto& [seq, arrivals] : broker.orderArrivals) {
            const auto refused = broker.orderRefusals.find(seq);
            const int allowed = 1 + (refused == broker.orderRefusals.end() ? 0 : refused->second);
            EXPECT_LE(arrivals, allowed) << "order " << seq << " reached the broker " << arrivals << " times";
        }
    }

    void print(double seconds, std::uint64_t seed, long long memoryStart, long long memoryEnd,
               long long arrivals) {
        std::lock_guard lock(broker.mutex_);
        std::printf("soak: seed %llu, %d rounds in %.1f s\nsoak: faults injected:",
                    static_cast<unsigned long long>(seed), figures.rounds, seconds);
        for (int f = 0; f < kFaultKinds; ++f)
            std::printf(" %s %d%s", kFaultNames[f], broker.injected[f], f + 1 < kFaultKinds ? "," : "\n");
        std::printf(
            "soak: requests %d, answered %d (replies %d, local failures %d); refused and resent %d, "
            "late replies dropped %d\n",
            figures.requests, figures.replies + figures.localFailures, figures.replies, figures.localFailures,
            figures.refusedThenResent, figures.lateReplies);
        std::printf(
            "soak: orders sent %d, accepted by the broker %zu, confirmed to the client %d; reconnects %d, "
            "relogins %d, given up %d\n",
            figures.orders, broker.accepted.size(), figures.ordersConfirmed, reconnector.attempts,
            reconnector.relogins, reconnector.failures);
        if (memoryStart >= 0) {
            std::printf(
                "soak: heap in use after warm-up %lld bytes, at the end %lld bytes (%lld bytes per request "
                "the broker received since, its own record included; leak check every 50 rounds)\n",
                memoryStart, memoryEnd, (memoryEnd - memoryStart) / std::max<long long>(1, arrivals));
        }
        std::fflush(stdout);
    }

    simbroker::TradeListener listener;
    FaultyBroker broker{listener, envNumber("HVMB_SOAK_SEED", 1)};
    ClockedTransport transport;
    SoakHub hub{broker};
    ETradeComm comm{transport, false};
    SoakReconnector reconnector{comm, transport};
    Figures figures;
    SoakView view{figures};
    std::int32_t window = 0;

private:
    int seq_ = 0;
    int plainIndex_ = 100;
    int pageIndex_ = 1000;
    std::set<std::string> confirmed_;
};

long long heapInUse() {
#ifdef SOAK_HAS_ASAN
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

bool leakCheckClean() {
#ifdef SOAK_HAS_ASAN
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

TEST_F(TradeSoak, EveryRequestAnsweredOnceAndNoOrderLostUnderFaults) {
    const std::uint64_t seed = envNumber("HVMB_SOAK_SEED", 1);
    const std::uint64_t seconds = envNumber("HVMB_SOAK_SECONDS", 0);
    std::mt19937_64 rng(seed ^ 0x5eed);
    const auto start = Clock::now();

    // Key exchange and login come first, without faults, as a person would retry a failed login.
    ASSERT_EQ(comm.connect(false, false), 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return comm.m_bconokflag; }, 10));
    for (std::int16_t req : {98, 99, 1}) {
        send("login", req);
        ASSERT_TRUE(settle());
        closeRound();
    }
    comm.tradeLoginFlag = true;
    broker.faultsOn = true;

    long long memoryStart = -1;
    std::size_t arrivalsStart = 0;
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (int r = 0; seconds > 0 ? elapsed() < static_cast<double>(seconds) : r < kShortRounds; ++r) {
        round(rng);
        if (HasFatalFailure())
            break;
        if (r == kWarmUpRounds) {
            memoryStart = heapInUse();
            arrivalsStart = listener.requests().size();
        }
        if (r % 50 == 49 && !leakCheckClean()) {
            ADD_FAILURE() << "leak after round " << r;
            break;
        }
    }
    if (!HasFailure()) {
        recoverAndQuery();
        EXPECT_TRUE(leakCheckClean());
    }
    const long long memoryEnd = heapInUse();
    const auto arrivals = static_cast<long long>(listener.requests().size() - arrivalsStart);
    print(elapsed(), seed, memoryStart, memoryEnd, arrivals);
    // Flat: what grows is the broker's record of each request and the soak's order book, a few
    // hundred bytes a request; a connection that kept anything per request would show here.
    if (memoryStart >= 0) {
        EXPECT_LT(memoryEnd - memoryStart, 1024 * std::max<long long>(arrivals, 1)) << "heap growth";
    }
    for (const auto& problem : figures.problems)
        ADD_FAILURE() << problem;
    EXPECT_GT(figures.replies, figures.requests / 3) << "the broker answered too little to prove anything";
}

}  // namespace
