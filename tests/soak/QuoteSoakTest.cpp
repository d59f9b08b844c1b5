// The quote side of the client against the simulated broker while the broker draws a fault from a
// seed for every request it receives: the hub with its quote connection, the quote start-up, and the
// page requests of the quote views (quote lists, the stock page, company information and news, ticks),
// served by two quote sites over the simulated market. Checks: no crash or hang; every request gets
// exactly one answer at its view (a reply or a local failure), apart from the two the connection drops
// by design (a waiting request that a newer one replaces, and one waiting behind a request that times
// out, whose time-out clears the queue); every reply is byte for byte the market's answer to its own
// request; every start-up ends exactly once; once the faults stop, every kind of request and a whole
// start-up succeed; no memory leaks across rounds.
//
// The short version runs a fixed number of rounds with seed 1. HVMB_SOAK_SECONDS=N runs rounds for N
// seconds instead; HVMB_SOAK_SEED=N picks the seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/PlatformNetTransport.h"
#include "platform/RunLoop.h"
#include "quote/EGetData.h"
#include "quote/HqF10News.h"
#include "quote/HqFurther.h"
#include "quote/HqSnapshot.h"
#include "quote/HqStartup.h"
#include "quote/HqStockPage.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/platform/MainLoopDrain.h"
#include "tests/quote/QuoteFakes.h"
#include "tests/soak/SoakSupport.h"
#include "tools/simbroker/QuoteAnswers.h"
#include "tools/simbroker/QuoteListener.h"
#include "tools/simbroker/SimMarket.h"

namespace {

using simbroker::QuoteFault;
using Clock = std::chrono::steady_clock;
using StartupState = HqStartupSequence::State;

constexpr int kShortRounds = 100;
constexpr int kWarmUpRounds = 20;
// One round in this many is a start-up, alone on the connection as at log-in.
constexpr int kStartupEvery = 10;
constexpr double kFaultChance = 0.25;
// Only a hang takes this long, however loaded the machine.
constexpr auto kHang = std::chrono::seconds(60);
// The views' request indices cycle through these, so that no two requests of a round share one;
// 1 is the start-up's.
constexpr int kFirstIndex = 2;
constexpr int kLastIndex = 30000;

enum Fault { kDelay, kSilence, kClose, kSplit, kTrailing, kBadZlib, kDeadSite, kFaultKinds };
constexpr std::array<const char*, kFaultKinds> kFaultNames = {
    "delay",    "silence", "dropped connection", "split reply", "trailing bytes", "corrupt compression",
    "dead site"};

// The page requests of the quote views; the simulated sites answer ticks (4608) with an empty body.
enum Page { kList, kGrid, kStock, kF10, kF10Text, kNews, kTicks, kPages };
constexpr std::array<const char*, kPages> kPageNames = {
    "quote list", "sorted page", "stock page", "F10 sections", "F10 text", "news titles", "ticks"};

// What a site answered to one request.
struct SiteAnswer {
    std::vector<std::uint8_t> payload;
    simbroker::QuoteReply reply;
};

// The broker's side, shared by both quote sites: draws a fault for every request a site receives (on
// that site's thread, just before the site answers it), and keeps each answer that the market gives.
class FaultyQuoteBroker {
public:
    explicit FaultyQuoteBroker(std::uint64_t seed) : rng_(seed) {}

    static int key(int window, int reqIndex) { return window << 16 | reqIndex; }

    void received(simbroker::QuoteListener& site) {
        int delayMs = 0;
        {
            std::lock_guard lock(mutex);
            ++arrivals;
            const bool fault = faultsOn && std::uniform_real_distribution<>(0, 1)(rng_) < kFaultChance;
            const int kind = fault ? std::uniform_int_distribution<>(0, kFaultKinds - 1)(rng_) : -1;
            if (!fault) {
                return;
            }
            ++injected[kind];
            // What the site does to the reply; a delay is kept here, and the dead site takes the next
            // connect.
            static constexpr std::array<QuoteFault, kFaultKinds> kSiteFaults = {
                QuoteFault::None,     QuoteFault::Silence, QuoteFault::Close, QuoteFault::Split,
                QuoteFault::Trailing, QuoteFault::BadZlib, QuoteFault::Close};
            site.injectFault(kSiteFaults[kind]);
            if (kind == kDelay) {
                delayMs = std::uniform_int_distribution<>(20, 150)(rng_);
            }
            if (kind == kDeadSite) {
                deadConnects = 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    }

    void answered(const simbroker::QuoteRequestRecord& request, const simbroker::QuoteReply& reply) {
        std::lock_guard lock(mutex);
        answers[key(request.mainID, request.assisID)] = {request.payload, reply};
    }

    std::atomic<bool> faultsOn{false};
    std::map<int, SiteAnswer> answers;  // by window and request index
    std::atomic<int> deadConnects{0};
    std::mutex mutex;
    std::array<int, kFaultKinds> injected{};
    long long arrivals = 0;

private:
    std::mt19937_64 rng_;
};

// 10:30 local time on the simulated market's day, so that no run begins in the servers' pre-open
// window (08:31 to 08:59), where time-outs are handled apart, whatever the time of the real run.
std::int64_t tradingMorning() {
    std::tm morning{};
    morning.tm_year = 2026 - 1900;
    morning.tm_mon = 11;
    morning.tm_mday = 14;
    morning.tm_hour = 10;
    morning.tm_min = 30;
    morning.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&morning));
}

// The platform transport with a clock that the soak moves on, counting the connections it opens.
class SoakQuoteTransport : public CountingTransport<PlatformNetTransport> {
public:
    std::unique_ptr<NetSocket> createSocket(NetSocketDelegate& delegate) override {
        ++connects;
        return CountingTransport::createSocket(delegate);
    }
    std::int64_t now() override { return clock; }
    std::int64_t clock = tradingMorning();
    int connects = 0;
};

// The hub, giving the dead site for the next connect while the broker says so, its site changes
// counted.
class SoakQuoteHub : public EGetData {
public:
    SoakQuoteHub(std::unique_ptr<EComm> comm, FaultyQuoteBroker& broker)
        : EGetData(std::move(comm), nullptr), broker_(broker) {}
    bool GetHqLoginSite(bool lastFlag, TradeSiteAddress& site) override {
        if (!EGetData::GetHqLoginSite(lastFlag, site)) {
            return false;
        }
        int dead = broker_.deadConnects;
        if (dead > 0 && broker_.deadConnects.compare_exchange_strong(dead, dead - 1)) {
            site = deadSite;
            ++deadConnects;
        }
        return true;
    }
    void dealChangeNextHqSite() override {
        ++siteSwitches;
        EGetData::dealChangeNextHqSite();
    }
    TradeSiteAddress deadSite;
    int deadConnects = 0;
    int siteSwitches = 0;

private:
    FaultyQuoteBroker& broker_;
};

// One page request and what reached its view.
struct Sent {
    Page page = kList;
    std::int16_t window = 0;
    std::vector<std::uint8_t> payload;
    int answers = 0;
    bool replied = false;
    bool timedOut = false;
    bool replaced = false;
    int ahead = 0;  // the request in flight when this one was queued behind it
};

struct Figures {
    int rounds = 0;
    int requests = 0;
    int replies = 0;
    int timeOuts = 0;
    int unreadable = 0;
    int replaced = 0;
    int clearedBehindTimeOut = 0;
    long long itemsRead = 0;
    int startups = 0;
    int startupsDone = 0;
    int startupsFailed = 0;
    int recoveryRetries = 0;
    std::vector<std::string> problems;
};

class QuoteSoak;

// A quote view: hands every delivery to the soak.
class SoakView : public AsyncRecvTarget {
public:
    SoakView(QuoteSoak& soak, Page page) : soak_(soak), page_(page) {}
    bool OnReceiveData(int funcId, int reqIndex, const HqResultData& result) override;
    std::int16_t window = 0;

private:
    QuoteSoak& soak_;
    Page page_;
};

class QuoteSoak : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::size_t i = 0; i < sites.size(); ++i) {
            simbroker::QuoteListener::Options options;
            options.log = [this, i](const simbroker::QuoteRequestRecord&) { broker.received(sites[i]); };
            sites[i].setResponder([this, answer = simbroker::marketResponder(market)](
                                      const simbroker::QuoteRequestRecord& request) {
                simbroker::QuoteReply reply = answer(request);
                broker.answered(request, reply);
                return reply;
            });
            std::string error;
            ASSERT_TRUE(sites[i].start(options, error)) << error;
        }
        // A port that was free a moment ago: nothing listens there.
        simbroker::QuoteListener gone;
        std::string error;
        ASSERT_TRUE(gone.start({}, error)) << error;
        hub.deadSite = {"127.0.0.1", gone.port()};
        gone.stop();

        hub.InitHqInfo();
        hub.InitClientInfo();
        std::vector<TradeSite> list;
        for (const auto& site : sites) {
            TradeSite entry;
            entry.setIp("127.0.0.1");
            entry.setNport(site.port());
            list.push_back(entry);
        }
        hub.clientinfos->localhqsites().setTradesites(list);
        hub.clientinfos->localhqsites().setNlastindex(0);
        comm().menuDelegate = &mainView;
        for (int page = 0; page < kPages; ++page) {
            views_.push_back(std::make_unique<SoakView>(*this, static_cast<Page>(page)));
            views_.back()->window =
                static_cast<std::int16_t>(comm().areceiver.SetWinobjs(views_.back().get()));
        }
    }

    void TearDown() override {
        for (auto& site : sites) {
            site.stop();
        }
    }

    EComm& comm() { return *hub.g_pEComm(); }

public:
    void received(Page page, std::int16_t window, int funcId, int reqIndex, const HqResultData& result) {
        ++deliveries_;
        // A failure carries the request index where a reply carries its command code.
        const int id = reqIndex != 0 ? reqIndex : funcId;
        const auto it = open_.find(id);
        if (it == open_.end() || it->second.window != window) {
            problem("an answer to no open request: " + std::string(kPageNames[page]) + " " +
                    std::to_string(id));
            return;
        }
        Sent& s = it->second;
        const std::string what = std::string(kPageNames[s.page]) + " " + std::to_string(id);
        if (++s.answers > 1) {
            problem("a second answer to " + what);
        }
        if (s.replaced) {
            problem("an answer to " + what + ", which a newer request had replaced");
        }
        if (result.resultStat == 1) {
            // The reply must be what a site answered to this very request, byte for byte once inflated.
            std::optional<SiteAnswer> sent;
            {
                std::lock_guard lock(broker.mutex);
                const auto a = broker.answers.find(FaultyQuoteBroker::key(window, id));
                if (a != broker.answers.end()) {
                    sent = a->second;
                }
            }
            const bool same = sent && sent->payload == s.payload && funcId == sent->reply.command &&
                              result.resultData.size() >= 16 &&
                              std::equal(result.resultData.begin() + 16, result.resultData.end(),
                                         sent->reply.body.begin(), sent->reply.body.end());
            if (!same) {
                problem("a wrong reply to " + what + ": command " + std::to_string(funcId));
                return;
            }
            s.replied = true;
            ++figures.replies;
            figures.itemsRead += itemsIn(s.page, result.resultData);
        } else if (reqIndex == 0) {
            s.timedOut = true;
            ++figures.timeOuts;
        } else {
            ++figures.unreadable;  // a reply that could not be read, delivered as a failure
        }
    }

protected:
    void problem(std::string text) { figures.problems.push_back(std::move(text)); }

    const simbroker::SimStock& pickStock(std::mt19937_64& rng) {
        const auto& table = market.market(static_cast<int>(rng() % 2));
        for (;;) {
            const auto& stock = table[rng() % table.size()];
            if (!stock.index) {
                return stock;
            }
        }
    }

    std::vector<std::uint8_t> build(Page page, std::mt19937_64& rng) {
        const auto& stock = pickStock(rng);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<>(low, high)(rng); };
        switch (page) {
            case kList: {
                const int count = pick(1, 8);
                std::string codes;
                for (int i = 0; i < count; ++i) {
                    const auto& s = pickStock(rng);
                    codes += std::to_string(s.setcode) + s.code;
                }
                return getCombHQReq(codes, count);
            }
            case kGrid: {
                // The smaller domains: the simulated site prices every code of a domain for each page.
                static constexpr std::int32_t kDomains[] = {1, 3, 7, 9, 12, 14};
                return getMultiCurrStockDataReqEx(kDomains[rng() % std::size(kDomains)], pick(0, 14),
                                                  pick(0, 100), pick(20, 80), pick(0, 1));
            }
            case kStock: {
                static constexpr std::uint32_t kSections[] = {
                    kCombSnapshot, kCombMinutes, kCombBars, kCombTicks, kCombFinance, kCombCapitalChanges};
                CombDataRequest r;
                r.setcode = stock.setcode;
                for (const auto section : kSections) {
                    r.flags |= pick(0, 1) != 0 ? static_cast<std::int32_t>(section) : 0;
                }
                r.flags = r.flags != 0 ? r.flags : static_cast<std::int32_t>(kCombSnapshot);
                r.period = pick(0, 6);
                r.recNum = pick(50, 280);
                r.tickWantnum = 30;
                r.wParam = pick(0, 2);
                return getCombDataReqEx(stock.code, r);
            }
            case kF10:
                return getF10CFGReq_ALL(stock.code, stock.setcode);
            case kF10Text: {
                const auto sections = market.f10Sections(stock);
                if (sections.empty()) {
                    return getF10CFGReq_ALL(stock.code, stock.setcode);
                }
                const auto which = static_cast<int>(rng() % sections.size());
                const auto& section = sections[static_cast<std::size_t>(which)];
                return getF10TxtReqEx(stock.code, stock.setcode, which, section.path, section.offset,
                                      section.length);
            }
            case kNews:
                return getInfoTitleDataReq(3, 0, pick(5, 30), stock.code, stock.setcode, "", "");
            default:
                return getTickDataReqEx(stock.code, stock.setcode, 0, 50);
        }
    }

    // What the views' parsers read from a reply: records, sections, titles or text bytes.
    static long long itemsIn(Page page, const std::vector<std::uint8_t>& packet) {
        switch (page) {
            case kList: {
                std::vector<SinHqInfo> list;
                getCombHQAns(list, packet);
                return static_cast<long long>(list.size());
            }
            case kGrid: {
                std::vector<SinHqInfo> list;
                std::int16_t total = 0;
                getMultiCurrStockDataAsn(list, &total, packet);
                return static_cast<long long>(list.size());
            }
            case kStock: {
                const CombDataResult r = getCombDataAns(1, packet);
                return (r.GGHQ ? 1 : 0) + (r.ZST ? 1 : 0) + (r.FXT ? 1 : 0) + (r.TICK ? 1 : 0) +
                       (r.CWSJ ? 1 : 0) + (r.GBBQ ? 1 : 0);
            }
            case kF10: {
                std::vector<F10Title_Unit> sections;
                getF10CFGAsn_ALL(packet, sections);
                return static_cast<long long>(sections.size());
            }
            case kF10Text:
                return static_cast<long long>(getF10TxtAsnEx(packet).size());
            case kNews:
                return getInfoTitleDataAns(1, packet).TITLENUM;
            default: {
                std::vector<TickInfo> ticks;
                getTIckDaraAns(packet, ticks);
                return static_cast<long long>(ticks.size());
            }
        }
    }

    // Sends one page request from its view and notes what the queue did with the request waiting
    // before it. Answers its request index.
    int send(Page page, std::mt19937_64& rng) {
        index_ = index_ >= kLastIndex ? kFirstIndex : index_ + 1;
        Sent s;
        s.page = page;
        s.window = views_[page]->window;
        s.payload = build(page, rng);
        const auto before = comm().queuedRequestIndexes();
        if (comm().isRequestInFlight() && !before.empty()) {
            s.ahead = before.front();
        }
        const std::vector<std::uint8_t> payload = s.payload;
        open_[index_] = std::move(s);
        ++figures.requests;
        comm().AsyncSendData(payload, views_[page]->window, static_cast<std::int16_t>(index_));
        const auto after = comm().queuedRequestIndexes();
        for (const auto waiting : before) {
            const auto it = open_.find(waiting);
            if (std::find(after.begin(), after.end(), waiting) == after.end() && it != open_.end()) {
                it->second.replaced = true;
                ++figures.replaced;
            }
        }
        return index_;
    }

    void startUp(bool useCache) {
        ++figures.startups;
        startupRunning_ = true;
        startupEnds_ = 0;
        hub.StartHqStartup(useCache, [this](StartupState state) {
            ++deliveries_;
            ++startupEnds_;
            startupRunning_ = false;
            startupState_ = state;
        });
    }

    // After a start-up: it ended once, and a finished one holds both code tables.
    void checkStartup() {
        if (startupEnds_ != 1) {
            problem("a start-up ended " + std::to_string(startupEnds_) + " times");
        }
        if (startupState_ == StartupState::Done) {
            ++figures.startupsDone;
            if (hub.hostBase.szStockArray.size() != market.market(0).size() ||
                hub.hostBase.shStockArray.size() != market.market(1).size()) {
                problem("a finished start-up without the whole code tables");
            }
        } else {
            ++figures.startupsFailed;
        }
    }

    // Nothing in flight, waiting, connecting or starting up: whatever will be answered has been.
    bool quiet() {
        return !comm().isRequestInFlight() && comm().queuedRequests() == 0 && !comm().bconnflag &&
               !startupRunning_;
    }

    long long progress() {
        std::lock_guard lock(broker.mutex);
        return deliveries_ + broker.arrivals;
    }

    // Runs the loop until something happens (a delivery, a request reaching a site) or the
    // connection is quiet: true; false once nothing more can happen before the clock moves on (both
    // sites have handled all that reached them and nothing moves any more). A slow answer on a loaded
    // machine is no quiet time.
    bool waitForProgress(Clock::time_point deadline) {
        const long long seen = progress();
        const Wait wait =
            runUntilDoneOrIdle([&] { return quiet() || progress() != seen; },
                               [this] {
                                   std::array<std::uint64_t, 2> marks{};
                                   for (std::size_t i = 0; i < sites.size(); ++i) {
                                       marks[i] = sites[i].mark();
                                   }
                                   return std::function<bool()>([this, marks] {
                                       return sites[0].caughtUp(marks[0]) && sites[1].caughtUp(marks[1]);
                                   });
                               },
                               [this] { return std::make_pair(progress(), transport.events()); },
                               [this] { return transport.connecting(); }, deadline);
        return wait != Wait::Idle;
    }

    // Runs the loop until the connection is quiet; moves the clock on whenever nothing has happened
    // for a while, so that the watchdog sees the request overdue. False on a hang.
    bool settle() {
        const auto deadline = Clock::now() + kHang;
        runMainLoopFor(0.005);
        runMainLoopUntilPostedCallsRan();
        while (!quiet()) {
            if (Clock::now() > deadline) {
                return false;
            }
            if (!waitForProgress(deadline)) {
                transport.clock += comm().njobtimeout + 1;
                comm().watchdogTick();
            }
        }
        return true;
    }

    // Every request of the round answered once, unless the connection dropped it by design.
    void closeRound() {
        for (const auto& [id, s] : open_) {
            if (s.answers > 0 || s.replaced) {
                continue;
            }
            const auto ahead = open_.find(s.ahead);
            if (ahead != open_.end() && ahead->second.timedOut) {
                ++figures.clearedBehindTimeOut;
                continue;
            }
            problem("no answer to " + std::string(kPageNames[s.page]) + " " + std::to_string(id));
        }
        open_.clear();
        std::lock_guard lock(broker.mutex);
        broker.answers.clear();
    }

    // One round: a start-up on its own, or a burst of one to three page requests, sometimes with a
    // moment for the connection between them.
    void round(std::mt19937_64& rng) {
        if (figures.rounds % kStartupEvery == kStartupEvery - 1) {
            startUp(rng() % 2 == 0);
        } else {
            const int burst = std::uniform_int_distribution<>(1, 3)(rng);
            for (int i = 0; i < burst; ++i) {
                send(static_cast<Page>(rng() % kPages), rng);
                if (rng() % 3 == 0) {
                    runMainLoopFor(0.002);
                }
            }
        }
        ASSERT_TRUE(settle()) << "hang in round " << figures.rounds;
        if (figures.rounds % kStartupEvery == kStartupEvery - 1) {
            checkStartup();
        }
        closeRound();
        ++figures.rounds;
    }

    // A start-up that downloads both tables, without faults: the hub's state is then the same at
    // each heap measurement.
    void cleanStartup() {
        const bool faults = broker.faultsOn.exchange(false);
        startUp(false);
        ASSERT_TRUE(settle()) << "hang in a start-up without faults";
        ASSERT_EQ(startupState_, StartupState::Done) << hub.hqStartup()->message();
        checkStartup();
        broker.faultsOn = faults;
    }

    // After the faults: the first request may still meet the last fault's stray bytes; from then on
    // every kind of request gets its reply and a whole start-up finishes.
    void recover(std::mt19937_64& rng) {
        broker.faultsOn = false;
        broker.deadConnects = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int id = send(kList, rng);
            ASSERT_TRUE(settle()) << "hang after the faults stopped";
            const bool ok = open_[id].replied;
            closeRound();
            if (ok) {
                break;
            }
            ++figures.recoveryRetries;
        }
        for (int page = 0; page < kPages; ++page) {
            const int id = send(static_cast<Page>(page), rng);
            ASSERT_TRUE(settle()) << "hang after the faults stopped";
            EXPECT_TRUE(open_[id].replied)
                << "no reply to a " << kPageNames[page] << " request after recovery";
            closeRound();
        }
        cleanStartup();
    }

    void print(double seconds, std::uint64_t seed, const SoakHeap& heap) {
        std::lock_guard lock(broker.mutex);
        std::printf("soak: quote: seed %llu, %d rounds in %.1f s\nsoak: quote: faults injected:",
                    static_cast<unsigned long long>(seed), figures.rounds, seconds);
        for (int f = 0; f < kFaultKinds; ++f) {
            std::printf(" %s %d%s", kFaultNames[f], broker.injected[f], f + 1 < kFaultKinds ? "," : "\n");
        }
        std::printf(
            "soak: quote: page requests %d, answered %d (replies %d, local failures %d: time-outs %d, "
            "unreadable %d); dropped by design %d (replaced while waiting %d, cleared behind a time-out %d); "
            "items read from the replies %lld\n",
            figures.requests, figures.replies + figures.timeOuts + figures.unreadable, figures.replies,
            figures.timeOuts + figures.unreadable, figures.timeOuts, figures.unreadable,
            figures.replaced + figures.clearedBehindTimeOut, figures.replaced, figures.clearedBehindTimeOut,
            figures.itemsRead);
        std::printf(
            "soak: quote: start-ups %d (finished %d, failed %d); connects %d (reconnects %d, to the dead "
            "site "
            "%d), site switches %d, refreshes asked of the main view %d, retries after the faults "
            "stopped %d\n",
            figures.startups, figures.startupsDone, figures.startupsFailed, transport.connects,
            std::max(0, transport.connects - 1), hub.deadConnects, hub.siteSwitches, mainView.refreshes,
            figures.recoveryRetries);
        if (heap.start >= 0) {
            std::printf(
                "soak: quote: heap in use after warm-up %lld bytes, at the end %lld bytes (%lld bytes per "
                "request the sites received since; leak check every 50 rounds)\n",
                heap.start, heap.end, heap.perRequest());
        }
        std::fflush(stdout);
    }

    TemporaryDataHome home;  // the hub keeps its code tables and site choice there
    simbroker::SimMarket market{1, [] { return simbroker::SimClock{20261214, 103000}; }};
    FaultyQuoteBroker broker{soakSeed()};
    std::array<simbroker::QuoteListener, 2> sites;
    SoakQuoteTransport transport;
    FakeMainView mainView;
    std::vector<std::unique_ptr<SoakView>> views_;
    SoakQuoteHub hub{std::make_unique<EComm>(transport, false), broker};
    Figures figures;

private:
    std::map<int, Sent> open_;  // by request index
    int index_ = kFirstIndex;
    long long deliveries_ = 0;
    bool startupRunning_ = false;
    int startupEnds_ = 0;
    StartupState startupState_ = StartupState::Idle;
};

bool SoakView::OnReceiveData(int funcId, int reqIndex, const HqResultData& result) {
    soak_.received(page_, window, funcId, reqIndex, result);
    return true;
}

TEST_F(QuoteSoak, EveryRequestAnsweredOnceAndTheConnectionRecoversUnderFaults) {
    const std::uint64_t seed = soakSeed();
    const std::uint64_t seconds = soakSeconds();
    std::mt19937_64 rng(seed ^ 0x9107e);
    const auto start = Clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    // The start-up comes first, without faults, as at log-in.
    cleanStartup();
    ASSERT_FALSE(HasFatalFailure());
    broker.faultsOn = true;

    const SoakHeap heap = runSoak(
        seconds, kShortRounds, kWarmUpRounds,
        [&] {
            round(rng);
            for (auto& site : sites) {
                site.clearRequests();  // the soak counts arrivals itself; the record would only grow
            }
            return !HasFatalFailure();
        },
        // Each measurement follows a whole start-up, so that the code tables weigh the same in both.
        [&] { cleanStartup(); },
        [&] {
            std::lock_guard lock(broker.mutex);
            return broker.arrivals;
        },
        [&] { recover(rng); });
    print(elapsed(), seed, heap);
    expectHeapFlat(heap);
    for (const auto& problem : figures.problems) {
        ADD_FAILURE() << problem;
    }
    EXPECT_GT(figures.replies, figures.requests / 3) << "the sites answered too little to prove anything";
}

}  // namespace
