// The trade side of the client core against the simulated broker while the broker draws faults from a
// seed for every request it receives: the hub with its trade connection, the login through the trade
// session (key exchange, login, shareholder accounts), the heartbeat, the reconnection controller (relogin
// through the session, next site, back to the login window) and orders, cancels and queries that views
// send through their trade page links, answered by the simulated back office. Checks: no crash or hang, every
// request gets exactly one answer (a reply or a local failure) unless a logout closed the view that sent it,
// every order the broker accepted shows in the order query once the connection has recovered, no order
// reaches the broker twice (one the broker refused with "session invalid" is answered with that failure and
// never sent again on its own), and no memory leaks across rounds.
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
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "config/QsConfig.h"
#include "quote/EGetData.h"
#include "runtime/PriceTicks.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/soak/SoakSupport.h"
#include "tests/support/RunMainLoop.h"
#include "tests/tools/simbroker/LoopbackSupport.h"
#include "tests/trade/SessionFakes.h"
#include "tools/simbroker/BackOffice.h"
#include "tools/simbroker/TradeListener.h"
#include "trade/NSReconnObject.h"
#include "trade/TradeHeartbeat.h"
#include "trade/TradePageLink.h"
#include "trade/TradeSession.h"

namespace {

using simbroker::TradeFault;
using Clock = std::chrono::steady_clock;

// The back office's demo customer, the Shenzhen shareholder account of its fund account 880012 (the
// current one after the login) and a Shenzhen code.
constexpr const char* kLogin = "880012";
constexpr const char* kPassword = "123456";
constexpr const char* kShareholder = "0100000001";
constexpr const char* kCode = "000001";
// Orders go in 5 % below the market (within the day's limits) so that they stay open and can be
// cancelled.
constexpr std::int64_t kOrderPricePercent = 95;
// Order quantities 100 to 90,000 in turn: unique among the orders of the last few hundred rounds.
// What the open ones hold back soon takes the customer's funds: the larger ones are refused for
// funds, and a cancel makes room again.
constexpr int kOrderSizes = 900;
// Request windows in turn, so that a late reply never meets a new request of the same window.
constexpr int kWindows = 200;
constexpr int kShortRounds = 100;
constexpr int kWarmUpRounds = 20;
// Only a hang takes this long, however loaded the machine.
constexpr double kHangSeconds = 60;
// The longest wait of the reconnection controller's steps, which the soak lets pass at once.
constexpr double kShortWait = 0.5;
// The trade sites: the broker, and a second one that the dead-site fault makes current.
constexpr int kLiveSite = 0;
constexpr int kDeadSite = 1;

enum Fault {
    kDelay,
    kSilence,
    kDrop,
    kSplit,
    kMerge,
    kCorruptZlib,
    kGarbage,
    kSessionInvalid,
    kSiteDies,
    kFaultKinds
};
constexpr std::array<const char*, kFaultKinds> kFaultNames = {
    "delay",        "silence", "dropped connection", "split reply", "merged replies",
    "corrupt zlib", "garbage", "session invalid",    "dead site"};

std::string field(const simbroker::TradeRequestRecord& r, const std::string& key) {
    for (const auto& [k, v] : r.fields) {
        if (k == key)
            return v;
    }
    return {};
}

// The broker's side: draws a fault for every request it receives (on the listener's thread, just
// before the listener answers it) and counts the orders that arrive, by their quantity. The back
// office behind the listener answers what gets through.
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
                silenced = true;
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
            case kCorruptZlib:
                listener_.injectFault(TradeFault::BadZlib);
                break;
            case kGarbage:
                listener_.injectFault(TradeFault::Garbage);
                break;
            case kSessionInvalid:
                listener_.injectFault(TradeFault::SessionInvalid);
                break;
            case kSiteDies:
                // The connection drops and the site it was on is gone: the client's current site
                // becomes one where nothing listens.
                listener_.injectFault(TradeFault::Close);
                siteDied = true;
                break;
            default:
                break;
        }
        // An order or cancel whose answer is lost on the way was still carried out: the listener
        // does not ask the back office then, so the soak does.
        recent.push_back(std::to_string(r.reqIndex) + (kind.empty() ? "" : "/" + kind) +
                         (fault < 0 ? "" : std::string(" ") + kFaultNames[static_cast<std::size_t>(fault)]));
        if (recent.size() > 24)
            recent.pop_front();
        const bool lost = fault == kSilence || fault == kDrop || fault == kGarbage || fault == kSiteDies;
        if (lost && (order || kind == "200"))
            office_.answer(r);
        if (order)
            ++orderArrivals[field(r, "F144")];
    }

    // Checks that the order of this quantity reached the broker at most once, and forgets it so that
    // the quantity can serve again; false when it came more often.
    bool settleOrder(const std::string& quantity, std::string& problem) {
        std::lock_guard lock(mutex_);
        const int arrived = orderArrivals[quantity];
        orderArrivals.erase(quantity);
        if (arrived <= 1)
            return true;
        problem = "order of " + quantity + " reached the broker " + std::to_string(arrived) + " times";
        return false;
    }

    std::atomic<bool> faultsOn{false};
    std::atomic<bool> siteDied{false};
    // Set when a request will never be answered: only the watchdog can end it.
    std::atomic<bool> silenced{false};
    std::mutex mutex_;
    std::array<int, kFaultKinds> injected{};
    long long arrivals = 0;
    // The last requests received, by index and function, with the fault each met.
    std::deque<std::string> recent;

private:
    std::map<std::string, int> orderArrivals;
    simbroker::TradeListener& listener_;
    simbroker::BackOffice& office_;
    std::mt19937_64 rng_;
};

// What one request got: the answer that ends it, and the deliveries that do not.
struct Outstanding {
    std::string kind;
    int seq = 0;
    int finals = 0;
    bool success = false;
    std::string contract;
    std::string refusal;  // the broker's words when it refused
};

struct Figures {
    int rounds = 0;
    int requests = 0;
    int replies = 0;
    int localFailures = 0;
    int refusedInvalidSession = 0;
    int abandoned = 0;
    int orders = 0;
    int ordersConfirmed = 0;
    std::vector<std::string> problems;
};

// The views that sent the requests, one trade page link each: classifies every answer.
class SoakView {
public:
    explicit SoakView(Figures& figures) : figures_(figures) {}
    void received(int window, const TradeAnswer& answer) {
        const ParseRecv& reply = answer.reply;
        const auto it = open.find(window);
        if (it == open.end()) {
            figures_.problems.push_back("an answer to no open request in window " + std::to_string(window) +
                                        ": " + reply.psErrorSign + reply.psErrorNum);
            return;
        }
        Outstanding& o = it->second;
        if (++o.finals > 1) {
            figures_.problems.push_back("a second answer to " + o.kind + " " + std::to_string(o.seq) + ": " +
                                        reply.psErrorSign + reply.psErrorNum + " " + reply.psErrorData);
        }
        o.success = answer.answered() && reply.bsucflag;
        if (answer.answered() && !reply.bsucflag)
            o.refusal = reply.psErrorNum + "," + reply.psErrorData;
        switch (answer.failure) {
            case TradeReplyFailure::None:
                ++figures_.replies;  // the broker's answer, its own refusal or notice included
                if (reply.bsucflag) {
                    o.contract = reply.getFieldData(0, 146);
                    if (o.kind == "query")
                        lastQuery = reply;
                }
                break;
            case TradeReplyFailure::SessionInvalid:
                ++figures_.refusedInvalidSession;  // answered with the refusal, never sent again
                break;
            case TradeReplyFailure::Refused:
                figures_.problems.push_back("the link refused " + o.kind + " " + std::to_string(o.seq) +
                                            ": " + reply.psErrorData);
                break;
            default:
                ++figures_.localFailures;
                break;
        }
    }
    std::map<int, Outstanding> open;  // by window
    ParseRecv lastQuery;

private:
    Figures& figures_;
};

// The application's part of a refused relogin: back to the login window.
class LoginWindowCall : public ReconnSystemDelegate {
public:
    void showSystemFunc(int func) override { asked = asked || func == 1; }
    bool asked = false;
};

class TradeSoak : public ::testing::Test {
protected:
    void SetUp() override {
        simbroker::TradeListener::Options options;
        options.passPhrase = readTradeKeyPhrase().value_or("");
        options.log = [this](const simbroker::TradeRequestRecord& r) { broker.received(r); };
        std::string error;
        ASSERT_TRUE(listener.start(options, error)) << error;
        office.attach(listener);
        // A port that was free a moment ago: nothing listens there.
        simbroker::TradeListener gone;
        simbroker::TradeListener::Options free;
        free.passPhrase = options.passPhrase;
        ASSERT_TRUE(gone.start(free, error)) << error;
        deadPort_ = gone.port();
        gone.stop();

        EGetData::Settings settings;
        settings.tradeTimers = timers;
        settings.terminalSources = std::make_shared<SilentSources>();
        hub = std::make_unique<EGetData>(nullptr, std::make_unique<ETradeComm>(transport, false), settings);
        hub->InitHqInfo();
        hub->InitClientInfo();
        hub->alertHandler = [this](const std::string& text) {
            if (text == NSReconnObject::kGaveUpText || text == NSReconnObject::kGaveUpUnreadableText)
                ++gaveUp_;
            return 1;
        };
        hub->choiceAlertHandler = [this](const std::string&, const std::string&,
                                         const std::vector<std::string>&, std::function<void(int)> answer) {
            ++nextSiteOffered_;
            answer(NSReconnObject::kAnswerYes);
        };
        bool ready = false;
        hub->PrepareMachinInfo([&] { ready = true; });
        ASSERT_TRUE(runMainLoopUntil([&] { return ready; }, 10));

        session_ = std::make_unique<TradeSession>(*hub, *timers);
        newTradePanel();
    }

    void TearDown() override {
        links_.clear();
        reconnection_.reset();
        session_.reset();
        hub.reset();
        listener.stop();
    }

    ETradeComm& comm() const { return hub->tradeComm(); }
    std::size_t acceptedOrders() const { return acceptedCount_; }

    // What the user types into the login window: the account and password, and the trade sites.
    void fillLoginWindow() {
        TradeSite live;
        live.setIp("127.0.0.1");
        live.setNport(listener.port());
        TradeSite dead = live;
        dead.setNport(deadPort_);
        hub->clientinfos()->localjysites().setTradesites(std::vector<TradeSite>{live, dead});
        hub->setTradeSiteIndex(kLiveSite);
        InputSave& input = hub->tradeInput();
        input.accout = kLogin;
        input.branchId = "1";
        input.wtfs = "32";
        input.EncryptJymm(kPassword);
    }

    // The trade panel with its views' links and its reconnection controller, made at every login.
    void newTradePanel() {
        links_.clear();
        reconnection_.reset();
        for (int i = 0; i < kWindows; ++i)
            links_.push_back(std::make_unique<TradePageLink>(comm(), hub->tradeBuilder(), hub->tradeInput()));
        reconnection_ = std::make_unique<NSReconnObject>(*hub, *timers);
        reconnection_->systemDelegate = &loginWindowCall_;
    }

    // The login window's attempt through the trade session, tried again from the first site until it
    // goes through, as a person would; then the heartbeat.
    bool login() {
        for (int attempt = 0; attempt < 50; ++attempt) {
            ++loginAttempts_;
            if (comm().tradeLoginFlag) {
                // The last attempt logged in but lost the shareholder accounts: the user leaves
                // trading first, so that no reconnection runs beside the new attempt.
                hub->logoutTrade();
                newTradePanel();
            }
            fillLoginWindow();
            std::optional<TradeLoginOutcome> outcome;
            session_->login([&](const TradeLoginOutcome& o) {
                outcome = o;
                ++loginOutcomes_;
            });
            if (outcome && outcome->failure == TradeLoginFailure::NoConnection) {
                letTimePass();
                continue;
            }
            if (!waitFor([&] { return outcome.has_value(); }) || !outcome->ok())
                continue;
            hub->setTradeLoginFlag(true);
            hub->initCHBThread();
            return true;
        }
        return false;
    }

    // The relogin was refused: the user leaves trading, which closes the trade panel with its views
    // (what they still waited for is abandoned), and logs in again.
    bool backToLogin() {
        loginWindowCall_.asked = false;
        ++backToLogin_;
        hub->logoutTrade();
        for (auto& [window, o] : view.open) {
            if (o.finals == 0) {
                o.finals = 1;
                ++figures.abandoned;
            }
        }
        newTradePanel();
        return login();
    }

    // Runs the loop until done, letting time pass for the client while nothing happens.
    template <typename Done>
    bool waitFor(Done done) {
        for (int i = 0; i < 6; ++i) {
            if (runLoop(done))
                return true;
            letTimePass();
        }
        return false;
    }

    // Sends one request from the next view through its link: an order (its quantity unique among
    // recent ones), a cancel of an order the client saw confirmed, the order query or a page of the
    // open orders.
    void send(const std::string& kind, std::int16_t req) {
        const int seq = ++seq_;
        TradePageLink& link = *links_[nextWindow_];
        nextWindow_ = (nextWindow_ + 1) % kWindows;
        const int window = link.windowIndex();
        Outstanding& o = view.open[window];
        o = Outstanding();
        o.kind = kind;
        o.seq = seq;
        ++figures.requests;
        TradePageLink::Build build;
        std::int16_t reqIndex = req;
        if (kind == "order") {
            ++figures.orders;
            const int quantity = 100 * (seq % kOrderSizes + 1);
            std::string problem;
            if (!broker.settleOrder(std::to_string(quantity), problem))
                figures.problems.push_back(problem);
            reqIndex = 9;
            // As the order form does: the chosen account's shareholder code goes with the order, not
            // the first one the login listed (that of the other fund account, which the broker refuses).
            hub->tradeInput().gddm = kShareholder;
            const std::string price =
                price_ticks::toText(office.priceTicks(kCode) * kOrderPricePercent / 100, 2);
            build = [quantity, price](TradeRequestBuilder& b, std::int16_t objIndex, std::uint64_t session) {
                return b.sendTradeWTData(9, objIndex, session, kCode, price, quantity, 0, false, 0);
            };
        } else if (kind == "cancel") {
            const std::string number = cancellable_.empty() ? "0" : cancellable_.front();
            if (!cancellable_.empty())
                cancellable_.erase(cancellable_.begin());
            build = [req, number](TradeRequestBuilder& b, std::int16_t objIndex, std::uint64_t session) {
                return b.sendTradeWTData(req, objIndex, session, kCode, number, "0", "0", kShareholder, "0");
            };
        } else if (kind == "query") {
            build = [req, position = queryPosition_](TradeRequestBuilder& b, std::int16_t objIndex,
                                                     std::uint64_t session) {
                return b.sendTradeQueryData(12, req, objIndex, session, 0, simbroker::BackOffice::kPageRows,
                                            0, position);
            };
        } else {
            build = [req](TradeRequestBuilder& b, std::int16_t objIndex, std::uint64_t session) {
                return b.sendTradeQueryData(7, req, objIndex, session, 0, 50, 0, "");
            };
        }
        link.send(reqIndex, build,
                  [this, window](const TradeAnswer& answer) { view.received(window, answer); });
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

    // Every open request answered, nothing in flight, no relogin under way or owed to the user.
    bool quiet() const {
        return allAnswered() && !comm().isRequestInFlight() && !comm().breloginflag &&
               !reconnection_->IsReconning() && !loginWindowCall_.asked;
    }

    // Runs the loop until the connection is quiet; moves the clock on whenever nothing has happened
    // for a while, as the watchdog would see it. False on a hang.
    bool settle() {
        const auto deadline = Clock::now() + std::chrono::duration<double>(kHangSeconds);
        // A reconnect the last answers scheduled starts now.
        runMainLoopUntilPostedCallsRan();
        while (!quiet()) {
            if (Clock::now() > deadline)
                return false;
            if (loginWindowCall_.asked && !backToLogin())
                return false;
            std::size_t seen = deliveries();
            if (!runLoop([&] { return quiet() || deliveries() != seen || loginWindowCall_.asked; }))
                letTimePass();
        }
        return true;
    }

    // Runs the loop until done; false when nothing more can happen before time passes for the
    // client: the broker has handled all that reached it and nothing moves any more, a request the
    // broker will never answer, or one sent to the dead site.
    template <typename Done>
    bool runLoop(Done done) {
        bool stuck = false;
        const Wait wait = runUntilDoneOrIdle(
            [&] {
                fireWaitingSteps();
                if (done())
                    return true;
                stuck = comm().isRequestInFlight() &&
                        (broker.silenced.exchange(false) ||
                         (hub->tradeSiteIndex() == kDeadSite && !comm().m_bconokflag));
                return stuck;
            },
            [this] {
                const std::uint64_t mark = listener.mark();
                return std::function<bool()>([this, mark] { return listener.caughtUp(mark); });
            },
            [this] {
                std::lock_guard lock(broker.mutex_);
                return std::make_tuple(transport.events(), broker.arrivals, deliveries(), loginOutcomes_);
            },
            [this] { return transport.connecting(); },
            Clock::now() +
                std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kHangSeconds)));
        return wait == Wait::Done && !stuck;
    }

    // As time passes for the client: the watchdog fails what waits too long, and the heartbeat's
    // request starts a reconnect that a refused relogin left owing.
    void letTimePass() {
        transport.clock += 61;
        comm().watchdogTick();
        timers->advance(TradeHeartbeat::kInterval);
    }

    // The site the client is on dies when the broker says so; the reconnection controller's short
    // waits (half a second, or none) pass at once, the login's time-out does not.
    void fireWaitingSteps() {
        if (broker.siteDied.exchange(false)) {
            hub->setTradeSiteIndex(kDeadSite);
            ++sitesDied_;
        }
        for (;;) {
            double due = -1;
            for (const auto& [id, t] : timers->timers) {
                if (t.interval == 0 && t.at <= timers->now + kShortWait && (due < 0 || t.at < due))
                    due = t.at;
            }
            if (due < 0)
                return;
            timers->advance(std::max(0.0, due - timers->now));
        }
    }

    // What a hang leaves behind, for its message.
    std::string state() {
        std::string text = "in flight " + std::to_string(comm().isRequestInFlight()) + ", relogin " +
                           std::to_string(comm().breloginflag.load()) + ", reconnecting " +
                           std::to_string(reconnection_->IsReconning()) + ", trying quietly " +
                           std::to_string(reconnection_->isTryingQuietly()) + ", queued " +
                           std::to_string(comm().queuedRequests()) + ", link up " +
                           std::to_string(comm().m_bconokflag) + ", connecting " +
                           std::to_string(transport.connecting()) + ", logged in " +
                           std::to_string(comm().tradeLoginFlag) + ", relogin owed " +
                           std::to_string(comm().bneedreloginflag) + ", site " +
                           std::to_string(hub->tradeSiteIndex()) + ", timers due in";
        for (const auto& [id, t] : timers->timers)
            text += " " + std::to_string(t.at - timers->now) + (t.interval > 0 ? " (repeating)" : "");
        {
            std::lock_guard lock(broker.mutex_);
            text += ", the broker's last requests:";
            for (const std::string& r : broker.recent)
                text += " [" + r + "]";
        }
        text += ", unanswered:";
        for (const auto& [window, o] : view.open) {
            if (o.finals == 0)
                text += " " + o.kind + " " + std::to_string(o.seq);
        }
        return text;
    }

    std::size_t deliveries() const {
        return static_cast<std::size_t>(figures.replies + figures.localFailures +
                                        figures.refusedInvalidSession) +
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
    // sometimes after a heartbeat's worth of time.
    void round(std::mt19937_64& rng) {
        static const char* const kinds[] = {"order", "order", "cancel", "query", "page"};
        if (std::uniform_int_distribution<>(0, 9)(rng) == 0)
            timers->advance(TradeHeartbeat::kInterval);
        const int burst = std::uniform_int_distribution<>(1, 4)(rng);
        bool paged = false;
        for (int i = 0; i < burst; ++i) {
            std::string kind = kinds[std::uniform_int_distribution<>(0, 4)(rng)];
            if (kind == "page" && paged)
                kind = "query";
            paged = paged || kind == "page";
            send(kind, nextIndex(kind == "page"));
        }
        ASSERT_TRUE(settle()) << "hang in round " << figures.rounds << ": " << state();
        closeRound();
        ++figures.rounds;
    }

    // After the faults: the connection must come back and the order query, page after page, must
    // list every order the back office accepted.
    void recoverAndQuery() {
        broker.faultsOn = false;
        broker.siteDied = false;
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
            letTimePass();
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
        for (int quantity = 100; quantity <= 100 * kOrderSizes; quantity += 100) {
            std::string problem;
            EXPECT_TRUE(broker.settleOrder(std::to_string(quantity), problem)) << problem;
        }
    }

    void print(double seconds, std::uint64_t seed, long long memoryStart, long long memoryEnd,
               long long arrivals) {
        std::lock_guard lock(broker.mutex_);
        std::printf("soak: trade: seed %llu, %d rounds in %.1f s\nsoak: trade: faults injected:",
                    static_cast<unsigned long long>(seed), figures.rounds, seconds);
        for (int f = 0; f < kFaultKinds; ++f)
            std::printf(" %s %d%s", kFaultNames[f], broker.injected[f], f + 1 < kFaultKinds ? "," : "\n");
        std::printf(
            "soak: trade: requests %d, answered %d (replies %d, local failures %d, refused for an invalid "
            "session %d); "
            "left unanswered by a logout that closed their views %d; replies parsed by the connection %llu\n",
            figures.requests, figures.replies + figures.localFailures + figures.refusedInvalidSession,
            figures.replies, figures.localFailures, figures.refusedInvalidSession, figures.abandoned,
            static_cast<unsigned long long>(comm().parsedReplies()));
        std::printf("soak: trade: orders sent %d, accepted by the broker %zu, confirmed to the client %d\n",
                    figures.orders, acceptedCount_, figures.ordersConfirmed);
        std::printf(
            "soak: trade: key exchanges %zu, sites died %d, next site offered %d, reconnections given up "
            "%d, back to the login window %d (login attempts %d)\n",
            listener.keyExchanges(), sitesDied_, nextSiteOffered_, gaveUp_, backToLogin_, loginAttempts_);
        if (memoryStart >= 0) {
            std::printf(
                "soak: trade: heap in use after warm-up %lld bytes, at the end %lld bytes (%lld bytes per "
                "request the broker received since, the back office's orders included; leak check every 50 "
                "rounds)\n",
                memoryStart, memoryEnd, (memoryEnd - memoryStart) / std::max<long long>(1, arrivals));
        }
        std::fflush(stdout);
    }

    TemporaryDataHome home;
    simbroker::TradeListener listener;
    simbroker::BackOffice office{1};
    FaultyBroker broker{listener, office, soakSeed()};
    CountingTransport<ClockedTransport> transport;
    std::shared_ptr<FakeTimers> timers = std::make_shared<FakeTimers>();
    std::unique_ptr<EGetData> hub;
    Figures figures;
    SoakView view{figures};

private:
    LoginWindowCall loginWindowCall_;
    std::unique_ptr<TradeSession> session_;
    std::unique_ptr<NSReconnObject> reconnection_;
    std::size_t loginOutcomes_ = 0;
    std::uint16_t deadPort_ = 0;
    int seq_ = 0;
    int plainIndex_ = 100;
    int pageIndex_ = 1000;
    std::set<std::string> confirmed_;
    std::vector<std::string> cancellable_;
    std::string queryPosition_;
    std::size_t acceptedCount_ = 0;
    // The trade panel's views, one link each; a logout closes them.
    std::vector<std::unique_ptr<TradePageLink>> links_;
    int nextWindow_ = 0;
    int sitesDied_ = 0;
    int nextSiteOffered_ = 0;
    int gaveUp_ = 0;
    int backToLogin_ = 0;
    int loginAttempts_ = 0;
};

TEST_F(TradeSoak, EveryRequestAnsweredOnceAndNoOrderLostUnderFaults) {
    const std::uint64_t seed = soakSeed();
    const std::uint64_t seconds = soakSeconds();
    std::mt19937_64 rng(seed ^ 0x5eed);
    const auto start = Clock::now();

    // Key exchange, login and one order come first, without faults: the broker must take that order.
    ASSERT_TRUE(login());
    send("order", nextIndex(false));
    ASSERT_TRUE(settle()) << "hang at the first order: " << state();
    ASSERT_TRUE(view.open.begin()->second.success)
        << "the first order, without faults, was refused: " << view.open.begin()->second.refusal;
    closeRound();
    broker.faultsOn = true;

    const SoakHeap heap = runSoak(
        seconds, kShortRounds, kWarmUpRounds,
        [&] {
            round(rng);
            listener.clearRequests();  // the soak counts arrivals itself; the record would only grow
            return !HasFatalFailure();
        },
        [] {},
        [&] {
            std::lock_guard lock(broker.mutex_);
            return broker.arrivals;
        },
        [&] { recoverAndQuery(); });
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    print(elapsed(), seed, heap.start, heap.end, heap.requests);
    // Flat: what grows is the back office's orders and the soak's list of confirmed ones, a few
    // hundred bytes a request; a connection that kept anything per request would show here.
    expectHeapFlat(heap);
    for (const auto& problem : figures.problems)
        ADD_FAILURE() << problem;
    EXPECT_GT(figures.replies, figures.requests / 3) << "the broker answered too little to prove anything";
    // At least the first order: otherwise the check that no accepted order is lost checks nothing.
    EXPECT_GT(acceptedOrders(), 0u) << "the broker accepted no order";
}

}  // namespace
