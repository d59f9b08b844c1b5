// The trade connection against the simulated broker while the broker draws faults from a seed for
// every request it receives. Orders, cancels and queries are built by the real request builder and
// answered by the simulated back office. Checks: no crash or hang, every request gets exactly one answer (a
// reply or a local failure), every order the broker accepted shows in the order query once the connection has
// recovered, no order reaches the broker twice unless the broker refused it with "session invalid" (the one
// case where the connection sends it again after the relogin), and no memory leaks across rounds.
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
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/RunLoop.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/FakeTransport.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/ETradeComm.h"
#include "trade/TradeBodyCodec.h"
#include "trade/TradeRequestBuilder.h"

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
// The back office's demo customer, its Shenzhen shareholder account and a Shenzhen code.
constexpr const char* kLogin = "880012";
constexpr const char* kPassword = "123456";
constexpr const char* kShareholder = "0100000001";
constexpr const char* kCode = "000001";
// Orders go in below the market so that they stay open and can be cancelled.
constexpr const char* kOrderPrice = "1.00";
// Request windows in turn, so that a late reply never meets a new request of the same window.
constexpr int kWindows = 200;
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
// before the listener answers it) and counts the orders that arrive, by their quantity, which the
// soak makes unique. The back office behind the listener answers what gets through.
class FaultyBroker {
public:
    FaultyBroker(simbroker::TradeListener& listener, simbroker::BackOffice& office, std::uint64_t seed)
        : listener_(listener), office_(office), rng_(seed) {}

    // Called for every request the broker receives, before its answer.
    void received(const simbroker::TradeRequestRecord& r) {
        std::lock_guard lock(mutex_);
        ++arrivals;
        const std::string kind = field(r, "FuncID");
        const bool order = kind == "202";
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
        // An order or cancel whose answer is lost on the way was still carried out: the listener
        // does not ask the back office then, so the soak does.
        const bool lost = fault == kSilence || fault == kDrop || fault == kGarbage || fault == kDeadSite;
        if (lost && (order || kind == "200"))
            office_.answer(r);
        if (order) {
            const std::string key = field(r, "F144");
            ++orderArrivals[key];
            if (fault == kSessionInvalid)
                ++orderRefusals[key];
        }
    }

    std::atomic<bool> faultsOn{false};
    std::atomic<int> deadConnects{0};
    std::mutex mutex_;
    std::array<int, kFaultKinds> injected{};
    long long arrivals = 0;
    std::map<std::string, int> orderArrivals;
    std::map<std::string, int> orderRefusals;

private:
    simbroker::TradeListener& listener_;
    simbroker::BackOffice& office_;
    std::mt19937_64 rng_;
};

// The hub's part: the login input, the request builder over it, the relogin body, and the trade
// site, gone while the broker says so.
class SoakHub : public FakeHub, public TradeRequestEnv {
public:
    SoakHub(FaultyBroker& broker, ETradeComm& comm) : broker_(broker), comm_(comm) {
        input.accout = kLogin;
        input.branchId = "1";
        input.wtfs = "32";
        input.gddm = kShareholder;
        des3_set_key_from_phrase(kPhrase);  // the secrets are held under the process key
        input.EncryptJymm(kPassword);
    }
    // The relogin body; a whole login's once the back office has refused the relogin token (its
    // answer to the last relogin was lost after the token had been renewed), as a person would log
    // in again.
    void genReloginData(std::vector<std::uint8_t>& data) override {
        if (!tokenRefused) {
            builder.genReloginData(data, comm_.loginwindindex);
            return;
        }
        capture_ = &data;
        builder.sendTradeQueryData(1, static_cast<std::int16_t>(comm_.loginwindindex), input.sessionID());
        capture_ = nullptr;
    }
    // A login's or relogin's answer: the session and the token of the next relogin.
    void loggedIn(const ParseRecv& reply) {
        if (reply.sessionID != 0) {
            input.setSessionID(reply.sessionID);
            comm_.sessionID = reply.sessionID;
        }
        input.EncryptReloginSession(reply.getFieldData(0, 1248));
    }

    std::string macText() override { return "0A1B2C3D4E5F"; }
    std::string GetZjzh() override { return kLogin; }
    bool creditAccount() override { return false; }
    std::int32_t tradeType() override { return 0; }
    std::string firstShareholderSeat() override { return {}; }
    std::string GetMachinInfo() override { return "5;;;;0 GB;*0;;OS X  ;;;;;;2.56"; }
    std::optional<TradeVersionTexts> tradeVersions() override { return std::nullopt; }
    bool HZFX() override { return false; }
    void AsyncSendData(std::vector<std::uint8_t> bytes, std::int16_t objIndex,
                       std::int16_t reqIndex) override {
        if (capture_ != nullptr) {
            capture_->insert(capture_->end(), bytes.begin(), bytes.end());
            return;
        }
        comm_.AsyncSendData(std::move(bytes), objIndex, reqIndex);
    }

    bool GetJyLoginSite(bool lastFlag, TradeSiteAddress& out) override {
        FakeHub::GetJyLoginSite(lastFlag, out);
        int dead = broker_.deadConnects;
        if (dead > 0 && broker_.deadConnects.compare_exchange_strong(dead, dead - 1))
            out = deadSite;
        return true;
    }
    TradeSiteAddress deadSite;
    bool tokenRefused = false;
    int freshLogins = 0;
    InputSave input;
    DateSave dates;
    TradeRequestBuilder builder{input, dates, *this};

private:
    FaultyBroker& broker_;
    ETradeComm& comm_;
    std::vector<std::uint8_t>* capture_ = nullptr;
};

// Reconnects and logs in again the way the reconnection controller does: connect to the last site,
// send the relogin, and on its answer either resume the queue or give up until the next request.
class SoakReconnector : public reconnectDelegate, public AsyncRecvTarget {
public:
    SoakReconnector(ETradeComm& comm, ClockedTransport& transport, SoakHub& hub)
        : comm_(comm), transport_(transport), hub_(hub) {}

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
            if (hub_.tokenRefused)
                ++hub_.freshLogins;
            hub_.tokenRefused = false;
            hub_.loggedIn(reply);
            comm_.breloginflag = false;
            comm_.bneedreloginflag = false;
            comm_.sendnextreq();
        } else {
            hub_.tokenRefused = hub_.tokenRefused || reply.psErrorNum == "1003";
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
    SoakHub& hub_;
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

// The views that sent the requests, one window each: classifies every delivery.
class SoakView {
public:
    explicit SoakView(Figures& figures) : figures_(figures) {}
    void received(int window, const ParseRecv& reply) {
        const auto it = open.find(window);
        const bool unreadable = reply.psErrorNum == "-104" && !reply.btipflag;
        if (it == open.end() || (it->second.finals > 0 && unreadable)) {
            // A reply that came after its request had been answered reaches the view unread and unshown.
            if (unreadable) {
                ++figures_.lateReplies;
            } else {
                figures_.problems.push_back("an answer to no open request in window " +
                                            std::to_string(window) + ": " + reply.psErrorSign +
                                            reply.psErrorNum);
            }
            return;
        }
        Outstanding& o = it->second;
        if (reply.psErrorNum == "423" && !reply.btipflag) {
            ++figures_.refusedThenResent;  // the request goes out again after the relogin
            return;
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
            if (o.kind == "login")
                lastLogin = reply;
        } else if (reply.psErrorSign == "T" || reply.psErrorSign == "R" || reply.psErrorSign == "S") {
            ++figures_.localFailures;
        } else {
            ++figures_.replies;  // the broker's own refusal or notice
        }
    }
    std::map<int, Outstanding> open;  // by window
    ParseRecv lastQuery;
    ParseRecv lastLogin;

private:
    Figures& figures_;
};

class SoakWindow : public AsyncRecvTarget {
public:
    explicit SoakWindow(SoakView& view) : view_(view) {}
    bool OnReceiveData(int, const ParseRecv& reply) override {
        view_.received(index, reply);
        return true;
    }
    std::int32_t index = 0;

private:
    SoakView& view_;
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
        office.attach(listener);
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
        for (int i = 0; i < kWindows; ++i) {
            windows_.push_back(std::make_unique<SoakWindow>(view));
            windows_.back()->index = comm.areceiver.SetWinobjs(windows_.back().get());
        }
        comm.loginwindindex = comm.areceiver.SetWinobjs(&reconnector);
    }

    void TearDown() override { listener.stop(); }

    // Builds and sends one request from the next window: a login, an order (its quantity unique), a
    // cancel of an order the client saw confirmed, the order query or a page of the open orders.
    void send(const std::string& kind, std::int16_t req) {
        const int seq = ++seq_;
        const auto window = static_cast<std::int16_t>(windows_[nextWindow_]->index);
        nextWindow_ = (nextWindow_ + 1) % kWindows;
        Outstanding& o = view.open[window];
        o = Outstanding();
        o.kind = kind;
        o.seq = seq;
        ++figures.requests;
        const std::uint64_t session = hub.input.sessionID();
        TradeRequestBuilder& b = hub.builder;
        TradeBuild built = TradeBuild::NotServed;
        if (kind == "login") {
            built = b.sendTradeQueryData(1, window, session);
        } else if (kind == "order") {
            ++figures.orders;
            built = b.sendTradeWTData(9, window, session, kCode, kOrderPrice, seq * 100, 0, false, 0);
        } else if (kind == "cancel") {
            const std::string number = cancellable_.empty() ? "0" : cancellable_.front();
            if (!cancellable_.empty())
                cancellable_.erase(cancellable_.begin());
            built = b.sendTradeWTData(req, window, session, kCode, number, "0", "0", kShareholder, "0");
        } else if (kind == "query") {
            built = b.sendTradeQueryData(12, req, window, session, 0, simbroker::BackOffice::kPageRows, 0,
                                         queryPosition_);
        } else {
            built = b.sendTradeQueryData(7, req, window, session, 0, 50, 0, "");
        }
        EXPECT_EQ(built, TradeBuild::Sent) << kind << ": " << b.lastError();
    }

    void heartbeat() { hub.builder.startSendCHB(comm.tradeLoginFlag); }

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
                heartbeat();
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
        for (const auto& [window, o] : view.open) {
            if (o.kind == "order" && o.success) {
                confirmed_.insert(o.contract);
                cancellable_.push_back(o.contract);
            }
        }
        view.open.clear();
    }

    // One round: a burst of one to four requests (at most one page request, so none is superseded),
    // sometimes a heartbeat first.
    void round(std::mt19937_64& rng) {
        static const char* const kinds[] = {"order", "order", "cancel", "query", "page"};
        if (std::uniform_int_distribution<>(0, 9)(rng) == 0)
            heartbeat();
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

    // After the faults: the connection must come back and the order query, page after page, must
    // list every order the back office accepted.
    void recoverAndQuery() {
        broker.faultsOn = false;
        broker.deadConnects = 0;
        std::set<std::string> listed;
        queryPosition_.clear();
        for (int attempt = 0; attempt < 100; ++attempt) {
            send("query", nextIndex(false));
            ASSERT_TRUE(settle()) << "hang in the final query";
            const bool ok = view.open.begin()->second.success;
            view.open.clear();
            if (ok) {
                const ParseRecv& page = view.lastQuery;
                for (int row = 0; row < page.nrownum; ++row)
                    listed.insert(page.getFieldData(row, 146));
                if (page.nrownum < simbroker::BackOffice::kPageRows)
                    break;
                queryPosition_ = page.getFieldData(page.nrownum - 1, 1286);
                continue;
            }
            runMainLoopUntil(
                [&] {
                    reconnector.poll();
                    return false;
                },
                0.2);
        }
        queryPosition_.clear();
        std::set<std::string> accepted;
        for (const auto& order : office.account(kLogin).orders) {
            if (order.zjzh == kLogin)
                accepted.insert(order.number);
        }
        acceptedCount_ = accepted.size();
        ASSERT_EQ(listed, accepted) << "the order query after recovery";
        for (const auto& contract : confirmed_)
            EXPECT_TRUE(listed.count(contract)) << "confirmed order " << contract << " not listed";
        figures.ordersConfirmed = static_cast<int>(confirmed_.size());
        std::lock_guard lock(broker.mutex_);
        for (const auto& [quantity, arrivals] : broker.orderArrivals) {
            const auto refused = broker.orderRefusals.find(quantity);
            const int allowed = 1 + (refused == broker.orderRefusals.end() ? 0 : refused->second);
            EXPECT_LE(arrivals, allowed)
                << "order of " << quantity << " reached the broker " << arrivals << " times";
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
            "relogins %d (whole logins after a refused token %d), given up %d\n",
            figures.orders, acceptedCount_, figures.ordersConfirmed, reconnector.attempts,
            reconnector.relogins, hub.freshLogins, reconnector.failures);
        if (memoryStart >= 0) {
            std::printf(
                "soak: heap in use after warm-up %lld bytes, at the end %lld bytes (%lld bytes per request "
                "the broker received since, the back office's orders included; leak check every 50 rounds)\n",
                memoryStart, memoryEnd, (memoryEnd - memoryStart) / std::max<long long>(1, arrivals));
        }
        std::fflush(stdout);
    }

    simbroker::TradeListener listener;
    simbroker::BackOffice office{1};
    FaultyBroker broker{listener, office, envNumber("HVMB_SOAK_SEED", 1)};
    ClockedTransport transport;
    ETradeComm comm{transport, false};
    SoakHub hub{broker, comm};
    SoakReconnector reconnector{comm, transport, hub};
    Figures figures;
    SoakView view{figures};

private:
    int seq_ = 0;
    int plainIndex_ = 100;
    int pageIndex_ = 1000;
    std::set<std::string> confirmed_;
    std::vector<std::string> cancellable_;
    std::string queryPosition_;
    std::size_t acceptedCount_ = 0;
    std::vector<std::unique_ptr<SoakWindow>> windows_;
    int nextWindow_ = 0;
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
    send("login", 1);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(view.open.begin()->second.success) << "login";
    hub.loggedIn(view.lastLogin);
    closeRound();
    comm.tradeLoginFlag = true;
    broker.faultsOn = true;

    long long memoryStart = -1;
    long long arrivalsStart = 0;
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (int r = 0; seconds > 0 ? elapsed() < static_cast<double>(seconds) : r < kShortRounds; ++r) {
        round(rng);
        listener.clearRequests();  // the soak counts arrivals itself; the record would only grow
        if (HasFatalFailure())
            break;
        if (r == kWarmUpRounds) {
            memoryStart = heapInUse();
            std::lock_guard lock(broker.mutex_);
            arrivalsStart = broker.arrivals;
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
    long long arrivals = 0;
    {
        std::lock_guard lock(broker.mutex_);
        arrivals = broker.arrivals - arrivalsStart;
    }
    print(elapsed(), seed, memoryStart, memoryEnd, arrivals);
    // Flat: what grows is the back office's orders and the soak's list of confirmed ones, a few
    // hundred bytes a request; a connection that kept anything per request would show here.
    if (memoryStart >= 0) {
        EXPECT_LT(memoryEnd - memoryStart, 1024 * std::max<long long>(arrivals, 1)) << "heap growth";
    }
    for (const auto& problem : figures.problems)
        ADD_FAILURE() << problem;
    EXPECT_GT(figures.replies, figures.requests / 3) << "the broker answered too little to prove anything";
}

}  // namespace
